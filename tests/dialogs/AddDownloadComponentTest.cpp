#include "DownloadDialogTestSupport.h"

#include "AddDownloadComponent.h"

#include "SettledWindow.h"
#include "TextFormValue.h"

#include "Filenames.h"
#include "LoginInfo.h"

namespace
{
class AddDownloadTest : public DownloadDialogFixture
{
protected:
    void SetUp() override
    {
        DownloadDialogFixture::SetUp();
        // Added downloads stay as the dialog made them: nothing starts.
        manager->setQueuePaused(1, true);
    }

    std::unique_ptr<AddDownloadComponent> makeDialog()
    {
        return std::make_unique<AddDownloadComponent>(*manager, clipboard);
    }

    // A link on this machine's 127.0.0.1 and one on 127.0.0.2: two hosts.
    juce::String linkOnA(const juce::String& name) const { return "http://127.0.0.1:9/" + name; }
    juce::String linkOnB(const juce::String& name) const { return "http://127.0.0.2:9/" + name; }

    // The user's click on Add in the open dialog.
    static void pressAdd(AddDownloadComponent& dialog)
    {
        open(dialog);
        click(dialog, AddDownloadButton::add);
    }

    // Lets the added downloads run; nothing listens on their port, so each fails at once.
    void runAddedDownloads()
    {
        manager->setQueuePaused(1, false);
        EXPECT_TRUE(eventually([&] {
            for (const auto& status : manager->getDownloadsWithStatus())
                if (status.status != DownloadStatus::failed)
                    return false;
            return true;
        }));
    }

    static void switchToMultipleMode(AddDownloadComponent& dialog)
    {
        dialog.onFieldClicked(AddDownloadField::multipleLink);
        pump();
    }

    juce::File makeFile(const juce::String& relativePath)
    {
        auto file = home.getFolder().getChildFile(relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText("x");
        return file;
    }
};
}

TEST_F(AddDownloadTest, LinksAreSplitAndCheckedAsOneTable)
{
    struct Case
    {
        const char* text;
        juce::StringArray entries;
        bool valid;
    };
    const std::vector<Case> cases {
        { "", {}, false },
        { "   ", {}, false },
        { "http://a.example/x y", { "http://a.example/x y" }, false },
        { "http://", { "http://" }, false },
        { "FTP://x", { "FTP://x" }, true },
        { "http://a.example/1\nhttps://b.example/2", { "http://a.example/1", "https://b.example/2" }, true },
        // A list pasted with CR LF line ends can be added.
        { "http://a.example/1\r\nhttps://b.example/2\r\n", { "http://a.example/1", "https://b.example/2" }, true },
        { "http://a.example/1\rhttps://b.example/2", { "http://a.example/1", "https://b.example/2" }, true },
        { "http://a.example/1\n\nhttp://b.example/2", { "http://a.example/1", "", "http://b.example/2" }, false },
        { "http://a.example/1\r\n\r\nhttp://b.example/2", { "http://a.example/1", "", "http://b.example/2" }, false },
        { "\n\n http://a.example/1\nhttp://b.example/2 \n\n", { "http://a.example/1", "http://b.example/2" }, true },
        { "\"http://a.example/1\nhttp://b.example/2\"", { "\"http://a.example/1\nhttp://b.example/2\"" }, false },
        // Two links run together on one line are never one download.
        { "http://h.example/b.binhttp://h.example/a.bin", { "http://h.example/b.binhttp://h.example/a.bin" }, false },
        { "http://h.example/1\nhttps://h.example/b.zipFTP://h.example/c", { "http://h.example/1", "https://h.example/b.zipFTP://h.example/c" }, false },
        // A link that carries another link inside it is one link.
        { "https://web.archive.org/web/2020/http://a.example/x.bin", { "https://web.archive.org/web/2020/http://a.example/x.bin" }, true },
        { "http://a.example/get?from=https://b.example/x", { "http://a.example/get?from=https://b.example/x" }, true },
    };

    auto dialog = makeDialog();
    switchToMultipleMode(*dialog);
    for (const auto& c : cases)
    {
        field(*dialog, AddDownloadField::multipleUrls).setStringValue(c.text);
        EXPECT_EQ(dialog->getUrlsToAdd(), c.entries) << juce::String(c.text).replace("\r", "\\r").replace("\n", "\\n");
        EXPECT_EQ(dialog->isDownloadUrlValid(), c.valid) << juce::String(c.text).replace("\r", "\\r").replace("\n", "\\n");
    }
}

TEST_F(AddDownloadTest, AddFollowsTheTextAndAHintNamesAnEntryThatIsNoLink)
{
    auto dialog = makeDialog();
    pump();
    EXPECT_FALSE(button(*dialog, AddDownloadButton::add).isEnabled());
    EXPECT_FALSE(dialog->isInvalidUrlHintShown()) << "nothing typed yet";

    type(*dialog, AddDownloadField::url, "www.example.com/file.zip");
    EXPECT_FALSE(button(*dialog, AddDownloadButton::add).isEnabled());
    EXPECT_TRUE(dialog->isInvalidUrlHintShown());
    EXPECT_TRUE(errors.isEmpty()) << "a hint, no alert";

    type(*dialog, AddDownloadField::url, "https://www.example.com/file.zip");
    EXPECT_TRUE(button(*dialog, AddDownloadButton::add).isEnabled());
    EXPECT_FALSE(dialog->isInvalidUrlHintShown());

    switchToMultipleMode(*dialog);
    type(*dialog, AddDownloadField::multipleUrls, "https://www.example.com/a\n\nhttps://www.example.com/b");
    EXPECT_FALSE(button(*dialog, AddDownloadButton::add).isEnabled());
    EXPECT_TRUE(dialog->isInvalidUrlHintShown());
}

TEST_F(AddDownloadTest, ALinkTypedAfterTheSwitchToSeveralLinksGoesOnALineOfItsOwn)
{
    auto dialog = makeDialog();
    type(*dialog, AddDownloadField::url, linkOnA("first.bin"));
    switchToMultipleMode(*dialog);

    auto& list = dynamic_cast<TextFormValue&>(field(*dialog, AddDownloadField::multipleUrls)).editor;
    list.insertTextAtCaret(linkOnA("second.bin"));
    pump();
    EXPECT_EQ(dialog->getUrlsToAdd(), juce::StringArray(linkOnA("first.bin"), linkOnA("second.bin")));
    EXPECT_TRUE(button(*dialog, AddDownloadButton::add).isEnabled());

    // Run together by hand, the two links are refused with a hint that says so.
    list.setText(linkOnA("second.bin") + linkOnA("first.bin"));
    pump();
    EXPECT_FALSE(button(*dialog, AddDownloadButton::add).isEnabled());
    EXPECT_TRUE(dialog->isInvalidUrlHintShown());
    EXPECT_EQ(dialog->getInvalidUrlHint(), tr("Download_TwoLinksOnOneLine"));

    list.setText("www.example.com/x");
    pump();
    EXPECT_EQ(dialog->getInvalidUrlHint(), tr("Download_UrlNotAWebLink"));
}

TEST_F(AddDownloadTest, PresetsComeFromTheClipboardAndTheSettings)
{
    const auto link = linkOnA("from-clipboard.zip");
    clipboard.setText(link);
    Settings::set("default_schedule", "1,0,1,1,1,1,1,0,800,1700");
    Settings::set("download_location", "Downloads/kept/");
    setSetting("remember_location", 1);
    setSetting("remember_auth", 1);
    const auto second = manager->addQueue([] {
        QueueInfo queue;
        queue.name = "Second";
        return queue;
    }());
    setSetting("default_queue", second.id);

    auto dialog = makeDialog();
    EXPECT_EQ(field(*dialog, AddDownloadField::url).getStringValue(), link);
    EXPECT_EQ(field(*dialog, AddDownloadField::schedule).getStringValue(), "0,0,1,1,1,1,1,0,800,1700")
        << "the last edited schedule, switched off";
    EXPECT_EQ(field(*dialog, AddDownloadField::saveTo).getStringValue(),
              home.getFolder().getChildFile("Downloads/kept").getFullPathName());
    EXPECT_EQ(field(*dialog, AddDownloadField::queue).getIntValue(), second.id);
    EXPECT_TRUE(field(*dialog, AddDownloadField::rememberPath).getBoolValue());
    EXPECT_TRUE(field(*dialog, AddDownloadField::saveDetails).getBoolValue());
    EXPECT_FALSE(field(*dialog, AddDownloadField::useAuth).getBoolValue());
    EXPECT_FALSE(isFieldEnabled(*dialog, AddDownloadField::username));
    EXPECT_FALSE(isFieldEnabled(*dialog, AddDownloadField::password));
    EXPECT_FALSE(field(*dialog, AddDownloadField::multipleUrls).isVisible());

    pump();
    EXPECT_TRUE(button(*dialog, AddDownloadButton::add).isEnabled()) << "the clipboard link's reaction ran";
}

TEST_F(AddDownloadTest, TheDialogDoesNotWaitForTheClipboardAndALateLinkReplacesNoTypedOne)
{
    clipboard.setText(linkOnA("from-clipboard.zip"));
    clipboard.holdAnswers();
    auto typedInto = makeDialog();
    EXPECT_EQ(field(*typedInto, AddDownloadField::url).getStringValue(), "") << "built before the clipboard answered";
    type(*typedInto, AddDownloadField::url, linkOnB("typed.zip"));
    auto untouched = makeDialog();
    clipboard.releaseAnswers();
    pump();

    EXPECT_EQ(field(*typedInto, AddDownloadField::url).getStringValue(), linkOnB("typed.zip"));
    EXPECT_EQ(field(*untouched, AddDownloadField::url).getStringValue(), linkOnA("from-clipboard.zip"));
}

TEST_F(AddDownloadTest, ClipboardTextThatIsNoLinkAndADeletedDefaultQueueAreNotTaken)
{
    clipboard.setText("just some words");
    setSetting("default_queue", 42);
    setSetting("remember_auth", 0); // ticked by default

    auto dialog = makeDialog();
    EXPECT_EQ(field(*dialog, AddDownloadField::url).getStringValue(), "");
    EXPECT_EQ(field(*dialog, AddDownloadField::queue).getIntValue(), 1) << "the main queue";
    EXPECT_FALSE(field(*dialog, AddDownloadField::rememberPath).getBoolValue());
    EXPECT_FALSE(field(*dialog, AddDownloadField::saveDetails).getBoolValue());
}

TEST_F(AddDownloadTest, ASavedLoginIsFilledInForItsHostAndLeavesWithIt)
{
    Db::getInstance()->setLogin("127.0.0.1", "alice", "a-secret");
    auto dialog = makeDialog();

    type(*dialog, AddDownloadField::url, linkOnA("file.zip"));
    EXPECT_TRUE(field(*dialog, AddDownloadField::useAuth).getBoolValue());
    EXPECT_EQ(field(*dialog, AddDownloadField::username).getStringValue(), "alice");
    EXPECT_EQ(field(*dialog, AddDownloadField::password).getStringValue(), "a-secret");
    EXPECT_TRUE(isFieldEnabled(*dialog, AddDownloadField::username));
    EXPECT_TRUE(isFieldEnabled(*dialog, AddDownloadField::password));

    type(*dialog, AddDownloadField::url, linkOnB("file.zip"));
    EXPECT_FALSE(field(*dialog, AddDownloadField::useAuth).getBoolValue());
    EXPECT_EQ(field(*dialog, AddDownloadField::username).getStringValue(), "");
    EXPECT_EQ(field(*dialog, AddDownloadField::password).getStringValue(), "");
    EXPECT_FALSE(isFieldEnabled(*dialog, AddDownloadField::username));
}

TEST_F(AddDownloadTest, TheSavedLoginIsLookedUpOnlyWhenTheHostChanges)
{
    auto dialog = makeDialog();
    type(*dialog, AddDownloadField::url, "http://127.0.0.1:9/f");

    // Saved meanwhile: further keys on the same host do not ask the database again.
    Db::getInstance()->setLogin("127.0.0.1", "alice", "a-secret");
    for (const auto* text : { "http://127.0.0.1:9/fi", "http://127.0.0.1:9/fil", " http://127.0.0.1:9/file.zip" })
        type(*dialog, AddDownloadField::url, text);
    EXPECT_FALSE(field(*dialog, AddDownloadField::useAuth).getBoolValue());
    EXPECT_EQ(field(*dialog, AddDownloadField::username).getStringValue(), "");

    // Another host, then back: each change looks the login up.
    type(*dialog, AddDownloadField::url, linkOnB("file.zip"));
    type(*dialog, AddDownloadField::url, linkOnA("file.zip"));
    EXPECT_TRUE(field(*dialog, AddDownloadField::useAuth).getBoolValue());
    EXPECT_EQ(field(*dialog, AddDownloadField::username).getStringValue(), "alice");
}

TEST_F(AddDownloadTest, ALoginTheUserTypedOrEditedStaysWhenTheHostChanges)
{
    Db::getInstance()->setLogin("127.0.0.1", "alice", "a-secret");

    {
        auto dialog = makeDialog();
        type(*dialog, AddDownloadField::url, linkOnB("file.zip"));
        tick(*dialog, AddDownloadField::useAuth, true);
        type(*dialog, AddDownloadField::username, "bob");
        type(*dialog, AddDownloadField::password, "b-secret");
        type(*dialog, AddDownloadField::url, "http://127.0.0.3/other.zip");
        EXPECT_TRUE(field(*dialog, AddDownloadField::useAuth).getBoolValue());
        EXPECT_EQ(field(*dialog, AddDownloadField::username).getStringValue(), "bob");
        EXPECT_EQ(field(*dialog, AddDownloadField::password).getStringValue(), "b-secret");
    }
    {
        auto dialog = makeDialog();
        type(*dialog, AddDownloadField::url, linkOnA("file.zip"));
        type(*dialog, AddDownloadField::password, "changed");
        type(*dialog, AddDownloadField::url, linkOnB("file.zip"));
        EXPECT_TRUE(field(*dialog, AddDownloadField::useAuth).getBoolValue());
        EXPECT_EQ(field(*dialog, AddDownloadField::username).getStringValue(), "alice");
        EXPECT_EQ(field(*dialog, AddDownloadField::password).getStringValue(), "changed");
    }
}

TEST_F(AddDownloadTest, AFilledInLoginAndBrowserHeadersReachOnlyTheirHostInABatch)
{
    Db::getInstance()->setLogin("127.0.0.1", "alice", "a-secret");
    auto dialog = makeDialog();

    DownloadRequest::Link request;
    request.url = linkOnA("first.zip");
    request.referer = "http://127.0.0.1:9/page.html";
    request.headers.setFromRequest("Cookie", "session=a-cookie");
    dialog->setRequestLink(request);
    pump();
    EXPECT_EQ(field(*dialog, AddDownloadField::referer).getStringValue(), request.referer);
    EXPECT_EQ(field(*dialog, AddDownloadField::username).getStringValue(), "alice");

    switchToMultipleMode(*dialog);
    type(*dialog, AddDownloadField::multipleUrls, linkOnA("first.zip") + "\n" + linkOnB("second.zip"));
    tick(*dialog, AddDownloadField::saveDetails, true);
    pressAdd(*dialog);

    auto added = byUrl();
    ASSERT_EQ(added.size(), 2u);
    const auto& onA = added.at(linkOnA("first.zip")).info;
    const auto& onB = added.at(linkOnB("second.zip")).info;
    EXPECT_EQ(onA.username, "alice");
    EXPECT_EQ(onA.password, "a-secret");
    EXPECT_EQ(onA.headers["Cookie"], "session=a-cookie");
    EXPECT_EQ(onB.username, "");
    EXPECT_EQ(onB.password, "");
    EXPECT_FALSE(onB.headers.contains("Cookie"));
    EXPECT_EQ(onA.referer, request.referer) << "the referrer field is the user's and goes with every link";
    EXPECT_EQ(Db::getInstance()->getLogin("127.0.0.2"), nullptr);
    runAddedDownloads();
    EXPECT_TRUE(logHoldsNone({ "alice", "a-secret", "a-cookie" }));
}

TEST_F(AddDownloadTest, ATypedLoginGoesWithEveryLinkAndIsSavedPerHost)
{
    auto dialog = makeDialog();
    switchToMultipleMode(*dialog);
    type(*dialog, AddDownloadField::multipleUrls, linkOnA("first.zip") + "\r\n" + linkOnB("second.zip"));
    tick(*dialog, AddDownloadField::useAuth, true);
    type(*dialog, AddDownloadField::username, "carol");
    type(*dialog, AddDownloadField::password, "c-secret");
    tick(*dialog, AddDownloadField::saveDetails, true);
    pressAdd(*dialog);

    auto added = byUrl();
    ASSERT_EQ(added.size(), 2u);
    for (const auto& [url, status] : added)
    {
        EXPECT_EQ(status.info.username, "carol") << url;
        EXPECT_EQ(status.info.password, "c-secret") << url;
    }
    for (const auto* host : { "127.0.0.1", "127.0.0.2" })
    {
        auto login = Db::getInstance()->getLogin(host);
        ASSERT_NE(login, nullptr) << host;
        EXPECT_EQ(login->username, "carol");
    }
    runAddedDownloads();
    EXPECT_TRUE(logHoldsNone({ "carol", "c-secret" }));
}

TEST_F(AddDownloadTest, SaveDetailsWithoutUseLoginStoresNoLogin)
{
    auto dialog = makeDialog();
    type(*dialog, AddDownloadField::url, linkOnA("file.zip"));
    type(*dialog, AddDownloadField::username, "dave");
    type(*dialog, AddDownloadField::password, "d-secret");
    tick(*dialog, AddDownloadField::saveDetails, true);
    pressAdd(*dialog);

    auto added = byUrl();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added.begin()->second.info.username, "");
    EXPECT_EQ(Db::getInstance()->getLogin("127.0.0.1"), nullptr);
    EXPECT_EQ(Settings::getInt("remember_auth"), 1) << "the box itself is remembered";
}

TEST_F(AddDownloadTest, QueuedReturnsAddEachLinkOnce)
{
    auto dialog = makeDialog();
    type(*dialog, AddDownloadField::url, linkOnA("file.zip"));
    open(*dialog);
    ASSERT_TRUE(button(*dialog, AddDownloadButton::add).isEnabled());

    auto& editor = dynamic_cast<TextFormValue&>(field(*dialog, AddDownloadField::url)).editor;
    editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    pump(100);

    EXPECT_EQ(manager->getDownloadsWithStatus().size(), 1);
    EXPECT_EQ(dialog->getDialogWindow(), nullptr) << "Add closed the dialog";

    // The same content shown again (its owner keeps it) adds nothing a second time.
    open(*dialog);
    type(*dialog, AddDownloadField::url, linkOnA("file.zip?again"));
    EXPECT_FALSE(button(*dialog, AddDownloadButton::add).isEnabled());
    dialog->onDialogButtonClicked(AddDownloadButton::add);
    EXPECT_EQ(manager->getDownloadsWithStatus().size(), 1) << "Add runs once per dialog";
}

TEST_F(AddDownloadTest, AddAfterTheWindowClosedOrHidOrOnATextJustMadeInvalidDoesNothing)
{
    {
        auto dialog = makeDialog();
        type(*dialog, AddDownloadField::url, linkOnA("closed.zip"));
        open(*dialog);
        dialog->closeDialogWindow();
        dialog->onDialogButtonClicked(AddDownloadButton::add);
    }
    {
        auto dialog = makeDialog();
        type(*dialog, AddDownloadField::url, linkOnA("hidden.zip"));
        open(*dialog);
        // Escape in the URL field hides the window; a Return queued behind it adds nothing.
        auto& editor = dynamic_cast<TextFormValue&>(field(*dialog, AddDownloadField::url)).editor;
        editor.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        pump(100);
        ASSERT_NE(dialog->getDialogWindow(), nullptr);
        EXPECT_FALSE(dialog->getDialogWindow()->isVisible());
        dialog->onDialogButtonClicked(AddDownloadButton::add);
    }
    {
        auto dialog = makeDialog();
        type(*dialog, AddDownloadField::url, linkOnA("valid.zip"));
        open(*dialog);
        ASSERT_TRUE(button(*dialog, AddDownloadButton::add).isEnabled());
        // The click comes before the field's report of the new text.
        field(*dialog, AddDownloadField::url).setStringValue("not a link");
        dialog->onDialogButtonClicked(AddDownloadButton::add);
        EXPECT_FALSE(button(*dialog, AddDownloadButton::add).isEnabled());
    }
    EXPECT_EQ(manager->getDownloadsWithStatus().size(), 0);
}

TEST_F(AddDownloadTest, DestinationsLieInTheChosenFolderWithNamesMadeUniqueOnDisk)
{
    makeFile("Chosen/file.zip");
    makeFile("Chosen/file_1.zip");
    auto dialog = makeDialog();
    switchToMultipleMode(*dialog);
    type(*dialog, AddDownloadField::multipleUrls, linkOnA("file.zip") + "\n" + linkOnA("other.iso"));
    type(*dialog, AddDownloadField::saveTo, "Chosen/");
    pressAdd(*dialog);

    const auto chosen = home.getFolder().getChildFile("Chosen");
    auto added = byUrl();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added.at(linkOnA("file.zip")).info.destination, chosen.getChildFile("file_2.zip").getFullPathName());
    EXPECT_EQ(added.at(linkOnA("other.iso")).info.destination, chosen.getChildFile("other.iso").getFullPathName());
    EXPECT_EQ(added.at(linkOnA("other.iso")).info.queueId, 1);
    EXPECT_TRUE(added.at(linkOnA("other.iso")).info.needsInfo);
}

TEST_F(AddDownloadTest, AFolderTextNamingAFileIsRefusedAndNothingIsAddedOrStored)
{
    const auto file = makeFile("Downloads/a-file");
    const auto before = Settings::getString("download_location");
    auto dialog = makeDialog();
    type(*dialog, AddDownloadField::url, linkOnA("file.zip"));
    tick(*dialog, AddDownloadField::rememberPath, true);

    for (const auto& folderText : { file.getFullPathName(), file.getChildFile("below").getFullPathName() })
    {
        type(*dialog, AddDownloadField::saveTo, folderText);
        open(*dialog);
        click(*dialog, AddDownloadButton::add);
        EXPECT_EQ(manager->getDownloadsWithStatus().size(), 0) << folderText;
        EXPECT_EQ(errors, juce::StringArray { tr("EditCategory_InvalidLocation") }) << folderText;
        EXPECT_EQ(Settings::getString("download_location"), before);
        errors.clear();
        ErrorNotice::alertClosed();
    }

    // The dialog still works: a folder that does not exist yet is taken.
    type(*dialog, AddDownloadField::saveTo, "Downloads/new-folder/");
    click(*dialog, AddDownloadButton::add);
    EXPECT_EQ(manager->getDownloadsWithStatus().size(), 1);
}

TEST_F(AddDownloadTest, RememberFolderStoresTheHomeRelativeFolder)
{
    home.getFolder().getChildFile("Downloads/Music").createDirectory();
    auto dialog = makeDialog();
    type(*dialog, AddDownloadField::url, linkOnA("song.mp3"));
    type(*dialog, AddDownloadField::saveTo, "Downloads/Music/");
    tick(*dialog, AddDownloadField::rememberPath, true);
    pressAdd(*dialog);

    EXPECT_EQ(Settings::getString("download_location"), "Downloads/Music/");
    EXPECT_EQ(Settings::getInt("remember_location"), 1);
}

TEST_F(AddDownloadTest, CancelKeepsOnlyTheRememberBoxes)
{
    const auto location = Settings::getString("download_location");
    auto dialog = makeDialog();
    type(*dialog, AddDownloadField::url, linkOnA("file.zip"));
    type(*dialog, AddDownloadField::saveTo, "Elsewhere/");
    tick(*dialog, AddDownloadField::rememberPath, true);
    tick(*dialog, AddDownloadField::saveDetails, true);
    open(*dialog);
    click(*dialog, AddDownloadButton::cancel);

    EXPECT_EQ(manager->getDownloadsWithStatus().size(), 0);
    EXPECT_EQ(Settings::getInt("remember_location"), 1);
    EXPECT_EQ(Settings::getInt("remember_auth"), 1);
    EXPECT_EQ(Settings::getString("download_location"), location);
}

TEST_F(AddDownloadTest, ChoosingAQueueResetsTheFolder)
{
    auto dialog = makeDialog();
    type(*dialog, AddDownloadField::saveTo, "Elsewhere/");
    dialog->onFieldValueChanged(AddDownloadField::queue);
    EXPECT_EQ(field(*dialog, AddDownloadField::saveTo).getStringValue(),
              Filenames::getAbsolutePath(Settings::getString("download_location")).getFullPathName());
}

TEST_F(AddDownloadTest, ARefusedSettingIsShownAndTheDialogGoesOn)
{
    refuseSetting("remember_location");
    auto dialog = makeDialog();
    tick(*dialog, AddDownloadField::rememberPath, true);

    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("refused by test"));
    EXPECT_FALSE(field(*dialog, AddDownloadField::rememberPath).getBoolValue()) << "the box shows what is stored";
    EXPECT_EQ(Settings::getInt("remember_location"), 0);

    type(*dialog, AddDownloadField::url, linkOnA("file.zip"));
    pressAdd(*dialog);
    EXPECT_EQ(manager->getDownloadsWithStatus().size(), 1);
}

TEST_F(AddDownloadTest, ARefusedFolderIsShownAfterTheDownloadsWereAdded)
{
    refuseSetting("download_location");
    home.getFolder().getChildFile("Downloads/Music").createDirectory();
    auto dialog = makeDialog();
    type(*dialog, AddDownloadField::url, linkOnA("song.mp3"));
    type(*dialog, AddDownloadField::saveTo, "Downloads/Music/");
    tick(*dialog, AddDownloadField::rememberPath, true);
    pressAdd(*dialog);

    EXPECT_EQ(manager->getDownloadsWithStatus().size(), 1);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(Settings::getString("download_location"), Settings::getDefaultValue("download_location"));
}

TEST_F(AddDownloadTest, MultipleModeIsAOneWaySwitchToATallerWindow)
{
    auto dialog = makeDialog();
    type(*dialog, AddDownloadField::url, linkOnA("typed-before.zip"));
    open(*dialog);
    // The sizes are the window manager's answer to the window: read them once it has answered.
    ASSERT_TRUE(SettledWindow::waitUntilSettled(*dialog->getTopLevelComponent()));
    EXPECT_TRUE(dialog->getTopLevelComponent()->isAlwaysOnTop());
    EXPECT_EQ(dialog->getBounds().getHeight(), AddDownloadComponent::singleModeHeight);

    switchToMultipleMode(*dialog);
    ASSERT_TRUE(SettledWindow::waitUntilSettled(*dialog->getTopLevelComponent()));
    EXPECT_TRUE(dialog->isInMultipleMode());
    EXPECT_FALSE(field(*dialog, AddDownloadField::url).isVisible());
    EXPECT_FALSE(field(*dialog, AddDownloadField::multipleLink).isVisible());
    EXPECT_TRUE(field(*dialog, AddDownloadField::multipleUrls).isVisible());
    EXPECT_EQ(dialog->getUrlsToAdd(), juce::StringArray(linkOnA("typed-before.zip")));
    EXPECT_EQ(dialog->getHeight(), AddDownloadComponent::multipleModeHeight);
    EXPECT_EQ(dialog->getWidth(), AddDownloadComponent::singleModeWidth);
    EXPECT_GE(dialog->getTopLevelComponent()->getHeight(), AddDownloadComponent::multipleModeHeight);
    EXPECT_TRUE(field(*dialog, AddDownloadField::multipleUrls).getHeight() > 0);

    switchToMultipleMode(*dialog);
    EXPECT_EQ(dialog->getHeight(), AddDownloadComponent::multipleModeHeight);
}

TEST_F(AddDownloadTest, ControlCharactersOfALinkShowAsEscapesWhileTheLinkKeepsThem)
{
    const auto escape = juce::String::charToString(0x1b);
    const auto override = juce::String::charToString(0x202e);
    const auto link = linkOnA("a" + escape + "[2J" + override + "piz.bin");
    const auto shown = linkOnA("a\\x1b[2J\\u202epiz.bin");
    auto dialog = makeDialog();
    DownloadRequest::Link request;
    request.url = link;
    dialog->setRequestLink(request);
    pump();

    auto& url = dynamic_cast<TextFormValue&>(field(*dialog, AddDownloadField::url));
    EXPECT_EQ(url.editor.getText(), shown);
    EXPECT_EQ(dialog->getUrlsToAdd(), juce::StringArray(link));

    // Pasted text is shown the same way, and the caret stays behind what was pasted.
    url.editor.setCaretPosition(url.editor.getTotalNumChars());
    url.editor.insertTextAtCaret(juce::String::charToString(0x07) + "x");
    pump();
    EXPECT_EQ(url.editor.getText(), shown + "\\x07x");
    EXPECT_EQ(url.editor.getCaretPosition(), url.editor.getTotalNumChars());
    EXPECT_EQ(field(*dialog, AddDownloadField::url).getStringValue(), link + juce::String::charToString(0x07) + "x");

    url.editor.setText(link, true);
    pump();
    switchToMultipleMode(*dialog);
    auto& urls = dynamic_cast<TextFormValue&>(field(*dialog, AddDownloadField::multipleUrls));
    EXPECT_EQ(urls.editor.getText(), shown + "\n");
    type(*dialog, AddDownloadField::multipleUrls, link + "\n" + linkOnA("b\\x41.bin"));
    EXPECT_EQ(urls.editor.getText(), shown + "\n" + linkOnA("b\\x41.bin")) << "other backslash text stays";

    pressAdd(*dialog);
    EXPECT_EQ(byUrl().count(link), 1u) << "the stored link is the one given";
    EXPECT_EQ(byUrl().count(linkOnA("b\\x41.bin")), 1u);
}

// A host whose escapes decode to bytes that are not UTF-8 is looked up for a saved login like any
// other, whether the link comes from the browser, the clipboard or the keyboard.
TEST_F(AddDownloadTest, ALinkWhoseHostDecodesToBytesThatAreNotUtf8IsTakenAsGiven)
{
    DownloadRequest::Link request;
    request.url = "http://%80AAAA.example/f.bin";
    auto fromBrowser = makeDialog();
    fromBrowser->setRequestLink(request);
    pump();
    EXPECT_EQ(fromBrowser->getUrlsToAdd(), juce::StringArray(request.url));

    clipboard.setText("http://%ff%fe/");
    auto fromClipboard = makeDialog();
    pump();
    EXPECT_EQ(field(*fromClipboard, AddDownloadField::url).getStringValue(), "http://%ff%fe/");

    auto typedInto = makeDialog();
    for (const auto* text : { "http://us", "http://us%", "http://us%f", "http://us%ff", "http://us%ffer" })
        type(*typedInto, AddDownloadField::url, text);
    EXPECT_FALSE(field(*typedInto, AddDownloadField::useAuth).getBoolValue());
    pressAdd(*typedInto);
    EXPECT_EQ(byUrl().count("http://us%ffer"), 1u);
}

// A long link pasted into the link field is shown and taken at once, however many backslashes it
// holds: the field escapes and reads back its text on every change.
TEST_F(AddDownloadTest, ALongPastedLinkIsTakenAtOnce)
{
    const auto link = linkOnA(juce::String::repeatedString("a\\b", 50000));
    clipboard.setText(link);
    auto dialog = makeDialog();
    pump();
    EXPECT_EQ(dialog->getUrlsToAdd(), juce::StringArray(link));
}

// A fresh dialog takes what the user types: the link field has the keyboard focus, and after the
// switch to several links the list has it.
TEST_F(AddDownloadTest, TheLinkFieldHasTheFocusWhenTheDialogOpens)
{
    auto dialog = makeDialog();
    open(*dialog);
    auto& window = *dialog->getTopLevelComponent();
    ASSERT_TRUE(SettledWindow::waitUntilFocused(window));
    auto& url = dynamic_cast<TextFormValue&>(field(*dialog, AddDownloadField::url)).editor;
    ASSERT_TRUE(SettledWindow::waitFor([&] { return url.hasKeyboardFocus(false); }));

    // A key, as the window system hands it to the focused window, lands in the link field.
    window.getPeer()->handleKeyPress(juce::KeyPress('h', {}, 'h'));
    EXPECT_EQ(url.getText(), "h");

    switchToMultipleMode(*dialog);
    auto& list = dynamic_cast<TextFormValue&>(field(*dialog, AddDownloadField::multipleUrls)).editor;
    EXPECT_TRUE(SettledWindow::waitFor([&] { return list.hasKeyboardFocus(false); }));
}

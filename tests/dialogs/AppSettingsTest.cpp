#include "QueueSettingsDialogsFixture.h"

#include "AppSettings.h"

#include "CheckboxFormValue.h"
#include "ComboFormValue.h"
#include "TextFormValue.h"

namespace
{
class AppSettingsTest : public QueueSettingsDialogsFixture
{
protected:
    void SetUp() override
    {
        QueueSettingsDialogsFixture::SetUp();
        start();
    }

    void TearDown() override
    {
        dialog.reset();
        QueueSettingsDialogsFixture::TearDown();
    }

    void openDialog()
    {
        dialog = std::make_unique<AppSettings>(*manager, opener, typingPause);
        pump();
    }

    BaseFormValue& field(int fieldId) { return *dialog->findValue(fieldId); }
    juce::TextEditor& editor(int fieldId) { return dynamic_cast<TextFormValue&>(field(fieldId)).editor; }
    juce::ComboBox& combo(int fieldId) { return dynamic_cast<ComboFormValue&>(field(fieldId)).comboBox; }
    juce::ToggleButton& toggle(int fieldId) { return dynamic_cast<CheckboxFormValue&>(field(fieldId)).toggle; }

    void choose(int fieldId, int itemId)
    {
        combo(fieldId).setSelectedId(itemId, juce::sendNotificationAsync);
        pump();
    }

    void click(int fieldId)
    {
        toggle(fieldId).triggerClick();
        pump();
    }

    // Replaces the field's text as the user would and leaves the field.
    void enter(int fieldId, const juce::String& text)
    {
        clear(editor(fieldId));
        typeInto(editor(fieldId), text);
        leave(editor(fieldId));
    }

    static void storeNumber(const juce::String& key, long long value) { Db::getInstance()->setSetting(key, value); }

    std::unique_ptr<AppSettings> dialog;
};
}

TEST_F(AppSettingsTest, ShowsTheDefaultsWhenNothingIsStored)
{
    openDialog();

    EXPECT_EQ(field(AppSettingsField::defaultQueue).getIntValue(), 1);
    EXPECT_EQ(field(AppSettingsField::maxConcurrentDownloads).getIntValue(), 3);
    EXPECT_EQ(field(AppSettingsField::maxConnectionsPerDownload).getIntValue(), 10);
    EXPECT_EQ(field(AppSettingsField::maxDownloadRate).getIntValue(), -1);
    EXPECT_EQ(field(AppSettingsField::downloadLocation).getStringValue(), "Downloads/");
    EXPECT_FALSE(field(AppSettingsField::proxyEnabled).getBoolValue());
    EXPECT_EQ(field(AppSettingsField::proxyType).getIntValue(), Settings::httpProxy);
    for (auto fieldId : { AppSettingsField::proxyAddress, AppSettingsField::proxyPort, AppSettingsField::proxyUsername,
                          AppSettingsField::proxyPassword })
    {
        EXPECT_EQ(field(fieldId).getStringValue(), "") << fieldId;
        EXPECT_FALSE(editor(fieldId).isEnabled()) << fieldId;
    }
    EXPECT_FALSE(combo(AppSettingsField::proxyType).isEnabled());
    EXPECT_EQ(field(AppSettingsField::interceptMode).getIntValue(), Settings::alwaysIntercept);
    EXPECT_EQ(field(AppSettingsField::interceptKey).getIntValue(), Settings::commandKey);
    EXPECT_TRUE(field(AppSettingsField::monitorClipboardForLinks).getBoolValue());
    EXPECT_TRUE(field(AppSettingsField::showAlertWhenDownloadFinishes).getBoolValue());
    EXPECT_FALSE(field(AppSettingsField::autoClearFinishedDownloads).getBoolValue());
    EXPECT_FALSE(field(AppSettingsField::hideMainWindowOnStartup).getBoolValue());

    EXPECT_EQ(field(AppSettingsField::version).getStringValue(), "46");
    EXPECT_TRUE(juce::StringArray::fromTokens(field(AppSettingsField::buildDate).getStringValue(), " ", {}).size() == 3);
    EXPECT_FALSE(editor(AppSettingsField::version).isEnabled());

    // The intercept keys in their order, as a Linux keyboard labels them: the stored "Command"
    // is the Super key here, the one the listener reads.
    auto& keys = combo(AppSettingsField::interceptKey);
    ASSERT_EQ(keys.getNumItems(), 4);
    EXPECT_EQ(keys.getItemText(0), "Alt");
    EXPECT_EQ(keys.getItemText(1), "Ctrl");
    EXPECT_EQ(keys.getItemText(2), "Super");
    EXPECT_EQ(keys.getItemId(2), Settings::commandKey);
    EXPECT_EQ(keys.getText(), "Super") << "the stored default shows as Super";
    EXPECT_EQ(keys.getItemText(3), "Shift");
    EXPECT_EQ(combo(AppSettingsField::maxConcurrentDownloads).getNumItems(), 20);
    EXPECT_EQ(combo(AppSettingsField::maxConnectionsPerDownload).getNumItems(), 32);
    EXPECT_EQ(combo(AppSettingsField::proxyType).getItemText(2), "Socks5");

    // The button row of a 400 x 420 form.
    EXPECT_EQ(dialog->getWidth(), 400);
    EXPECT_EQ(dialog->getHeight(), 420);
    EXPECT_EQ(dialog->findDialogButton(AppSettingsButton::ok)->getBounds(), juce::Rectangle<int>(3, 385, 140, 32));
    EXPECT_EQ(dialog->findDialogButton(AppSettingsButton::browserSetup)->getBounds(), juce::Rectangle<int>(257, 385, 140, 32));
}

TEST_F(AppSettingsTest, EachChoiceIsStoredUnderItsKey)
{
    QueueInfo second;
    second.name = "Night";
    manager->addQueue(second);
    openDialog();

    const struct
    {
        int fieldId;
        int itemId;
        const char* key;
        const char* stored;
    } choices[] = {
        { AppSettingsField::maxDownloadRate, 1048576, "max_download_rate", "1048576" },
        { AppSettingsField::maxDownloadRate, -1, "max_download_rate", "-1" },
        { AppSettingsField::maxConcurrentDownloads, 5, "max_concurrent_downloads", "5" },
        { AppSettingsField::maxConnectionsPerDownload, 32, "max_connections_per_download", "32" },
        { AppSettingsField::defaultQueue, 2, "default_queue", "2" },
        { AppSettingsField::interceptMode, 2, "intercept_mode", "2" },
        { AppSettingsField::interceptKey, 3, "intercept_key", "3" },
        { AppSettingsField::interceptKey, 4, "intercept_key", "4" },
        { AppSettingsField::proxyType, 2, "proxy_type", "2" },
    };
    for (const auto& choice : choices)
    {
        ASSERT_NE(combo(choice.fieldId).getSelectedId(), choice.itemId) << choice.key << ": a choice that changes nothing";
        choose(choice.fieldId, choice.itemId);
        EXPECT_EQ(storedSetting(choice.key), choice.stored) << choice.key;
    }

    const struct
    {
        int fieldId;
        const char* key;
    } flags[] = {
        { AppSettingsField::hideMainWindowOnStartup, "hide_main_window_on_startup" },
        { AppSettingsField::monitorClipboardForLinks, "monitor_clipboard_for_links" },
        { AppSettingsField::autoClearFinishedDownloads, "auto_clear_finished_downloads" },
        { AppSettingsField::showAlertWhenDownloadFinishes, "show_alert_when_download_finishes" },
    };
    for (const auto& flag : flags)
    {
        const auto wasTicked = toggle(flag.fieldId).getToggleState();
        click(flag.fieldId);
        EXPECT_EQ(storedSetting(flag.key), wasTicked ? "0" : "1") << flag.key;
    }
}

TEST_F(AppSettingsTest, TheProxySwitchEnablesItsFields)
{
    openDialog();
    click(AppSettingsField::proxyEnabled);
    EXPECT_EQ(storedSetting("proxy_enabled"), "1");
    EXPECT_TRUE(combo(AppSettingsField::proxyType).isEnabled());
    for (auto fieldId : { AppSettingsField::proxyAddress, AppSettingsField::proxyPort, AppSettingsField::proxyUsername,
                          AppSettingsField::proxyPassword })
        EXPECT_TRUE(editor(fieldId).isEnabled()) << fieldId;

    enter(AppSettingsField::proxyAddress, "proxy.example");
    click(AppSettingsField::proxyEnabled);
    EXPECT_EQ(storedSetting("proxy_enabled"), "0");
    EXPECT_FALSE(editor(AppSettingsField::proxyAddress).isEnabled());
    EXPECT_EQ(field(AppSettingsField::proxyAddress).getStringValue(), "proxy.example");
    EXPECT_EQ(storedSetting("proxy_address"), "proxy.example");
}

TEST_F(AppSettingsTest, APortIsTypedKeyByKeyWithoutTheDefaultComingBack)
{
    storeNumber("proxy_enabled", 1);
    storeNumber("proxy_port", 8888);
    openDialog();
    auto& port = editor(AppSettingsField::proxyPort);
    ASSERT_EQ(port.getText(), "8888");

    clear(port);
    pump();
    EXPECT_EQ(port.getText(), "");
    EXPECT_EQ(storedSetting("proxy_port"), "8888");

    juce::String typed;
    for (auto digit : juce::String("3128"))
    {
        typed += juce::String::charToString(digit);
        typeInto(port, juce::String::charToString(digit));
        EXPECT_EQ(port.getText(), typed);
    }
    pump();
    EXPECT_EQ(port.getText(), "3128");
    EXPECT_EQ(storedSetting("proxy_port"), "3128");

    // Editing in the middle of the number: the caret's text is never rewritten.
    port.setHighlightedRegion({ 1, 2 });
    port.insertTextAtCaret({});
    pump();
    EXPECT_EQ(port.getText(), "328");
    EXPECT_EQ(storedSetting("proxy_port"), "328");
    typeInto(port, "1");
    pump();
    EXPECT_EQ(storedSetting("proxy_port"), "3128");
}

TEST_F(AppSettingsTest, LeavingThePortAppliesTheDefaultAndRefusesImpossiblePorts)
{
    storeNumber("proxy_enabled", 1);
    storeNumber("proxy_port", 3128);
    openDialog();

    enter(AppSettingsField::proxyPort, "");
    EXPECT_EQ(field(AppSettingsField::proxyPort).getStringValue(), "8888");
    EXPECT_EQ(storedSetting("proxy_port"), "8888");

    choose(AppSettingsField::proxyType, Settings::socks5Proxy);
    enter(AppSettingsField::proxyPort, "");
    EXPECT_EQ(field(AppSettingsField::proxyPort).getStringValue(), "1080");
    EXPECT_EQ(storedSetting("proxy_port"), "1080");

    enter(AppSettingsField::proxyPort, "8080abc");
    EXPECT_EQ(field(AppSettingsField::proxyPort).getStringValue(), "8080");
    EXPECT_EQ(storedSetting("proxy_port"), "8080");
    EXPECT_TRUE(shownErrors.isEmpty());

    for (const auto* impossible : { "-5", "70000" })
    {
        shownErrors.clear();
        enter(AppSettingsField::proxyPort, impossible);
        EXPECT_EQ(field(AppSettingsField::proxyPort).getStringValue(), impossible); // kept for the user to correct
        EXPECT_EQ(storedSetting("proxy_port"), "8080");
        EXPECT_EQ(shownErrors, juce::StringArray { Languages::getInstance()->_get("Settings_ProxyPortInvalid") });
    }
}

TEST_F(AppSettingsTest, APortInTheAddressBecomesTheProxyPort)
{
    storeNumber("proxy_enabled", 1);
    openDialog();

    const struct
    {
        const char* address;
        const char* port; // shown and stored afterwards
    } cases[] = {
        { "http://proxy.example:3128", "3128" },
        { "proxy.example:8080", "8080" },
        { "[::1]:3129", "3129" },
        { "proxy.example", "3129" }, // no port: the port field stays as it was
        { "socks5://[2001:db8::1]:1081/", "1081" },
    };
    for (const auto& testCase : cases)
    {
        enter(AppSettingsField::proxyAddress, testCase.address);
        EXPECT_EQ(storedSetting("proxy_address"), testCase.address);
        EXPECT_EQ(field(AppSettingsField::proxyPort).getStringValue(), testCase.port) << testCase.address;
        EXPECT_EQ(storedSetting("proxy_port"), testCase.port) << testCase.address;
    }
    EXPECT_TRUE(shownErrors.isEmpty());

    // A login in the address would be stored in the clear: refused, nothing stored.
    enter(AppSettingsField::proxyAddress, "http://user:secret@proxy.example:9999");
    EXPECT_EQ(storedSetting("proxy_address"), "socks5://[2001:db8::1]:1081/");
    EXPECT_EQ(storedSetting("proxy_port"), "1081");
    EXPECT_EQ(shownErrors, juce::StringArray { Languages::getInstance()->_get("Settings_ProxyAddressHasLogin") });
    EXPECT_EQ(field(AppSettingsField::proxyAddress).getStringValue(), "http://user:secret@proxy.example:9999");
}

TEST_F(AppSettingsTest, TheTypeRuleFillsOnlyAnEmptyPort)
{
    storeNumber("proxy_enabled", 1);
    Settings::set("proxy_address", "proxy.example");
    openDialog();

    choose(AppSettingsField::proxyType, Settings::socks5Proxy);
    EXPECT_EQ(field(AppSettingsField::proxyPort).getStringValue(), "1080");
    EXPECT_EQ(storedSetting("proxy_port"), "1080");

    enter(AppSettingsField::proxyPort, "8888");
    choose(AppSettingsField::proxyType, Settings::socks4Proxy);
    EXPECT_EQ(field(AppSettingsField::proxyPort).getStringValue(), "8888");
    EXPECT_EQ(storedSetting("proxy_port"), "8888");
    EXPECT_EQ(storedSetting("proxy_type"), "2");
}

TEST_F(AppSettingsTest, TheProxyLoginIsStoredEncryptedAndNeverLogged)
{
    storeNumber("proxy_enabled", 1);
    openDialog();
    enter(AppSettingsField::proxyUsername, "alice-proxy");
    enter(AppSettingsField::proxyPassword, "s3cret-word");

    EXPECT_NE(storedSetting("proxy_username"), "<none>");
    EXPECT_FALSE(storedSetting("proxy_username").contains("alice"));
    EXPECT_FALSE(storedSetting("proxy_password").contains("s3cret"));
    EXPECT_EQ(Settings::getString("proxy_username", true), "alice-proxy");
    EXPECT_EQ(Settings::getString("proxy_password", true), "s3cret-word");

    const auto rowsBefore = tableRows("settings");
    dialog.reset();
    openDialog();
    EXPECT_EQ(field(AppSettingsField::proxyUsername).getStringValue(), "alice-proxy");
    EXPECT_EQ(field(AppSettingsField::proxyPassword).getStringValue(), "s3cret-word");
    dialog.reset();
    EXPECT_EQ(tableRows("settings"), rowsBefore) << "reopening encrypts the login again";

    for (const auto& line : log.getLines())
    {
        EXPECT_FALSE(line.contains("alice-proxy")) << line;
        EXPECT_FALSE(line.contains("s3cret-word")) << line;
    }
}

TEST_F(AppSettingsTest, AFolderThatNamesAFileIsRefused)
{
    ASSERT_TRUE(home.getFolder().getChildFile("notes.txt").replaceWithText("x"));
    openDialog();

    for (const auto* refused : { "notes.txt", "notes.txt/inside/", "" })
    {
        shownErrors.clear();
        enter(AppSettingsField::downloadLocation, refused);
        EXPECT_EQ(storedSetting("download_location"), "<none>") << refused;
        EXPECT_EQ(shownErrors, juce::StringArray { Languages::getInstance()->_get("EditCategory_InvalidLocation") }) << refused;
        EXPECT_EQ(field(AppSettingsField::downloadLocation).getStringValue(), refused);
    }

    shownErrors.clear();
    enter(AppSettingsField::downloadLocation, "Downloads/new/");
    EXPECT_EQ(storedSetting("download_location"), "Downloads/new/");
    EXPECT_TRUE(shownErrors.isEmpty());
}

TEST_F(AppSettingsTest, AFailingDatabaseShowsAMessageAndTheDialogGoesOn)
{
    storeNumber("proxy_enabled", 1);
    openDialog();
    const auto rowsBefore = tableRows("settings");
    execute("CREATE TRIGGER refuse BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");

    click(AppSettingsField::hideMainWindowOnStartup);
    EXPECT_FALSE(toggle(AppSettingsField::hideMainWindowOnStartup).getToggleState()); // shows what is in force
    choose(AppSettingsField::maxConcurrentDownloads, 7);
    EXPECT_EQ(field(AppSettingsField::maxConcurrentDownloads).getIntValue(), 3);
    enter(AppSettingsField::proxyAddress, "proxy.example:3128");
    EXPECT_EQ(field(AppSettingsField::proxyAddress).getStringValue(), "proxy.example:3128");

    EXPECT_EQ(tableRows("settings"), rowsBefore);
    ASSERT_EQ(shownErrors.size(), 3);
    for (const auto& message : shownErrors)
        EXPECT_TRUE(message.contains("refused by test")) << message;

    execute("DROP TRIGGER refuse;");
    click(AppSettingsField::hideMainWindowOnStartup);
    EXPECT_EQ(storedSetting("hide_main_window_on_startup"), "1");
    enter(AppSettingsField::proxyAddress, "proxy.example:3129");
    EXPECT_EQ(storedSetting("proxy_port"), "3129");
}

TEST_F(AppSettingsTest, OpeningWithStoredValuesWritesNothing)
{
    Settings::set("proxy_address", "proxy.example:3128");
    Settings::set("proxy_port", "not a number");
    Settings::set("proxy_username", "bob", true);
    Settings::set("proxy_password", "pw", true);
    Settings::set("download_location", "/tmp/elsewhere/");
    storeNumber("max_concurrent_downloads", 50); // no such item
    const auto rowsBefore = tableRows("settings");

    openDialog();
    EXPECT_EQ(field(AppSettingsField::maxConcurrentDownloads).getIntValue(), 0);
    EXPECT_EQ(field(AppSettingsField::proxyPort).getStringValue(), "not a number");
    leave(editor(AppSettingsField::proxyPort)); // passing through a field is no edit
    dialog.reset();

    EXPECT_EQ(tableRows("settings"), rowsBefore);
}

TEST_F(AppSettingsTest, ATextBeingTypedIsStoredWhenTheDialogGoes)
{
    openDialog();
    clear(editor(AppSettingsField::downloadLocation));
    typeInto(editor(AppSettingsField::downloadLocation), "Downloads/late/");
    dialog.reset();
    EXPECT_EQ(storedSetting("download_location"), "Downloads/late/");
}

TEST_F(AppSettingsTest, ARefusedTextKeepsTheDialogOpenWhenOkIsClicked)
{
    if (!hasDisplay())
        GTEST_SKIP() << "OK acts on a showing dialog: needs the test display";
    storeNumber("proxy_enabled", 1);
    storeNumber("proxy_port", 8080);
    openDialog();
    dialog->openDialogWindow("Settings");
    dialog->tabs.setCurrentTabIndex(2);
    pump();

    // A click on OK first takes the focus from the field, which refuses the port, then clicks.
    enter(AppSettingsField::proxyPort, "70000");
    ASSERT_EQ(shownErrors.size(), 1);
    dialog->findDialogButton(AppSettingsButton::ok)->triggerClick();
    pump();
    EXPECT_NE(dialog->getDialogWindow(), nullptr);
    EXPECT_EQ(field(AppSettingsField::proxyPort).getStringValue(), "70000");
    EXPECT_EQ(storedSetting("proxy_port"), "8080");
    EXPECT_EQ(shownErrors.size(), 1) << "the refusal is not shown twice";

    enter(AppSettingsField::proxyPort, "3128");
    dialog->findDialogButton(AppSettingsButton::ok)->triggerClick();
    pump();
    EXPECT_EQ(dialog->getDialogWindow(), nullptr);
    EXPECT_EQ(storedSetting("proxy_port"), "3128");
}

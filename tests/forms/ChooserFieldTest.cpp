#include "FormTestSupport.h"

#include "FakePathChooser.h"
#include "FolderChooserFormValue.h"
#include "SampleForm.h"

#include <memory>

namespace
{
class ChooserFieldTest : public FormFixture
{
protected:
    ChooserFieldTest()
    {
        folderField.setPathChooser(chooser);
        fileField.setPathChooser(chooser);
        folderField.fieldId = 1;
        fileField.fieldId = 2;
        folderField.listeners.add(&listener);
        fileField.listeners.add(&listener);
    }

    // Clicks "..." and delivers what the click and the answer posted.
    static void browse(FileChooserFormValue& field)
    {
        field.browseButton.triggerClick();
        deliverMessages();
    }

    juce::File folderInHome(const juce::String& path) const
    {
        auto folder = home.getFolder().getChildFile(path);
        folder.createDirectory();
        return folder;
    }

    FakePathChooser chooser;
    RecordingListener listener;
    FolderChooserFormValue folderField { "Folder", "" };
    FileChooserFormValue fileField { "File", "" };
};
}

TEST_F(ChooserFieldTest, FolderAnswersAreStoredHomeRelativeOrAbsolute)
{
    const auto outside = juce::File::createTempFile("outside");
    outside.createDirectory();

    const std::vector<std::pair<juce::File, juce::String>> cases {
        { folderInHome("Downloads/x"), "Downloads/x/" },
        { outside, outside.getFullPathName() + "/" },
    };
    for (const auto& [answer, expected] : cases)
    {
        listener.reports.clear();
        chooser.queueAnswer(answer);
        browse(folderField);
        EXPECT_EQ(folderField.getStringValue(), expected);
        EXPECT_EQ(listener.reports.size(), 1u) << "the new text is reported";
    }
    outside.deleteRecursively();

    const auto& request = chooser.getRequests().front();
    EXPECT_EQ(request.kind, FakePathChooser::Request::Kind::folder);
    EXPECT_EQ(request.title, "Choose a folder to save...");
}

TEST_F(ChooserFieldTest, ChoosersStartAtTheResolvedText)
{
    folderField.setStringValue("Downloads/x/");
    fileField.setStringValue("Downloads/file.bin");
    deliverMessages();
    browse(folderField);
    browse(fileField);

    ASSERT_EQ(chooser.getRequests().size(), 2u);
    EXPECT_EQ(chooser.getRequests()[0].start, home.getFolder().getChildFile("Downloads/x"));
    const auto& fileRequest = chooser.getRequests()[1];
    EXPECT_EQ(fileRequest.kind, FakePathChooser::Request::Kind::fileToSave);
    EXPECT_EQ(fileRequest.title, "Choose a file to save...");
    EXPECT_TRUE(fileRequest.warnIfExists);
    EXPECT_EQ(fileRequest.start, home.getFolder().getChildFile("Downloads/file.bin"))
        << "a relative text is no path on its own";
}

TEST_F(ChooserFieldTest, CancelLeavesTheTextAsItWas)
{
    folderField.setStringValue("Downloads/");
    deliverMessages();
    listener.reports.clear();

    browse(folderField); // nothing queued: the user cancels
    EXPECT_EQ(folderField.getStringValue(), "Downloads/");
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ChooserFieldTest, AnswersThatCannotBeUsedAreRefusedWithTheirMessage)
{
    const auto existingFile = folderInHome("Downloads").getChildFile("a.bin");
    existingFile.replaceWithText("x");
    const auto folder = folderInHome("Downloads/y");
    const auto inMissingFolder = home.getFolder().getChildFile("missing/a.bin");

    struct Case
    {
        const char* what;
        FileChooserFormValue& field;
        juce::File answer;
        const char* messageKey;
    };
    const std::vector<Case> cases {
        { "folder field given a file", folderField, existingFile, "EditCategory_InvalidLocation" },
        { "folder field given nothing that exists", folderField, inMissingFolder, "EditCategory_InvalidLocation" },
        { "file field given a folder", fileField, folder, "Download_DestInvalid" },
        { "file field given a path into a missing folder", fileField, inMissingFolder, "Download_DestInvalid" },
    };
    folderField.setStringValue("Downloads/");
    fileField.setStringValue("/tmp/kept.bin");
    deliverMessages();

    for (const auto& c : cases)
    {
        const auto before = c.field.getStringValue();
        listener.reports.clear();
        ErrorNotice::alertClosed();
        errors.clear();

        chooser.queueAnswer(c.answer);
        browse(c.field);
        EXPECT_EQ(c.field.getStringValue(), before) << c.what;
        EXPECT_TRUE(listener.reports.empty()) << c.what;
        EXPECT_EQ(errors, juce::StringArray { translated(c.messageKey) }) << c.what;
    }

    chooser.queueAnswer(existingFile);
    browse(fileField);
    EXPECT_EQ(fileField.getStringValue(), existingFile.getFullPathName()) << "an existing file may be replaced";
}

TEST_F(ChooserFieldTest, DisabledFieldsNeverOpenTheirChooser)
{
    folderField.enableField(false);
    EXPECT_FALSE(folderField.browseButton.isEnabled());
    chooser.queueAnswer(folderInHome("Downloads/x"));
    folderField.browseButton.triggerClick();
    deliverMessages();
    EXPECT_TRUE(chooser.getRequests().empty());
    EXPECT_EQ(folderField.getStringValue(), "");
}

TEST_F(ChooserFieldTest, SecondBrowseWhileAChooserIsOpenDoesNothing)
{
    int requestsSeenInside = 0;
    chooser.setWhileChoosing([&] {
        if (chooser.getRequests().size() == 1)
        {
            folderField.browseButton.triggerClick();
            deliverMessages();
            requestsSeenInside = static_cast<int>(chooser.getRequests().size());
        }
    });
    browse(folderField);
    EXPECT_EQ(requestsSeenInside, 1);
    EXPECT_EQ(chooser.getRequests().size(), 1u);

    browse(folderField);
    EXPECT_EQ(chooser.getRequests().size(), 2u) << "the next click after the chooser closed asks again";
}

TEST_F(ChooserFieldTest, DialogDeletedWhileItsChooserRunsIsLeftAlone)
{
    auto form = std::make_unique<SampleForm>(&chooser);
    auto& field = dynamic_cast<FileChooserFormValue&>(*form->values[SampleForm::folder]);
    chooser.queueAnswer(folderInHome("Downloads/x"));
    // A request that replaces the dialog arrives while the chooser's loop runs.
    chooser.setWhileChoosing([&] { juce::MessageManager::callAsync([&] { form.reset(); }); deliverMessages(); });

    field.browseButton.triggerClick();
    deliverMessages();
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(chooser.getRequests().size(), 1u);
}

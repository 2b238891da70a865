#include "MainWindowTestSupport.h"

#include "AddDownloadComponent.h"
#include "AppSettings.h"
#include "AuthComponent.h"
#include "ComboFormValue.h"
#include "FooterToolbarCommand.h"
#include "LoginInfo.h"
#include "MainToolbarCommand.h"
#include "ProgramDialogFactory.h"
#include "QueueDialogComponent.h"

// The program's own dialogs behind the main window's commands, over the test's manager.
class ProgramDialogs : public MainWindowFixture
{
protected:
    int addQueue(const juce::String& name)
    {
        QueueInfo queue;
        queue.name = name;
        return manager->addQueue(queue).id;
    }

    KelComponent& makeProgramComponent()
    {
        factory = std::make_unique<ProgramDialogFactory>(*manager, opener, clipboard);
        component = std::make_unique<KelComponent>(KelComponent::Services {
            *manager, clipboard, toasts, *factory, prompts, &logger, [] {}, {}, {} });
        return *component;
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
        factory.reset();
    }

    static juce::StringArray itemTexts(juce::ComboBox& combo)
    {
        juce::StringArray texts;
        for (int i = 0; i < combo.getNumItems(); ++i)
            texts.add(combo.getItemText(i));
        return texts;
    }

    std::unique_ptr<ProgramDialogFactory> factory;
};

TEST_F(ProgramDialogs, EachDialogIsFreshAndWorksOnTheGivenManager)
{
    addQueue("Films");
    ProgramDialogFactory made(*manager, opener, clipboard);

    auto settings = made.createSettingsDialog();
    auto* appSettings = dynamic_cast<AppSettings*>(settings.get());
    ASSERT_NE(appSettings, nullptr);
    EXPECT_EQ(appSettings->getBounds(), juce::Rectangle<int>(0, 0, AppSettings::dialogWidth, AppSettings::dialogHeight));
    auto* queueField = dynamic_cast<ComboFormValue*>(appSettings->findValue(AppSettingsField::defaultQueue));
    ASSERT_NE(queueField, nullptr);
    EXPECT_TRUE(itemTexts(queueField->comboBox).contains("Films"));
    EXPECT_NE(made.createSettingsDialog().get(), settings.get());

    auto queues = made.createQueueManager();
    auto* queueDialog = dynamic_cast<QueueDialogComponent*>(queues.get());
    ASSERT_NE(queueDialog, nullptr);
    EXPECT_EQ(queueDialog->getWidth(), QueueDialogComponent::dialogWidth);
    EXPECT_EQ(queueDialog->queueList.items.size(), 2u);

    // The empty add dialog takes a link from the clipboard it was given.
    const juce::String copied = "https://files.example.org/clip.zip";
    clipboard.setText(copied);
    auto empty = made.createAddDownloadDialog();
    auto* emptyAdd = dynamic_cast<AddDownloadComponent*>(empty.get());
    ASSERT_NE(emptyAdd, nullptr);
    EXPECT_EQ(emptyAdd->findValue(AddDownloadField::url)->getStringValue(), copied);

    DownloadRequest::Link link;
    link.url = "https://files.example.org/browser.iso";
    link.referer = "https://files.example.org/";
    link.headers.set("Cookie", "session=1");
    auto prefilled = made.createAddDownloadDialog(link);
    auto* add = dynamic_cast<AddDownloadComponent*>(prefilled.get());
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->findValue(AddDownloadField::url)->getStringValue(), link.url);
    EXPECT_EQ(add->findValue(AddDownloadField::referer)->getStringValue(), link.referer);
    EXPECT_EQ(add->getRequestHeaders()["Cookie"], "session=1");

    auto refused = pausedRecord("secret.pdf");
    auto prompt = made.createLoginPrompt(refused);
    auto* auth = dynamic_cast<AuthComponent*>(prompt.get());
    ASSERT_NE(auth, nullptr);
    EXPECT_EQ(auth->getInfo().id, refused.id);
    EXPECT_EQ(auth->getDomain(), LoginInfo::domainOf(refused.source));
}

TEST_F(ProgramDialogs, SettingsOpenFromTheToolbarAndReplaceTheLastOne)
{
    KEL_REQUIRE_DISPLAY();
    auto& main = makeProgramComponent();
    main.toolbarItemClicked(MainToolbarCommand::settings);
    auto* first = dynamic_cast<AppSettings*>(main.getSettingsDialog());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->getDialogWindow(), nullptr);
    EXPECT_EQ(first->getDialogWindow()->getName(), tr("Header_Settings"));
    EXPECT_TRUE(first->getDialogWindow()->isVisible());

    juce::Component::SafePointer<juce::Component> firstWindow(first->getDialogWindow());
    main.toolbarItemClicked(MainToolbarCommand::settings);
    EXPECT_EQ(firstWindow, nullptr) << "the earlier dialog goes with its window";
    ASSERT_NE(dynamic_cast<AppSettings*>(main.getSettingsDialog()), nullptr);
    EXPECT_TRUE(main.getSettingsDialog()->getDialogWindow()->isVisible());
}

TEST_F(ProgramDialogs, TheQueueManagerOpensFromTheFooterAndItsChangesReachTheSelector)
{
    KEL_REQUIRE_DISPLAY();
    auto& footer = makeProgramComponent().getFooter();
    footer.toolbarItemClicked(FooterToolbarCommand::queueSettings);
    auto* queueDialog = dynamic_cast<QueueDialogComponent*>(footer.getQueueDialog());
    ASSERT_NE(queueDialog, nullptr);
    ASSERT_NE(queueDialog->getDialogWindow(), nullptr);
    EXPECT_EQ(queueDialog->getDialogWindow()->getName(), tr("Header_QueueSettings"));

    const int before = footer.getQueueCombo().getNumItems();
    queueDialog->addQueue();
    pump();
    EXPECT_EQ(footer.getQueueCombo().getNumItems(), before + 1);
    EXPECT_EQ(manager->getQueues().size(), 2u);
}

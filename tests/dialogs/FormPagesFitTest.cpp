// Off-screen: every page of every form dialog, laid out at the dialog's own size, shows all of its
// fields without a scroll bar.
#include "DownloadDialogTestSupport.h"

#include "AddDownloadComponent.h"
#include "AppSettings.h"
#include "AuthComponent.h"
#include "DownloadSettings.h"
#include "FakeFileOpener.h"
#include "QueueDialogComponent.h"
#include "ScheduleSettings.h"

namespace
{
class FormPagesFitTest : public DownloadDialogFixture
{
protected:
    DownloadStatus heldDownload()
    {
        manager->setQueuePaused(1, true);
        auto info = knownRecord("held.bin", 1000);
        manager->addDownload(info);
        return *manager->findDownloadStatus(info.id);
    }

    // Each tab in turn, as the user picks it: its page must hold its content without scrolling.
    static void expectEveryPageFits(BaseSettingsComponent& form, const juce::String& what)
    {
        ASSERT_GT(form.getWidth(), 0) << what;
        ASSERT_GT(form.getHeight(), 0) << what;
        if (form.tabMode)
        {
            for (int tab = 0; tab < form.tabs.getNumTabs(); ++tab)
            {
                form.tabs.setCurrentTabIndex(tab);
                expectFits(*form.pages[tab], what + " tab " + juce::String(tab));
            }
        }
        else
        {
            expectFits(form.singlePage, what);
        }
    }

    static void expectFits(BaseSettingsComponent::ChildTabbedComponent& page, const juce::String& what)
    {
        ASSERT_GT(page.getHeight(), 0) << what;
        EXPECT_LE(page.getContentHeight(), page.viewport.getHeight()) << what;
        EXPECT_EQ(page.content.getWidth(), page.viewport.getWidth()) << what << ": narrowed for a scroll bar";
        EXPECT_FALSE(page.viewport.getVerticalScrollBar().isVisible()) << what;
        for (auto* section : page.sections)
            EXPECT_LE(section->getBottom(), page.viewport.getHeight()) << what;
    }
};
}

TEST_F(FormPagesFitTest, EveryPageOfEveryFormDialogFitsItsWindow)
{
    const auto held = heldDownload();

    AddDownloadComponent addDialog(*manager, clipboard);
    expectEveryPageFits(addDialog, "add download");
    addDialog.onFieldClicked(AddDownloadField::multipleLink);
    expectEveryPageFits(addDialog, "add download, several links");

    DownloadSettings properties(held, *manager);
    expectEveryPageFits(properties, "properties");

    AuthComponent login(held.info, *manager);
    expectEveryPageFits(login, "login prompt");

    ScheduleSettings schedule(juce::StringArray { held.info.id }, {}, *manager);
    expectEveryPageFits(schedule, "schedule");

    FakeFileOpener opener;
    AppSettings settings(*manager, opener);
    expectEveryPageFits(settings, "settings");

    QueueDialogComponent queues(*manager);
    expectEveryPageFits(queues.queueSettings, "queue manager");
}

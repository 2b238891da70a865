#include "MainWindowTestSupport.h"

#include "BytePattern.h"
#include "DownloadUpdate.h"
#include "UpdateTestBed.h"

namespace
{
// Runs the message loop until the condition holds; the bound only ends a hang.
bool pumpUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 6000 && ! condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    return condition();
}
}

using DownloadUpdateWindow = MainWindowFixture;

// The window opens without a loop of its own: open() returns while the download runs, and the
// program's loop carries it to its end, an opened installer or a Cancel.
TEST_F(DownloadUpdateWindow, OpensWithoutALoopOfItsOwnAndClosesWhenDoneOrCancelled)
{
    KEL_REQUIRE_DISPLAY();
    UpdateTestBed bed(home.getFolder().getChildFile("data").getChildFile("kel").getChildFile("updates"));
    {
        int closed = 0;
        DownloadUpdate window(bed.info(true), bed.environment);
        window.open([&] { ++closed; });
        EXPECT_TRUE(window.isThreadRunning()) << "open() returns while the download runs";
        auto* alert = window.getAlertWindow();
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->isCurrentlyModal());
        juce::Button* cancel = nullptr;
        bool hasProgressBar = false;
        for (auto* child : alert->getChildren())
        {
            hasProgressBar = hasProgressBar || dynamic_cast<juce::ProgressBar*>(child) != nullptr;
            if (auto* button = dynamic_cast<juce::Button*>(child))
                cancel = button;
        }
        EXPECT_TRUE(hasProgressBar);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->getButtonText(), tr("Button_Cancel"));

        cancel->triggerClick();
        ASSERT_TRUE(pumpUntil([&] { return closed > 0; }));
        EXPECT_EQ(window.getOutcome(), SelfUpdate::Outcome::cancelled);
        EXPECT_FALSE(alert->isVisible());
    }
    EXPECT_TRUE(bed.getOpened().isEmpty());
    EXPECT_EQ(bed.quitRequests, 0);

    int closed = 0;
    DownloadUpdate window(bed.info(false), bed.environment);
    window.open([&] { ++closed; });
    ASSERT_TRUE(pumpUntil([&] { return closed > 0; }));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(window.getOutcome(), SelfUpdate::Outcome::opened);
    ASSERT_EQ(bed.getOpened().size(), 1);
    EXPECT_TRUE(BytePattern::fileMatches(bed.getOpened()[0].getFullPathName().toStdString(), UpdateTestBed::installerSize));
    EXPECT_EQ(bed.quitRequests, 1);
    EXPECT_FALSE(window.isThreadRunning());
    EXPECT_FALSE(window.getAlertWindow()->isVisible()) << "the window closed";
}

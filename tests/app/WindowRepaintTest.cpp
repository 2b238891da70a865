// The window's repaint timer under the test display: an idle window leaves the timer thread
// asleep, and every way a repaint is asked for still paints.
#include "SettledWindow.h"
#include "ThreadWakeUps.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <thread>

namespace
{
class PaintCounter : public juce::Component
{
public:
    PaintCounter()
    {
        setOpaque(true);
        setSize(240, 120);
    }

    void paint(juce::Graphics& g) override
    {
        ++paints;
        g.fillAll(juce::Colours::darkgrey);
    }

    std::atomic<int> paints { 0 };
};

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// The JUCE timer thread sleeps while no timer is due (the window's own idle checks aside); a
// repaint timer at the display's rate (100 Hz on Xvfb) would add about two hundred.
constexpr int idleTimerWakeUpsPerSecond = 40;

long long timerWakeUpsOverOneSecond()
{
    const auto before = threadWakeUps("JUCE Timer");
    pump(1000);
    return threadWakeUps("JUCE Timer") - before;
}
}

class WindowRepaintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.addToDesktop(juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible(true);
        ASSERT_TRUE(SettledWindow::waitUntilSettled(window));
        ASSERT_TRUE(SettledWindow::waitFor([this] { return window.paints > 0; }));
    }

    void TearDown() override { window.removeFromDesktop(); }

    // True once the window has painted again after the request.
    bool paintsAfter(const std::function<void()>& request)
    {
        const int before = window.paints;
        request();
        return SettledWindow::waitFor([&] { return window.paints > before; });
    }

    // Long enough for the peer to let its idle back buffer go (3 s after the last paint).
    static void settleIdle() { pump(4500); }

    PaintCounter window;
};

TEST_F(WindowRepaintTest, AnIdleWindowLeavesTheTimerAsleepAndEveryRepaintStillPaints)
{
    settleIdle();
    EXPECT_LE(timerWakeUpsOverOneSecond(), idleTimerWakeUpsPerSecond);

    EXPECT_TRUE(paintsAfter([this] { window.repaint(); }));

    settleIdle();
    EXPECT_TRUE(paintsAfter([this] {
        // From another thread, under the message manager's lock, which the loop must grant.
        std::atomic<bool> asked { false };
        std::thread other([this, &asked] {
            const juce::MessageManagerLock lock;
            window.repaint(10, 10, 20, 20);
            asked = true;
        });
        SettledWindow::waitFor([&asked] { return asked.load(); });
        other.join();
    }));

    // Hidden and idle, then shown again: it paints at once.
    window.setVisible(false);
    settleIdle();
    EXPECT_LE(timerWakeUpsOverOneSecond(), idleTimerWakeUpsPerSecond);
    EXPECT_TRUE(paintsAfter([this] { window.setVisible(true); }));
}

TEST_F(WindowRepaintTest, AVBlankListenerGetsVBlanksUntilItGoes)
{
    settleIdle();
    std::atomic<int> vblanks { 0 };
    {
        const juce::VBlankAttachment attachment(&window, [&] { ++vblanks; });
        EXPECT_TRUE(SettledWindow::waitFor([&] { return vblanks > 10; }));
    }
    settleIdle();
    EXPECT_LE(timerWakeUpsOverOneSecond(), idleTimerWakeUpsPerSecond);
}

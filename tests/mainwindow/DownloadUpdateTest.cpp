#include "DownloadTestSupport.h"

#include "DownloadUpdate.h"

#include <cstdlib>

// The window needs a display: scripts/test provides one under Xvfb.
TEST(DownloadUpdate, OpensRunsATinyDownloadAndCloses)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";

    ScopedTemporaryHome home;
    TestHttpServer server;
    TestHttpServer::File file;
    file.size = 20000;
    server.serveFile("/kel-47.deb", file);
    FakeTransferSettings settings;

    Updater::Info info;
    info.version = 47;
    info.url = server.url("/kel-47.deb");

    juce::Array<juce::File> opened;
    int quitRequests = 0;
    SelfUpdate::Environment environment;
    environment.folder = home.getFolder().getChildFile("data").getChildFile("kel").getChildFile("updates");
    environment.opener = [&](const juce::File& installer) {
        opened.add(installer);
        return true;
    };
    environment.quitRequester = [&] { ++quitRequests; };
    environment.settings = &settings;
    environment.timing.probePollMilliseconds = 20;
    environment.timing.transferWaitMilliseconds = 20;
    environment.pollMilliseconds = 10;

    DownloadUpdate window(info, environment);
    EXPECT_TRUE(window.runThread()) << "ended without Cancel";
    EXPECT_EQ(window.getOutcome(), SelfUpdate::Outcome::opened);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(BytePattern::fileMatches(opened[0].getFullPathName().toStdString(), file.size));
    EXPECT_EQ(quitRequests, 1);
    EXPECT_FALSE(window.isThreadRunning());
    ASSERT_NE(window.getAlertWindow(), nullptr);
    EXPECT_FALSE(window.getAlertWindow()->isVisible()) << "the window closed";
    bool hasProgressBar = false;
    for (auto* child : window.getAlertWindow()->getChildren())
        hasProgressBar = hasProgressBar || dynamic_cast<juce::ProgressBar*>(child) != nullptr;
    EXPECT_TRUE(hasProgressBar);
}

#include "DownloadTestSupport.h"

#include "KelVersion.h"
#include "ScopedEnvironmentVariable.h"
#include "SelfUpdate.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
constexpr juce::int64 installerSize = 300000;

class SelfUpdateTest : public ::testing::Test
{
protected:
    juce::File folder() const { return home.getFolder().getChildFile("data").getChildFile("kel").getChildFile("updates"); }

    SelfUpdate::Environment environment()
    {
        SelfUpdate::Environment result;
        result.folder = folder();
        result.opener = [this](const juce::File& file) {
            opened.add(file);
            return openerSucceeds;
        };
        result.quitRequester = [this] { ++quitRequests; };
        result.settings = &settings;
        result.timing = fastDownloadTiming();
        result.pollMilliseconds = 10;
        return result;
    }

    static Updater::Info infoFor(const std::string& url, const juce::String& sha256 = {})
    {
        Updater::Info info;
        info.version = 47;
        info.updateAvailable = true;
        info.url = url;
        info.sha256 = sha256;
        return info;
    }

    void serveInstaller(TestHttpServer::File file = {})
    {
        if (file.size == 0)
            file.size = installerSize;
        file.headers.push_back({ "Content-Disposition", "attachment; filename=\"kel-47.deb\"" });
        server.serveFile("/kel-47.deb", file);
    }

    static juce::String sha256Of(juce::int64 size)
    {
        const auto bytes = BytePattern::bytes(0, size);
        return juce::SHA256(bytes.data(), bytes.size()).toHexString();
    }

    SelfUpdate::Outcome run(SelfUpdate& update, const SelfUpdate::StopRequested& stop = {})
    {
        return update.run(stop, [this](double value) { progress.push_back(value); });
    }

    ScopedTemporaryHome home;
    LogCapture log;
    TestHttpServer server;
    FakeTransferSettings settings;
    juce::Array<juce::File> opened;
    bool openerSucceeds = true;
    int quitRequests = 0;
    std::vector<double> progress;
};

TEST_F(SelfUpdateTest, ACompleteInstallerIsOpenedOnceAndTheProgramAskedToQuitOnce)
{
    for (const auto& sha256 : { juce::String(), sha256Of(installerSize).toUpperCase() })
    {
        SCOPED_TRACE(sha256.isEmpty() ? "without a checksum" : "with a matching checksum");
        TestHttpServer::File file;
        file.bytesPerSecond = 1000000; // slow enough to be seen on its way
        serveInstaller(file);
        opened.clear();
        quitRequests = 0;
        progress.clear();

        SelfUpdate update(infoFor(server.url("/kel-47.deb"), sha256), environment());
        EXPECT_EQ(run(update), SelfUpdate::Outcome::opened);

        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0], update.getInstaller());
        EXPECT_EQ(opened[0].getParentDirectory(), folder());
        EXPECT_TRUE(opened[0].getFileName().startsWith("kel-47")) << opened[0].getFileName();
        EXPECT_TRUE(BytePattern::fileMatches(opened[0].getFullPathName().toStdString(), installerSize));
        EXPECT_EQ(quitRequests, 1);
        for (const auto& request : server.getRequestsFor("/kel-47.deb"))
            EXPECT_EQ(request.userAgent, "kel/" + std::to_string(kel::currentVersion)) << request.range;

        ASSERT_FALSE(progress.empty());
        EXPECT_DOUBLE_EQ(progress.back(), 1.0);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](double value) { return value > 0 && value < 1; }))
            << "progress is reported on the way";
        EXPECT_TRUE(log.getLines().contains("Finished download!"));
    }
    EXPECT_EQ(folder().getNumberOfChildFiles(juce::File::findFiles), 2) << "each run has a file of its own";
}

TEST_F(SelfUpdateTest, WithoutALengthTheProgressIsIndeterminate)
{
    TestHttpServer::File file;
    file.chunked = true;
    file.bytesPerSecond = 1000000;
    serveInstaller(file);

    SelfUpdate update(infoFor(server.url("/kel-47.deb")), environment());
    EXPECT_EQ(run(update), SelfUpdate::Outcome::opened);
    // Only a finished stream tells its length; until then the bar cannot show a share.
    EXPECT_GE(std::count(progress.begin(), progress.end(), -1.0), 2);
    for (const auto value : progress)
        EXPECT_TRUE(value == -1.0 || value == 1.0) << value;
}

TEST_F(SelfUpdateTest, CancelStopsPromptlyAndOpensNothing)
{
    TestHttpServer::File file;
    file.size = 50000000;
    file.bytesPerSecond = 100000;
    serveInstaller(file);

    SelfUpdate update(infoFor(server.url("/kel-47.deb")), environment());
    const auto started = juce::Time::getMillisecondCounter();
    const auto outcome = run(update, [this] { return std::any_of(progress.begin(), progress.end(), [](double v) { return v > 0; }); });

    EXPECT_EQ(outcome, SelfUpdate::Outcome::cancelled);
    EXPECT_LT(juce::Time::getMillisecondCounter() - started, 10000u);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(quitRequests, 0);
    EXPECT_TRUE(log.getLines().contains("Update cancelled"));
}

TEST_F(SelfUpdateTest, FailuresOpenNothing)
{
    server.serveStatus("/missing.deb", 404);
    server.serveRedirect("/moved.deb", "http://updates.test/kel-47.deb");
    // Plain requests beyond loopback go through the test server as a proxy, so a refused
    // redirect is one that never reaches it.
    const ScopedEnvironmentVariable proxy("http_proxy", server.url(""));
    const ScopedEnvironmentVariable direct("no_proxy", std::string("127.0.0.1"));

    struct Case
    {
        const char* name;
        std::string url;
    };
    const std::vector<Case> cases = {
        { "not found", server.url("/missing.deb") },
        { "plain address beyond loopback", "http://updates.test/kel-47.deb" },
        { "redirect to a plain address beyond loopback", server.url("/moved.deb") },
        { "no address", "" },
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        server.clearLog();
        const int linesBefore = log.getLines().size();
        SelfUpdate update(infoFor(entry.url), environment());
        EXPECT_EQ(run(update), SelfUpdate::Outcome::failed);
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(quitRequests, 0);
        const auto lines = log.getLines();
        EXPECT_EQ(lines.indexOf("Failed to download update", false, linesBefore) >= 0, true);
        for (const auto& request : server.getRequests())
            EXPECT_TRUE(request.path == "/missing.deb" || request.path == "/moved.deb")
                << "reached " << request.host << " " << request.path;
    }
}

TEST_F(SelfUpdateTest, AnInstallerThatIsNotThePublishedOneIsDeletedUnopened)
{
    serveInstaller();
    SelfUpdate update(infoFor(server.url("/kel-47.deb"), sha256Of(installerSize - 1)), environment());
    EXPECT_EQ(run(update), SelfUpdate::Outcome::checksumFailed);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(quitRequests, 0);
    EXPECT_FALSE(update.getInstaller().exists());
}

TEST_F(SelfUpdateTest, AnExistingFileOfTheSameNameIsNeverOverwritten)
{
    serveInstaller();
    ASSERT_TRUE(folder().createDirectory());
    const auto existing = folder().getChildFile("kel-47.deb");
    ASSERT_TRUE(existing.replaceWithText("precious"));

    SelfUpdate update(infoFor(server.url("/kel-47.deb")), environment());
    EXPECT_EQ(run(update), SelfUpdate::Outcome::opened);
    EXPECT_NE(update.getInstaller(), existing);
    EXPECT_EQ(existing.loadFileAsString(), "precious");
    EXPECT_TRUE(BytePattern::fileMatches(update.getInstaller().getFullPathName().toStdString(), installerSize));
}

TEST_F(SelfUpdateTest, AFileThatCannotBeOpenedLeavesTheProgramRunning)
{
    serveInstaller();
    openerSucceeds = false;
    SelfUpdate update(infoFor(server.url("/kel-47.deb")), environment());
    EXPECT_EQ(run(update), SelfUpdate::Outcome::openFailed);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(quitRequests, 0);
}
}

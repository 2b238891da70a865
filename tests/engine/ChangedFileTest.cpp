// Resuming a file that the server replaced meanwhile: the validator the probe saw goes with every
// ranged request as If-Range, so a new version of the same length is fetched whole, never spliced
// onto the old version's bytes.
#include "DownloadTestSupport.h"

#include <httplib.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr juce::int64 mebibyte = 1048576;
constexpr juce::int64 fileSize = 3 * mebibyte;

// One file whose content and validators a test switches, as a site does when it publishes a new
// build under the same name. Ranges and If-Range are answered the way the HTTP rules ask.
class VersionedFileServer
{
public:
    struct Version
    {
        std::string body;
        std::string etag;         // sent as is; empty: no ETag
        std::string lastModified; // empty: no Last-Modified
    };

    struct Request
    {
        std::string range;
        std::string ifRange;
        int status = 0;
    };

    VersionedFileServer()
    {
        server.Get("/file.bin", [this](const httplib::Request& request, httplib::Response& response) {
            answer(request, response);
        });
        port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        listener = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~VersionedFileServer()
    {
        server.stop();
        listener.join();
    }

    void publish(Version version)
    {
        const std::lock_guard<std::mutex> guard(lock);
        current = std::move(version);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/file.bin"; }

    std::vector<Request> requests()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return log;
    }

    void clearLog()
    {
        const std::lock_guard<std::mutex> guard(lock);
        log.clear();
    }

private:
    void answer(const httplib::Request& request, httplib::Response& response)
    {
        const std::lock_guard<std::mutex> guard(lock);
        response.set_header("Accept-Ranges", "bytes");
        if (!current.etag.empty())
            response.set_header("ETag", current.etag);
        if (!current.lastModified.empty())
            response.set_header("Last-Modified", current.lastModified);

        // A range is sent only while If-Range still names this version; otherwise the whole file.
        const auto ifRange = request.get_header_value("If-Range");
        const bool rangeStillValid = ifRange.empty() || ifRange == current.etag || ifRange == current.lastModified;
        if (request.has_header("Range") && !rangeStillValid)
            response.status = 200; // an explicit 200 keeps cpp-httplib from cutting a range itself
        response.set_content(current.body, "application/octet-stream");
        log.push_back({ request.get_header_value("Range"), ifRange,
                        request.has_header("Range") && rangeStillValid ? 206 : 200 });
    }

    httplib::Server server;
    std::thread listener;
    int port = 0;
    std::mutex lock;
    Version current;
    std::vector<Request> log;
};

std::string contentOf(const juce::String& path)
{
    juce::MemoryBlock data;
    juce::File(path).loadFileAsData(data);
    return data.toString().isEmpty() ? std::string() : std::string(static_cast<const char*>(data.getData()), data.getSize());
}

class ChangedFileTest : public DownloadFixture
{
protected:
    // A download of the file that got this far before it was paused: the first chunk complete,
    // half of the second, nothing of the third; the file holds exactly those bytes.
    DownloadInfo pausedPartWay(const DownloadInfo& finished, const std::string& bytesOnDisk)
    {
        DownloadInfo paused(finished);
        paused.chunkSize = mebibyte;
        paused.resetChunks();
        paused.setChunkBytesDone(0, mebibyte);
        paused.setChunkBytesDone(1, mebibyte / 2);
        const auto kept = static_cast<size_t>(mebibyte + mebibyte / 2);
        EXPECT_TRUE(juce::File(paused.destination).replaceWithData(bytesOnDisk.data(), kept));
        return paused;
    }

    // Probes and fetches the server's current version to the end.
    DownloadInfo fetchWhole()
    {
        auto first = makeDownload(probedRecord(files.url()));
        EXPECT_TRUE(runToEnd(*first));
        EXPECT_TRUE(first->isFinished());
        return first->getInfo();
    }

    VersionedFileServer files;
    const std::string oldBytes = BytePattern::bytes(0, fileSize);
    const std::string newBytes = BytePattern::bytes(7, fileSize); // same length, every byte differs
};
} // namespace

TEST_F(ChangedFileTest, ANewVersionOfTheSameLengthIsFetchedAgainFromByteZero)
{
    const std::string monday = "Mon, 06 May 2024 10:00:00 GMT";
    const std::string tuesday = "Tue, 07 May 2024 10:00:00 GMT";
    struct Case { const char* what; VersionedFileServer::Version before; VersionedFileServer::Version after; std::string kept; };
    const Case cases[] = {
        { "strong ETag", { oldBytes, "\"v1\"", monday }, { newBytes, "\"v2\"", tuesday }, "\"v1\"" },
        { "Last-Modified only", { oldBytes, "", monday }, { newBytes, "", tuesday }, monday },
        { "weak ETag beside Last-Modified", { oldBytes, "W/\"v1\"", monday }, { newBytes, "W/\"v1\"", tuesday }, monday },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const LogOnFailure printLog(*this);
        files.publish(c.before);
        const auto finished = fetchWhole();
        EXPECT_EQ(finished.validator, juce::String(c.kept));
        const auto paused = pausedPartWay(finished, oldBytes);

        files.publish(c.after);
        files.clearLog();
        auto resumed = makeDownload(paused);
        ASSERT_TRUE(runToEnd(*resumed));

        const auto info = resumed->getInfo();
        EXPECT_TRUE(resumed->isFinished());
        EXPECT_EQ(info.length, fileSize);
        EXPECT_TRUE(contentOf(info.destination) == newBytes) << "the file is the new version, byte for byte";

        const auto requests = files.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.front().ifRange, c.kept) << "the first ranged request names the version on disk";
        EXPECT_EQ(requests.front().status, 200);
        for (const auto& request : requests)
            EXPECT_NE(request.status, 206) << "no range of the new version was spliced in: " << request.range;

        ASSERT_TRUE(juce::File(info.destination).deleteFile());
    }
}

TEST_F(ChangedFileTest, WithoutAValidatorRangesAreAskedForAsBefore)
{
    // A server that names no version, and a row stored before versions were kept: both resume
    // from their counts without If-Range, as they always did.
    struct Case { const char* what; VersionedFileServer::Version served; bool forgetValidator; };
    const Case cases[] = {
        { "server without validators", { oldBytes, "", "" }, false },
        { "row from an earlier version", { oldBytes, "\"v1\"", "" }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const LogOnFailure printLog(*this);
        files.publish(c.served);
        auto paused = pausedPartWay(fetchWhole(), oldBytes);
        if (c.forgetValidator)
            paused.validator = {};
        EXPECT_EQ(paused.validator, "");

        files.clearLog();
        auto resumed = makeDownload(paused);
        ASSERT_TRUE(runToEnd(*resumed));

        const auto info = resumed->getInfo();
        EXPECT_TRUE(resumed->isFinished());
        EXPECT_TRUE(info.canResume);
        EXPECT_TRUE(contentOf(info.destination) == oldBytes);

        const auto requests = files.requests();
        ASSERT_EQ(requests.size(), 2u) << "the rest of the second chunk and the third";
        for (const auto& request : requests)
        {
            EXPECT_EQ(request.ifRange, "");
            EXPECT_EQ(request.status, 206) << request.range;
        }
        ASSERT_TRUE(juce::File(info.destination).deleteFile());
    }
}

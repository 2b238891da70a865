#include "DownloadDialogTestSupport.h"

#include "AuthComponent.h"

#include "LoginInfo.h"

namespace
{
class AuthComponentTest : public DownloadDialogFixture
{
protected:
    static constexpr juce::int64 fileSize = 200000;

    // A download that the server refused with 401 (it wants alice's Basic login).
    DownloadInfo refusedDownload()
    {
        TestHttpServer::File file;
        file.size = fileSize;
        file.requiredCredentials = "alice:a-secret";
        server.serveFile("/private.bin", file);
        DownloadInfo info(juce::String(server.url("/private.bin")), folder().getFullPathName(), 1);
        manager->addDownload(info);
        EXPECT_TRUE(eventually([&] { return statusOf(info.id) == DownloadStatus::failed; }));
        auto failed = manager->findDownloadStatus(info.id)->info;
        EXPECT_EQ(failed.httpErrorCode, 401);
        return failed;
    }

    void fillIn(AuthComponent& prompt, const juce::String& username, const juce::String& password)
    {
        type(prompt, AuthField::username, username);
        type(prompt, AuthField::password, password);
    }
};
}

TEST_F(AuthComponentTest, TheDomainIsTheHostAlone)
{
    const std::vector<std::pair<const char*, const char*>> cases {
        { "http://files.example.com:8080/a/b.zip?x=1", "files.example.com" },
        { "https://alice:a-secret@files.example.com/b.zip", "files.example.com" },
        { "http://[::1]:8080/b.zip", "[::1]" },
        { "HTTP://Files.EXAMPLE.com/B.zip", "files.example.com" },
        { "ftp://127.0.0.1/pub/b.zip", "127.0.0.1" },
    };
    for (const auto& [url, domain] : cases)
    {
        DownloadInfo info(url, "/tmp/b.zip", 1);
        AuthComponent prompt(info, *manager);
        EXPECT_EQ(field(prompt, AuthField::domain).getStringValue(), domain) << url;
    }
}

TEST_F(AuthComponentTest, PresetsComeFromTheRecordAndTheSetting)
{
    setSetting("remember_auth", 1);
    DownloadInfo info("http://127.0.0.1:9/b.zip", "/tmp/b.zip", 1);
    info.username = "old-user";
    info.password = "old-secret";
    AuthComponent prompt(info, *manager);
    EXPECT_EQ(field(prompt, AuthField::username).getStringValue(), "old-user");
    EXPECT_EQ(field(prompt, AuthField::password).getStringValue(), "old-secret");
    EXPECT_TRUE(field(prompt, AuthField::saveDetails).getBoolValue());
    EXPECT_EQ(prompt.getWidth(), AuthComponent::dialogWidth);
    EXPECT_EQ(prompt.getHeight(), AuthComponent::dialogHeight);
}

TEST_F(AuthComponentTest, AddRestartsTheRefusedDownloadWithTheLoginAndSavesIt)
{
    const auto failed = refusedDownload();
    AuthComponent prompt(failed, *manager);
    fillIn(prompt, "alice", "a-secret");
    tick(prompt, AuthField::saveDetails, true);
    open(prompt);
    click(prompt, AuthButton::add);

    ASSERT_TRUE(eventually([&] { return statusOf(failed.id) == DownloadStatus::finished; }));
    const auto finished = manager->findDownloadStatus(failed.id)->info;
    EXPECT_EQ(finished.getBytesDone(), fileSize);
    EXPECT_TRUE(countsMatchDisk(finished));
    EXPECT_EQ(finished.username, "alice");

    auto login = Db::getInstance()->getLogin(LoginInfo::domainOf(failed.source));
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->username, "alice");
    EXPECT_EQ(login->password, "a-secret");
    EXPECT_TRUE(logHoldsNone({ "alice", "a-secret", "YWxpY2U6YS1zZWNyZXQ" })); // nor its Basic form
}

TEST_F(AuthComponentTest, AddWithoutSavingStoresNoLoginAndKeepsAQueueChangeMadeMeanwhile)
{
    const auto failed = refusedDownload();
    AuthComponent prompt(failed, *manager);
    QueueInfo queue;
    queue.name = "Second";
    const int second = manager->addQueue(queue).id;
    manager->setDownloadQueue(failed.id, second);

    fillIn(prompt, "alice", "a-secret");
    tick(prompt, AuthField::saveDetails, false);
    open(prompt);
    click(prompt, AuthButton::add);

    ASSERT_TRUE(eventually([&] { return statusOf(failed.id) == DownloadStatus::finished; }));
    EXPECT_EQ(manager->findDownloadStatus(failed.id)->info.queueId, second);
    EXPECT_EQ(Db::getInstance()->getLogin(LoginInfo::domainOf(failed.source)), nullptr);
    EXPECT_EQ(Settings::getInt("remember_auth"), 0);
}

TEST_F(AuthComponentTest, CancelLeavesTheDownloadFailedAndUnchanged)
{
    const auto failed = refusedDownload();
    AuthComponent prompt(failed, *manager);
    fillIn(prompt, "alice", "a-secret");
    open(prompt);
    click(prompt, AuthButton::cancel);
    pump(300);

    const auto after = manager->findDownloadStatus(failed.id);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->status, DownloadStatus::failed);
    EXPECT_EQ(after->info.username, "");
    EXPECT_EQ(after->info.httpErrorCode, 401);
}

TEST_F(AuthComponentTest, SaveDetailsIsStoredAtOnceAndARefusedWriteIsShown)
{
    DownloadInfo info("http://127.0.0.1:9/b.zip", "/tmp/b.zip", 1);
    AuthComponent prompt(info, *manager);
    tick(prompt, AuthField::saveDetails, true);
    EXPECT_EQ(Settings::getInt("remember_auth"), 1);

    tick(prompt, AuthField::saveDetails, false);
    EXPECT_EQ(Settings::getInt("remember_auth"), 0);

    refuseSetting("remember_auth");
    tick(prompt, AuthField::saveDetails, true);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(field(prompt, AuthField::saveDetails).getBoolValue()) << "the box shows what is stored";
    EXPECT_EQ(Settings::getInt("remember_auth"), 0);

    open(prompt);
    click(prompt, AuthButton::cancel);
    EXPECT_EQ(prompt.getTopLevelComponent(), &prompt) << "closed, and still usable";
}

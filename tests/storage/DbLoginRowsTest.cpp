#include "DbTestFixture.h"
#include "LogCapture.h"
#include "RawRows.h"
#include "SecretCipher.h"

namespace
{
const juce::String testKey = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";

class DbLoginRowsTest : public DbTestFixture
{
protected:
    void SetUp() override
    {
        Db::init();
        db.encryptionKey = testKey;
    }

    std::vector<std::string> rawLogins() const
    {
        return rawRows(databaseFile(), "SELECT domain, username, password FROM logins ORDER BY domain");
    }

    Db& db = *Db::getInstance();
};
} // namespace

TEST_F(DbLoginRowsTest, ALoginComesBackAndASecondSaveReplacesIt)
{
    const auto user = juce::String::fromUTF8("J\xc3\xbcrgen, \"the\" admin");
    const auto password = juce::String::fromUTF8("p\xc3\xa4ss:w\xc3\xb6rd'; --");
    db.setLogin("files.example", "first", "one");
    db.setLogin("files.example", user, password);
    db.setLogin("", "", "");

    const auto login = db.getLogin("files.example");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->username, user);
    EXPECT_EQ(login->password, password);
    EXPECT_EQ(login->domain, "files.example");

    const auto empty = db.getLogin("");
    ASSERT_NE(empty, nullptr) << "empty texts are a login like any other";
    EXPECT_EQ(empty->username, "");
    EXPECT_EQ(empty->password, "");

    EXPECT_EQ(db.getLogin("other.example"), nullptr);
    EXPECT_EQ(db.getLogin("Files.example"), nullptr) << "keys are compared byte for byte";
    EXPECT_EQ(db.getLogin("www.files.example"), nullptr) << "no parent-domain matching";
    EXPECT_EQ(rawLogins().size(), 2u);
}

TEST_F(DbLoginRowsTest, UserNameAndPasswordAreStoredEncrypted)
{
    db.setLogin("files.example", "alice", "secret-pass");
    db.setLogin("empty.example", "", "");

    const auto rows = rawLogins();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "empty.example||");
    juce::StringArray columns;
    columns.addTokens(juce::String(rows[1]), "|", "");
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(columns[0], "files.example");
    EXPECT_FALSE(columns[1].containsIgnoreCase("alice"));
    EXPECT_FALSE(columns[2].contains("secret"));
    EXPECT_EQ(SecretCipher::decrypt(columns[1], testKey), "alice");
    EXPECT_EQ(SecretCipher::decrypt(columns[2], testKey), "secret-pass");

    db.encryptionKey = "0000000000000000000000000000000000000000000000000000000000000000";
    const auto underAnotherKey = db.getLogin("files.example");
    ASSERT_NE(underAnotherKey, nullptr) << "a secret that does not decrypt still gives the record";
    EXPECT_EQ(underAnotherKey->username, "");
}

TEST_F(DbLoginRowsTest, AFailedSaveIsLoggedOnceAndAFailedReadGivesNull)
{
    db.setLogin("files.example", "alice", "pw");
    execute("CREATE TRIGGER refuse BEFORE INSERT ON logins BEGIN SELECT RAISE(ABORT, 'no logins'); END");
    const auto before = rawLogins();

    LogCapture log;
    db.setLogin("files.example", "mallory", "pw2");
    EXPECT_EQ(log.getLines(), juce::StringArray { "no logins" });
    EXPECT_EQ(rawLogins(), before);

    execute("DROP TABLE logins");
    EXPECT_EQ(db.getLogin("files.example"), nullptr);
    EXPECT_EQ(log.getLines().size(), 1) << "a failed lookup logs nothing";
}

TEST_F(DbLoginRowsTest, WithoutTheKeyASavedLoginIsNotOverwritten)
{
    db.setLogin("files.example", "alice", "pw");
    const auto before = rawLogins();

    Db::deleteInstance();
    auto& fresh = *Db::getInstance();
    LogCapture log;
    fresh.setLogin("files.example", "alice", "new");

    EXPECT_EQ(rawLogins(), before);
    ASSERT_EQ(log.getLines().size(), 1);
    EXPECT_TRUE(log.getLines()[0].contains("files.example"));
}

TEST(LoginInfo, TheKeyIsTheHostTheTransferConnectsTo)
{
    struct Case { const char* url; const char* domain; };
    const Case cases[] = {
        { "http://alice:pw@good.example/", "good.example" },
        { "http://alice@good.example:8080/file", "good.example" },
        { "HTTPS://Bob:X@GOOD.Example:443/a/b?c=d#e", "good.example" },
        { "ftp://user@ftp.example/pub/file.iso", "ftp.example" },
        { "good.example/file.zip", "good.example" },
        { "alice:pw@good.example/file.zip", "good.example" },
        { "http://good.example?next=@evil.example", "good.example" },
        { "http://good.example#@evil.example", "good.example" },
        { "http://evil.example\\@good.example/", "good.example" }, // libcurl connects to good.example
        { "http://[::1]:8080/file", "[::1]" },
        { "http://user@[FE80::1%25eth0]:81/", "[fe80::1]" },
        { "http://127.0.0.1:8080/", "127.0.0.1" },
        { "https://b\xc3\xbc\x63her.example/", "b\xc3\xbc\x63her.example" },
        // A host whose escapes decode to bytes that are not UTF-8 keys as U+FFFD in their place.
        { "http://%80AAAA/f.bin", "\xef\xbf\xbd" "aaaa" },
        { "http://%ff%fe/", "\xef\xbf\xbd\xef\xbf\xbd" },
        { "http://us%ffer", "us\xef\xbf\xbd" "er" },
        { "http://%c1%81b/", "\xef\xbf\xbd\xef\xbf\xbd" "b" },
        { "", "" },
        { "not a url", "" },
        { "http://alice@/", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoginInfo::domainOf(juce::String::fromUTF8(c.url)), juce::String::fromUTF8(c.domain)) << c.url;
}

TEST_F(DbLoginRowsTest, ALoginSavedThroughAUserInfoUrlIsFoundOnlyForItsHost)
{
    db.setLogin(LoginInfo::domainOf("http://alice:pw@good.example/private/"), "alice", "pw");

    EXPECT_EQ(db.getLogin(LoginInfo::domainOf("http://alice@other.example/")), nullptr)
        << "the same user name in front of another host is another login";
    EXPECT_EQ(db.getLogin(LoginInfo::domainOf("http://alice")), nullptr);
    const auto found = db.getLogin(LoginInfo::domainOf("https://GOOD.example:8443/other?x=1"));
    ASSERT_NE(found, nullptr) << "scheme, port, path, query and letter case do not matter";
    EXPECT_EQ(found->username, "alice");
}

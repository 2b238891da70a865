#include "DbTestFixture.h"
#include "Settings.h"

#include <map>
#include <string>

namespace
{
using Values = std::map<std::string, std::string>; // UTF-8 texts

class ProxySettingsTest : public DbTestFixture
{
protected:
    void SetUp() override
    {
        Db::init();
        Db::getInstance()->encryptionKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    }

    // Stores values the way the settings dialog does: credentials encrypted, the rest as given.
    static void store(const Values& values)
    {
        for (const auto& [key, value] : values)
            Settings::set(key, juce::String::fromUTF8(value.c_str()), key == "proxy_username" || key == "proxy_password");
    }

    // Starts the next case of a table from an empty settings table.
    void startOver()
    {
        Db::deleteInstance();
        ASSERT_TRUE(databaseFile().deleteFile());
        SetUp();
    }
};

struct ProxyUrlCase
{
    const char* name;
    Values values;
    const char* expected;
};

const ProxyUrlCase proxyUrlCases[] = {
    { "off by default", { { "proxy_address", "proxy.example:3128" } }, "" },
    { "off", { { "proxy_enabled", "0" }, { "proxy_address", "proxy.example:3128" }, { "proxy_port", "1" } }, "" },
    { "on without address", { { "proxy_enabled", "1" }, { "proxy_port", "3128" } }, "" },
    { "any non-zero number is on", { { "proxy_enabled", "2" }, { "proxy_address", "proxy.example:3128" } },
      "http://proxy.example:3128" },
    { "scheme from the default type", { { "proxy_enabled", "1" }, { "proxy_address", "proxy.example:3128" } },
      "http://proxy.example:3128" },
    { "scheme and port from the settings",
      { { "proxy_enabled", "1" }, { "proxy_address", "proxy.example" }, { "proxy_port", "1080" }, { "proxy_type", "3" } },
      "socks5://proxy.example:1080" },
    { "socks4 type",
      { { "proxy_enabled", "1" }, { "proxy_address", "10.0.0.2:1080" }, { "proxy_type", "2" } },
      "socks4://10.0.0.2:1080" },
    { "scheme of the address wins over the type",
      { { "proxy_enabled", "1" }, { "proxy_address", "socks4://proxy.example:1080" }, { "proxy_type", "3" } },
      "socks4://proxy.example:1080" },
    { "scheme kept as spelt",
      { { "proxy_enabled", "1" }, { "proxy_address", "SOCKS5h://proxy.example:1080" } },
      "SOCKS5h://proxy.example:1080" },
    { "unknown type gives no prefix",
      { { "proxy_enabled", "1" }, { "proxy_address", "proxy.example:8080" }, { "proxy_type", "7" } },
      "proxy.example:8080" },
    { "port of the address wins over the setting",
      { { "proxy_enabled", "1" }, { "proxy_address", "proxy.example:8080" }, { "proxy_port", "3128" } },
      "http://proxy.example:8080" },
    { "path and query dropped",
      { { "proxy_enabled", "1" }, { "proxy_address", "http://proxy.example:8080/path?x=1:9" } },
      "http://proxy.example:8080" },
    { "path without port takes the port setting",
      { { "proxy_enabled", "1" }, { "proxy_address", "proxy.example/a:99" }, { "proxy_port", "3128" } },
      "http://proxy.example:3128" },
    { "digits then text read as the port",
      { { "proxy_enabled", "1" }, { "proxy_address", "proxy.example:8080abc" } }, "http://proxy.example:8080" },
    { "leading slashes and blanks skipped",
      { { "proxy_enabled", "1" }, { "proxy_address", "  //proxy.example:3128 " } }, "http://proxy.example:3128" },
    { "no port known leaves the port out",
      { { "proxy_enabled", "1" }, { "proxy_address", "proxy.example" } }, "http://proxy.example" },
    { "port 0 and an empty port setting leave the port out",
      { { "proxy_enabled", "1" }, { "proxy_address", "proxy.example:0" }, { "proxy_port", "" } },
      "http://proxy.example" },
    { "port outside the range is no port",
      { { "proxy_enabled", "1" }, { "proxy_address", "proxy.example:70000" }, { "proxy_port", "-5" } },
      "http://proxy.example" },
    { "negative port in the address falls back to the setting",
      { { "proxy_enabled", "1" }, { "proxy_address", "proxy.example:-1" }, { "proxy_port", "1080" } },
      "http://proxy.example:1080" },
    { "IPv6 with port keeps its brackets",
      { { "proxy_enabled", "1" }, { "proxy_address", "[::1]:8080" } }, "http://[::1]:8080" },
    { "IPv6 with port setting",
      { { "proxy_enabled", "1" }, { "proxy_address", "socks5://[2001:db8::1]/" }, { "proxy_port", "1080" } },
      "socks5://[2001:db8::1]:1080" },
    { "IPv6 without port", { { "proxy_enabled", "1" }, { "proxy_address", "[fe80::1]" } }, "http://[fe80::1]" },
    { "user info in the address is not the host",
      { { "proxy_enabled", "1" }, { "proxy_address", "http://al:ice@x:pw@proxy.example:3128/" } },
      "http://proxy.example:3128" },
};

struct ProxyAuthCase
{
    const char* name;
    Values values;
    const char* expected;
};

const ProxyAuthCase proxyAuthCases[] = {
    { "off", { { "proxy_enabled", "0" }, { "proxy_username", "alice" }, { "proxy_password", "pw" } }, "" },
    { "no address", { { "proxy_enabled", "1" }, { "proxy_address", "" }, { "proxy_username", "alice" } }, "" },
    { "no credentials", {}, "" },
    { "password without user name", { { "proxy_password", "pw" } }, "" },
    { "plain", { { "proxy_username", "alice" }, { "proxy_password", "secret" } }, "alice:secret" },
    { "empty password", { { "proxy_username", "alice" } }, "alice:" },
    { "kept characters pass", { { "proxy_username", "Az09_-.~()" }, { "proxy_password", "x" } }, "Az09_-.~():x" },
    // Separators of the credentials and of a URL are escaped, so they cannot split the user
    // name from the password elsewhere or reach the host.
    { "separators escaped",
      { { "proxy_username", "a b:c%d" }, { "proxy_password", "p@ss/w:rd+?#" } },
      "a%20b%3Ac%25d:p%40ss%2Fw%3Ard%2B%3F%23" },
    { "non-ASCII escaped by UTF-8 byte", { { "proxy_username", "\xc3\xa9" }, { "proxy_password", "\xe2\x82\xac" } },
      "%C3%A9:%E2%82%AC" },
};
} // namespace

TEST_F(ProxySettingsTest, ProxyTextFollowsAddressTypeAndPort)
{
    for (const auto& testCase : proxyUrlCases)
    {
        startOver();
        store(testCase.values);
        EXPECT_EQ(Settings::getProxyUrl(), juce::String(testCase.expected)) << testCase.name;
    }
}

TEST_F(ProxySettingsTest, AddressPortIsTheOneTheProxyTextUses)
{
    struct Row
    {
        const char* address;
        int port;
    };
    const Row rows[] = {
        { "proxy.example:3128", 3128 },
        { "socks5://proxy.example:1080/path?x=1:9", 1080 },
        { "http://al:ice@x:pw@proxy.example:3128/", 3128 },
        { "user:8080@host", 0 },
        { "[::1]:3128", 3128 },
        { "[fe80::1]", 0 },
        { "proxy.example/a:99", 0 },
        { "proxy.example:8080abc", 8080 },
        { "proxy.example:0", 0 },
        { "proxy.example:-5", 0 },
        { "proxy.example:70000", 0 },
        { "proxy.example", 0 },
        { "", 0 },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(Settings::getProxyAddressPort(row.address), row.port) << row.address;
        if (row.port == 0)
            continue;
        startOver();
        store({ { "proxy_enabled", "1" }, { "proxy_address", row.address }, { "proxy_port", "1" } });
        EXPECT_TRUE(Settings::getProxyUrl().endsWith(":" + juce::String(row.port))) << row.address;
    }
}

TEST_F(ProxySettingsTest, CredentialsAreEscapedAndOnlyGivenWithAUserName)
{
    for (const auto& testCase : proxyAuthCases)
    {
        startOver();
        store({ { "proxy_enabled", "1" }, { "proxy_address", "proxy.example:3128" } });
        store(testCase.values);
        EXPECT_EQ(Settings::getProxyAuth(), juce::String(testCase.expected)) << testCase.name;
    }
}

TEST_F(ProxySettingsTest, UnreadableCredentialsSendNone)
{
    store({ { "proxy_enabled", "1" }, { "proxy_address", "proxy.example:3128" }, { "proxy_username", "alice" },
            { "proxy_password", "pw" } });
    ASSERT_EQ(Settings::getProxyAuth(), "alice:pw");
    Db::getInstance()->encryptionKey = "a key the secrets were not written with";
    EXPECT_EQ(Settings::getProxyAuth(), "");
    EXPECT_EQ(Settings::getProxyUrl(), "http://proxy.example:3128");
}

TEST_F(ProxySettingsTest, AChangedSettingAppliesToTheNextCall)
{
    store({ { "proxy_enabled", "1" }, { "proxy_address", "proxy.example:3128" } });
    EXPECT_EQ(Settings::getProxyUrl(), "http://proxy.example:3128");
    Db::getInstance()->setSetting("proxy_type", static_cast<long long>(Settings::socks5Proxy));
    EXPECT_EQ(Settings::getProxyUrl(), "socks5://proxy.example:3128");
    Db::getInstance()->setSetting("proxy_enabled", false);
    EXPECT_EQ(Settings::getProxyUrl(), "");
}

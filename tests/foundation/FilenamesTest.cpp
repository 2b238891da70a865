#include <gtest/gtest.h>

#include "Filenames.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
juce::String repeated(const char* text, int times)
{
    return juce::String::repeatedString(juce::String::fromUTF8(text), times);
}

juce::String path(const juce::File& file)
{
    return file.getFullPathName();
}

std::size_t utf8Bytes(const juce::String& text)
{
    return text.getNumBytesAsUTF8();
}

// Points HOME at a fresh folder for the life of the object, so nothing touches the real
// user's files; the framework's home folder reads $HOME.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* home = std::getenv("HOME"))
            previousHome = home;

        std::string pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("kel-home-XXXXXX").getFullPathName().toStdString();
        const char* created = ::mkdtemp(pattern.data());
        folder = juce::File(juce::String(created != nullptr ? created : ""));
        ::setenv("HOME", pattern.c_str(), 1);
    }

    ~TemporaryHome()
    {
        folder.deleteRecursively(false);

        if (previousHome.has_value())
            ::setenv("HOME", previousHome->c_str(), 1);
        else
            ::unsetenv("HOME");
    }

    juce::File folder;

private:
    std::optional<std::string> previousHome;
};

class FilenamesInHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.folder.isDirectory());
        ASSERT_EQ(path(juce::File::getSpecialLocation(juce::File::userHomeDirectory)), path(home.folder));
        downloads = home.folder.getChildFile("Downloads");
        ASSERT_TRUE(downloads.createDirectory());
    }

    void touch(const juce::File& file) { ASSERT_TRUE(file.create().wasOk()) << file.getFullPathName(); }

    TemporaryHome home;
    juce::File downloads;
};

} // namespace

TEST(Filenames, RecognisesLinksToDownload)
{
    struct Case { const char* text; bool expected; };
    const Case cases[] = {
        { "", false },
        { "http://", false },
        { "ftp://", false },
        { "https://", false },
        { "https://example.com/a file.zip", false },
        { " https://example.com/a.zip", false },
        { "example.com/a.zip", false },
        { "file:///etc/passwd", false },
        { "http:/example.com", false },
        { "http://x", true },
        { "HTTPS://EXAMPLE.COM/A.ZIP", true },
        { "Ftp://files.example.com/pub", true },
        { "https://example.com/a\tb.zip", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Filenames::isProbablyAWebsiteURL(c.text), c.expected) << c.text;
}

TEST(Filenames, ReducesTextToSafeBytesAndSingleBlanks)
{
    struct Case { juce::String text; const char* expected; };
    const Case cases[] = {
        { "  a  b  ", " a b " },
        { juce::String::fromUTF8("caf\xc3\xa9.pdf"), "caf .pdf" },
        { "a-b_c.tar.gz", "a b_c.tar.gz" },
        { "../../etc/passwd", ".. .. etc passwd" },
        { "~user/x", " user x" },
        { "C:\\Windows\\x.exe", "C Windows x.exe" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Filenames::makeFilenameFromString(c.text), juce::String(c.expected)) << c.text;
}

TEST(Filenames, NamesLinksByPathContentTypeAndHost)
{
    struct Case { const char* path; const char* contentType; const char* expected; };
    const Case cases[] = {
        // The query never reaches the name, even when it holds slashes and dots.
        { "/files/setup.dmg?token=a/b.c&x=1", "", "setup.dmg" },
        { "/files/setup.dmg?token=a/b.c&x=1", "application/zip", "setup.dmg" },
        { "/files/setup.dmg?token=a/b.c&x=1", "text/html", "setup.htm" },
        { "/get.php", "text/html; charset=UTF-8", "get.htm" },
        { "/notes.txt", "text/html", "notes.txt" },
        { "/NOTES.TXT", "text/html", "NOTES.htm" },
        { "/index.html", "text/html", "index.htm" },
        { "/download", "application/zip", "download.zip" },
        { "/download", "image/jpeg", "download.jpg" },
        { "/download", "application/vnd.lotus-1-2-3", "download0.123" },
        { "/download", "application/octet-stream", "download.htm" },
        { "/download", "application/zip; charset=binary", "download.htm" },
        { "/download", "", "download.htm" },
        { "/my%20file%281%29.zip", "", "my file 1 .zip" },
        { "/a+b.zip", "", "a b.zip" },
        { "/caf%C3%A9.pdf", "", "caf .pdf" },
        { "/a-b_c.tar.gz", "application/zip", "a b_c.tar.gz" },
        { "/file#part2", "", "file.htm" },
        { "/dir/", "", "dir .htm" },
        { "/a/dir/", "", "a dir .htm" },
        { "/", "", "example.com" },
        { "/", "text/html", "example.htm" },
        { "", "", "example.com" },
        { "/.config", "", ".config" },
        { "/%2e%2e", "", ".." },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Filenames::getFilenameFromUrl(juce::URL(juce::String("https://example.com") + c.path), c.contentType),
                  juce::String(c.expected))
            << c.path << " / " << c.contentType;
}

TEST(Filenames, HostNamesLeaveOutPortAndCredentials)
{
    for (const char* link : { "https://example.com:8080/", "https://example.com:8080",
                              "https://user:secret@example.com", "https://user:secret@example.com:21/",
                              "ftp://user@example.com/" })
        EXPECT_EQ(Filenames::getFilenameFromUrl(juce::URL(link), {}), juce::String("example.com")) << link;
}

TEST_F(FilenamesInHome, NumbersTakenNamesBeforeTheExtension)
{
    touch(downloads.getChildFile("a.zip"));
    touch(downloads.getChildFile("a_1.zip"));
    touch(downloads.getChildFile("README"));
    touch(downloads.getChildFile("a.tar.gz"));
    touch(downloads.getChildFile(".config"));
    ASSERT_TRUE(downloads.getChildFile("folder.iso").createDirectory());

    struct Case { const char* name; const char* expected; };
    const Case cases[] = {
        { "a.zip", "a_2.zip" },
        { "README", "README_1" },
        { "a.tar.gz", "a.tar_1.gz" },
        { ".config", ".config_1" },
        { "folder.iso", "folder_1.iso" },
        { "free.zip", "free.zip" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(path(Filenames::getUniqueFilename(c.name, "Downloads/")), path(downloads.getChildFile(c.expected))) << c.name;
        EXPECT_EQ(path(Filenames::getUniqueFilename(c.name, downloads.getFullPathName())),
                  path(downloads.getChildFile(c.expected))) << c.name;
    }

    // Nothing is reserved: the same question gets the same answer.
    EXPECT_FALSE(Filenames::getUniqueFilename("a.zip", "Downloads/").exists());
}

TEST_F(FilenamesInHome, SymbolicLinksOccupyTheirNamesEvenWhenDangling)
{
    const auto outside = home.folder.getChildFile("outside.zip");
    ASSERT_EQ(::symlink(outside.getFullPathName().toRawUTF8(),
                        downloads.getChildFile("gone.zip").getFullPathName().toRawUTF8()), 0);
    ASSERT_FALSE(outside.exists());

    const auto result = Filenames::getUniqueFilename("gone.zip", "Downloads/");

    EXPECT_EQ(path(result), path(downloads.getChildFile("gone_1.zip")));
    EXPECT_FALSE(result.isSymbolicLink());
}

TEST_F(FilenamesInHome, HostileNamesStayDirectlyInTheFolder)
{
    struct Case { juce::String name; const char* expected; };
    const Case cases[] = {
        { "", "download" },
        { ".", "download" },
        { "..", "download" },
        { "../", "download" },
        { "dir/", "download" },
        { "~", "download" },
        { "~/..", "download" },
        { "../x", "x" },
        { "../../../.config/autostart/evil.desktop", "evil.desktop" },
        { "/etc/x", "x" },
        { "~user/x", "x" },
        { "~x", "x" },
        { "a/b", "b" },
        { "..\\..\\evil.exe", "evil.exe" },
        { ".../x", "x" },
        { "...", "..." },
        { "a\nb\x01.txt\r", "ab.txt" },
        { "\x7f", "download" },
        { "\t..", "download" },
        { Filenames::getFilenameFromUrl(juce::URL("https://example.com/%2e%2e"), {}), "download" },
        { Filenames::getFilenameFromUrl(juce::URL("https://example.com/%2E"), {}), "download" },
    };
    for (const auto& c : cases)
    {
        const auto result = Filenames::getUniqueFilename(c.name, "Downloads/");
        EXPECT_EQ(path(result), path(downloads.getChildFile(c.expected))) << c.name.quoted();
        EXPECT_EQ(path(result.getParentDirectory()), path(downloads)) << c.name.quoted();
    }

    // The fallback name is numbered like any other.
    touch(downloads.getChildFile("download"));
    EXPECT_EQ(path(Filenames::getUniqueFilename("..", "Downloads/")), path(downloads.getChildFile("download_1")));
}

TEST_F(FilenamesInHome, LongNamesAreCutTo255BytesKeepingTheExtension)
{
    const auto longAscii = repeated("a", 300) + ".zip";
    const auto first = Filenames::getUniqueFilename(longAscii, "Downloads/");
    EXPECT_EQ(utf8Bytes(first.getFileName()), 255u);
    EXPECT_TRUE(first.getFileName().endsWith("a.zip"));
    EXPECT_EQ(path(first.getParentDirectory()), path(downloads));

    touch(first);
    const auto second = Filenames::getUniqueFilename(longAscii, "Downloads/");
    EXPECT_EQ(utf8Bytes(second.getFileName()), 255u);
    EXPECT_TRUE(second.getFileName().endsWith("a_1.zip"));

    // 251 bytes are left for a stem of two-byte letters: the cut falls between two letters.
    const auto accented = Filenames::getUniqueFilename(repeated("\xc3\xa9", 200) + ".pdf", "Downloads/");
    const auto accentedName = accented.getFileName().toStdString();
    EXPECT_EQ(accentedName.size(), 254u);
    EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(accentedName.c_str(), static_cast<int>(accentedName.size())));
    EXPECT_EQ(accented.getFileName(), repeated("\xc3\xa9", 125) + ".pdf");

    // An "extension" that leaves no room for the stem is cut along with it.
    const auto longExtension = Filenames::getUniqueFilename("a." + repeated("x", 300), "Downloads/");
    EXPECT_EQ(utf8Bytes(longExtension.getFileName()), 255u);
    EXPECT_TRUE(longExtension.getFileName().startsWith("a.xxx"));
    EXPECT_EQ(path(longExtension.getParentDirectory()), path(downloads));
}

TEST_F(FilenamesInHome, ResolvesStoredFolders)
{
    EXPECT_EQ(path(Filenames::getAbsolutePath("")), path(home.folder));
    EXPECT_EQ(path(Filenames::getAbsolutePath("Downloads/")), path(downloads));
    EXPECT_EQ(path(Filenames::getAbsolutePath("Downloads")), path(downloads));
    EXPECT_EQ(path(Filenames::getAbsolutePath("~/Downloads")), path(downloads));
    EXPECT_EQ(path(Filenames::getAbsolutePath("~")), path(home.folder));
    EXPECT_EQ(Filenames::getAbsolutePath("/tmp/").getFullPathName(), juce::String("/tmp"));
    EXPECT_EQ(Filenames::getAbsolutePath("/").getFullPathName(), juce::String("/"));
    EXPECT_EQ(path(Filenames::getAbsolutePath("~no-such-user-kel/dl")), path(home.folder.getChildFile("no-such-user-kel/dl")));
}

TEST_F(FilenamesInHome, StoresFoldersRelativeToHome)
{
    const auto homePath = home.folder.getFullPathName();
    struct Case { juce::String path; juce::String expected; };
    const Case cases[] = {
        { homePath + "/Downloads", "Downloads/" },
        { homePath + "/Downloads/", "Downloads/" },
        { homePath + "/Downloads/Video", "Downloads/Video/" },
        { "/Volumes/Disk/dl", "/Volumes/Disk/dl/" },
        { homePath, homePath + "/" },
        { homePath + "/", "" },
        { "", "" },
        { homePath + "/~bob", homePath + "/~bob/" },
        { homePath + "//etc", homePath + "//etc/" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Filenames::getRelativeHomePath(c.path), c.expected) << c.path.quoted();
}

TEST_F(FilenamesInHome, StoredFoldersReadBackAsTheSameFolder)
{
    const auto homePath = home.folder.getFullPathName();
    for (const juce::String& folder : { homePath, homePath + "/", homePath + "/Downloads",
                                      homePath + "/Downloads/Video/", juce::String("/tmp/dl"),
                                      juce::String("/"), homePath + "/~bob", homePath + "//etc" })
    {
        const auto stored = Filenames::getRelativeHomePath(folder);
        EXPECT_EQ(path(Filenames::getAbsolutePath(stored)), path(juce::File(folder))) << folder.quoted() << " stored as " << stored.quoted();
    }
}

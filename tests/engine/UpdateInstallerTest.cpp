#include <gtest/gtest.h>

#include "LogCapture.h"
#include "ScopedTemporaryHome.h"
#include "UpdateInstaller.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// SHA-256 of the three bytes "abc".
constexpr auto abcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

mode_t modeOf(const juce::File& file)
{
    struct stat status {};
    if (::lstat(file.getFullPathName().toRawUTF8(), &status) != 0)
        return 0;
    return status.st_mode & 0777;
}

class UpdateInstallerTest : public ::testing::Test
{
protected:
    UpdateInstaller makeInstaller(bool openSucceeds = true)
    {
        return UpdateInstaller(
            folder,
            [this, openSucceeds](const juce::File& file) {
                opened.add(file);
                return openSucceeds;
            },
            [this] { ++quitRequests; });
    }

    ScopedTemporaryHome home;
    juce::File folder = UpdateInstaller::getDefaultFolder();
    juce::Array<juce::File> opened;
    int quitRequests = 0;
};
} // namespace

TEST_F(UpdateInstallerTest, KeepsInstallersInAPrivateFolderOfTheProgram)
{
    EXPECT_EQ(folder, home.getFolder().getChildFile(".config/kel/updates"));
    ASSERT_TRUE(makeInstaller().preparePrivateFolder());
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder.getParentDirectory()), 0700u);

    // A folder left open to others is narrowed.
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0777), 0);
    EXPECT_TRUE(makeInstaller().preparePrivateFolder());
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST_F(UpdateInstallerTest, RefusesAFolderThatIsALinkOrAFile)
{
    const auto elsewhere = home.getFolder().getChildFile("elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory());
    ASSERT_EQ(::chmod(elsewhere.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_TRUE(folder.getParentDirectory().createDirectory());
    ASSERT_EQ(::symlink(elsewhere.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()), 0);

    const auto installer = makeInstaller();
    EXPECT_FALSE(installer.preparePrivateFolder());
    EXPECT_EQ(installer.createInstallerFile("kel-47.deb"), juce::File());
    EXPECT_EQ(modeOf(elsewhere), 0755u);
    EXPECT_EQ(elsewhere.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);

    ASSERT_TRUE(folder.deleteFile());
    ASSERT_TRUE(folder.replaceWithText("not a folder"));
    EXPECT_FALSE(installer.preparePrivateFolder());
}

TEST_F(UpdateInstallerTest, CreatesTheInstallerFileExclusively)
{
    const auto installer = makeInstaller();
    const auto first = installer.createInstallerFile("kel-47.deb");
    EXPECT_EQ(first, folder.getChildFile("kel-47.deb"));
    EXPECT_TRUE(first.existsAsFile());
    EXPECT_EQ(first.getSize(), 0);
    EXPECT_EQ(modeOf(first), 0600u);

    // An existing file keeps its content; the new one takes the next free name.
    ASSERT_TRUE(first.replaceWithText("earlier download"));
    const auto second = installer.createInstallerFile("kel-47.deb");
    EXPECT_EQ(second, folder.getChildFile("kel-47_1.deb"));
    EXPECT_EQ(first.loadFileAsString(), "earlier download");

    // A planted link is neither followed nor replaced.
    const auto victim = home.getFolder().getChildFile("victim.txt");
    ASSERT_TRUE(victim.replaceWithText("precious"));
    const auto planted = folder.getChildFile("planted.deb");
    ASSERT_EQ(::symlink(victim.getFullPathName().toRawUTF8(), planted.getFullPathName().toRawUTF8()), 0);
    const auto third = installer.createInstallerFile("planted.deb");
    EXPECT_EQ(third, folder.getChildFile("planted_1.deb"));
    EXPECT_TRUE(planted.isSymbolicLink());
    EXPECT_EQ(victim.loadFileAsString(), "precious");

    // A name from the server cannot leave the folder.
    const auto escaping = installer.createInstallerFile("../../../escape.deb");
    EXPECT_EQ(escaping.getParentDirectory(), folder);
    EXPECT_FALSE(home.getFolder().getChildFile("escape.deb").exists());
}

TEST_F(UpdateInstallerTest, ChecksTheSha256OfTheFile)
{
    const auto file = home.getFolder().getChildFile("installer.deb");
    ASSERT_TRUE(file.replaceWithText("abc"));

    EXPECT_TRUE(UpdateInstaller::matchesSha256(file, abcSha256));
    EXPECT_TRUE(UpdateInstaller::matchesSha256(file, juce::String(abcSha256).toUpperCase()));

    auto wrong = juce::String(abcSha256);
    wrong = wrong.replaceSection(0, 1, "c");
    EXPECT_FALSE(UpdateInstaller::matchesSha256(file, wrong));
    EXPECT_FALSE(UpdateInstaller::matchesSha256(file, juce::String(abcSha256).substring(1)));
    EXPECT_FALSE(UpdateInstaller::matchesSha256(file, ""));

    // A missing file does not pass as the hash of nothing or of zero bytes.
    const auto missing = home.getFolder().getChildFile("missing.deb");
    EXPECT_FALSE(UpdateInstaller::matchesSha256(missing, juce::String::repeatedString("0", 64)));
    EXPECT_FALSE(UpdateInstaller::matchesSha256(
        missing, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_FALSE(UpdateInstaller::matchesSha256(home.getFolder(), juce::String::repeatedString("0", 64)));
}

TEST_F(UpdateInstallerTest, OpensACheckedInstallerThenAsksToQuit)
{
    LogCapture log;
    const auto installer = makeInstaller();
    const auto file = installer.createInstallerFile("kel-47.deb");
    ASSERT_TRUE(file.replaceWithText("abc"));

    EXPECT_EQ(installer.finish(file, juce::String(abcSha256).toUpperCase()), UpdateInstaller::Outcome::opened);
    EXPECT_EQ(opened, juce::Array<juce::File>({ file }));
    EXPECT_EQ(quitRequests, 1);
    EXPECT_EQ(log.getLines()[0], "Finished download!");

    // Without a published checksum the file is opened as it is.
    EXPECT_EQ(installer.finish(file, {}), UpdateInstaller::Outcome::opened);
    EXPECT_EQ(quitRequests, 2);
}

TEST_F(UpdateInstallerTest, DeletesAnInstallerThatDoesNotMatch)
{
    const auto installer = makeInstaller();
    const auto file = installer.createInstallerFile("kel-47.deb");
    ASSERT_TRUE(file.replaceWithText("tampered"));

    EXPECT_EQ(installer.finish(file, abcSha256), UpdateInstaller::Outcome::checksumFailed);
    EXPECT_FALSE(file.exists());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(quitRequests, 0);
}

TEST_F(UpdateInstallerTest, KeepsRunningWhenTheInstallerCannotBeOpened)
{
    const auto installer = makeInstaller(false);
    const auto file = installer.createInstallerFile("kel-47.deb");
    ASSERT_TRUE(file.replaceWithText("abc"));

    EXPECT_EQ(installer.finish(file, abcSha256), UpdateInstaller::Outcome::openFailed);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(quitRequests, 0);
    EXPECT_TRUE(file.existsAsFile());
}

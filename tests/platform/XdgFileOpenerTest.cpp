// The desktop opener is started with an argument list: a file name is one argument, whatever it
// holds, and nothing in it is ever run.
#include "XdgFileOpener.h"

#include "FakeFileOpener.h"
#include "LogCapture.h"

#include "ScopedTemporaryHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <unistd.h>

namespace
{
// A stand-in for xdg-open that writes how many arguments it got and each of them, one per line.
juce::File writeRecorder(const juce::File& folder, const juce::File& output)
{
    const auto script = folder.getChildFile("recording-opener");
    script.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + output.getFullPathName() + ".part'\nmv '"
                           + output.getFullPathName() + ".part' '" + output.getFullPathName() + "'\n",
                           false, false, "\n");
    script.setExecutePermission(true);
    return script;
}

juce::StringArray waitForLines(const juce::File& output)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!output.existsAsFile() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    juce::StringArray lines;
    output.readLines(lines);
    lines.removeEmptyStrings(false);
    return lines;
}
}

TEST(XdgFileOpenerTest, FileNameIsOneArgumentAndNeverACommand)
{
    ScopedTemporaryHome home;
    const auto output = home.getFolder().getChildFile("arguments.txt");
    const auto marker = home.getFolder().getChildFile("ran");
    XdgFileOpener opener(writeRecorder(home.getFolder(), output).getFullPathName());

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto file = home.getFolder().getChildFile("a b; touch kel-ran $(touch kel-ran2) 'q' \"q\".sh");
    ASSERT_TRUE(file.replaceWithText("#!/bin/sh\ntouch '" + marker.getFullPathName() + "'\n", false, false, "\n"));
    file.setExecutePermission(true);

    ASSERT_TRUE(opener.openFile(file));
    const auto lines = waitForLines(output);
    EXPECT_EQ(lines, (juce::StringArray { "1", file.getFullPathName() }));
    EXPECT_FALSE(marker.exists());
    EXPECT_FALSE(cwd.getChildFile("kel-ran").exists());
    EXPECT_FALSE(cwd.getChildFile("kel-ran2").exists());
}

TEST(XdgFileOpenerTest, RevealOpensTheFolderAndMissingFilesAreRefused)
{
    ScopedTemporaryHome home;
    const auto output = home.getFolder().getChildFile("arguments.txt");
    XdgFileOpener opener(writeRecorder(home.getFolder(), output).getFullPathName());

    const auto folder = home.getFolder().getChildFile("Downloads");
    folder.createDirectory();
    const auto file = folder.getChildFile("x.bin");
    ASSERT_TRUE(file.replaceWithText("x"));

    EXPECT_FALSE(opener.openFile(folder.getChildFile("missing.bin")));
    ASSERT_TRUE(opener.revealFile(file));
    EXPECT_EQ(waitForLines(output), (juce::StringArray { "1", folder.getFullPathName() }));

    EXPECT_FALSE(XdgFileOpener("kel-no-such-program").openFile(file));
}

// A viewer or browser started from kel may outlive it; it must hold none of kel's descriptors
// (the extension's listening socket above all), so that the next kel can take them again.
TEST(XdgFileOpenerTest, StartedProgramHoldsOnlyTheStandardDescriptors)
{
    ScopedTemporaryHome home;
    const auto output = home.getFolder().getChildFile("descriptors.txt");
    const auto script = home.getFolder().getChildFile("listing-opener");
    // ls opens the listed folder itself, as the lowest free number: 3 when nothing else is open.
    script.replaceWithText("#!/bin/sh\nls /proc/self/fd > '" + output.getFullPathName() + ".part'\nmv '"
                               + output.getFullPathName() + ".part' '" + output.getFullPathName() + "'\n",
                           false, false, "\n");
    script.setExecutePermission(true);

    int inherited[2];
    ASSERT_EQ(::pipe(inherited), 0); // not close-on-exec, as a socket left open by a library
    const auto file = home.getFolder().getChildFile("x.pdf");
    ASSERT_TRUE(file.replaceWithText("x"));

    ASSERT_TRUE(XdgFileOpener(script.getFullPathName()).openFile(file));
    EXPECT_EQ(waitForLines(output), (juce::StringArray { "0", "1", "2", "3" }));
    ::close(inherited[0]);
    ::close(inherited[1]);
}

TEST(XdgFileOpenerTest, OnlyHttpAndHttpsAddressesCount)
{
    struct Row
    {
        const char* url;
        bool accepted;
    };
    const Row rows[] = {
        { "https://kel.example/help", true },
        { "HTTPS://kel.example:8080/a?b=c#d", true },
        { "http://kel.example/help", false },
        { "https://user@[::1]:8443/", true },
        { "https://kel.example/a;b$(c)'d'&e", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "ftp://kel.example/", false },
        { "-v", false },
        { "/usr/bin/xterm", false },
        { "https://", false },
        { "https:///path", false },
        { "https://user@:80/", false },
        { "https://kel.example/a b", false },
        { "https://kel.example/\n--help", false },
        { " https://kel.example/", false },
        { "", false },
    };
    for (const auto& row : rows)
        EXPECT_EQ(FileOpener::isWebAddress(row.url), row.accepted) << row.url;
}

TEST(XdgFileOpenerTest, WebAddressIsOneArgumentAndOthersAreRefusedAndLogged)
{
    ScopedTemporaryHome home;
    LogCapture log;
    const auto output = home.getFolder().getChildFile("arguments.txt");
    XdgFileOpener opener(writeRecorder(home.getFolder(), output).getFullPathName());

    EXPECT_FALSE(opener.openWebAddress("file:///etc/passwd"));
    ASSERT_EQ(log.getLines().size(), 1);
    EXPECT_TRUE(log.getLines()[0].contains("file:///etc/passwd"));

    const juce::String url = "https://kel.example/a;touch$(touch${IFS}kel-ran)'q'&b=1";
    ASSERT_TRUE(opener.openWebAddress(url));
    EXPECT_EQ(waitForLines(output), (juce::StringArray { "1", url }));
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("kel-ran").exists());

    EXPECT_FALSE(XdgFileOpener("kel-no-such-program").openWebAddress(url));
}

TEST(FakeFileOpener, RecordsWebAddressesAndRefusesWhatTheDesktopOpenerRefuses)
{
    FakeFileOpener opener;
    EXPECT_TRUE(opener.openWebAddress("https://kel.example/"));
    EXPECT_FALSE(opener.openWebAddress("file:///x"));
    opener.setSucceeds(false);
    EXPECT_FALSE(opener.openWebAddress("https://kel.example/other"));
    EXPECT_EQ(opener.getWebAddresses(), (juce::StringArray { "https://kel.example/", "file:///x", "https://kel.example/other" }));
}

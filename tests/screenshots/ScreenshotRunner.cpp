// kel_screenshots: writes every registered shot as a PNG into the folder given on the command line,
// from a seeded home. Refuses to run unless HOME holds the marker file scripts/screenshots
// creates, so it can never touch a real user's data.
#include "ProgramServices.h"
#include "ScreenshotSeed.h"
#include "ShotRegistry.h"
#include "ShutdownWatchdog.h"

#include "DarkLookAndFeel.h"
#include "FileIcons.h"
#include "MessageLoopQuit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
constexpr const char* markerFileName = ".kel-screenshot-home";
// Far above a healthy shut-down (the manager's own bounds add up to well under this), far below
// the test's timeout.
constexpr int shutdownBoundMilliseconds = 90000;
}

class ScreenshotRunner : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "kel"; }
    const juce::String getApplicationVersion() override { return "screenshots"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& commandLine) override
    {
        juce::MessageManager::callAsync([this, commandLine] {
            setApplicationReturnValue(run(commandLine.unquoted()));
            ShutdownWatchdog::start(shutdownBoundMilliseconds, "leaving the message loop");
            // The shots ran nested loops inside this very callback.
            loopQuit.request();
        });
    }

    void shutdown() override
    {
        ShutdownWatchdog::start(shutdownBoundMilliseconds, "stopping the manager");
        auto steps = ProgramServices::serviceSteps();
        steps.deleteManager();
        ShutdownWatchdog::step("closing the database");
        steps.deleteDb();
        ShutdownWatchdog::step("releasing the languages and icons");
        steps.deleteLanguages();
        FileIcons::deleteInstance();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        ShutdownWatchdog::step("JUCE's teardown and the process's exit");
    }

private:
    int run(const juce::String& outputPath)
    {
        const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
        if (! home.getChildFile(markerFileName).existsAsFile())
        {
            std::cerr << "kel_screenshots runs only in a home prepared by scripts/screenshots" << std::endl;
            return 2;
        }
        if (outputPath.isEmpty() || ! juce::File::isAbsolutePath(outputPath))
        {
            std::cerr << "usage: kel_screenshots /absolute/output/folder" << std::endl;
            return 2;
        }
        const juce::File output(outputPath);
        output.createDirectory();

        juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
        auto steps = ProgramServices::serviceSteps();
        try
        {
            steps.registerLanguages();
            ScreenshotSeed::seed();
            steps.initManager();
        }
        catch (const std::exception& error)
        {
            std::cerr << "cannot prepare the seeded home: " << error.what() << std::endl;
            return 1;
        }

        int failures = 0;
        for (const auto& shot : ShotRegistry::all())
            failures += writeShot(shot, output) ? 0 : 1;
        return failures == 0 ? 0 : 1;
    }

    static bool writeShot(const Shot& shot, const juce::File& output)
    {
        juce::Image image;
        try
        {
            image = shot.take();
        }
        catch (const std::exception& error)
        {
            std::cerr << shot.fileName << ": " << error.what() << std::endl;
        }
        if (! image.isValid())
        {
            std::cerr << shot.fileName << ": no picture" << std::endl;
            return false;
        }

        const auto file = output.getChildFile(shot.fileName);
        file.deleteFile();
        juce::FileOutputStream stream(file);
        juce::PNGImageFormat png;
        if (! stream.openedOk() || ! png.writeImageToStream(image, stream))
        {
            std::cerr << shot.fileName << ": cannot write " << file.getFullPathName() << std::endl;
            return false;
        }
        stream.flush();
        return checkWritten(file, image);
    }

    // Reads the file back: it must hold a picture of the shot's size that is not one flat colour,
    // so a shot that silently renders nothing fails here rather than in a reviewer's eyes.
    static bool checkWritten(const juce::File& file, const juce::Image& expected)
    {
        const auto written = juce::ImageFileFormat::loadFrom(file);
        if (written.getBounds() != expected.getBounds())
        {
            std::cerr << file.getFileName() << ": written picture has the wrong size" << std::endl;
            return false;
        }
        const auto first = written.getPixelAt(0, 0);
        for (int y = 0; y < written.getHeight(); ++y)
            for (int x = 0; x < written.getWidth(); ++x)
                if (written.getPixelAt(x, y) != first)
                {
                    std::cout << file.getFullPathName() << " " << written.getWidth() << "x" << written.getHeight()
                              << std::endl;
                    return true;
                }
        std::cerr << file.getFileName() << ": the picture is one flat colour" << std::endl;
        return false;
    }

    DarkLookAndFeel lookAndFeel;
    MessageLoopQuit loopQuit;
};

START_JUCE_APPLICATION(ScreenshotRunner)

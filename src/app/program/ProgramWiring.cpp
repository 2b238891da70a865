#include "ProgramWiring.h"

#include "FileIcons.h"
#include "FileOpener.h"
#include "KelComponent.h"
#include "MainPrompts.h"
#include "Manager.h"
#include "ProgramDialogFactory.h"
#include "SystemClipboardText.h"
#include "SystemToasts.h"
#include "WindowActivation.h"
#include "X11DropText.h"

namespace
{
// What the main component shares with nothing else; it lives as long as the wiring, which
// outlives the window. The dialogs are made over the manager, which is up only once the window's
// content is built.
struct MainWindowServices
{
    SystemToasts toasts;
    std::unique_ptr<ProgramDialogFactory> dialogs;
    AlertWindowPrompts prompts;
};

SelfUpdate::Environment makeUpdateEnvironment()
{
    SelfUpdate::Environment environment;
    // Opened, never run: the desktop hands the installer to the program made for it.
    environment.opener = [](const juce::File& installer) { return FileOpener::system().openFile(installer); };
    // The one quit of the program, on the message thread, whose shut-down saves every download;
    // posting it is safe from the update window's thread.
    environment.quitRequester = [] {
        juce::MessageManager::callAsync([] {
            if (auto* application = juce::JUCEApplicationBase::getInstance())
                application->systemRequestedQuit();
        });
    };
    return environment;
}
}

AppWiring makeProgramWiring()
{
    auto shared = std::make_shared<MainWindowServices>();

    AppWiring wiring;
    wiring.createContent = [shared](juce::DocumentWindow& window) -> std::unique_ptr<juce::Component> {
        auto& manager = *Manager::getInstance();
        if (shared->dialogs == nullptr)
            shared->dialogs = std::make_unique<ProgramDialogFactory>(manager, FileOpener::system(), ClipboardText::system());
        KelComponent::Services services { manager,
                                          ClipboardText::system(),
                                          shared->toasts,
                                          *shared->dialogs,
                                          shared->prompts,
                                          dynamic_cast<KelLogger*>(juce::Logger::getCurrentLogger()),
                                          [&window] { WindowActivation::showAndActivate(window); },
                                          makeUpdateEnvironment(),
                                          X11DropText::readLastDrop };
        return std::make_unique<KelComponent>(std::move(services));
    };
    wiring.deleteViewSingletons = [] { FileIcons::deleteInstance(); };
    return wiring;
}

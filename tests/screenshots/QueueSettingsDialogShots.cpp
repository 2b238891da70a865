// The queue manager, the schedule dialog, the four tabs of the settings dialog and the browser
// extension help, each in its own window as it first opens on the seeded home.
#include "ShotRegistry.h"

#include "AppSettings.h"
#include "ExtensionDetails.h"
#include "Languages.h"
#include "Manager.h"
#include "QueueDialogComponent.h"
#include "ScheduleSettings.h"

namespace
{
void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Opens the dialog in its window, as its opener does, and pictures the window.
juce::Image windowShot(DialogComponent& dialog, const juce::String& title)
{
    auto* window = dialog.openDialogWindow(title);
    pump(300);
    auto image = window->createComponentSnapshot(window->getLocalBounds(), true, 1.0f);
    dialog.closeDialogWindow();
    pump(50);
    return image;
}

juce::Image settingsTabShot(int tabIndex)
{
    AppSettings settings;
    settings.tabs.setCurrentTabIndex(tabIndex);
    return windowShot(settings, Languages::getInstance()->_get("Header_Settings"));
}

const ShotRegistration queueManagerShot { "queue-manager.png", [] {
                                             QueueDialogComponent dialog;
                                             return windowShot(dialog, Languages::getInstance()->_get("Header_QueueSettings"));
                                         } };

const ShotRegistration scheduleShot { "schedule.png", [] {
                                         juce::StringArray ids;
                                         for (const auto& status : Manager::getInstance()->getDownloadsWithStatus())
                                             ids.add(status.info.id);
                                         ScheduleSettings dialog(ids, "1,0,1,1,1,1,1,0,2200,600");
                                         return windowShot(dialog, Languages::getInstance()->_get("Misc_ScheduleDownloads"));
                                     } };

const ShotRegistration settingsGeneralShot { "settings-general.png", [] { return settingsTabShot(0); } };
const ShotRegistration settingsDownloadsShot { "settings-downloads.png", [] { return settingsTabShot(1); } };
const ShotRegistration settingsProxyShot { "settings-proxy.png", [] { return settingsTabShot(2); } };
const ShotRegistration settingsAboutShot { "settings-about.png", [] { return settingsTabShot(3); } };

const ShotRegistration browserExtensionsShot { "browser-extensions.png", [] {
                                                  ExtensionDetails dialog;
                                                  return windowShot(dialog, {});
                                              } };
}

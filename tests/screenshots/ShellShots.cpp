// The application shell's pictures: the main window, the tray icon and menu, both notifications,
// the two start-up alerts and a grab of the whole test screen.
#include "ShotRegistry.h"

#include "AppLifecycle.h"
#include "Db.h"
#include "FileKeyStore.h"
#include "KELWindow.h"
#include "KelTaskbarComponent.h"
#include "ProgramWiring.h"
#include "StartupAlerts.h"
#include "SystemNotification.h"
#include "TrayMenu.h"

#include "ScreenGrab.h"

namespace
{
void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// The program's window with its wired content. The wiring owns what the content works with
// (toasts, dialogs, prompts), so it lives as long as the window.
struct MainWindow
{
    AppWiring wiring = makeProgramWiring();
    std::unique_ptr<KELWindow> window;

    KELWindow* operator->() const { return window.get(); }
    KELWindow& operator*() const { return *window; }
};

MainWindow makeMainWindow()
{
    MainWindow main;
    main.window = std::make_unique<KELWindow>("kel", main.wiring.createContent);
    for (int i = 0; i < 50 && ! main->isActiveWindow(); ++i)
        pump(20);
    return main;
}

juce::Image snapshot(juce::Component& component)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

// Opens the tray menu at a fixed place and returns its window (the newest desktop component).
// The menu window is made while showMenuAsync runs; its timer may close it again as soon as the
// message loop runs if the focus is still settling between windows, so callers that need it to
// stay on screen pump and check, and callers that only want its picture take it at once.
juce::Component* showTrayMenu(juce::Point<int> at)
{
    auto& desktop = juce::Desktop::getInstance();
    const int before = desktop.getNumComponents();
    TrayMenu::build().showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({ at.x, at.y, 1, 1 }));
    return desktop.getNumComponents() > before ? desktop.getComponent(desktop.getNumComponents() - 1) : nullptr;
}

// Opens the tray menu and waits until it stays open, reopening it while the focus settles.
void openTrayMenuOnScreen(juce::Point<int> at)
{
    auto& desktop = juce::Desktop::getInstance();
    const int before = desktop.getNumComponents();
    for (int attempt = 0; attempt < 10 && desktop.getNumComponents() == before; ++attempt)
    {
        showTrayMenu(at);
        pump(200);
    }
}

juce::Image notificationShot(const juce::String& title, const juce::String& message, int icon)
{
    SystemNotification toast(title, message, icon);
    toast.setSize(SystemNotification::finalWidth, SystemNotification::toastHeight);
    return snapshot(toast);
}

juce::Image alertShot(std::unique_ptr<juce::AlertWindow> alert)
{
    return snapshot(*alert);
}

const ShotRegistration mainWindowShot { "main-window.png", [] {
                                           auto window = makeMainWindow();
                                           return snapshot(*window);
                                       } };

const ShotRegistration trayIconShot { "tray-icon.png", [] { return KelTaskbarComponent::loadIconImage(); } };

const ShotRegistration trayMenuShot { "tray-menu.png", [] {
                                         auto window = makeMainWindow();
                                         juce::Image image;
                                         if (auto* menu = showTrayMenu({ 600, 300 }))
                                             image = snapshot(*menu);
                                         juce::PopupMenu::dismissAllActiveMenus();
                                         pump(100);
                                         return image;
                                     } };

const ShotRegistration successShot { "notification-success.png", [] {
                                        return notificationShot("Download complete", "debian-netinst.iso",
                                                                SystemNotification::successIcon);
                                    } };

const ShotRegistration errorShot { "notification-error.png", [] {
                                      return notificationShot("Download failed",
                                                              "archive.zip: the server answered 404 (not found)",
                                                              SystemNotification::errorIcon);
                                  } };

const ShotRegistration keychainAlertShot { "keychain-alert.png",
                                           [] { return alertShot(StartupAlerts::createKeyStoreAlert(FileKeyStore::getDefaultFile())); } };

const ShotRegistration databaseErrorShot { "database-error-alert.png", [] {
                                              const DbInitError error("file is not a database", Db::getDatabaseFile());
                                              return alertShot(StartupAlerts::createStartupErrorAlert(AppLifecycle::describeStartupError(error)));
                                          } };

const ShotRegistration desktopShot { "desktop.png", [] {
                                        auto window = makeMainWindow();
                                        SystemNotification::show("Download complete", "debian-netinst.iso",
                                                                 SystemNotification::successIcon);
                                        const auto area = window->getScreenBounds();
                                        openTrayMenuOnScreen({ area.getRight() + 40, area.getY() + 60 });
                                        pump(600);
                                        auto image = ScreenGrab::wholeScreen();
                                        juce::PopupMenu::dismissAllActiveMenus();
                                        SystemNotification::closeAll();
                                        pump(100);
                                        return image;
                                    } };
}

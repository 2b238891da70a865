// The main window's own pictures: list and table mode, the queue selector open, the log viewer and
// the file-type icons.
#include "ShotRegistry.h"

#include "FileIcons.h"
#include "KELWindow.h"
#include "KelComponent.h"
#include "Languages.h"
#include "LogViewer.h"
#include "Manager.h"
#include "ProgramWiring.h"
#include "ScreenGrab.h"

namespace
{
void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

juce::Image snapshot(juce::Component& component)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

// The program's window with its real content, at a size that shows a few rows.
struct MainWindowShot
{
    MainWindowShot()
    {
        window = std::make_unique<KELWindow>("kel", wiring.createContent);
        window->setBounds(60, 60, 640, 480);
        content = dynamic_cast<KelComponent*>(window->getContentComponent());
        pump(300);
    }

    ~MainWindowShot()
    {
        // Later shots start from list mode again.
        if (content != nullptr)
            content->setGridMode(false);
        window.reset();
        pump(50);
    }

    const AppWiring wiring = makeProgramWiring();
    std::unique_ptr<KELWindow> window;
    KelComponent* content = nullptr;
};

int findQueueId(const juce::String& name)
{
    for (const auto& queue : Manager::getInstance()->getQueues())
        if (queue.name == name)
            return queue.id;
    return -1;
}

const ShotRegistration listShot { "main-window-list.png", [] {
                                     MainWindowShot shot;
                                     if (shot.content == nullptr)
                                         return juce::Image();
                                     shot.content->getActiveList().refresh();
                                     pump(100);
                                     return snapshot(*shot.window);
                                 } };

const ShotRegistration gridShot { "main-window-grid.png", [] {
                                     MainWindowShot shot;
                                     if (shot.content == nullptr)
                                         return juce::Image();
                                     shot.content->setGridMode(true);
                                     shot.content->getFooter().getQueueCombo().setSelectedId(findQueueId("Nightly"),
                                                                                             juce::sendNotificationSync);
                                     auto& view = shot.content->getActiveList();
                                     view.refresh();
                                     if (const auto* first = view.getShownRow(0))
                                         view.selectDownloads({ first->id });
                                     shot.content->updateToolbarButtons();
                                     pump(300);
                                     return snapshot(*shot.window);
                                 } };

const ShotRegistration queueMenuShot { "main-window-queue-menu.png", [] {
                                          MainWindowShot shot;
                                          if (shot.content == nullptr)
                                              return juce::Image();
                                          shot.window->toFront(true);
                                          pump(200);
                                          auto& desktop = juce::Desktop::getInstance();
                                          const int before = desktop.getNumComponents();
                                          shot.content->getFooter().getQueueCombo().showPopup();
                                          pump(500);
                                          // The menu opens below the footer, outside the window.
                                          auto area = shot.window->getScreenBounds();
                                          if (desktop.getNumComponents() > before)
                                              area = area.getUnion(
                                                  desktop.getComponent(desktop.getNumComponents() - 1)->getScreenBounds());
                                          auto screen = ScreenGrab::wholeScreen();
                                          juce::PopupMenu::dismissAllActiveMenus();
                                          pump(100);
                                          if (screen.isNull())
                                              return screen;
                                          return screen.getClippedImage(area.expanded(10).getIntersection(screen.getBounds()))
                                              .createCopy();
                                      } };

const ShotRegistration logViewerShot { "log-viewer.png", [] {
                                          KelLogger logger;
                                          const char* const lines[] = {
                                              "Manager started",
                                              "Listening for the browser extension on 127.0.0.1:35648",
                                              "Starting download https://mirror.example.invalid/ubuntu-24.04-desktop-amd64.iso",
                                              "Server accepts byte ranges; 8 chunks of 764332032 bytes",
                                              "Chunk 3 reconnected after a timeout",
                                              "Download failed: https://files.example.invalid/archive.zip (HTTP 404)",
                                              "Queue Nightly paused by its schedule",
                                              "Already using the latest version (49)",
                                          };
                                          for (int i = 0; i < 36; ++i)
                                              logger.logMessage(lines[i % juce::numElementsInArray(lines)]);
                                          LogViewer viewer(&logger);
                                          viewer.openDialogWindow(Languages::getInstance()->_get("Header_LogViewer"));
                                          pump(300);
                                          auto image = snapshot(*viewer.getDialogWindow());
                                          viewer.closeDialogWindow();
                                          return image;
                                      } };

const ShotRegistration fileIconsShot { "file-type-icons.png", [] {
                                          const juce::StringArray names { "app", "bin", "dmg", "doc", "exe", "hqx",
                                                                          "iso", "key", "pdf", "pps", "ppt", "rar",
                                                                          "rtf", "txt", "unknown", "xls", "zip",
                                                                          "(generic)" };
                                          constexpr int cell = 110;
                                          constexpr int icon = 64;
                                          constexpr int columns = 6;
                                          const int rows = (names.size() + columns - 1) / columns;
                                          juce::Image image(juce::Image::ARGB, columns * cell, rows * cell, true);
                                          juce::Graphics g(image);
                                          g.fillAll(juce::Colour(0xff202020));
                                          for (int i = 0; i < names.size(); ++i)
                                          {
                                              const int x = (i % columns) * cell;
                                              const int y = (i / columns) * cell;
                                              auto drawable = names[i] == "(generic)"
                                                                  ? FileIcons::getInstance()->getGenericIcon()
                                                                  : FileIcons::getInstance()->getIconForExtension(names[i]);
                                              drawable->drawWithin(g,
                                                                   juce::Rectangle<float>((float) (x + (cell - icon) / 2),
                                                                                          (float) y + 12, icon, icon),
                                                                   juce::RectanglePlacement::centred, 1.0f);
                                              g.setColour(juce::Colours::white);
                                              g.setFont(14.0f);
                                              g.drawText(names[i], x, y + 80, cell, 20, juce::Justification::centred);
                                          }
                                          return image;
                                      } };
}

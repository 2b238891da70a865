#include "QueueSettingsDialogsFixture.h"

#include "AppSettings.h"
#include "ExtensionDetails.h"

namespace
{
class ExtensionDetailsTest : public QueueSettingsDialogsFixture
{
};
}

TEST_F(ExtensionDetailsTest, ThreePanelsWithTheirLogosAndButtons)
{
    ExtensionDetails details(opener);
    EXPECT_EQ(details.getWidth(), 550);
    EXPECT_EQ(details.getHeight(), 235);
    EXPECT_EQ(details.getWindowTitle(), Languages::getInstance()->_get("Welcome_InstallAddons"));
    EXPECT_FALSE(details.isResizable());

    const BrowserInfo* panels[] = { &details.chromePanel, &details.firefoxPanel, &details.operaPanel };
    const char* captions[] = { "Chrome", "Firefox", "Opera" };
    for (int index = 0; index < 3; ++index)
    {
        const auto& panel = *panels[index];
        EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(183 * index, 20, 183, 215)) << captions[index];
        EXPECT_EQ(panel.button.getBounds(), juce::Rectangle<int>(20, 170, 143, 35)) << captions[index];
        EXPECT_EQ(panel.button.getButtonText(), captions[index]);
        ASSERT_NE(panel.logo, nullptr) << captions[index];
        const auto logoArea = panel.logo->getBoundsInParent();
        // Fitted into (25, 5, 133, 140); a drawing's bounds reach a pixel or two past its shapes.
        EXPECT_TRUE(juce::Rectangle<int>(25, 5, 133, 140).expanded(3).contains(logoArea)) << logoArea.toString();
        EXPECT_GT(logoArea.getWidth(), 100) << captions[index];
        EXPECT_TRUE(panel.storeUrl.startsWith("https://")) << captions[index];
    }
    EXPECT_NE(details.chromePanel.storeUrl, details.firefoxPanel.storeUrl);
}

TEST_F(ExtensionDetailsTest, APanelWithoutLogoKeepsItsButtonAndAnEmptyAddressDoesNothing)
{
    BrowserInfo panel(opener);
    const char notSvg[] = "not a picture";
    panel.setBrowser("Other", notSvg, sizeof(notSvg), {});
    panel.setBounds(0, 0, 183, 215);

    EXPECT_EQ(panel.logo, nullptr);
    EXPECT_EQ(panel.button.getBounds(), juce::Rectangle<int>(20, 170, 143, 35));
    panel.button.triggerClick();
    pump(50);
    EXPECT_TRUE(opener.getWebAddresses().isEmpty());
}

TEST_F(ExtensionDetailsTest, AClickOpensThatBrowsersAddressOnceAndTheDialogStays)
{
    ExtensionDetails details(opener);
    if (hasDisplay())
        details.openDialogWindow();

    details.firefoxPanel.button.triggerClick();
    pump(50);

    EXPECT_EQ(opener.getWebAddresses(), juce::StringArray { ExtensionDetails::firefoxStoreUrl() });
    if (hasDisplay())
    {
        ASSERT_NE(details.getDialogWindow(), nullptr);
        EXPECT_TRUE(details.getDialogWindow()->isVisible());
        EXPECT_EQ(details.getDialogWindow()->getName(), Languages::getInstance()->_get("Welcome_InstallAddons"));
        EXPECT_FALSE(details.getDialogWindow()->isResizable());
    }
}

TEST_F(ExtensionDetailsTest, BrowserSetupKeepsOneHelpDialogOwnedByTheSettings)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs the test display";
    start();
    auto settingsDialog = std::make_unique<AppSettings>(*manager, opener, typingPause);
    settingsDialog->openDialogWindow("Settings");
    pump(50);

    settingsDialog->findDialogButton(AppSettingsButton::browserSetup)->triggerClick();
    pump(50);
    ASSERT_NE(settingsDialog->extensionDetails, nullptr);
    juce::Component::SafePointer<ExtensionDetails> first(settingsDialog->extensionDetails.get());
    auto* firstWindow = first->getDialogWindow();
    ASSERT_NE(firstWindow, nullptr);
    EXPECT_TRUE(firstWindow->isCurrentlyModal());

    // Closed by its window (only hidden), then opened again.
    firstWindow->setVisible(false);
    pump(50);
    settingsDialog->findDialogButton(AppSettingsButton::browserSetup)->triggerClick();
    pump(50);
    EXPECT_EQ(first.getComponent(), nullptr);
    ASSERT_NE(settingsDialog->extensionDetails, nullptr);
    juce::Component::SafePointer<ExtensionDetails> second(settingsDialog->extensionDetails.get());
    ASSERT_NE(second->getDialogWindow(), nullptr);
    EXPECT_TRUE(second->getDialogWindow()->isVisible());

    int helpWindows = 0;
    for (int index = 0; index < juce::Desktop::getInstance().getNumComponents(); ++index)
        if (auto* window = dynamic_cast<juce::DialogWindow*>(juce::Desktop::getInstance().getComponent(index)))
            helpWindows += window->getContentComponent() != nullptr
                                   && dynamic_cast<ExtensionDetails*>(window->getContentComponent()) != nullptr
                               ? 1
                               : 0;
    EXPECT_EQ(helpWindows, 1);

    second->getDialogWindow()->setVisible(false);
    pump(50);
    settingsDialog.reset();
    EXPECT_EQ(second.getComponent(), nullptr);
}

TEST_F(ExtensionDetailsTest, EscapeHidesAndOkClosesTheSettingsWindowAndTheTableStaysAsItWas)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs the test display";
    start();
    const auto rowsBefore = tableRows("settings");
    auto settingsDialog = std::make_unique<AppSettings>(*manager, opener, typingPause);
    auto* window = settingsDialog->openDialogWindow("Settings");
    pump();

    ASSERT_NE(window->getPeer(), nullptr);
    window->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    pump();
    EXPECT_EQ(settingsDialog->getDialogWindow(), window); // only hidden
    EXPECT_FALSE(window->isVisible());

    settingsDialog->openDialogWindow("Settings");
    pump();

    settingsDialog->findDialogButton(AppSettingsButton::ok)->triggerClick();
    pump();
    EXPECT_EQ(settingsDialog->getDialogWindow(), nullptr);
    settingsDialog.reset();
    EXPECT_EQ(tableRows("settings"), rowsBefore);
}

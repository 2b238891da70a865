#include "AppTestSupport.h"

#include "StartupAlerts.h"

// On this system the database key lives in a file of the user's own: the alert names that file
// and says what to check, in the user's language, and never speaks of a key chain.
TEST_F(ShellFixture, KeyStoreAlertNamesTheKeyFileAndWhatToCheck)
{
    const auto keyFile = juce::File("/home/someone/.local/share/kel/keychain");
    const auto alert = StartupAlerts::createKeyStoreAlert(keyFile);
    auto* languages = Languages::getInstance();

    EXPECT_EQ(alert->getName(), languages->_get("KeyFileError_Title"));
    const auto message = StartupAlerts::describeKeyStoreFailure(keyFile);
    EXPECT_EQ(message, languages->_get("KeyFileError_Body").replace("{0}", keyFile.getFullPathName().quoted()));
    EXPECT_TRUE(message.contains(keyFile.getFullPathName().quoted())) << message;
    for (const auto& text : { alert->getName(), message })
    {
        EXPECT_FALSE(text.containsIgnoreCase("OSX")) << text;
        EXPECT_FALSE(text.replace(keyFile.getFullPathName(), {}).containsIgnoreCase("keychain")) << text;
    }

    ASSERT_EQ(alert->getNumButtons(), 2);
    EXPECT_TRUE(alert->isAlwaysOnTop());
}

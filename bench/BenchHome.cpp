#include "BenchHome.h"

#include "Db.h"
#include "FileKeyStore.h"

#include <cstdlib>

bool BenchHome::open(const juce::File& home, juce::String& error)
{
    if (!home.createDirectory())
    {
        error = "cannot create " + home.getFullPathName();
        return false;
    }
    // Every folder kel uses is found through HOME; the XDG variables would override it.
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");

    try
    {
        Db::init();
    }
    catch (const std::exception& e)
    {
        error = "Db::init failed: " + juce::String::fromUTF8(e.what());
        return false;
    }

    FileKeyStore keyStore;
    if (!Db::getInstance()->setEncryptionKey(keyStore))
    {
        error = "no database key";
        return false;
    }
    return true;
}

void BenchHome::close()
{
    Db::deleteInstance();
}

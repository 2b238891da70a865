#include "ProgramServices.h"

#include "Db.h"
#include "DownloadListener.h"
#include "EmbeddedLanguagePacks.h"
#include "Languages.h"
#include "Manager.h"

AppLifecycle::Steps ProgramServices::serviceSteps()
{
    AppLifecycle::Steps steps;
    steps.registerLanguages = [] { EmbeddedLanguagePacks::registerAll(); };
    steps.initDb = [] { Db::init(); };
    steps.setEncryptionKey = [] { return Db::getInstance()->setEncryptionKey(); };
    steps.initManager = [] { Manager::getInstance()->init(); };
    steps.startListener = [] { DownloadListener::getInstance()->startThread(); };

    steps.deleteListener = [] { DownloadListener::deleteInstance(); };
    steps.deleteManager = [] { Manager::deleteInstance(); };
    steps.deleteDb = [] { Db::deleteInstance(); };
    steps.deleteLanguages = [] { Languages::deleteInstance(); };
    return steps;
}

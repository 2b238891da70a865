#include "GuardedStore.h"

#include "ErrorNotice.h"
#include "Languages.h"

#include <exception>

bool GuardedStore::run(const std::function<void()>& store)
{
    try
    {
        store();
        return true;
    }
    catch (const std::exception& error)
    {
        ErrorNotice::show(Languages::getInstance()->_get("Message_SaveFailed").replace("{0}", error.what()));
    }
    catch (...)
    {
        ErrorNotice::show(Languages::getInstance()->_get("Message_SaveFailed").replace("{0}", "?"));
    }
    return false;
}

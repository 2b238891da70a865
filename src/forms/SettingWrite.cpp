#include "SettingWrite.h"

#include "BaseFormValue.h"
#include "ErrorNotice.h"
#include "Languages.h"
#include "Utf8Text.h"

#include "Db.h"

#include <exception>

bool SettingWrite::run(const std::function<void()>& write)
{
    try
    {
        write();
        return true;
    }
    catch (const std::exception& failure)
    {
        // The store's messages are SQLite's own; they never carry a stored value.
        ErrorNotice::show(Languages::getInstance()->_get("Message_SaveFailed")
                              .replace("{0}", Utf8Text::fromCString(failure.what())));
    }
    return false;
}

void SettingWrite::storeTick(BaseFormValue& box, const juce::String& settingKey)
{
    const bool ticked = box.getBoolValue();
    if (!run([&] { Db::getInstance()->setSetting(settingKey, ticked ? 1LL : 0LL); }))
        box.setBoolValue(!ticked);
}

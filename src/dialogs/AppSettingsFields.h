#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace AppSettingsField
{
enum : int
{
    maxDownloadRate = 0,
    maxConcurrentDownloads = 1,
    maxConnectionsPerDownload = 2,
    downloadLocation = 3,
    defaultQueue = 4,
    proxyEnabled = 5,
    proxyType = 6,
    proxyAddress = 7,
    proxyPort = 8,
    proxyUsername = 9,
    proxyPassword = 10,
    hideMainWindowOnStartup = 12,
    version = 16,
    buildDate = 17,
    monitorClipboardForLinks = 18,
    autoClearFinishedDownloads = 19,
    showAlertWhenDownloadFinishes = 20,
    interceptMode = 21,
    interceptKey = 22
};
}

// The settings dialog's fields as one table: for each field what it shows, where (page and
// section), the setting it stores, and the limits and rules of what it offers and accepts. The
// dialog is built, loaded and stored from this table alone; what one field's store does to
// another (the proxy port rules) stays in the dialog.
class AppSettingsFields
{
public:
    // How a field shows its setting, and so how a change of it is stored.
    enum class Kind
    {
        folder,     // a folder chooser; its text is stored
        queue,      // a choice among the manager's queues; the queue id is stored
        choice,     // a choice among the field's own items; the item id is stored
        count,      // a choice of "1" to the field's highest; the number is stored
        speedLimit, // a choice of download speed limits; bytes per second are stored
        checkbox,   // 1 when ticked, 0 when not
        text,       // a line of text, stored as it is
        password,   // a line of text shown masked, stored as it is
        port,       // a port number typed as text, stored as a number
        readOnly    // a text the program shows; stores nothing
    };

    // The dialog's pages, in the order of their tabs.
    enum Page : int
    {
        general,
        downloads,
        proxy,
        about
    };

    // An item of a choice: a text key when the field's items are translated, else the text itself.
    struct Choice
    {
        const char* label;
        int id;
    };

    // Whether a text may be stored. chosenProxyType is the proxy type the dialog shows, as an
    // empty port stands for that type's usual port.
    using TextRule = bool (*)(const juce::String& text, int chosenProxyType);

    static constexpr int noField = -1;

    struct Field
    {
        int id;
        Kind kind;
        Page page;
        int section; // counted from 0 within the page
        const char* labelKey;
        const char* settingKey; // "" for a field that stores nothing

        // The limits and rules below apply to some kinds only; the table sets them with the
        // builders that follow.
        std::vector<Choice> choices {}; // choice: its items, in order
        bool translatedChoices = false; // choice: the items' labels are text keys
        int highest = 0;                // count: the highest number offered
        bool encrypted = false;         // typed kinds: stored and read encrypted
        TextRule rule = nullptr;        // typed kinds: null takes any text
        const char* refusalKey = "";    // typed kinds: the message for a text the rule refuses
        int enabledBy = noField;        // the check box whose tick enables the field
        juce::String (*shownText)() = nullptr; // readOnly: the text shown

        Field offering(std::vector<Choice> items, bool translated) const
        {
            return with(&Field::choices, std::move(items)).with(&Field::translatedChoices, translated);
        }
        Field upTo(int highestNumber) const { return with(&Field::highest, highestNumber); }
        Field storedEncrypted() const { return with(&Field::encrypted, true); }
        Field accepting(TextRule textRule, const char* refusalTextKey) const
        {
            return with(&Field::rule, textRule).with(&Field::refusalKey, refusalTextKey);
        }
        Field enabledWith(int checkboxId) const { return with(&Field::enabledBy, checkboxId); }
        Field showing(juce::String (*text)()) const { return with(&Field::shownText, text); }

        // Whether the user types the field's value, so that its store waits for a pause in typing.
        bool isTyped() const;
        bool storesSetting() const { return *settingKey != 0; }
        // Whether the field may store text; a field without a rule takes any text.
        bool accepts(const juce::String& text, int chosenProxyType) const;

    private:
        // A copy of this description with one column set.
        template <typename Column, typename Value>
        Field with(Column Field::*column, Value&& value) const
        {
            auto field = *this;
            field.*column = std::forward<Value>(value);
            return field;
        }
    };

    // The fields in the order in which the dialog lays them out.
    static const std::vector<Field>& all();

    // The text keys of the pages' titles, by Page.
    static const std::vector<const char*>& pageTitleKeys();

    // The field under that id, or null.
    static const Field* find(int fieldId);

    // The setting the field under that id stores; "" for a field that stores nothing or no field.
    static const char* keyOf(int fieldId);

    AppSettingsFields() = delete;
};

#include "AddDownloadComponent.h"

#include "SettingWrite.h"

#include <algorithm>

#include "CheckboxFormValue.h"
#include "ComboFormValue.h"
#include "ErrorNotice.h"
#include "FolderChooserFormValue.h"
#include "MultiLineTextFormValue.h"
#include "OpeningFocus.h"
#include "PasswordFormValue.h"
#include "ScheduleFormValue.h"
#include "TextFormValue.h"
#include "TextLinkFormValue.h"

#include "DownloadInfo.h"
#include "Filenames.h"
#include "Languages.h"
#include "Scheduler.h"

#include "Db.h"
#include "LoginInfo.h"
#include "Settings.h"

namespace
{
juce::String tr(const juce::String& key)
{
    return Languages::getInstance()->_get(key);
}
}

AddDownloadComponent::AddDownloadComponent(Manager& managerToUse, ClipboardText& clipboardToUse)
    : manager(managerToUse), clipboard(clipboardToUse)
{
    // A quiet amber line beside the buttons: a hint while typing, not an error to dismiss.
    invalidUrlHint.text = tr("Download_UrlNotAWebLink");
    invalidUrlHint.colour = juce::Colour(0xffffb454);
    invalidUrlHint.justification = juce::Justification::centredLeft;
    addChildComponent(invalidUrlHint);

    addFields();
    applyPresets();
    setSize(singleModeWidth, singleModeHeight);
    addButtons();
    defaultButtonId = AddDownloadButton::add;
}

void AddDownloadComponent::addFields()
{
    addTab(tr("Tabs_General"));
    addTab(tr("Tabs_Advanced"));
    addTab(tr("Tabs_Schedule"));

    // Links come from the clipboard and the browser: their control characters show as escapes.
    auto* url = new TextFormValue(tr("Download_Url"), {});
    url->showHidingCharactersEscaped();
    addValue(AddDownloadField::url, url);
    auto* multipleUrls = new MultiLineTextFormValue(tr("Download_MultipleUrls"), {}, 7, false, true);
    multipleUrls->showHidingCharactersEscaped();
    addValue(AddDownloadField::multipleUrls, multipleUrls);
    auto* multipleLink = new TextLinkFormValue(tr("Download_Multiple"));
    addValue(AddDownloadField::multipleLink, multipleLink);

    ++currentSection;
    addValue(AddDownloadField::saveTo, new FolderChooserFormValue(tr("Download_SaveTo"), {}));
    addValue(AddDownloadField::rememberPath, new CheckboxFormValue(tr("Download_RememberPath"), {}));

    ++currentSection;
    addValue(AddDownloadField::queue, new ComboFormValue(tr("Download_Queue"), {}, getQueues(manager)));

    ++currentTab;
    currentSection = 0;
    addValue(AddDownloadField::useAuth, new CheckboxFormValue(tr("EditLogin_UseAuth"), {}));
    addValue(AddDownloadField::username, new TextFormValue(tr("EditLogin_Username"), {}));
    addValue(AddDownloadField::password, new PasswordFormValue(tr("EditLogin_Password"), {}));
    addValue(AddDownloadField::saveDetails, new CheckboxFormValue(tr("EditLogin_SaveDetails"), {}));

    ++currentSection;
    addValue(AddDownloadField::referer, new TextFormValue(tr("Add_Referer"), {}));

    ++currentTab;
    currentSection = 0;
    addValue(AddDownloadField::schedule, new ScheduleFormValue(tr("Misc_EnableSchedule"), {}));
}

void AddDownloadComponent::applyPresets()
{
    if (auto* field = findValue(AddDownloadField::schedule))
        field->setStringValue(Scheduler::getDefault(false, Settings::getString("default_schedule")));

    if (auto* field = findValue(AddDownloadField::queue))
    {
        field->setIntValue(Settings::getInt("default_queue"));
        // A default queue that was deleted since: the main queue, which always exists.
        if (field->getIntValue() == 0)
            field->setIntValue(1);
    }

    setDownloadLocation();

    if (auto* field = findValue(AddDownloadField::rememberPath))
        field->setBoolValue(Settings::getInt("remember_location") == 1);
    if (auto* field = findValue(AddDownloadField::saveDetails))
        field->setBoolValue(Settings::getInt("remember_auth") == 1);
    enableFields({ AddDownloadField::username, AddDownloadField::password }, false);
    if (auto* field = findValue(AddDownloadField::multipleUrls))
        field->setVisible(false);

    // The clipboard answers when its owner does; the dialog does not wait for it.
    juce::Component::SafePointer<AddDownloadComponent> self(this);
    clipboard.readText([self](const std::optional<juce::String>& text) {
        if (auto* dialog = self.getComponent(); dialog != nullptr && text.has_value())
            dialog->presetClipboardLink(*text);
    });
}

void AddDownloadComponent::presetClipboardLink(const juce::String& text)
{
    // A link typed or handed over meanwhile is not replaced.
    auto* field = findValue(AddDownloadField::url);
    if (field == nullptr || multipleMode || field->getStringValue().isNotEmpty()
        || ! Filenames::isProbablyAWebsiteURL(text))
        return;
    field->setStringValue(text);
}

void AddDownloadComponent::addButtons()
{
    addDialogButton(tr("Button_Add"), AddDownloadButton::add, false);
    addDialogButton(tr("Button_Cancel"), AddDownloadButton::cancel, false);
    if (auto* add = findDialogButton(AddDownloadButton::add))
        add->setEnabled(false);
}

void AddDownloadComponent::setRequestLink(const DownloadRequest::Link& link)
{
    requestHeaders.clear();
    requestHeaders.copyFromSource(link.headers);
    requestHeadersHost = LoginInfo::domainOf(link.url);

    if (auto* field = findValue(AddDownloadField::url))
        field->setStringValue(link.url);
    if (link.referer.isNotEmpty())
        if (auto* field = findValue(AddDownloadField::referer))
            field->setStringValue(link.referer);
}

juce::StringArray AddDownloadComponent::splitLinks(const juce::String& text)
{
    juce::StringArray links;
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return links;
    // Lists pasted from most programs end their lines with CR LF: that is one line break, not two.
    links.addTokens(trimmed.replace("\r\n", "\n"), "\r\n", "\"");
    return links;
}

juce::StringArray AddDownloadComponent::getUrlsToAdd()
{
    return splitLinks(textOf(multipleMode ? AddDownloadField::multipleUrls : AddDownloadField::url));
}

bool AddDownloadComponent::isDownloadUrlValid()
{
    const auto links = getUrlsToAdd();
    if (links.isEmpty())
        return false;
    for (const auto& link : links)
        if (!Filenames::isProbablyAWebsiteURL(link) || holdsTwoLinks(link))
            return false;
    return true;
}

bool AddDownloadComponent::holdsTwoLinks(const juce::String& entry)
{
    const auto lowered = entry.toLowerCase();
    for (const auto* scheme : { "http://", "https://", "ftp://" })
        for (int start = lowered.indexOf(1, scheme); start > 0; start = lowered.indexOf(start + 1, scheme))
            if (juce::CharacterFunctions::isLetterOrDigit(lowered[start - 1]))
                return true;
    return false;
}

void AddDownloadComponent::setDownloadLocation()
{
    if (auto* field = findValue(AddDownloadField::saveTo))
        field->setStringValue(Filenames::getAbsolutePath(Settings::getString("download_location")).getFullPathName());
}

bool AddDownloadComponent::isInvalidUrlHintShown() const
{
    return invalidUrlHint.isVisible();
}

//==================================================================================================
// Field reactions

void AddDownloadComponent::onFieldValueChanged(int fieldId)
{
    switch (fieldId)
    {
        case AddDownloadField::url:
            onUrlChanged();
            break;
        case AddDownloadField::multipleUrls:
            updateAddButton();
            break;
        case AddDownloadField::queue:
            setDownloadLocation();
            break;
        case AddDownloadField::useAuth:
            enableFields({ AddDownloadField::username, AddDownloadField::password }, isTicked(AddDownloadField::useAuth));
            break;
        case AddDownloadField::rememberPath:
            if (auto* box = findValue(fieldId))
                SettingWrite::storeTick(*box, "remember_location");
            break;
        case AddDownloadField::saveDetails:
            if (auto* box = findValue(fieldId))
                SettingWrite::storeTick(*box, "remember_auth");
            break;
        default:
            break;
    }
}

void AddDownloadComponent::onUrlChanged()
{
    const auto urlText = textOf(AddDownloadField::url);
    applySavedLoginFor(urlText);
    updateAddButton();
}

void AddDownloadComponent::applySavedLoginFor(const juce::String& urlText)
{
    // Every key typed into the link comes here; the saved login belongs to the host of a link,
    // so it is looked up only when that host changes, and not for text that is no link yet.
    const auto link = urlText.trim();
    const auto host = Filenames::isProbablyAWebsiteURL(link) ? LoginInfo::domainOf(link) : juce::String();
    if (lookedUpHost == host)
        return;
    lookedUpHost = host;

    auto saved = host.isNotEmpty() ? Db::getInstance()->getLogin(host) : nullptr;
    if (saved != nullptr)
    {
        showLogin(true, saved->username, saved->password);
        filledLogin = FilledLogin { host, saved->username, saved->password };
        return;
    }

    if (!filledLogin || filledLogin->host == host)
        return;

    // The link now points elsewhere: a login filled in for the earlier host goes with it. One the
    // user has edited is the user's own and stays, for every link, as typed logins do.
    if (isFilledLoginUntouched())
        showLogin(false, {}, {});
    filledLogin.reset();
}

void AddDownloadComponent::showLogin(bool use, const juce::String& username, const juce::String& password)
{
    if (auto* field = findValue(AddDownloadField::useAuth))
        field->setBoolValue(use);
    if (auto* field = findValue(AddDownloadField::username))
        field->setStringValue(username);
    if (auto* field = findValue(AddDownloadField::password))
        field->setStringValue(password);
    enableFields({ AddDownloadField::username, AddDownloadField::password }, use);
}

bool AddDownloadComponent::isFilledLoginUntouched() const
{
    if (!filledLogin)
        return false;
    return textOf(AddDownloadField::username) == filledLogin->username
           && textOf(AddDownloadField::password) == filledLogin->password;
}

void AddDownloadComponent::updateAddButton()
{
    const bool valid = isDownloadUrlValid();
    if (auto* add = findDialogButton(AddDownloadButton::add))
        add->setEnabled(valid && !hasAdded);

    const auto text = textOf(multipleMode ? AddDownloadField::multipleUrls : AddDownloadField::url);
    const auto entries = getUrlsToAdd();
    const bool twoLinksOnALine = std::any_of(entries.begin(), entries.end(),
                                             [](const juce::String& entry) { return holdsTwoLinks(entry); });
    invalidUrlHint.text = tr(twoLinksOnALine ? "Download_TwoLinksOnOneLine" : "Download_UrlNotAWebLink");
    invalidUrlHint.repaint();
    invalidUrlHint.setVisible(!valid && text.trim().isNotEmpty());
}

void AddDownloadComponent::onFieldClicked(int fieldId)
{
    if (fieldId == AddDownloadField::multipleLink)
        switchToMultipleMode();
}

void AddDownloadComponent::switchToMultipleMode()
{
    if (multipleMode)
        return;
    multipleMode = true;

    if (auto* link = findValue(AddDownloadField::multipleLink))
        link->setVisible(false);
    if (auto* url = findValue(AddDownloadField::url))
        url->setVisible(false);
    // The list starts with the link typed so far, and what is typed or pasted next goes on a
    // line of its own below it.
    auto* list = dynamic_cast<TextFormValue*>(findValue(AddDownloadField::multipleUrls));
    if (list != nullptr)
    {
        const auto typed = textOf(AddDownloadField::url).trim();
        list->setStringValue(typed.isEmpty() ? juce::String() : typed + "\n");
        list->editor.moveCaretToEnd();
        list->setVisible(true);
    }
    layOutPages();
    if (list != nullptr && list->isShowing())
    {
        list->grabKeyboardFocus();
        OpeningFocus::rememberFocus(*getTopLevelComponent());
    }
    setSize(singleModeWidth, multipleModeHeight);
}

void AddDownloadComponent::giveInitialFocus()
{
    if (auto* field = findValue(multipleMode ? AddDownloadField::multipleUrls : AddDownloadField::url))
        field->grabKeyboardFocus();
}

void AddDownloadComponent::resized()
{
    BaseSettingsComponent::resized();

    // The hint sits in the button row, right of the buttons.
    const auto row = getLocalBounds().reduced(3).removeFromBottom(32);
    int left = row.getX();
    for (auto* button : leftButtons)
        left = juce::jmax(left, button->getRight() + 10);
    invalidUrlHint.setBounds(row.withLeft(juce::jmin(left, row.getRight())));
}

//==================================================================================================
// Adding

void AddDownloadComponent::onDialogButtonClicked(int buttonId)
{
    if (buttonId != AddDownloadButton::add)
    {
        closeDialogWindow();
        return;
    }

    // Return and clicks arrive from the message loop: one may come after the first Add or after
    // the window was closed or hidden, and the Add button may lag behind the text by one report.
    if (hasAdded || !isShowing())
        return;
    if (!isDownloadUrlValid())
    {
        updateAddButton();
        return;
    }

    const auto folderText = textOf(AddDownloadField::saveTo);
    if (!Filenames::canHoldDownloads(folderText))
    {
        ErrorNotice::show(tr("EditCategory_InvalidLocation"));
        return;
    }

    hasAdded = true;
    if (auto* add = findDialogButton(AddDownloadButton::add))
        add->setEnabled(false);

    addDownloads();
    if (isTicked(AddDownloadField::rememberPath))
        rememberFolder(folderText);
    closeDialogWindow();
}

void AddDownloadComponent::addDownloads()
{
    const auto folderText = textOf(AddDownloadField::saveTo);
    const int queueId = chosenQueueId();
    const auto referer = textOf(AddDownloadField::referer);
    const auto schedule = textOf(AddDownloadField::schedule);
    const bool useAuth = isTicked(AddDownloadField::useAuth);
    const bool saveLogin = useAuth && isTicked(AddDownloadField::saveDetails);
    const auto username = textOf(AddDownloadField::username);
    const auto password = textOf(AddDownloadField::password);
    // A login filled in from the saved ones and left as it was is for its own host only.
    const auto loginHost = isFilledLoginUntouched() ? filledLogin->host : juce::String();

    juce::Array<DownloadInfo> infos;
    juce::StringArray loginHosts;
    for (const auto& link : getUrlsToAdd())
    {
        const auto name = Filenames::getFilenameFromUrl(juce::URL(link), {});
        const auto destination = Filenames::getUniqueFilename(name, folderText).getFullPathName();
        DownloadInfo info(link, destination, queueId);
        info.referer = referer;
        info.schedule = schedule;

        const auto host = LoginInfo::domainOf(link);
        if (requestHeadersHost.isNotEmpty() && host == requestHeadersHost)
            info.headers.copyFromSource(requestHeaders);

        const bool loginApplies = useAuth && (loginHost.isEmpty() || host == loginHost);
        if (loginApplies)
        {
            info.username = username;
            info.password = password;
            if (saveLogin)
                loginHosts.addIfNotAlreadyThere(host);
        }
        infos.add(info);
    }

    manager.addDownloads(infos);

    // Failures are logged by the store; the downloads carry the login all the same.
    for (const auto& host : loginHosts)
        Db::getInstance()->setLogin(host, username, password);
}

void AddDownloadComponent::rememberFolder(const juce::String& folderText)
{
    auto folder = Filenames::getAbsolutePath(folderText);
    if (!folder.isDirectory())
        folder = folder.getParentDirectory();
    const auto stored = Filenames::getRelativeHomePath(folder.getFullPathName());
    SettingWrite::run([&] { Settings::set("download_location", stored, false); });
}

int AddDownloadComponent::chosenQueueId()
{
    // No selection: the main queue (the manager would map an unknown id to it as well).
    return chosenIdOr(AddDownloadField::queue, 1);
}

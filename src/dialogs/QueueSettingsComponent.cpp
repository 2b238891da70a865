#include "QueueSettingsComponent.h"

#include "CheckboxFormValue.h"
#include "DownloadSpeedLimitValue.h"
#include "SettingWrite.h"
#include "Languages.h"
#include "Manager.h"
#include "ScheduleFormValue.h"
#include "TextFormValue.h"

namespace
{
constexpr const char* mainQueueStoredName = "<main>";
constexpr int mainQueueId = 1;
}

QueueSettingsComponent::QueueSettingsComponent(Manager& managerToUse, int typingPauseMilliseconds)
    : manager(managerToUse), typing([this](int, bool leaving) { storeName(leaving); }, typingPauseMilliseconds)
{
    auto* languages = Languages::getInstance();
    addTab(languages->_get("Tabs_General"));
    addValue(QueueSettingsField::name, new TextFormValue(languages->_get("EditQueue_Name"), {}));
    addValue(QueueSettingsField::paused, new CheckboxFormValue(languages->_get("EditQueue_Paused"), {}));
    ++currentSection;
    addValue(QueueSettingsField::maxDownloadRate, new DownloadSpeedLimitValue(languages->_get("EditQueue_LimitDesc"), {}));
    ++currentSection;
    addValue(QueueSettingsField::schedule, new ScheduleFormValue(languages->_get("Misc_EnableSchedule"), {}));

    if (auto* editor = nameEditor())
        editor->addListener(this);
}

QueueSettingsComponent::~QueueSettingsComponent()
{
    typing.leaveAll();
    if (auto* editor = nameEditor())
        editor->removeListener(this);
}

juce::TextEditor* QueueSettingsComponent::nameEditor() const
{
    auto* field = dynamic_cast<TextFormValue*>(findValue(QueueSettingsField::name));
    return field != nullptr ? &field->editor : nullptr;
}

void QueueSettingsComponent::showQueue(const QueueInfo& queue)
{
    const auto sameQueueShown = getQueueId() == queue.id;
    queueInfo = std::make_unique<QueueInfo>(queue);

    const auto userIsEditingName = sameQueueShown && typing.wasEdited(QueueSettingsField::name);
    if (auto* field = findValue(QueueSettingsField::name); field != nullptr && !userIsEditingName)
        field->setStringValue(Manager::getQueueName(queue));
    showChoices(queue);
}

void QueueSettingsComponent::showChoices(const QueueInfo& queue)
{
    if (auto* field = findValue(QueueSettingsField::paused))
        field->setBoolValue(queue.paused);
    if (auto* field = findValue(QueueSettingsField::maxDownloadRate))
        field->setIntValue(queue.maxDownloadRate > 0 ? queue.maxDownloadRate : DownloadSpeedLimitValue::noLimit);
    if (auto* field = findValue(QueueSettingsField::schedule))
        field->setStringValue(queue.schedule);
}

int QueueSettingsComponent::getQueueId() const
{
    return queueInfo != nullptr ? queueInfo->id : -1;
}

void QueueSettingsComponent::storePendingEdits()
{
    typing.storePending();
}

void QueueSettingsComponent::leaveEditedFields()
{
    typing.leaveAll();
}

void QueueSettingsComponent::onFieldValueChanged(int fieldId)
{
    auto* field = findValue(fieldId);
    if (field == nullptr || queueInfo == nullptr)
        return;

    if (fieldId == QueueSettingsField::name)
    {
        // Also reached when the form shows a queue: a text that is what the queue is called is
        // no edit, so opening or refreshing the dialog writes nothing.
        const auto stored = manager.getQueue(queueInfo->id);
        if (stored != nullptr && field->getStringValue() == Manager::getQueueName(*stored))
            typing.forget(fieldId);
        else
            typing.edited(fieldId);
        return;
    }

    // Read before the name's pending store, which refreshes the form from the stored queue.
    if (fieldId == QueueSettingsField::paused)
    {
        const auto paused = field->getBoolValue();
        typing.storePending();
        storeEdit([paused](QueueInfo& queue) { queue.paused = paused; });
    }
    else if (fieldId == QueueSettingsField::maxDownloadRate)
    {
        const auto rate = field->getIntValue();
        typing.storePending();
        storeEdit([rate](QueueInfo& queue) { queue.maxDownloadRate = rate; });
    }
    else if (fieldId == QueueSettingsField::schedule)
    {
        const auto schedule = field->getStringValue();
        typing.storePending();
        storeEdit([schedule](QueueInfo& queue) { queue.schedule = schedule; });
    }
}

void QueueSettingsComponent::storeName(bool leaving)
{
    auto* field = findValue(QueueSettingsField::name);
    if (field == nullptr || queueInfo == nullptr)
        return;

    auto name = field->getStringValue();
    if (name.isEmpty())
    {
        // A queue always has a name, but it is only put in while the user is not typing there.
        if (!leaving)
            return;
        name = manager.getUniqueQueueName(queueInfo->id);
        field->setStringValue(name);
    }

    // The main queue keeps its stored name while it shows its usual one, so it goes on following
    // the language the user picks.
    const auto isMainQueueName
        = queueInfo->id == mainQueueId && name == Languages::getInstance()->_get("Queue_MainQueueName");
    const auto storedName = isMainQueueName ? juce::String(mainQueueStoredName) : name;
    storeEdit([storedName](QueueInfo& queue) { queue.name = storedName; });
}

void QueueSettingsComponent::storeEdit(const std::function<void(QueueInfo&)>& edit)
{
    if (queueInfo == nullptr)
        return;
    const auto stored = manager.getQueue(queueInfo->id);
    if (stored == nullptr)
        return;

    auto edited = *stored;
    edit(edited);
    if (sameQueue(edited, *stored))
        return;

    if (!SettingWrite::run([&] { manager.updateQueue(edited); }))
    {
        // A choice the database refused is not shown as made; a typed name stays for another try.
        showChoices(*stored);
        return;
    }
    *queueInfo = edited;
    manager.notifyQueuesUpdated();
}

bool QueueSettingsComponent::sameQueue(const QueueInfo& a, const QueueInfo& b)
{
    return a.id == b.id && a.name == b.name && a.paused == b.paused && a.maxDownloadRate == b.maxDownloadRate
           && a.schedule == b.schedule && a.overrideDownloadLocation == b.overrideDownloadLocation
           && a.downloadLocation == b.downloadLocation;
}

void QueueSettingsComponent::textEditorFocusLost(juce::TextEditor&)
{
    typing.left(QueueSettingsField::name);
}

void QueueSettingsComponent::textEditorReturnKeyPressed(juce::TextEditor&)
{
    typing.left(QueueSettingsField::name);
}

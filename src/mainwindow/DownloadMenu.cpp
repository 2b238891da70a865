#include "DownloadMenu.h"

#include "DownloadMenuCommand.h"
#include "DownloadSpeedLimitValue.h"
#include "Languages.h"
#include "Manager.h"
#include "Scheduler.h"

juce::Array<int> DownloadMenu::getSpeedChoices()
{
    juce::Array<int> choices;
    for (const auto& choice : DownloadSpeedLimitValue::getSpeedLimitItems())
        if (choice.id != DownloadSpeedLimitValue::noLimit)
            choices.add(choice.id);
    return choices;
}

std::optional<int> DownloadMenu::getQueueItemId(int queueId)
{
    if (queueId < 1 || queueId >= DownloadMenuCommand::rangeSize)
        return std::nullopt;
    return DownloadMenuCommand::moveToQueueBase + queueId;
}

DownloadMenu::Item DownloadMenu::command(int id, const char* key, bool enabled, bool ticked)
{
    Item item;
    item.id = id;
    item.text = Languages::getInstance()->_get(key);
    item.enabled = enabled;
    item.ticked = ticked;
    return item;
}

DownloadMenu::Item DownloadMenu::separator()
{
    Item item;
    item.kind = Item::Kind::separator;
    return item;
}

DownloadMenu::Item DownloadMenu::queueSubMenu(const Selection& selection, bool tickCurrentQueue)
{
    Item menu;
    menu.kind = Item::Kind::subMenu;
    menu.text = Languages::getInstance()->_get("Menu_MoveToQueue");

    for (const auto& queue : selection.queues)
    {
        const auto id = getQueueItemId(queue.id);
        if (! id)
        {
            juce::Logger::writeToLog("Download menu: queue id " + juce::String(queue.id)
                                     + " does not fit a menu item; the queue is left out");
            continue;
        }
        Item item;
        item.id = *id;
        item.text = Manager::getQueueName(queue);
        item.ticked = tickCurrentQueue && selection.rows.getReference(0).queueId == queue.id;
        menu.subItems.push_back(item);
    }
    return menu;
}

DownloadMenu::Item DownloadMenu::speedSubMenu(int currentLimit)
{
    Item menu;
    menu.kind = Item::Kind::subMenu;
    menu.text = Languages::getInstance()->_get("Menu_LimitDownloadSpeed");

    // The same choices as the download's settings; no limit is item 0 of the range.
    for (const auto& choice : DownloadSpeedLimitValue::getSpeedLimitItems())
    {
        const bool noLimit = choice.id == DownloadSpeedLimitValue::noLimit;
        Item item;
        item.id = DownloadMenuCommand::speedLimitBase + (noLimit ? 0 : choice.id);
        item.text = choice.text;
        item.ticked = currentLimit == choice.id;
        menu.subItems.push_back(item);
        if (noLimit)
            menu.subItems.push_back(separator());
    }
    return menu;
}

void DownloadMenu::addMoveAndSchedule(std::vector<Item>& items, const Selection& selection)
{
    const bool scheduled = selection.isSingle() && Scheduler::isEnabled(selection.rows.getReference(0).schedule);
    items.push_back(separator());
    items.push_back(command(DownloadMenuCommand::move, "Menu_Move"));
    items.push_back(command(DownloadMenuCommand::schedule, "Menu_Schedule", true, scheduled));
}

std::vector<DownloadMenu::Item> DownloadMenu::build(const Selection& selection)
{
    std::vector<Item> items;
    const auto& status = selection.status;

    if (status.anyFailed)
    {
        items.push_back(command(DownloadMenuCommand::retryDownload, "Menu_RetryDownload"));
        items.push_back(separator());
    }
    if (status.anyNotPaused)
        items.push_back(command(DownloadMenuCommand::pauseDownload, "Menu_PauseDownload"));
    if (status.anyPaused)
        items.push_back(command(DownloadMenuCommand::resumeDownload, "Menu_ResumeDownload"));

    items.push_back(command(DownloadMenuCommand::restartDownload, "Menu_RestartDownload"));
    items.push_back(command(DownloadMenuCommand::removeDownload, "Menu_RemoveDownload"));
    items.push_back(separator());
    items.push_back(command(DownloadMenuCommand::removeCompleted, "Menu_RemoveCompleted"));
    items.push_back(command(DownloadMenuCommand::removeAll, "Menu_RemoveAll"));

    if (! selection.isSingle())
    {
        items.push_back(separator());
        items.push_back(queueSubMenu(selection, false));
        addMoveAndSchedule(items, selection);
        return items;
    }

    const auto& row = selection.rows.getReference(0);
    items.push_back(separator());
    items.push_back(command(DownloadMenuCommand::executeFile, "Menu_ExecuteFile", selection.destinationExists));
    items.push_back(command(DownloadMenuCommand::openLocation, "Menu_OpenLocation", selection.destinationExists));
    items.push_back(separator());
    items.push_back(queueSubMenu(selection, true));
    items.push_back(speedSubMenu(row.maxDownloadRate));
    addMoveAndSchedule(items, selection);
    items.push_back(separator());
    items.push_back(command(DownloadMenuCommand::moveUp, "Menu_MoveUp"));
    items.push_back(command(DownloadMenuCommand::moveDown, "Menu_MoveDown"));
    items.push_back(command(DownloadMenuCommand::moveToTop, "Menu_MoveToTop"));
    items.push_back(command(DownloadMenuCommand::moveToBottom, "Menu_MoveToBottom"));
    items.push_back(separator());
    items.push_back(command(DownloadMenuCommand::properties, "Menu_Properties"));
    return items;
}

juce::PopupMenu DownloadMenu::toPopupMenu(const std::vector<Item>& items)
{
    juce::PopupMenu menu;
    for (const auto& item : items)
    {
        switch (item.kind)
        {
            case Item::Kind::separator:
                menu.addSeparator();
                break;
            case Item::Kind::subMenu:
                menu.addSubMenu(item.text, toPopupMenu(item.subItems));
                break;
            case Item::Kind::command:
                menu.addItem(item.id, item.text, item.enabled, item.ticked);
                break;
        }
    }
    return menu;
}

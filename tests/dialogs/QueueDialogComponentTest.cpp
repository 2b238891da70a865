#include "QueueSettingsDialogsFixture.h"

#include "QueueDialogComponent.h"
#include "QueueSettingsToolbarCommand.h"

#include "CheckboxFormValue.h"
#include "DownloadSpeedLimitValue.h"
#include "Languages.h"
#include "ScheduleFormValue.h"
#include "TextFormValue.h"

namespace
{
struct QueuesUpdatedCounter : Manager::Listener
{
    int calls = 0;
    void onQueuesUpdated() override { ++calls; }
};

class QueueDialogComponentTest : public QueueSettingsDialogsFixture
{
protected:
    void openDialog()
    {
        dialog = std::make_unique<QueueDialogComponent>(*manager, typingPause);
        pump();
    }

    void TearDown() override
    {
        dialog.reset();
        QueueSettingsDialogsFixture::TearDown();
    }

    BaseFormValue& field(int fieldId) { return *dialog->queueSettings.findValue(fieldId); }
    juce::TextEditor& nameEditor() { return dynamic_cast<TextFormValue&>(field(QueueSettingsField::name)).editor; }
    KelToolbarButton& toolbarButton(int command) { return *dialog->toolbar.buttons.at(command); }
    juce::String storedName(int id) { return manager->getQueue(id)->name; }

    void select(int row)
    {
        dialog->queueList.selectRow(row);
        pump();
    }

    std::unique_ptr<QueueDialogComponent> dialog;
};
}

TEST_F(QueueDialogComponentTest, OpeningShowsTheMainQueueAndStoresNothing)
{
    storeQueue(1, "<main>");
    storeQueue(2, "Night", false, 1048576);
    start();
    const auto queuesBefore = tableRows("queues");
    QueuesUpdatedCounter counter;
    manager->addListener(&counter);

    openDialog();

    EXPECT_EQ(dialog->getWidth(), 610);
    EXPECT_EQ(dialog->getHeight(), 420);
    EXPECT_EQ(dialog->queueList.getBounds(), juce::Rectangle<int>(0, 0, 200, 395));
    EXPECT_EQ(dialog->toolbar.getBounds(), juce::Rectangle<int>(0, 395, 200, 25));
    // The form takes the whole height; the close button stands in the toolbar's row, right of the
    // toolbar's own buttons, and covers neither the list nor the form.
    EXPECT_EQ(dialog->queueSettings.getBounds(), juce::Rectangle<int>(205, 0, 405, 420));
    const auto close = dialog->closeButton.getBounds();
    EXPECT_TRUE(dialog->toolbar.getBounds().contains(close)) << close.toString();
    EXPECT_GE(close.getWidth(), 80);
    for (const auto& [command, button] : dialog->toolbar.buttons)
        EXPECT_FALSE(button->getBounds().translated(0, dialog->toolbar.getY()).intersects(close)) << command;

    ASSERT_EQ(dialog->queueList.items.size(), 2u);
    EXPECT_EQ(dialog->queueList.items[0].text, Languages::getInstance()->_get("Queue_MainQueueName"));
    EXPECT_EQ(dialog->queueList.items[1].text, "Night");
    EXPECT_EQ(dialog->queueList.getSelectedRow(), 0);
    EXPECT_TRUE(dialog->queueSettings.isVisible());
    EXPECT_FALSE(toolbarButton(QueueSettingsToolbarCommand::deleteQueue).isEnabled());
    EXPECT_EQ(field(QueueSettingsField::name).getStringValue(), Languages::getInstance()->_get("Queue_MainQueueName"));

    select(1);
    EXPECT_TRUE(toolbarButton(QueueSettingsToolbarCommand::deleteQueue).isEnabled());
    EXPECT_EQ(field(QueueSettingsField::name).getStringValue(), "Night");
    EXPECT_EQ(field(QueueSettingsField::maxDownloadRate).getIntValue(), 1048576);

    dialog.reset();
    EXPECT_EQ(tableRows("queues"), queuesBefore);
    EXPECT_EQ(counter.calls, 0);
    manager->removeListener(&counter);
}

TEST_F(QueueDialogComponentTest, AClickOnTheEmptyListHidesTheForm)
{
    start();
    openDialog();

    dialog->queueList.setSelectedRow(-1); // what a click below the rows does
    pump();

    EXPECT_FALSE(dialog->queueSettings.isVisible());
    EXPECT_FALSE(toolbarButton(QueueSettingsToolbarCommand::deleteQueue).isEnabled());
}

TEST_F(QueueDialogComponentTest, TypedNameIsStoredOnceAfterThePauseAndOthersHearOfIt)
{
    storeQueue(1, "<main>");
    storeQueue(2, "Night");
    start();
    openDialog();
    select(1);
    QueuesUpdatedCounter counter;
    manager->addListener(&counter);

    clear(nameEditor());
    typeInto(nameEditor(), "Weekend");
    EXPECT_EQ(storedName(2), "Night"); // nothing while typing
    pump();

    EXPECT_EQ(storedName(2), "Weekend");
    EXPECT_EQ(Db::getInstance()->getQueues()[1].name, "Weekend");
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(dialog->queueList.items[1].text, "Weekend");
    EXPECT_EQ(nameEditor().getText(), "Weekend");

    leave(nameEditor()); // leaving with the name already stored stores nothing more
    EXPECT_EQ(counter.calls, 1);
    manager->removeListener(&counter);
}

TEST_F(QueueDialogComponentTest, EmptiedNameBecomesAUniqueNameOnlyWhenTheUserLeaves)
{
    const auto uniqueName = [](int number) {
        return Languages::getInstance()->_get("EditQueue_UniqueName").replace("{0}", juce::String(number));
    };
    storeQueue(1, "<main>");
    storeQueue(2, uniqueName(1));
    storeQueue(3, "Other");
    start();
    openDialog();
    select(2);

    clear(nameEditor());
    pump();
    EXPECT_EQ(nameEditor().getText(), ""); // nothing put under the user's caret
    EXPECT_EQ(storedName(3), "Other");

    leave(nameEditor());
    EXPECT_EQ(nameEditor().getText(), uniqueName(2));
    EXPECT_EQ(storedName(3), uniqueName(2));

    // The main queue gets its usual name back and keeps its stored one.
    select(0);
    clear(nameEditor());
    leave(nameEditor());
    EXPECT_EQ(nameEditor().getText(), Languages::getInstance()->_get("Queue_MainQueueName"));
    EXPECT_EQ(Db::getInstance()->getQueues()[0].name, "<main>");

    // Two queues may share a name the user typed.
    select(2);
    clear(nameEditor());
    typeInto(nameEditor(), uniqueName(1));
    leave(nameEditor());
    EXPECT_EQ(storedName(3), uniqueName(1));
}

TEST_F(QueueDialogComponentTest, ChoicesStoreOnlyTheEditedValueAtOnce)
{
    storeQueue(1, "<main>");
    storeQueue(2, "Night", false, 1048576);
    start();
    openDialog();
    select(1);

    auto& limit = dynamic_cast<DownloadSpeedLimitValue&>(field(QueueSettingsField::maxDownloadRate));
    limit.comboBox.setSelectedId(262144, juce::sendNotificationAsync);
    pump();
    EXPECT_EQ(manager->getQueue(2)->maxDownloadRate, 262144);

    auto& paused = dynamic_cast<CheckboxFormValue&>(field(QueueSettingsField::paused));
    paused.toggle.triggerClick();
    pump();
    auto stored = manager->getQueue(2);
    EXPECT_TRUE(stored->paused);
    EXPECT_EQ(stored->maxDownloadRate, 262144);
    EXPECT_EQ(stored->name, "Night");

    auto& schedule = dynamic_cast<ScheduleFormValue&>(field(QueueSettingsField::schedule));
    schedule.enableToggle.triggerClick();
    pump();
    stored = manager->getQueue(2);
    EXPECT_EQ(stored->schedule, schedule.getStringValue());
    EXPECT_TRUE(stored->schedule.startsWith("1,"));
    EXPECT_TRUE(stored->paused);

    const auto rows = Db::getInstance()->getQueues();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].maxDownloadRate, 262144);
    EXPECT_TRUE(rows[1].paused);
    EXPECT_EQ(rows[1].schedule, stored->schedule);

    // The no-limit choice stores -1.
    limit.comboBox.setSelectedId(DownloadSpeedLimitValue::noLimit, juce::sendNotificationAsync);
    pump();
    EXPECT_EQ(manager->getQueue(2)->maxDownloadRate, -1);
}

TEST_F(QueueDialogComponentTest, ANameTypedBeforeAClickIsStoredFirst)
{
    storeQueue(1, "<main>");
    storeQueue(2, "Night");
    start();
    openDialog();
    select(1);

    clear(nameEditor());
    typeInto(nameEditor(), "Late");
    dynamic_cast<CheckboxFormValue&>(field(QueueSettingsField::paused)).toggle.triggerClick();
    pump(1);

    const auto stored = manager->getQueue(2);
    EXPECT_EQ(stored->name, "Late");
    EXPECT_TRUE(stored->paused);
}

TEST_F(QueueDialogComponentTest, AddingNamesTheQueueAndSelectsIt)
{
    start();
    openDialog();

    toolbarButton(QueueSettingsToolbarCommand::addQueue).triggerClick();
    pump();

    const auto queues = manager->getQueues();
    ASSERT_EQ(queues.size(), 2);
    const auto expectedName = Languages::getInstance()->_get("EditQueue_UniqueName").replace("{0}", "1");
    EXPECT_EQ(queues[1].name, expectedName);
    EXPECT_EQ(queues[1].maxDownloadRate, -1);
    EXPECT_FALSE(queues[1].paused);
    EXPECT_EQ(dialog->queueList.getSelectedRow(), 1);
    EXPECT_EQ(nameEditor().getText(), expectedName);
    EXPECT_TRUE(toolbarButton(QueueSettingsToolbarCommand::deleteQueue).isEnabled());
}

TEST_F(QueueDialogComponentTest, DeletingMovesEveryDownloadOfTheQueueToTheMainQueue)
{
    storeQueue(1, "<main>");
    storeQueue(2, "Night");
    start();
    auto running = trickleRecord("running.bin", 2);
    auto paused = trickleRecord("paused.bin", 2);
    paused.paused = true;
    manager->addDownload(running);
    manager->addDownload(paused);
    ASSERT_TRUE(eventually([&] { return statuses()[running.id].status == DownloadStatus::downloading; }));

    openDialog();
    select(1);
    toolbarButton(QueueSettingsToolbarCommand::deleteQueue).triggerClick();
    pump();

    EXPECT_EQ(manager->getQueues().size(), 1);
    EXPECT_EQ(dialog->queueList.items.size(), 1u);
    EXPECT_EQ(dialog->queueList.getSelectedRow(), 0);
    auto now = statuses();
    EXPECT_EQ(now[running.id].info.queueId, 1);
    EXPECT_EQ(now[paused.id].info.queueId, 1);
    EXPECT_EQ(now[running.id].status, DownloadStatus::downloading);
    for (const auto& info : Db::getInstance()->getDownloads())
        EXPECT_EQ(info.queueId, 1) << info.id;

    // The moved download goes on under the main queue's limiter.
    const auto before = now[running.id].info.getBytesDone();
    EXPECT_TRUE(eventually([&] { return statuses()[running.id].info.getBytesDone() > before; }));
}

TEST_F(QueueDialogComponentTest, AFailingDatabaseShowsAMessageAndChangesNothing)
{
    storeQueue(1, "<main>");
    storeQueue(2, "Night");
    start();
    openDialog();
    select(1);
    execute("CREATE TRIGGER refuse_update BEFORE UPDATE ON queues BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");
    execute("CREATE TRIGGER refuse_insert BEFORE INSERT ON queues BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");
    execute("CREATE TRIGGER refuse_delete BEFORE DELETE ON queues BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");
    const auto rowsBefore = tableRows("queues");

    clear(nameEditor());
    typeInto(nameEditor(), "Late");
    leave(nameEditor());
    EXPECT_EQ(nameEditor().getText(), "Late"); // the user's text stays
    EXPECT_EQ(storedName(2), "Night");

    // A refused choice goes back to what is stored.
    auto& paused = dynamic_cast<CheckboxFormValue&>(field(QueueSettingsField::paused));
    paused.toggle.triggerClick();
    pump();
    EXPECT_FALSE(manager->getQueue(2)->paused);
    EXPECT_FALSE(paused.getBoolValue());
    auto& limit = dynamic_cast<DownloadSpeedLimitValue&>(field(QueueSettingsField::maxDownloadRate));
    limit.comboBox.setSelectedId(262144, juce::sendNotificationAsync);
    pump();
    EXPECT_EQ(limit.getIntValue(), DownloadSpeedLimitValue::noLimit);

    toolbarButton(QueueSettingsToolbarCommand::addQueue).triggerClick();
    pump();
    toolbarButton(QueueSettingsToolbarCommand::deleteQueue).triggerClick();
    pump();

    EXPECT_EQ(tableRows("queues"), rowsBefore);
    EXPECT_EQ(manager->getQueues().size(), 2);
    ASSERT_GE(shownErrors.size(), 3);
    for (const auto& message : shownErrors)
        EXPECT_TRUE(message.contains("refused by test")) << message;

    // Still usable once the database takes writes again.
    execute("DROP TRIGGER refuse_update;");
    select(1);
    clear(nameEditor());
    typeInto(nameEditor(), "Later");
    leave(nameEditor());
    EXPECT_EQ(storedName(2), "Later");
}

TEST_F(QueueDialogComponentTest, ANameBeingTypedIsStoredWhenTheDialogCloses)
{
    storeQueue(1, "<main>");
    storeQueue(2, "Night");
    start();
    openDialog();
    select(1);
    if (hasDisplay())
        dialog->openDialogWindow("Queues");

    clear(nameEditor());
    typeInto(nameEditor(), "Dawn");
    dialog->closeButton.triggerClick();
    pump(1);
    EXPECT_EQ(storedName(2), "Dawn");
    EXPECT_EQ(dialog->getDialogWindow(), nullptr);

    // Typed, then the dialog deleted before the pause.
    clear(nameEditor());
    typeInto(nameEditor(), "Dusk");
    dialog.reset();
    EXPECT_EQ(storedName(2), "Dusk");
}

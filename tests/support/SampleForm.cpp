#include "SampleForm.h"

#include "CheckboxFormValue.h"
#include "DownloadSpeedLimitValue.h"
#include "FolderChooserFormValue.h"
#include "LabelFormValue.h"
#include "MultiLineTextFormValue.h"
#include "PasswordFormValue.h"
#include "ReadOnlyMultilineTextFormValue.h"
#include "ReadOnlyTextFormValue.h"
#include "ScheduleFormValue.h"
#include "TextButtonFormValue.h"
#include "TextLinkFormValue.h"

SampleForm::SampleForm(PathChooser* chooser)
{
    addTab("Text");
    addTab("Choices");
    addTab("Schedule");

    addValue(heading, new LabelFormValue("Account"));
    addValue(name, new TextFormValue("Name", "The name shown in the list"));
    addValue(readOnlyName, new ReadOnlyTextFormValue("Server", ""));
    addValue(password, new PasswordFormValue("Password", ""));
    ++currentSection;
    addValue(notes, new MultiLineTextFormValue("Notes", "", 3, true, true));
    addValue(readOnlyNotes, new ReadOnlyMultilineTextFormValue("Last answer", ""));

    ++currentTab;
    currentSection = 0;
    addValue(queue, new ComboFormValue("Queue", "", { { "Main Download Queue", 1 }, { "Night", 2 } }));
    addValue(speedLimit, new DownloadSpeedLimitValue("Speed limit", "Per download"));
    addValue(startPaused, new CheckboxFormValue("Start paused", ""));
    addValue(homePage, new TextLinkFormValue("Open the home page"));
    addValue(checkNow, new TextButtonFormValue("Check now", ""));
    ++currentSection;
    addValue(folder, new FolderChooserFormValue("Save to folder", ""));
    addValue(file, new FileChooserFormValue("Save as file", "An existing file is replaced"));

    ++currentTab;
    currentSection = 0;
    addValue(schedule, new ScheduleFormValue("Schedule downloads", ""));

    if (chooser != nullptr)
        for (const auto id : { folder, file })
            dynamic_cast<FileChooserFormValue&>(*values[id]).setPathChooser(*chooser);

    values[readOnlyName]->setStringValue("ftp.example.invalid");
    values[readOnlyNotes]->setStringValue("The server answered 200 OK and sent 1.50 MB.");
    values[folder]->setStringValue("Downloads/");

    setSize(width, height);
    addDialogButton("Cancel", cancelButton, false);
    addDialogButton("OK", okButton, true);
    defaultButtonId = okButton;
}

void SampleForm::onFieldValueChanged(int fieldId)
{
    reports.push_back({ Report::Kind::valueChanged, fieldId });
}

void SampleForm::onFieldClicked(int fieldId)
{
    reports.push_back({ Report::Kind::clicked, fieldId });
}

void SampleForm::onEnterKeyPressed(int fieldId)
{
    reports.push_back({ Report::Kind::enter, fieldId });
    BaseSettingsComponent::onEnterKeyPressed(fieldId);
}

void SampleForm::onEscapeKeyPressed(int fieldId)
{
    reports.push_back({ Report::Kind::escape, fieldId });
    BaseSettingsComponent::onEscapeKeyPressed(fieldId);
}

void SampleForm::onDialogButtonClicked(int buttonId)
{
    reports.push_back({ Report::Kind::dialogButton, buttonId });
    if (whenButtonPressed)
        whenButtonPressed(buttonId);
}

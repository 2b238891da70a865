// The sample form of the form tests, one tab per picture, in its dialog window.
#include "ShotRegistry.h"

#include "SampleForm.h"

#include <functional>

namespace
{
juce::Image takeFormShot(int tab, const std::function<void(SampleForm&)>& prepare)
{
    SampleForm form;
    prepare(form);
    auto* window = form.openDialogWindow("Sample form");
    form.tabs.setCurrentTabIndex(tab);
    // Deliver the fields' reports and let the window settle before it is drawn.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    auto image = window->createComponentSnapshot(window->getLocalBounds());
    form.closeDialogWindow();
    return image;
}

void setText(SampleForm& form, int fieldId, const juce::String& text)
{
    form.values[fieldId]->setStringValue(text);
}

const ShotRegistration textFields { "form-sample-text-fields.png", [] {
    return takeFormShot(0, [](SampleForm& form) {
        setText(form, SampleForm::name, "Nightly builds");
        setText(form, SampleForm::password, "secret");
        setText(form, SampleForm::notes, "Fetched every night at 02:00.\nChecked against the published sums.");
        form.values[SampleForm::password]->enableField(false);
    });
} };

const ShotRegistration choiceFields { "form-sample-choice-fields.png", [] {
    return takeFormShot(1, [](SampleForm& form) {
        form.values[SampleForm::queue]->setIntValue(2);
        form.values[SampleForm::speedLimit]->setIntValue(1048576);
        form.values[SampleForm::startPaused]->setBoolValue(true);
        setText(form, SampleForm::folder, "Downloads/Nightly/");
        setText(form, SampleForm::file, "/tmp/nightly-build.tar.xz");
    });
} };

const ShotRegistration scheduleEditor { "form-schedule-editor.png", [] {
    return takeFormShot(2, [](SampleForm& form) {
        // Switched on, Monday to Friday, 22:00 to 06:00 the next day.
        setText(form, SampleForm::schedule, "1,0,1,1,1,1,1,0,2200,600");
    });
} };
}

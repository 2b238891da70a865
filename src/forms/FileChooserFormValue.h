#pragma once

#include "TextFormValue.h"

class PathChooser;

// A text field for a file to save to, with a "..." button that asks the user through a path
// chooser. The answer is checked before it replaces the text: a folder, or a path whose folder
// does not exist, is refused with an error and the text stays as it was.
class FileChooserFormValue : public TextFormValue, private juce::Button::Listener
{
public:
    FileChooserFormValue(const juce::String& labelText, const juce::String& descriptionText);
    ~FileChooserFormValue() override;

    // The chooser the "..." button asks; the program's own by default.
    void setPathChooser(PathChooser& chooser);

    void enableField(bool enabled) override;
    void resized() override;

    juce::TextButton browseButton { "..." };

protected:
    PathChooser& getPathChooser() const { return *pathChooser; }

    // Asks the user and, for an acceptable answer, sets the text. Runs while the chooser's modal
    // loop delivers other messages, so it may outlive this field: it must check for that.
    virtual void browse();

    // The text the editor's path resolves to.
    virtual juce::File getStartLocation();

private:
    void buttonClicked(juce::Button*) override;

    PathChooser* pathChooser;
    bool choosing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FileChooserFormValue)
};

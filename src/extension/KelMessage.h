#pragma once

#include <juce_events/juce_events.h>

// A message of this program, told apart by its type when it is delivered.
class KelMessage : public juce::Message
{
public:
    enum Type
    {
        addDownload = 0 // an AddDownloadMessage
    };

    explicit KelMessage(int typeOfMessage) : type(typeOfMessage) {}

    int getType() const { return type; }

private:
    const int type;
};

#pragma once

#include "PathChooser.h"

#include <deque>
#include <functional>
#include <vector>

// A path chooser for tests: answers from a script of queued answers (cancel once the script is
// empty), records every request, and can run a hook while "the user is choosing", the way the
// real chooser's modal loop delivers other messages meanwhile.
class FakePathChooser : public PathChooser
{
public:
    struct Request
    {
        enum class Kind
        {
            folder,
            fileToSave
        };

        Kind kind;
        juce::String title;
        juce::File start;
        bool warnIfExists;
    };

    std::optional<juce::File> chooseFolder(const juce::String& title, const juce::File& start) override;
    std::optional<juce::File> chooseFileToSave(const juce::String& title, const juce::File& start,
                                               bool warnIfExists) override;

    // The answer of the next request; std::nullopt answers "cancelled".
    void queueAnswer(std::optional<juce::File> answer);

    // Runs inside every later request, before it answers.
    void setWhileChoosing(std::function<void()> hook);

    const std::vector<Request>& getRequests() const { return requests; }

private:
    std::optional<juce::File> answer(Request request);

    std::deque<std::optional<juce::File>> answers;
    std::vector<Request> requests;
    std::function<void()> whileChoosing;
};

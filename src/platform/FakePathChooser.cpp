#include "FakePathChooser.h"

std::optional<juce::File> FakePathChooser::chooseFolder(const juce::String& title, const juce::File& start)
{
    return answer({ Request::Kind::folder, title, start, false });
}

std::optional<juce::File> FakePathChooser::chooseFileToSave(const juce::String& title, const juce::File& start,
                                                            bool warnIfExists)
{
    return answer({ Request::Kind::fileToSave, title, start, warnIfExists });
}

void FakePathChooser::queueAnswer(std::optional<juce::File> nextAnswer)
{
    answers.push_back(std::move(nextAnswer));
}

void FakePathChooser::setWhileChoosing(std::function<void()> hook)
{
    whileChoosing = std::move(hook);
}

std::optional<juce::File> FakePathChooser::answer(Request request)
{
    requests.push_back(std::move(request));
    if (whileChoosing)
        whileChoosing();

    if (answers.empty())
        return std::nullopt;
    auto next = answers.front();
    answers.pop_front();
    return next;
}

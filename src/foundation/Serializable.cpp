#include "Serializable.h"

#include "NumberText.h"

#include <limits>

int Serializable::ValueArray::nextInt()
{
    const auto value = juce::isPositiveAndBelow(readPosition, values.size()) ? values[readPosition]
                                                                              : juce::String();
    if (readPosition < std::numeric_limits<int>::max())
        ++readPosition;
    return NumberText::toInt(value);
}

bool Serializable::ValueArray::nextBool()
{
    return nextInt() == 1;
}

bool Serializable::load(const juce::String& text)
{
    auto values = split(text);
    return loadValues(values);
}

juce::String Serializable::save() const
{
    ValueArray values;
    saveValues(values);
    return values.values.joinIntoString(",");
}

Serializable::ValueArray Serializable::split(const juce::String& text)
{
    ValueArray result;
    if (text.isEmpty())
        return result;

    bool quoted = false;
    int valueStart = 0;
    int index = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p, ++index)
    {
        if (*p == '"')
            quoted = !quoted;
        else if (*p == ',' && !quoted)
        {
            result.add(text.substring(valueStart, index));
            valueStart = index + 1;
        }
    }
    result.add(text.substring(valueStart));
    return result;
}

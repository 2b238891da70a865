#pragma once

#include <juce_core/juce_core.h>

// Base of small records kept as one text of comma-separated values. A comma inside double
// quotes does not separate; quotes stay part of the value. Writing adds no quotes.
class Serializable
{
public:
    class ValueArray
    {
    public:
        // The value at the read position as a decimal integer (0 past the end); then advances.
        int nextInt();

        // Reads the next value as nextInt does and tells whether it equals 1.
        bool nextBool();

        void add(const juce::String& value) { values.add(value); }
        int size() const noexcept { return values.size(); }
        const juce::String& operator[](int index) const { return values.getReference(index); }

        juce::StringArray values;
        int readPosition = 0;
    };

    // Splits text into values and hands them to loadValues; returns its result.
    bool load(const juce::String& text);

    // The values that saveValues appends, joined by ",".
    juce::String save() const;

    // Splits a value-list text; an empty text gives no value.
    static ValueArray split(const juce::String& text);

    virtual bool loadValues(ValueArray& values) = 0;
    virtual void saveValues(ValueArray& values) const = 0;

protected:
    // Records are always destroyed through their own type.
    ~Serializable() = default;
};

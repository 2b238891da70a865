#include "StoredOrder.h"

#include "EngineLog.h"
#include "Utf8Text.h"

StoredOrder::StoredOrder(Read readStored, Write writeStored)
    : read(std::move(readStored)), store(std::move(writeStored))
{
}

juce::StringArray StoredOrder::load() const
{
    return juce::StringArray::fromTokens(read(), ",", "\"");
}

void StoredOrder::write(const juce::StringArray& ids, std::uint64_t ticket)
{
    const std::lock_guard<std::mutex> guard(writeLock);
    if (ticket < lastWritten)
        return;
    lastWritten = ticket;
    store(ids.joinIntoString(","));
}

void StoredOrder::writeLogged(const juce::StringArray& ids, std::uint64_t ticket)
{
    try
    {
        write(ids, ticket);
    }
    catch (const std::exception& e)
    {
        EngineLog::write("Unable to save the download order: " + Utf8Text::fromCString(e.what()));
    }
}

#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

// The file a download writes, opened for writing at explicit offsets without a buffer of our
// own: a write that returns true has handed every byte to the operating system, and sync()
// makes them durable. Opening never follows a symbolic link at the final path component.
//
// While the file is open, writeAt and truncate on one thread may overlap sync and
// startWriteBack on another (a download syncs on a worker thread); open and close may not.
class DestinationFile
{
public:
    DestinationFile() = default;
    ~DestinationFile();

    DestinationFile(const DestinationFile&) = delete;
    DestinationFile& operator=(const DestinationFile&) = delete;

    // Creates the file, failing when anything (a file, a folder, a link) exists at that path.
    // The new file is empty and closed again. Sets errno on failure.
    static bool createNew(const juce::File& file);

    // Whether a plain file (not a link, folder or device) is at that path.
    static bool isRegularFile(const juce::File& file);

    // Opens the file for writing, creating it when missing; truncate empties it.
    bool open(const juce::File& file, bool truncate);
    bool isOpen() const noexcept { return descriptor >= 0; }

    // Writes all of the bytes at offset; false when the system refused some of them.
    bool writeAt(juce::int64 offset, const void* data, size_t size);

    // Makes every written byte durable (fdatasync).
    bool sync();

    // Starts writing the file's dirty pages to disk without waiting for them, so that a later
    // sync has less to do. False when the system refused.
    bool startWriteBack();

    bool truncate(juce::int64 size);

    // The file's current size, -1 when it cannot be read.
    juce::int64 getSize() const;

    // Makes the bytes durable and closes the file; false when either failed. Closing a file
    // that is not open succeeds.
    bool close();

    // The system's description of the last failure.
    juce::String getLastError() const;

private:
    bool fail();

    int descriptor = -1;
    mutable std::mutex errorLock;
    juce::String lastError; // guarded by errorLock
};

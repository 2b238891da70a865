#pragma once

#include "FailureCause.h"
#include "Headers.h"

#include <juce_core/juce_core.h>

// The record of one download: where it comes from, where it goes, how far it has got and why it
// failed. A plain value without a lock; its owner guards it.
//
// The file is fetched as a table of chunks. With byte ranges in use (canResume, a known length
// and a chunk size above 0) chunk i covers the bytes from i * chunkSize up to
// (i + 1) * chunkSize - 1, the last chunk ending with the file; otherwise the whole file is one
// chunk fetched from byte 0. chunks holds the bytes already written per chunk.
class DownloadInfo
{
public:
    enum Error
    {
        noError = 0,
        insufficientDiskSpace = 1,
        cantWriteToDestination = 2,
        httpError = 3 // the status is in httpErrorCode
    };

    // Tables longer than this come only from damaged rows; resetChunks widens the chunks instead.
    static constexpr int maxChunkCount = 1 << 20;

    // The empty record: empty texts and lists, every number 0 and every flag false.
    DownloadInfo() = default;

    // A new download: fresh id, source and original set to url, unknown length, one empty chunk,
    // needsInfo set and no speed limit.
    DownloadInfo(const juce::String& url, const juce::String& destination, int queueId);

    // Member by member: every status poll copies each record, and constructing the texts as
    // copies costs less than constructing them empty and assigning.
    DownloadInfo(const DownloadInfo& other) = default;
    // Takes over other's texts, headers and chunk table, leaving them empty in other. Lets arrays
    // of records (status snapshots, rows to save) grow and fill without copying each record again.
    DownloadInfo(DownloadInfo&& other) = default;

    // An edit is applied field by field, so that a download's progress is never overwritten by
    // an older copy; a whole-record assignment is deliberately not offered.
    DownloadInfo& operator=(const DownloadInfo&) = delete;

    // The sentence the user reads for a failed download, in the current language. Reads only
    // error, length, httpErrorCode and failureCause; never fails.
    juce::String getErrorText() const;

    // The same sentence from the values it reads, for callers that hold no full record.
    static juce::String getErrorText(int error, juce::int64 length, int httpErrorCode, int failureCause);

    // Records why the download failed (noError and 0s clear it); the cause goes with every change
    // of the error, so that no earlier failure's cause outlives it.
    void setFailure(int newError, int newHttpErrorCode, int cause = FailureCause::none) noexcept;

    // Whether the failure asks for the site's login: a 401 that the site itself sent (a proxy
    // that refuses a login through a tunnel may answer 401 too; failureCause then says so).
    bool needsSiteLogin() const noexcept;

    // Makes this record equal to source in place, except that the header map is merged: entries
    // of this record whose names the source lacks stay.
    void copyFromSource(const DownloadInfo& source);

    // Moves the user information of source and original ("user:password@" before the host) into
    // username and password, so that a link that is stored or shown carries no secret; libcurl
    // sends them as it sent the link's. A user name the record holds already wins: then the
    // link's login is dropped.
    void takeLoginOutOfLinks();

    // Whether every field equals other's (header maps compared by their entries, in any order).
    bool hasSameValuesAs(const DownloadInfo& other) const;

    // Rebuilds the chunk table, every entry 0: one entry without byte ranges, otherwise
    // ceil(length / chunkSize) entries (none for an empty file).
    void resetChunks();

    // Whether the file is fetched in byte ranges (canResume, known length, chunkSize above 0).
    bool usesByteRanges() const noexcept;

    // The number of chunks the file is cut into (0 for an empty file fetched in ranges).
    int getChunkCount() const noexcept;

    // First byte of chunk i in the file.
    juce::int64 getChunkStart(int index) const noexcept;

    // Last byte of chunk i (inclusive); -1 when the length is unknown.
    juce::int64 getChunkEnd(int index) const noexcept;

    // Bytes that chunk i holds when complete; -1 when the length is unknown.
    juce::int64 getChunkTarget(int index) const noexcept;

    // The table's count for chunk i, 0 for an index beyond the table.
    juce::int64 getChunkBytesDone(int index) const noexcept;

    // Sets the table's count for chunk i, growing the table with zeros when i lies beyond it.
    // An index outside 0 to maxChunkCount - 1 is ignored.
    void setChunkBytesDone(int index, juce::int64 bytes);

    // Whether chunk i still misses bytes.
    bool isChunkIncomplete(int index) const noexcept;

    // The first chunk that is incomplete and not among runningChunks, or -1.
    int findNextChunk(const juce::Array<int>& runningChunks) const;

    // The byte range still missing from chunk i as "start-end", or an empty text when the file
    // is fetched whole (no range is asked).
    juce::String getRangeText(int index) const;

    // The sum of the chunk table: bytes already written.
    juce::int64 getBytesDone() const noexcept;

    // Whether every byte of the file has arrived according to the chunk table: with byte ranges
    // every chunk is complete; otherwise the bytes done reach length, or, with no usable length,
    // at least one byte arrived. Pausing, failures and running transfers are the owner's to add.
    bool hasAllBytes() const noexcept;

    juce::String id;          // 32 lowercase hex digits; never changes once the record exists
    juce::String source;      // the URL that is requested
    juce::String original;    // the URL as first handed in
    juce::String destination; // full path of the target file
    juce::String referer;
    juce::String username;
    juce::String password;
    Headers headers;
    int queueId = 0;
    int downloadOrder = 0;
    juce::int64 length = 0; // -1 while the size is unknown
    juce::int64 chunkSize = 0;
    juce::Array<juce::int64> chunks;
    bool paused = false;
    bool canResume = false;
    bool needsInfo = false;
    int error = noError; // an Error code
    int httpErrorCode = 0;
    int failureCause = 0; // a FailureCause code, beside error; 0 when the status tells all
    int maxDownloadRate = 0; // bytes per second, -1 for no limit
    juce::String schedule;   // a Scheduler text, empty for none
    // The server's name for the version of the file whose bytes are on disk (a strong ETag or a
    // Last-Modified date), sent with every ranged request so that a changed file comes back
    // whole instead of as a range of the new version; empty when the server gave none.
    juce::String validator;
    // The file name the browser gave with the link; empty when none. It names the file when the
    // server gives no name of its own, whatever address the link redirects to.
    juce::String suggestedName;
    // Where a move of the file is under way to; empty when none. Stored before the file is
    // touched, so that a program ended during the move finds the file by what is on disk.
    juce::String moveTarget;
};

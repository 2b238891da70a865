#pragma once

#include "DownloadInfo.h"
#include "DownloadRequest.h"

#include <juce_core/juce_core.h>

// Turns links that reach the main window from outside (a browser request, dropped text, dropped
// link entries) into new download records, as the user's defaults say: the default queue, the
// download folder, a file name free in that folder and the login saved for the link's host.
class LinkDownloads
{
public:
    // A record for a browser link: the link's file name, else one taken from the address; its
    // referrer and headers; the saved login.
    static DownloadInfo fromBrowserLink(const DownloadRequest::Link& link);

    // A record for one dropped address.
    static DownloadInfo fromDroppedLink(const juce::String& url);

    // The links in dropped text: one per line, each trimmed; empty lines and lines that are no
    // web address (or hold control characters) are left out and counted in skipped.
    static juce::StringArray linksInDroppedText(const juce::String& text, int& skipped);

    // The links of a dragged link list as the drag offered it (one per line, lines starting with
    // "#" are remarks), each kept exactly as written; lines that are no web address are left out.
    static juce::StringArray linksInOfferedList(const juce::String& list);

    // The entries of a file drop that are links. The drop hands over entries already decoded, so
    // blanks are encoded again; local paths are left out.
    static juce::StringArray linksInDroppedEntries(const juce::StringArray& entries);

    // Whether the text is taken as a link to download: a web address without control characters.
    static bool isAcceptableLink(const juce::String& text);

    // Puts the login saved for the record's host into it; a login is looked up under the host
    // that a transfer of the address really connects to, never a look-alike part of the address.
    static void applySavedLogin(DownloadInfo& info);

    LinkDownloads() = delete;

private:
    static DownloadInfo newRecord(const juce::String& url, const juce::String& fileName);
};

#include "LinkDownloads.h"

#include "Db.h"
#include "Filenames.h"
#include "LoginInfo.h"
#include "Settings.h"

DownloadInfo LinkDownloads::newRecord(const juce::String& url, const juce::String& fileName)
{
    const int queue = Settings::getInt("default_queue");
    const auto folder = Settings::getString("download_location");
    const auto path = Filenames::getUniqueFilename(fileName, folder);
    DownloadInfo info(url, path.getFullPathName(), queue);
    applySavedLogin(info);
    return info;
}

DownloadInfo LinkDownloads::fromBrowserLink(const DownloadRequest::Link& link)
{
    auto name = link.filename;
    if (name.isEmpty() && Filenames::isProbablyAWebsiteURL(link.url))
        name = Filenames::getFilenameFromUrl(juce::URL(link.url), {});

    auto info = newRecord(link.url, name);
    info.suggestedName = link.filename;
    if (link.referer.isNotEmpty())
        info.referer = link.referer;
    info.headers.copyFromSource(link.headers);
    return info;
}

DownloadInfo LinkDownloads::fromDroppedLink(const juce::String& url)
{
    return newRecord(url, Filenames::getFilenameFromUrl(juce::URL(url), {}));
}

bool LinkDownloads::isAcceptableLink(const juce::String& text)
{
    for (auto character : text)
        if (character < 0x20 || character == 0x7f)
            return false;
    return Filenames::isProbablyAWebsiteURL(text);
}

juce::StringArray LinkDownloads::linksInDroppedText(const juce::String& text, int& skipped)
{
    juce::StringArray lines;
    lines.addTokens(text.trim(), "\r\n", "\"");

    juce::StringArray links;
    skipped = 0;
    for (const auto& line : lines)
    {
        const auto candidate = line.trim();
        if (candidate.isEmpty())
            continue;
        if (isAcceptableLink(candidate))
            links.add(candidate);
        else
            ++skipped;
    }
    return links;
}

juce::StringArray LinkDownloads::linksInOfferedList(const juce::String& list)
{
    juce::StringArray lines;
    lines.addLines(list);

    juce::StringArray links;
    for (const auto& line : lines)
    {
        const auto candidate = line.trim();
        if (! candidate.startsWithChar('#') && isAcceptableLink(candidate))
            links.add(candidate);
    }
    return links;
}

juce::StringArray LinkDownloads::linksInDroppedEntries(const juce::StringArray& entries)
{
    juce::StringArray links;
    for (const auto& entry : entries)
    {
        const auto candidate = entry.trim().replace(" ", "%20");
        if (isAcceptableLink(candidate))
            links.add(candidate);
    }
    return links;
}

void LinkDownloads::applySavedLogin(DownloadInfo& info)
{
    const auto domain = LoginInfo::domainOf(info.source);
    if (domain.isEmpty())
        return;
    if (auto login = Db::getInstance()->getLogin(domain))
    {
        info.username = login->username;
        info.password = login->password;
    }
}

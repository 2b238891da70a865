#include "Updater.h"

#include "Api.h"

#ifndef KEL_UPDATE_FEED_BASE
#error "The build defines KEL_UPDATE_FEED_BASE, the update feed's base address"
#endif

namespace
{
// A member that is missing or JSON null reads as absent.
const nlohmann::json* findMember(const nlohmann::json& object, const char* key)
{
    const auto member = object.find(key);
    if (member == object.end() || member->is_null())
        return nullptr;
    return &*member;
}

// The platform's installer address; false when "urls" has the wrong shape.
bool readInstallerAddress(const nlohmann::json& feed, juce::String& url)
{
    const auto* urls = findMember(feed, "urls");
    if (urls == nullptr)
        return true;
    if (!urls->is_object())
        return false;

    const auto* address = findMember(*urls, Updater::platformName);
    if (address == nullptr)
        return true;
    if (!address->is_string())
        return false;
    url = Api::getString(*urls, Updater::platformName, {});
    return url.isEmpty() || Api::isSecureAddress(url);
}

// The installer's checksum in lower case; false when the feed has one that cannot be read.
bool readSha256(const nlohmann::json& feed, juce::String& sha256)
{
    const auto* member = findMember(feed, "sha256");
    if (member == nullptr)
        return true;
    const auto text = Api::getString(feed, "sha256", {});
    if (!member->is_string() || !Updater::isSha256Text(text))
        return false;
    sha256 = text.toLowerCase();
    return true;
}
} // namespace

juce::String Updater::getFeedBase()
{
    auto base = juce::SystemStats::getEnvironmentVariable(feedBaseVariable, {}).trim();
    if (base.isEmpty())
        base = KEL_UPDATE_FEED_BASE;
    while (base.endsWithChar('/'))
        base = base.dropLastCharacters(1);
    return base;
}

juce::String Updater::getFeedAddress()
{
    juce::Random random;
    random.setSeedRandomly();
    return getFeedBase() + feedPath + "?os=" + platformName + "&r=" + juce::String(random.nextDouble());
}

std::unique_ptr<Updater::Info> Updater::readFeed(const nlohmann::json& feed)
{
    try
    {
        if (!feed.is_object() || feed.empty())
            return nullptr;
        const auto version = Api::findInt(feed, "version");
        if (!version)
            return nullptr;

        auto info = std::make_unique<Info>();
        info->version = *version;
        info->currentVersion = kel::currentVersion;
        info->updateAvailable = info->version > info->currentVersion;
        info->changelog = Api::getString(feed, "changelog", {});
        info->released = juce::Time::fromISO8601(Api::getString(feed, "released", {}));
        if (!readInstallerAddress(feed, info->url) || !readSha256(feed, info->sha256))
            return nullptr;
        if (info->updateAvailable && info->url.isEmpty())
            return nullptr;
        return info;
    }
    catch (...)
    {
        return nullptr;
    }
}

bool Updater::isSha256Text(const juce::String& text)
{
    return text.length() == 64 && text.containsOnly("0123456789abcdefABCDEF");
}

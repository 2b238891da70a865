#include "Filenames.h"

#include "ControlCharacters.h"
#include "MimeTypes.h"
#include "RegexFunctions.h"
#include "Utf8Text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace
{
// The longest file name, in bytes, that Linux and macOS file systems accept.
constexpr std::size_t maxNameBytes = 255;

// Stands in for a name that is empty or names a folder ("." and "..").
const char* const fallbackName = "download";

juce::File homeFolder()
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

//==============================================================================
struct AddressParts
{
    juce::String host;    // without user name, password or port
    juce::String subPath; // everything after the "/" that ends the host, or empty
};

int endOfScheme(const juce::String& address)
{
    int i = 0;

    while (juce::CharacterFunctions::isLetterOrDigit(address[i]) || address[i] == '+'
           || address[i] == '-' || address[i] == '.')
        ++i;

    return address.substring(i).startsWith("://") ? i + 3 : 0;
}

juce::String hostWithoutPort(const juce::String& authority)
{
    // User info can hold a password, which must never end up in a file name.
    const auto hostAndPort = authority.fromLastOccurrenceOf("@", false, false);

    if (hostAndPort.startsWithChar('['))
        return hostAndPort.upToFirstOccurrenceOf("]", true, false);

    return hostAndPort.upToFirstOccurrenceOf(":", false, false);
}

AddressParts splitAddress(const juce::String& address)
{
    auto start = endOfScheme(address);

    while (address[start] == '/')
        ++start;

    const auto pathStart = address.indexOfChar(start, '/');

    if (pathStart < 0)
        return { hostWithoutPort(address.substring(start)), {} };

    return { hostWithoutPort(address.substring(start, pathStart)), address.substring(pathStart + 1) };
}

//==============================================================================
juce::String withoutControlCharacters(const juce::String& text)
{
    return ControlCharacters::replaceEach(text, ControlCharacters::isControl, [](juce::juce_wchar) { return juce::String(); });
}

// Cuts a name that may come from a server or a browser down to one path component. Servers
// may send Windows paths, so "\" ends a folder name as "/" does. A leading "~" would make the
// framework read the name as a home folder.
juce::String toPlainFileName(const juce::String& name)
{
    auto plain = withoutControlCharacters(name);
    plain = plain.substring(std::max(plain.lastIndexOfChar('/'), plain.lastIndexOfChar('\\')) + 1);

    while (plain.startsWithChar('~'))
        plain = plain.substring(1);

    if (plain.isEmpty() || plain == "." || plain == "..")
        return fallbackName;

    return plain;
}

//==============================================================================
struct NameParts
{
    std::string stem;
    std::string extension; // from the last "." on, or empty
};

// A dot that begins the name marks a hidden file, not an extension: ".config" numbers as
// ".config_1".
NameParts splitName(const std::string& name)
{
    const auto dot = name.rfind('.');

    if (dot == std::string::npos || dot == 0)
        return { name, {} };

    return { name.substr(0, dot), name.substr(dot) };
}

std::string cutAtCharacterBoundary(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;

    auto end = maxBytes;

    // Never keep half of a multi-byte character: back off while the first byte left out
    // continues the character before it.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
        --end;

    return text.substr(0, end);
}

// stem + suffix + extension, with the stem shortened to fit in maxNameBytes. An extension too
// long to keep beside the suffix is shortened along with the stem.
juce::String composeName(NameParts parts, const std::string& suffix)
{
    if (parts.extension.size() + suffix.size() >= maxNameBytes)
    {
        parts.stem += parts.extension;
        parts.extension.clear();
    }

    const auto stemBytes = maxNameBytes - suffix.size() - parts.extension.size();
    const auto name = cutAtCharacterBoundary(parts.stem, stemBytes) + suffix + parts.extension;
    return Utf8Text::fromBytes(name);
}

// The framework's getChildFile follows "..", "~" and absolute paths, so the joined file is
// checked to sit directly in the folder under exactly the name asked for. A name that does not
// falls back to "download" with the same suffix, so that numbering still moves on to a free
// name rather than offering the same taken one for ever.
juce::File childOf(const juce::File& folder, const NameParts& parts, const std::string& suffix)
{
    const auto name = composeName(parts, suffix);
    const auto child = folder.getChildFile(name);

    if (child.getParentDirectory() == folder && child.getFileName() == name)
        return child;

    return folder.getChildFile(composeName(splitName(fallbackName), suffix));
}

// lstat rather than access or stat: a symbolic link whose target is missing still occupies its
// name, and writing to it would create the file wherever the link points.
bool somethingExistsAt(const juce::File& file)
{
    struct stat info;
    return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0;
}
} // namespace

//==============================================================================
bool Filenames::isProbablyAWebsiteURL(juce::String text)
{
    if (text.isEmpty() || text.containsChar(' '))
        return false;

    for (const auto* protocol : validProtocols)
        if (text.startsWithIgnoreCase(protocol) && text.length() > juce::String(protocol).length())
            return true;

    return false;
}

juce::String Filenames::makeFilenameFromString(juce::String text)
{
    auto result = RegexFunctions::replace(text, "[^0-9a-zA-Z_\\.]", " ");

    while (result.contains("  "))
        result = result.replace("  ", " ");

    return result;
}

juce::String Filenames::getFilenameFromUrl(juce::URL url, juce::String contentType)
{
    const auto address = splitAddress(url.toString(false));

    auto part = address.subPath.fromLastOccurrenceOf("/", false, false)
                    .upToFirstOccurrenceOf("#", false, false);

    if (part.isEmpty())
        part = address.subPath.isNotEmpty() ? address.subPath : address.host;

    part = makeFilenameFromString(Utf8Text::fromPercentEncoded(part));

    const auto dot = part.lastIndexOfChar('.');
    const auto name = dot < 0 ? part : part.substring(0, dot);
    auto extension = dot < 0 ? juce::String() : part.substring(dot);

    if (contentType.contains("text/html") && extension != ".txt")
        extension = ".htm";

    if (contentType.isNotEmpty() && extension.isEmpty())
        extension = MimeTypes::getExtensionFromMimeType(contentType);

    if (extension.isEmpty())
        extension = ".htm";

    return name + extension;
}

juce::File Filenames::getUniqueFilename(juce::String fileName, juce::String folder)
{
    const auto directory = getAbsolutePath(folder);
    const auto parts = splitName(toPlainFileName(fileName).toStdString());

    for (std::uint64_t n = 0;; ++n)
    {
        const auto suffix = n == 0 ? std::string() : "_" + std::to_string(n);
        const auto candidate = childOf(directory, parts, suffix);

        if (! somethingExistsAt(candidate))
            return candidate;
    }
}

bool Filenames::canHoldDownloads(const juce::String& folderText)
{
    for (auto folder = getAbsolutePath(folderText);; folder = folder.getParentDirectory())
    {
        if (folder.exists())
            return folder.isDirectory();
        if (folder == folder.getParentDirectory())
            return true;
    }
}

juce::File Filenames::getAbsolutePath(juce::String folder)
{
    if (folder.startsWithChar('~') || folder.startsWithChar('/'))
    {
        const juce::File file(folder);

        if (file.getFullPathName().startsWithChar('/'))
            return file;

        // "~name" of a user unknown here: the framework leaves it unexpanded, which would be
        // read relative to the working folder. Take it as a folder below our own home instead.
        return homeFolder().getChildFile(folder.substring(1));
    }

    return homeFolder().getChildFile(folder);
}

juce::String Filenames::getRelativeHomePath(juce::String path)
{
    auto home = homeFolder().getFullPathName();

    if (! home.endsWithChar('/'))
        home << '/';

    auto stored = path;

    if (path.startsWith(home))
    {
        const auto remainder = path.substring(home.length());

        // A remainder beginning with "~" or "/" would read back as an absolute path elsewhere,
        // so such a folder keeps its absolute form.
        if (! remainder.startsWithChar('~') && ! remainder.startsWithChar('/'))
            stored = remainder;
    }

    // Nothing left means the home folder itself, which the empty text reads back as; "/" would
    // read back as the file-system root.
    if (stored.isEmpty())
        return {};

    if (! stored.endsWithChar('/'))
        stored << '/';

    return stored;
}

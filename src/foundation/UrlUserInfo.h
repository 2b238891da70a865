#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The user information of a link: the user name and password that may stand before its host, as
// in "http://user:password@host/path". The authority starts after "scheme://" (after a leading
// "//", or at the start of the scheme-less "user:password@host/path" form that libcurl accepts)
// and ends at the first "/", "?" or "#"; everything in it up to its last "@" is user information.
class UrlUserInfo
{
public:
    struct Login
    {
        juce::String username;
        juce::String password;
    };

    // Where the user information stands in url, its "@" included; an empty range when there is
    // none (an authority that begins with "@" holds none).
    static juce::Range<int> find(const juce::String& url);

    // The two below act only on a link that marks its authority ("scheme://" or a leading "//"):
    // in any other text (such as "mailto:a@b") an "@" is not taken for the end of a login.

    // url without its user information; url itself when it has none.
    static juce::String remove(const juce::String& url);

    // The login the user information holds: the user name up to the first ":", the password after
    // it, each percent-decoded as libcurl decodes them ("+" stays "+"). Nothing when url has none.
    static std::optional<Login> getLogin(const juce::String& url);
};

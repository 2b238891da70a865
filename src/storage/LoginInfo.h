#pragma once

#include <juce_core/juce_core.h>

// A saved HTTP login, as Db::getLogin returns it: the user name and password in their plain
// form, and the domain they are saved under.
struct LoginInfo
{
    juce::String username;
    juce::String password;
    juce::String domain;

    // The key under which the login for url is saved and looked up: the host that a transfer of
    // url connects to, as libcurl reads it, in lower case. User name and password before "@",
    // port, path, query and fragment are left out; an IPv6 address keeps its brackets; a text
    // without a scheme is read as an http address. The empty text when url names no host.
    static juce::String domainOf(const juce::String& url);
};

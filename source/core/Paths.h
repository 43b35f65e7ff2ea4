// Where the user's things are: the home folder, and whether a folder path is one the system can use.
#pragma once

#include <juce_core/juce_core.h>

// The home folder, or why there is none. An empty or relative HOME is an error: it would put every
// folder below the root or the working folder.
struct HomeFolder
{
    juce::File folder;    // set when problem is empty
    juce::String problem; // "HOME is empty", "HOME is not an absolute path", ...

    bool found() const { return problem.isEmpty(); }
};

// From the value of HOME (nullptr: unset) and the account's home folder (nullptr: no account entry).
HomeFolder resolveHomeFolder (const char* homeVariable, const char* accountHome);

// This process's home folder: HOME, or the account's entry when HOME is unset. Running as root, a home folder
// that belongs to another user is refused: everything made there would belong to root, out of its user's
// reach (sudo without -H).
HomeFolder homeFolder();

// Why root must not use a home folder owned by ownerId ("HOME (/home/alice) belongs to alice: ..."); empty
// when running as someone else, or when root owns it.
juce::String foreignHomeProblem (const juce::File& home, unsigned ownerId, unsigned effectiveUser);

// Whether a path fits the system's limit: its bytes and the terminating zero within PATH_MAX.
bool fitsPathLimit (const juce::String& path);

// A folder that a format can use: set, and within the system's path limit.
bool isConfiguredFolder (const juce::File& folder);

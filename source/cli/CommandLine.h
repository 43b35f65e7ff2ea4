// The installer's command line: the words after the program's name become one command, or a usage error.
// Parsing touches nothing: no file, no display, no settings.
#pragma once

#include "Formats.h"

#include <juce_core/juce_core.h>
#include <array>

namespace CommandLine
{
enum class Action
{
    openWindow, // no arguments
    status,
    install,
    uninstall,
    setFolder,
    help,
    version,
    addToMenu,
    removeFromMenu
};

struct Command
{
    Action action = Action::openWindow;
    std::array<bool, numFormats> formats{}; // install and uninstall: the chosen formats, in format order
    bool json = false;                      // status: print JSON
    int folderFormat = -1;                  // set-folder: the format whose folder changes
    juce::String folderPath;                // set-folder: the path as given
};

struct ParseResult
{
    Command command;
    juce::String error; // empty when the arguments were understood; otherwise names the offending word

    bool ok() const { return error.isEmpty(); }
};

// The arguments without the program's name.
ParseResult parse (const juce::StringArray& arguments);

// A usage error as printed on stderr: the error and a hint at --help, one line.
juce::String usageErrorLine (const juce::String& error);

// "Veltrona Plugin Manager 1.3.0 (Quillon 2.3.0)"
juce::String versionLine();

juce::String helpText();
} // namespace CommandLine

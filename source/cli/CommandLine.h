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
    verify,
    setFolder,
    help,
    version,
    addToMenu,
    removeFromMenu
};

struct Command
{
    Action action = Action::openWindow;
    std::array<bool, numFormats> formats{}; // install, uninstall, verify: the chosen formats, in format order
    bool json = false;                      // status, install, uninstall, verify: print JSON
    bool dryRun = false;                    // install, uninstall: say what would change, change nothing
    bool quiet = false;                     // install, uninstall, verify: print only errors
    bool system = false;                    // the system-wide folders instead of the user's
    double waitSeconds = -1.0;              // install, uninstall: bound on the wait for another run; < 0: none
    int folderFormat = -1;                  // set-folder: the format whose folder changes
    juce::String folderPath;                // set-folder: the path as given
};

struct ParseResult
{
    Command command;
    juce::String error; // empty when the arguments were understood; otherwise names the offending word

    bool ok() const { return error.isEmpty(); }
};

// One option of the command line, as --help lists it.
struct OptionInfo
{
    const char* name;      // "--install"
    const char* shortName; // "-h", or nullptr
    const char* value;     // "FORMATS", or nullptr for none
    bool valueOptional;    // "[FORMATS]"
    Action action;         // the command it selects; openWindow for a modifier such as --json
    const char* help;      // one line for --help
};

// Every option the command line takes, in the order --help lists them.
extern const OptionInfo options[];
extern const size_t numOptions;

// The arguments without the program's name.
ParseResult parse (const juce::StringArray& arguments);

// A usage error as printed on stderr: the error and a hint at --help, one line.
juce::String usageErrorLine (const juce::String& error);

// "Veltrona Plugin Manager 1.3.0 (Quillon 2.3.0)"
juce::String versionLine();

juce::String helpText();
} // namespace CommandLine

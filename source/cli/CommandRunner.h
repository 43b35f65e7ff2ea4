// Carries out a command given on the command line, without a window or an X connection: status, install,
// uninstall, set-folder, help, version, and the menu entry. Results go to out, failures (naming the format) to err.
#pragma once

#include "CommandLine.h"
#include "FormatStatus.h"

#include <ostream>

namespace CommandRunner
{
enum ExitCode
{
    exitDone = 0,
    exitFailed = 1, // a format or the settings file failed; the rest was still done
    exitUsage = 2   // the command line was not understood; nothing was touched
};

// What the status of one format is, as the command line states it.
struct StatusRow
{
    juce::String format; // "VST3"
    FormatStatus::State state = FormatStatus::notInstalled;
    juce::String version; // empty when unknown
    juce::String folder;  // empty when not configured
};

// One line per row: name, state in words, version when known, folder.
juce::String statusText (const std::array<StatusRow, numFormats>& rows);

// An array of {"format", "state", "version" (or null), "folder"}.
juce::String statusJson (const std::array<StatusRow, numFormats>& rows);

int run (const CommandLine::Command& command, std::ostream& out, std::ostream& err);
} // namespace CommandRunner

// Carries out a command given on the command line, without a window or an X connection: status, install,
// uninstall, verify, set-folder, help, version, and the menu entry. Results go to out, notes and failures
// (naming the format and the path) to err.
#pragma once

#include "CommandLine.h"

#include <ostream>

namespace CommandRunner
{
enum ExitCode
{
    exitDone = 0,
    exitFailed = 1, // a format, the settings file or the output failed; the rest was still done
    exitUsage = 2   // the command line was not understood, or asked for what this user may not; nothing was touched
};

int run (const CommandLine::Command& command, std::ostream& out, std::ostream& err);
} // namespace CommandRunner

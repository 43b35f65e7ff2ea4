// --install, --uninstall and --verify: what each chosen format needs, the run itself, and the results for
// people or for scripts.
#pragma once

#include "BundleCheck.h"
#include "CliOutput.h"
#include "CommandLine.h"
#include "InstallerSession.h"

#include <vector>

namespace FormatRun
{
enum class Action
{
    installed, // the bundle carried was put in place (or would be, on a dry run)
    removed,   // the bundle was removed (or would be)
    unchanged, // the format already was so; verify changes nothing either
    failed
};

struct Result
{
    bool chosen = false;
    Action action = Action::unchanged;
    FormatStatus status;         // after the run
    juce::String folder;         // the install folder; empty when not configured
    juce::String error;          // failed: what went wrong, naming the path
    bool errorSaid = false;      // the error was already said on stderr, once for the run
    juce::String warning;        // succeeded, but something after the change failed (a sync)
    BundleComparison comparison; // verify: how the bundle differs
};

// Installs, uninstalls or verifies the chosen formats; a format that already is as asked is left untouched.
// One result per format, in format order.
std::vector<Result> carryOut (InstallerSession& session, const CommandLine::Command& command, CliOutput& output);

// Prints the results as lines or JSON and gives the exit code: 1 when a format failed or, for verify, when a
// chosen format is not identical to the one carried.
int report (const InstallerSession& session,
            const CommandLine::Command& command,
            const std::vector<Result>& results,
            CliOutput& output);
} // namespace FormatRun

// What --status reports: each format's state after comparing its bundle with the one carried, and the other
// copies hosts may load, as lines for people or as JSON.
#pragma once

#include "FormatStatus.h"
#include "InstallerSession.h"
#include "OtherCopies.h"

#include <string>
#include <vector>

namespace StatusReport
{
struct Row
{
    juce::String format; // "VST3"
    FormatStatus::State state = FormatStatus::notInstalled;
    juce::String version; // empty when unknown
    juce::String folder;  // empty when not configured
    std::vector<BundleCopy> otherCopies;
    juce::String hostsPrefer; // the copy hosts load, where the format decides; empty otherwise
};

// "not installed", "installed", "needs update", "not configured", "modified"
juce::String stateWords (FormatStatus::State state);

// "not-installed", "installed", "needs-update", "not-configured", "modified"
juce::String stateKey (FormatStatus::State state);

// The checked state of a format and the other copies in the folders hosts scan (systemRoot and the process's
// path variables).
Row rowOf (const InstallerSession& session, int format, const juce::File& systemRoot);

// One line per format (name, state, version, folder), then an indented line per other copy.
juce::String text (const std::vector<Row>& rows);

// An array of {"format", "state", "version", "folder", "otherCopies": [{"path", "version"}], "hostsPrefer"}.
std::string json (const std::vector<Row>& rows);
} // namespace StatusReport

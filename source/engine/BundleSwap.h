// One format's part of an install run, and the steps that put its new bundle in place or take its bundle
// away: through one atomic exchange, two renames with a record, or in place where nothing can move it.
#pragma once

#include "FileOps.h"
#include "InstallEngine.h"
#include "InstallError.h"
#include "StagingArea.h"
#include "ZipReader.h"

#include <functional>
#include <string>
#include <vector>

// One format's part of a run, checked and ready for the moment the run holds its folders. The install folder
// is opened once; every step below it is relative to that descriptor.
struct FormatTarget
{
    std::string installPath, name;
    FileOps::Fd install, placeFolder;
    std::string place; // where staging areas and the run lock live; empty when there is nothing to do on disk
    std::vector<ZipReader::Entry> entries;
    std::vector<CleanupNote> notes; // what the user hears of this format's staging

    Staging::Place stagingPlace() const { return { placeFolder.get(), place }; }
};

namespace BundleSwap
{
// Told each step a format's part moves on to.
using StepReport = std::function<void (RunStep)>;

// Unpacks the target's entries into a staging area, syncs them and swaps them in where the old bundle was.
FormatResult install (FormatTarget& target, bool durable, const StepReport& step);

// Moves the target's bundle out of its folder in one step, then deletes it.
FormatResult uninstall (FormatTarget& target, bool durable, const StepReport& step);
} // namespace BundleSwap

// Everything an install run needs, without a window: the product carried, the install folders from the shared
// settings file, the selection, and what the last run did. The main screen and the command line both drive it.
#pragma once

#include "BundleCheck.h"
#include "FormatStatus.h"
#include "Formats.h"
#include "InstallEngine.h"
#include "InstallError.h"
#include "SettingsFile.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <vector>

// The product this installer carries.
struct ProductDescriptor
{
    juce::String name; // as bundles are named: "Quillon"
    juce::String version;

    // The product's bundle of a format: "Quillon.vst3".
    juce::String bundleName (int format) const;

    // The product fixed at build time.
    static ProductDescriptor carried();
};

class InstallerSession final
{
public:
    // A session for the carried product, with the default install folders below home (the user's home
    // folder when none is given). Reads nothing yet. Without a home folder (homeProblem says why) no folder
    // is configured and there is no settings file.
    explicit InstallerSession (const juce::File& home = {});

    // Bundle names carry the product's name with its first space made an underscore.
    static juce::String productNameForBundles (const juce::String& name);

    // The shared settings file, in settingsFolder.
    juce::File settingsFile() const;

    // Start-up: reads the install folders from the settings file (making none of them), or
    // creates the file with the current folders when it is missing and its folder exists. Says what it found.
    SettingsFile::ReadOutcome readOrCreateSettings();

    // Start-up too: removes the staging areas that killed runs left beside and inside the install folders,
    // after putting back whole any bundle they left between places. What it met joins cleanupNotes.
    void removeStaleStaging();

    // Adds notes not met before in this session to cleanupNotes.
    void addCleanupNotes (const std::vector<CleanupNote>& notes);

    // The words of cleanupNotes from first on, each led by its format's name where the note names a bundle of
    // one: "VST3: restored the previous bundle ... left by an interrupted run".
    juce::StringArray cleanupLines (size_t first = 0) const;

    // Selects exactly the formats whose bundle is present, as the screen does when it opens.
    void selectInstalledFormats();

    // Makes folder the format's install folder and stores it in the settings file the way the settings
    // panel's BROWSE does. Says why when the file was not rewritten (missing, not readable, or a folder it
    // cannot hold); the folder is then used for this session only.
    SettingsFile::WriteResult setInstallFolder (int format, const juce::File& folder);

    // A folder reported for a settings key (the settings panel's callback); unknown keys change nothing.
    void applySetting (const juce::String& key, const juce::String& value);

    // The install-folder paths as the settings file stores them now, in table order: empty where the file
    // cannot be read or lacks the key. What the settings panel shows.
    std::vector<juce::String> storedFolderPaths() const;

    // Stores path as the format's install folder in the settings file only, for later runs (the settings
    // panel reports it to the screen, which applies it). Says why when nothing was written.
    SettingsFile::WriteResult storeFolderPath (int format, const juce::String& path);

    // A stored path as a folder: a leading "~" is this session's home.
    juce::File folderFromPath (const juce::String& path) const;

    // The installed bundle of a format in its current install folder; invalid when not configured.
    juce::File bundleOf (int format) const;
    bool isConfigured (int format) const;
    FormatStatus status (int format) const;

    // The status with the bundle compared, file by file, to the one carried: installed (with the carried
    // version) only when identical; when it differs, needsUpdate if it declares an older version, else modified.
    FormatStatus checkedStatus (int format, BundleComparison* comparison = nullptr) const;

    // Compares a bundle of a format (at any path) with the one carried.
    BundleComparison compareWithCarried (int format, const juce::File& bundle) const;

    // Installs (or uninstalls) the selected formats with the embedded archives, keeps the results, clears the
    // selection and marks the run finished. options: as for InstallEngine::run.
    const std::array<FormatResult, numFormats>& run (bool uninstall, const RunOptions& options = RunOptions());

    // The same in two halves, for a run on another thread: the engine's jobs for the selected formats (copies
    // of all the run needs, so that the session is never read by the run), and, once the run has ended, its
    // results (in the jobs' order) kept as run() keeps them, with what its clean-up met
    // (RunOptions::onCleanupNotes) added to cleanupNotes.
    std::vector<InstallJob> runJobs() const;
    const std::array<FormatResult, numFormats>& finishRun (bool uninstall,
                                                           const std::vector<FormatResult>& results,
                                                           const std::vector<CleanupNote>& notes = {});

    // Whether no format of the last run failed.
    bool runSucceeded() const;

    // Back from a finished run to the selection, to try again: the formats that failed are selected, those
    // that worked are done; the results are cleared.
    void retryFailedFormats();

    ProductDescriptor product;
    juce::File home;          // what a leading "~" in a folder path stands for; none without a home folder
    juce::String homeProblem; // why there is no home folder; empty when there is one
    juce::File settingsFolder;
    std::vector<juce::File> installFolders = std::vector<juce::File> (numFormats); // in the table's order
    std::array<bool, numFormats> formatSelected{};
    bool uninstallMode = false;   // the next run uninstalls
    bool installFinished = false; // a run is done; its results are below

    // What the last run did for each format, and whether it was an uninstall.
    std::array<FormatResult, numFormats> runResults;
    bool runWasUninstall = false;

    // What clean-up at start and in runs put right, or could not remove: each once, in the order met. A run's
    // result tells those from resultNotesFrom on (what was met since the previous result).
    std::vector<CleanupNote> cleanupNotes;
    size_t resultNotesFrom = 0;
};

// The install session: settings, selection, status and runs, all without a window.
#include "InstallerSession.h"

#include "InstallEngine.h"
#include "Paths.h"
#include "ProductConfig.h"
#include "SettingsFile.h"

#include <algorithm>

juce::String ProductDescriptor::bundleName (int format) const
{
    return name + formatTable[(size_t) format].bundleExtension;
}

// The space is replaced here, once: product.name already has the form used on disk, and bundleName
// only appends the extension.
ProductDescriptor ProductDescriptor::carried()
{
    return { InstallerSession::productNameForBundles (ProductConfig::productName), ProductConfig::productVersion };
}

//==============================================================================
InstallerSession::InstallerSession (const juce::File& home)
    : product (ProductDescriptor::carried())
{
    // An empty File stands for no home given. A home that the caller passes skips the checks of
    // homeFolder() and leaves homeProblem empty.
    if (home == juce::File())
    {
        const auto found = homeFolder();
        this->home = found.folder;
        homeProblem = found.problem;
    }
    else
    {
        this->home = home;
    }

    // Every folder would land below the root or the working folder.
    if (homeProblem.isNotEmpty())
        return;

    // After the early return above, installFolders still has its numFormats empty entries, so
    // indexing by format stays valid and isConfigured is false for each.
    settingsFolder = this->home.getChildFile ("Music/Veltrona");
    installFolders = SettingsFile::defaultInstallFolders (this->home);
}

// Later spaces stay: "My Big Synth" becomes "My_Big Synth".
juce::String InstallerSession::productNameForBundles (const juce::String& name)
{
    return name.replaceFirstOccurrenceOf (" ", "_");
}

juce::File InstallerSession::settingsFile() const { return SettingsFile::fileIn (settingsFolder); }

SettingsFile::ReadOutcome InstallerSession::readOrCreateSettings()
{
    return SettingsFile::readOrCreate (settingsFile(), installFolders, home);
}

void InstallerSession::removeStaleStaging() { addCleanupNotes (InstallEngine::removeStaleStaging (installFolders)); }

void InstallerSession::addCleanupNotes (const std::vector<CleanupNote>& notes)
{
    // New notes go to the end and none is removed, so an index taken earlier, such as
    // resultNotesFrom, still points at the same note.
    for (const auto& note : notes)
        if (std::find (cleanupNotes.begin(), cleanupNotes.end(), note) == cleanupNotes.end())
            cleanupNotes.push_back (note);
}

juce::StringArray InstallerSession::cleanupLines (size_t first) const
{
    juce::StringArray lines;

    for (auto i = first; i < cleanupNotes.size(); ++i)
    {
        const auto& note = cleanupNotes[i];
        auto line = cleanupText (note);

        // The path is compared with the bundle's place in the current install folders, so a note
        // met before the folder was changed gets no format name. Formats without a usable folder
        // are skipped.
        for (int format = 0; format < numFormats; ++format)
            if (note.kind != CleanupNote::areaNotRemoved && isConfigured (format)
                && bundleOf (format).getFullPathName().toStdString() == note.path)
                line = juce::String (formatTable[(size_t) format].name) + ": " + line;

        lines.add (line);
    }

    return lines;
}

void InstallerSession::selectInstalledFormats()
{
    // Presence alone decides, whatever the version or content. The invalid file of a format that
    // is not configured does not exist, so that format is deselected.
    for (int i = 0; i < numFormats; ++i)
        formatSelected[(size_t) i] = bundleOf (i).exists();
}

SettingsFile::WriteResult InstallerSession::setInstallFolder (int format, const juce::File& folder)
{
    // An index outside the table has to stop here, before it reads formatTable.
    if (! juce::isPositiveAndBelow (format, numFormats))
        return { SettingsFile::WriteProblem::notRewritable };

    const auto key = formatTable[(size_t) format].settingsKey;
    const auto path = folder.getFullPathName();
    const auto written = SettingsFile::writeSetting (settingsFile(), key, path);
    // Runs whatever the write returned. Going through applySetting gives the path the same
    // conversion as one reported by the settings panel.
    applySetting (key, path);
    return written;
}

std::vector<juce::String> InstallerSession::storedFolderPaths() const
{
    const auto document = SettingsFile::readDocument (settingsFile());
    std::vector<juce::String> paths;

    // A path is pushed for each row even when there is no document, so that the result can be
    // indexed by format.
    for (const auto& format : formatTable)
        paths.push_back (document.root != nullptr ? document.root->getStringAttribute (format.settingsKey)
                                                  : juce::String());

    return paths;
}

SettingsFile::WriteResult InstallerSession::storeFolderPath (int format, const juce::String& path)
{
    if (! juce::isPositiveAndBelow (format, (int) std::size (formatTable)))
        return { SettingsFile::WriteProblem::notRewritable };

    return SettingsFile::writeSetting (settingsFile(), formatTable[(size_t) format].settingsKey, path);
}

juce::File InstallerSession::folderFromPath (const juce::String& path) const
{
    return SettingsFile::pathToFolder (path, home);
}

void InstallerSession::applySetting (const juce::String& key, const juce::String& value)
{
    if (const auto format = formatWithSettingsKey (key); format >= 0)
        installFolders[(size_t) format] = SettingsFile::pathToFolder (value, home);
}

juce::File InstallerSession::bundleOf (int format) const
{
    return installedBundle (format, installFolders[(size_t) format], product.name);
}

bool InstallerSession::isConfigured (int format) const { return isConfiguredFolder (installFolders[(size_t) format]); }

FormatStatus InstallerSession::status (int format) const
{
    return detectFormatStatus (format, installFolders[(size_t) format], product.name, product.version);
}

// The name handed on is the carried product's own, not the last part of the path of bundle.
BundleComparison InstallerSession::compareWithCarried (int format, const juce::File& bundle) const
{
    const auto archive = embeddedFile (formatTable[(size_t) format].archiveFile);
    return compareBundle (bundle.getFullPathName().toStdString(),
                          product.bundleName (format).toStdString(),
                          archive.data,
                          archive.size);
}

FormatStatus InstallerSession::checkedStatus (int format, BundleComparison* comparison) const
{
    // Of the plain status only notConfigured is kept: the branches below set state and version
    // anew from the comparison. On that early return, *comparison is left unwritten, so a caller
    // must give it a sensible value beforehand.
    auto checked = status (format);

    if (checked.state == FormatStatus::notConfigured)
        return checked;

    const auto bundle = bundleOf (format);
    const auto compared = compareWithCarried (format, bundle);

    if (comparison != nullptr)
        *comparison = compared;

    if (compared.outcome == BundleComparison::absent)
    {
        checked.state = FormatStatus::notInstalled;
        checked.installedVersion = {};
    }
    else if (compared.outcome == BundleComparison::identical)
    {
        checked.state = FormatStatus::installed;
        checked.installedVersion = product.version;
    }
    else
    {
        // Every outcome other than absent and identical lands here, and the declared version alone
        // then decides between needsUpdate and modified.
        checked.installedVersion = declaredBundleVersion (format, bundle);
        // An LV2's "minor.micro" is not on the product's scale: only versions of the same form compare.
        const auto& declared = checked.installedVersion;
        // The form is judged by the number of dots. With product version 2.3.0 (two dots), a
        // declared "2.2.9" compares as older and gives needsUpdate; "2.10.0" compares as newer,
        // since digits are read as numbers, and gives modified; "2.1" has one dot, is not compared
        // and also gives modified.
        const auto comparable =
            declared.isNotEmpty()
            && declared.retainCharacters (".").length() == product.version.retainCharacters (".").length();
        const auto older = comparable && declared.compareNatural (product.version) < 0;
        checked.state = older ? FormatStatus::needsUpdate : FormatStatus::modified;
    }

    return checked;
}

const std::array<FormatResult, numFormats>& InstallerSession::run (bool uninstall, const RunOptions& options)
{
    std::vector<CleanupNote> notes;
    // The options are copied so that the callback can be wrapped: the notes are kept for finishRun
    // and still passed on to the caller's callback, if it set one. The wrapper refers to notes and
    // options by reference, so it must not be called after this function returns.
    auto withNotes = options;
    withNotes.onCleanupNotes = [&notes, &options] (const std::vector<CleanupNote>& met)
    {
        // Assigned, not appended: if the callback comes more than once, the last list replaces the
        // earlier ones.
        notes = met;

        if (options.onCleanupNotes)
            options.onCleanupNotes (met);
    };

    const auto results = InstallEngine::run (runJobs(), uninstall, withNotes);
    return finishRun (uninstall, results, notes);
}

std::vector<InstallJob> InstallerSession::runJobs() const
{
    std::vector<InstallJob> jobs;

    // Formats that are not selected get a job too, with the flag false. This keeps a job's
    // position equal to its format's index, which finishRun relies on when it copies results by
    // position.
    for (size_t i = 0; i < (size_t) numFormats; ++i)
    {
        const auto archive = embeddedFile (formatTable[i].archiveFile);
        jobs.push_back (
            { formatSelected[i], installFolders[i], product.bundleName ((int) i), archive.data, archive.size });
    }

    return jobs;
}

const std::array<FormatResult, numFormats>& InstallerSession::finishRun (bool uninstall,
                                                                         const std::vector<FormatResult>& results,
                                                                         const std::vector<CleanupNote>& notes)
{
    runWasUninstall = uninstall;
    // Cleared first, so that formats beyond the end of a short results list do not keep the
    // outcome of an earlier run. Results beyond numFormats are ignored.
    runResults = {};
    std::copy_n (results.begin(), std::min (results.size(), runResults.size()), runResults.begin());
    addCleanupNotes (notes);

    formatSelected.fill (false);
    installFinished = true;
    return runResults;
}

// Formats that were not attempted are passed over, so a run that attempted nothing counts as
// succeeded.
bool InstallerSession::runSucceeded() const
{
    return std::none_of (runResults.begin(),
                         runResults.end(),
                         [] (const FormatResult& r) { return r.attempted && ! r.succeeded(); });
}

void InstallerSession::retryFailedFormats()
{
    // The selection is worked out from runResults, so this loop has to come before they are
    // cleared.
    for (size_t i = 0; i < runResults.size(); ++i)
        formatSelected[i] = runResults[i].attempted && ! runResults[i].succeeded();

    runResults = {};
    installFinished = false;
    // With three notes kept so far this becomes 3, and cleanupLines (3) then gives only what is
    // met from now on.
    resultNotesFrom = cleanupNotes.size();
}

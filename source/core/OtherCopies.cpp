// Finding other copies of a bundle in the folders hosts scan, without following a link to decide identity.
#include "OtherCopies.h"

#include "Formats.h"

#include <sys/stat.h>

namespace
{
// The paths have no leading slash because they are resolved below a root with getChildFile, which
// would take an absolute path as it is and ignore the root. The order in system is the order in
// which the folders are scanned.
struct HostFolders
{
    const char* format;
    const char* pathVariable;
    const char* systemInstall;
    std::initializer_list<const char*> system;
};

const HostFolders hostFolders[] = {
    { "VST3", "VST3_PATH", "usr/local/lib/vst3", { "usr/lib/vst3", "usr/local/lib/vst3" } },
    { "CLAP", "CLAP_PATH", "usr/lib/clap", { "usr/lib/clap" } },
    { "LV2", "LV2_PATH", "usr/local/lib/lv2", { "usr/lib/lv2", "usr/local/lib/lv2" } },
};

// Rows are matched by name, so hostFolders need not follow the order of formatTable. Null for an
// index out of range or a format without a row; the callers turn that into an empty result.
const HostFolders* foldersOf (int format)
{
    if (! juce::isPositiveAndBelow (format, numFormats))
        return nullptr;

    for (const auto& row : hostFolders)
        if (juce::String (row.format) == formatTable[(size_t) format].name)
            return &row;

    return nullptr;
}

// stat follows links, so a link and its target give the same device and inode. False when nothing
// can be reached at the path, as with a dangling link; info is then not to be used.
bool identity (const juce::File& file, struct stat& info)
{
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0;
}
} // namespace

juce::String pathVariableName (int format)
{
    const auto* row = foldersOf (format);
    return row != nullptr ? row->pathVariable : "";
}

juce::File systemRoot()
{
    const auto* root = std::getenv ("VL_SYSTEM_ROOT");
    // A relative or empty value is ignored and gives "/".
    return juce::File (root != nullptr && root[0] == '/' ? juce::String::fromUTF8 (root) : juce::String ("/"));
}

juce::File systemInstallFolder (int format, const juce::File& root)
{
    const auto* row = foldersOf (format);
    return row != nullptr ? root.getChildFile (row->systemInstall) : juce::File();
}

juce::Array<juce::File> hostScanFolders (int format, const juce::File& root, const juce::String& pathVariable)
{
    juce::Array<juce::File> folders;
    const auto* row = foldersOf (format);

    if (row == nullptr)
        return folders;

    // Empty and relative entries are skipped. A folder named twice keeps its first place, so a
    // system folder that the variable also lists stays at the variable's position.
    for (const auto& path : juce::StringArray::fromTokens (pathVariable, ":", {}))
        if (juce::File::isAbsolutePath (path))
            folders.addIfNotAlreadyThere (juce::File (path));

    for (const auto* path : row->system)
        folders.addIfNotAlreadyThere (root.getChildFile (path));

    return folders;
}

std::vector<BundleCopy> findOtherCopies (const juce::Array<juce::File>& folders,
                                         const juce::String& bundleName,
                                         const juce::File& ownBundle,
                                         const std::function<juce::String (const juce::File&)>& version)
{
    std::vector<BundleCopy> copies;
    std::vector<std::pair<dev_t, ino_t>> seen;
    struct stat info;

    // The own bundle counts as seen from the start, which keeps it and links to it out of the
    // result. If it is not there, nothing is excluded.
    if (identity (ownBundle, info))
        seen.emplace_back (info.st_dev, info.st_ino);

    for (const auto& folder : folders)
    {
        const auto bundle = folder.getChildFile (bundleName);

        // Hosts follow links, so a link to a bundle is a copy they load; the same bundle twice is one copy.
        if (! identity (bundle, info))
            continue;

        // An inode number is unique only within its device, so both are needed.
        const std::pair<dev_t, ino_t> key (info.st_dev, info.st_ino);

        if (std::find (seen.begin(), seen.end(), key) != seen.end())
            continue;

        seen.push_back (key);
        copies.push_back ({ bundle, version (bundle) });
    }

    return copies;
}

int preferredCopy (int format, const juce::StringArray& declaredVersions)
{
    if (format != LV2 || declaredVersions.size() < 2)
        return -1;

    // A bundle that declares no version counts as 0.0, as lilv has it.
    const auto versionAt = [&declaredVersions] (int i)
    { return declaredVersions[i].isEmpty() ? juce::String ("0.0") : declaredVersions[i]; };

    // Tracks the highest version so far and whether another copy equals it. "1.2", "1.10", "1.10"
    // moves best to index 1, then ties and returns -1. A further "1.11" would clear the tie and
    // return 3, since equal lower versions no longer matter.
    int best = 0;
    bool tie = false;

    for (int i = 1; i < declaredVersions.size(); ++i)
    {
        const auto order = versionAt (i).compareNatural (versionAt (best));

        if (order > 0)
        {
            best = i;
            tie = false;
        }
        else if (order == 0)
        {
            tie = true;
        }
    }

    return tie ? -1 : best;
}

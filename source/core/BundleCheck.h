// Comparing an installed bundle with the archive it came from, file by file: kinds, names, sizes and CRC-32.
// Reads only files and never follows a link; no code in the bundle is loaded.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct BundleComparison
{
    enum Outcome
    {
        absent,    // nothing at the bundle's path
        identical, // every file and folder of the archive, with the same bytes, and nothing else
        modified,  // files differ, are missing or were added
        unreadable // the archive carried is damaged, or the bundle's path cannot be looked at
    };

    Outcome outcome = absent;

    // Paths below the bundle's folder, starting with the bundle's name ("Quillon.lv2/manifest.ttl"); a folder
    // that is not one (a link, a file) stands for everything below it.
    std::vector<std::string> changed, missing, extra;
    int errnoValue = 0; // unreadable: why the bundle could not be looked at; 0 for a damaged archive
};

// bundlePath: where the bundle is installed (its last element is bundleName); archive: the carried archive,
// whose top level holds exactly bundleName.
BundleComparison compareBundle (const std::string& bundlePath,
                                const std::string& bundleName,
                                const void* archive,
                                size_t archiveSize);

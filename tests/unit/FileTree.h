// What a folder holds, for comparing before and after: every path below it (links not followed) with its kind,
// and a file's time and contents.
#pragma once

#include <juce_core/juce_core.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

// Everything below a folder, links not followed: relative path -> kind, content, and a file's time.
using Tree = std::map<std::string, std::string>;

inline void scan (const std::string& root, const std::string& relative, Tree& tree)
{
    auto* dir = opendir ((root + relative).c_str());

    if (dir == nullptr)
        return;

    while (auto* item = readdir (dir))
    {
        const std::string name (item->d_name);

        if (name == "." || name == "..")
            continue;

        const auto rel = relative + "/" + name;
        const auto path = root + rel;
        struct stat info;
        lstat (path.c_str(), &info);

        if (S_ISLNK (info.st_mode))
        {
            char target[4096] = {};
            const auto length = readlink (path.c_str(), target, sizeof (target) - 1);
            tree[rel] = std::string ("link -> ") + (length >= 0 ? target : "(unreadable)");
        }
        else if (S_ISDIR (info.st_mode))
        {
            tree[rel] = "folder";
            scan (root, rel, tree);
        }
        else
        {
            tree[rel] = "file " + std::to_string ((long long) info.st_mtime) + " "
                        + juce::File (path).loadFileAsString().toStdString();
        }
    }

    closedir (dir);
}

inline Tree treeOf (const juce::File& folder)
{
    Tree tree;
    scan (folder.getFullPathName().toStdString(), {}, tree);
    return tree;
}

inline std::vector<std::string> namesIn (const Tree& tree)
{
    std::vector<std::string> names;

    for (auto& [name, description] : tree)
        names.push_back (name);

    return names;
}

// Paths below a folder whose name marks them as the installer's own (staging areas, locks).
inline std::vector<std::string> installerLeftovers (const Tree& tree)
{
    std::vector<std::string> found;

    for (auto& [name, description] : tree)
        if (name.find ("/.vl-installer") != std::string::npos)
            found.push_back (name);

    return found;
}

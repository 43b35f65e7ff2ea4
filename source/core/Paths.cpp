// The home folder from the environment or the account, and the system's path limit.
#include "Paths.h"

#include <climits>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Only a null homeVariable falls back to the account; a HOME that is set but empty is a problem of
// its own. accountHome may be null, which reads as an empty path.
HomeFolder resolveHomeFolder (const char* homeVariable, const char* accountHome)
{
    HomeFolder home;
    const auto fromAccount = homeVariable == nullptr;
    const auto path = juce::String (juce::CharPointer_UTF8 (fromAccount ? accountHome : homeVariable));

    if (fromAccount && path.isEmpty())
        home.problem = "HOME is not set and the account has no home folder";
    else if (path.isEmpty())
        home.problem = "HOME is empty";
    else if (! path.startsWithChar ('/'))
        home.problem =
            fromAccount ? "the account's home folder is not an absolute path" : "HOME is not an absolute path";
    else if (! fitsPathLimit (path))
        home.problem = "the home folder's path is too long";
    else
        home.folder = juce::File (path);

    return home;
}

HomeFolder homeFolder()
{
    const char* accountHome = nullptr;

    // pw_dir points into storage that a later getpwuid may overwrite. resolveHomeFolder copies it
    // into a File before foreignHomeProblem looks up the owner.
    if (std::getenv ("HOME") == nullptr)
        if (const auto* account = getpwuid (getuid()))
            accountHome = account->pw_dir;

    auto home = resolveHomeFolder (std::getenv ("HOME"), accountHome);
    struct stat info;

    // A home that cannot be examined, such as one that does not exist, is kept without the owner
    // check.
    if (home.found() && stat (home.folder.getFullPathName().toRawUTF8(), &info) == 0)
    {
        home.problem = foreignHomeProblem (home.folder, info.st_uid, geteuid());

        if (! home.found())
            home.folder = juce::File();
    }

    return home;
}

juce::String foreignHomeProblem (const juce::File& home, unsigned ownerId, unsigned effectiveUser)
{
    // Only root in another user's home is refused: effective user 0 with owner 1000 gives the
    // message, effective user 1000 gives none.
    if (effectiveUser != 0 || ownerId == 0)
        return {};

    const auto* owner = getpwuid ((uid_t) ownerId);
    const auto name = owner != nullptr ? juce::String::fromUTF8 (owner->pw_name) : "user " + juce::String (ownerId);
    return "HOME (" + home.getFullPathName() + ") belongs to " + name + ": run as " + name
           + ", or use sudo -H to install for root";
}

// Counted in bytes, not characters. PATH_MAX includes the terminating null, hence the strict
// comparison.
bool fitsPathLimit (const juce::String& path) { return path.getNumBytesAsUTF8() < (size_t) PATH_MAX; }

bool isConfiguredFolder (const juce::File& folder)
{
    const auto& path = folder.getFullPathName();
    return path.isNotEmpty() && fitsPathLimit (path);
}

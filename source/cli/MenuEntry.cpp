// The application menu entry: the desktop entry text, and writing or removing it and the icons below the
// user's data folder without following a link into someone else's folder.
#include "MenuEntry.h"

#include "AppIconSvg.h"
#include "FileOps.h"
#include "Formats.h"
#include "InstallerSession.h"
#include "ProductConfig.h"
#include "ProjectInfo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MenuIconPng
{
extern const unsigned char data[];
extern const std::size_t size;
} // namespace MenuIconPng

namespace MenuEntry
{
namespace
{
    // Characters an Exec argument may only hold inside double quotes.
    const char* const reservedInExec = " \t\n\"'\\><~|&;$*?#()`";

    struct Target
    {
        juce::StringArray folders; // below the data folder
        juce::String fileName;
    };

    std::array<Target, 3> targets()
    {
        const juce::String id (applicationId);

        // The icons first and the entry last: the menu never shows an entry whose icon is still missing.
        return { { { juce::StringArray{ "icons", "hicolor", "256x256", "apps" }, id + ".png" },
                   { juce::StringArray{ "icons", "hicolor", "scalable", "apps" }, id + ".svg" },
                   { juce::StringArray{ "applications" }, id + ".desktop" } } };
    }

    juce::String errorText (int error) { return std::strerror (error); }

    // An open folder, closed when it goes.
    class Folder
    {
    public:
        Folder() = default;
        Folder (int descriptor, juce::String folderPath)
            : fd (descriptor)
            , path (std::move (folderPath))
        {
        }
        Folder (Folder&& other) noexcept
            : fd (std::exchange (other.fd, -1))
            , path (std::move (other.path))
        {
        }
        Folder& operator= (Folder&& other) noexcept
        {
            std::swap (fd, other.fd);
            std::swap (path, other.path);
            return *this;
        }
        ~Folder()
        {
            if (fd >= 0)
                close (fd);
        }

        int fd = -1;
        juce::String path;
    };

    // The folder name inside parent, made when missing and create is set. A link is followed only to a folder
    // of this user that nobody else may write to (a data folder kept elsewhere); problem says why not.
    Folder openBelow (const Folder& parent, const juce::String& name, bool create, juce::String& problem, bool& missing)
    {
        const auto path = parent.path + "/" + name;
        const auto* cName = name.toRawUTF8();

        for (int attempt = 0; attempt < 2; ++attempt)
        {
            const auto fd = openat (parent.fd, cName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

            if (fd >= 0)
                return { fd, path };

            const auto error = errno;
            struct stat info;

            if (error == ENOENT && create && (mkdirat (parent.fd, cName, 0755) == 0 || errno == EEXIST))
                continue;

            if (error == ENOENT)
            {
                missing = true;
                problem = path + " does not exist";
                return {};
            }

            if (fstatat (parent.fd, cName, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK (info.st_mode))
            {
                Folder linked (openat (parent.fd, cName, O_RDONLY | O_DIRECTORY | O_CLOEXEC), path);

                if (linked.fd >= 0 && fstat (linked.fd, &info) == 0 && info.st_uid == geteuid()
                    && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0)
                    return linked;

                problem = path + " is a link to a folder that is not only yours; it is not followed";
                return {};
            }

            problem = path + (error == ENOTDIR ? juce::String (" is not a folder") : ": " + errorText (error));
            return {};
        }

        problem = path + " keeps changing";
        return {};
    }

    Folder openChain (Folder folder, const juce::StringArray& names, bool create, juce::String& problem, bool& missing)
    {
        for (const auto& name : names)
        {
            folder = openBelow (folder, name, create, problem, missing);

            if (folder.fd < 0)
                break;
        }

        return folder;
    }

    // The user's data folder: XDG_DATA_HOME when it is an absolute path, otherwise ~/.local/share (made
    // when missing).
    Folder dataFolder (bool create, juce::String& problem, bool& missing)
    {
        if (const auto* xdg = std::getenv ("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        {
            const auto fd = open (xdg, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const auto error = errno;
            Folder folder (fd, juce::String::fromUTF8 (xdg));

            if (folder.fd < 0)
            {
                missing = error == ENOENT;
                problem = "XDG_DATA_HOME names " + folder.path + ": " + errorText (error);
            }

            return folder;
        }

        const InstallerSession session;

        if (session.homeProblem.isNotEmpty())
        {
            problem = "no home folder: " + session.homeProblem;
            return {};
        }

        const auto home = session.home.getFullPathName();
        Folder folder (open (home.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), home);
        const auto error = errno;

        if (folder.fd < 0)
        {
            problem = "the home folder " + home + ": " + errorText (error);
            return {};
        }

        return openChain (std::move (folder), { ".local", "share" }, create, problem, missing);
    }

    // Written beside the target and renamed over it: a link in its place is replaced, never written through.
    juce::String writeFile (const Folder& folder, const juce::String& name, const void* data, size_t size)
    {
        const auto temp = "." + name + ".new-" + juce::String (getpid());
        int fd = -1;

        for (int attempt = 0; attempt < 2 && fd < 0; ++attempt)
        {
            fd = openat (folder.fd, temp.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

            // Left by a killed run that had the same process id.
            if (fd < 0 && errno == EEXIST)
                unlinkat (folder.fd, temp.toRawUTF8(), 0);
        }

        if (fd < 0)
            return "cannot write in " + folder.path + ": " + errorText (errno);

        auto error = FileOps::writeAll (fd, static_cast<const uint8_t*> (data), size);

        if (error == 0 && fsync (fd) != 0)
            error = errno;

        if (close (fd) != 0 && error == 0)
            error = errno;

        if (error == 0 && renameat (folder.fd, temp.toRawUTF8(), folder.fd, name.toRawUTF8()) != 0)
            error = errno;

        if (error != 0)
        {
            unlinkat (folder.fd, temp.toRawUTF8(), 0);
            return "cannot write " + folder.path + "/" + name + ": " + errorText (error);
        }

        return {};
    }

    // This process's executable, as the desktop will start it; problem says why it cannot be named.
    juce::String executablePath (juce::String& problem)
    {
        char buffer[PATH_MAX + 1];
        const auto length = readlink ("/proc/self/exe", buffer, sizeof (buffer) - 1);

        if (length <= 0 || length >= (ssize_t) sizeof (buffer) - 1)
        {
            problem = "cannot find this program's own file (/proc/self/exe)";
            return {};
        }

        buffer[length] = 0;
        const auto path = juce::String::fromUTF8 (buffer, (int) length);
        struct stat running, named;

        if (stat ("/proc/self/exe", &running) != 0 || stat (buffer, &named) != 0 || running.st_dev != named.st_dev
            || running.st_ino != named.st_ino)
            problem = "this program's file was moved, replaced or deleted since it started (" + path
                      + "); start it again from where it is now";
        else if (! juce::CharPointer_UTF8::isValidString (buffer, (int) length) || execValue (path).isEmpty())
            problem = "this program's path " + path.quoted() + " cannot be named in a desktop entry: move it to a "
                      + "folder whose name has no control characters and no percent sign";

        return path;
    }

    juce::String formatList()
    {
        juce::StringArray names;

        for (const auto& format : formatTable)
            names.add (format.name);

        return names.joinIntoString (", ");
    }
} // namespace

juce::String execValue (const juce::String& executable)
{
    if (! executable.startsWithChar ('/'))
        return {};

    // A percent sign would be written "%%", as the format says, but GLib checks that the program exists before
    // it expands that, and so GNOME and the other GLib desktops would never show the entry.
    for (const auto c : executable)
        if (c < 0x20 || c == 0x7f || c == '%')
            return {};

    const auto quoted = executable.containsAnyOf (reservedInExec);
    juce::String argument;

    for (const auto c : executable)
    {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\'))
            argument << '\\' << juce::String::charToString (c);
        else
            argument << juce::String::charToString (c);
    }

    if (quoted)
        argument = "\"" + argument + "\"";

    // The desktop entry's own string escape comes on top of the quoting.
    return argument.replace ("\\", "\\\\");
}

juce::String desktopEntryText (const juce::String& executable)
{
    return juce::String ("[Desktop Entry]\n"
                         "Type=Application\n"
                         "Version=1.0\n")
           + "Name=" + ProjectInfo::displayName + "\n" + "GenericName=Plug-in Installer\n"
           + "Comment=Install or remove the " + ProductConfig::productName + " plug-in (" + formatList()
           + ") for your user\n" + "Exec=" + execValue (executable) + "\n"
           + "TryExec=" + executable.replace ("\\", "\\\\") + "\n" + "Icon=" + applicationId + "\n"
           + "Terminal=false\n"
             "Categories=AudioVideo;Audio;\n"
             "Keywords=plugin;plug-in;"
           + formatList().replace (", ", ";") + ";install;\n" + "StartupWMClass=" + ProjectInfo::projectName + "\n";
}

int add (CliOutput& output)
{
    juce::String problem;
    const auto executable = executablePath (problem);
    bool missing = false;
    const auto data = problem.isEmpty() ? dataFolder (true, problem, missing) : Folder();

    if (problem.isNotEmpty())
    {
        output.error ("cannot add to the menu: " + problem);
        return 1;
    }

    const auto entry = desktopEntryText (executable).toStdString();
    const juce::String svg (AppIconSvg::text);
    const std::array<std::pair<const void*, size_t>, 3> contents{ { { MenuIconPng::data, MenuIconPng::size },
                                                                    { svg.toRawUTF8(), svg.getNumBytesAsUTF8() },
                                                                    { entry.data(), entry.size() } } };
    const auto places = targets();

    for (size_t i = 0; i < places.size(); ++i)
    {
        const auto folder = openChain (Folder (dup (data.fd), data.path), places[i].folders, true, problem, missing);

        if (problem.isEmpty())
            problem = writeFile (folder, places[i].fileName, contents[i].first, contents[i].second);

        if (problem.isNotEmpty())
        {
            output.error ("cannot add to the menu: " + problem);
            return 1;
        }

        output.line ("wrote " + folder.path + "/" + places[i].fileName);
    }

    output.line ("The menu lists " + juce::String (ProjectInfo::displayName) + "; it starts " + executable);
    return 0;
}

int remove (CliOutput& output)
{
    juce::String problem;
    bool missing = false;
    const auto data = dataFolder (false, problem, missing);
    auto places = targets();

    if (missing)
    {
        output.line ("There was no menu entry to remove.");
        return 0;
    }
    int removed = 0;

    // The entry first, so that the menu never shows it without its icon.
    std::reverse (places.begin(), places.end());

    for (const auto& place : places)
    {
        if (problem.isNotEmpty())
            break;

        const auto folder = openChain (Folder (dup (data.fd), data.path), place.folders, false, problem, missing);

        if (problem.isEmpty() && unlinkat (folder.fd, place.fileName.toRawUTF8(), 0) == 0)
        {
            output.line ("removed " + folder.path + "/" + place.fileName);
            ++removed;
        }
        else if (problem.isEmpty() && errno != ENOENT)
        {
            problem = "cannot remove " + folder.path + "/" + place.fileName + ": " + errorText (errno);
        }

        // A missing folder holds nothing to remove.
        if (std::exchange (missing, false))
            problem = {};
    }

    if (problem.isNotEmpty())
    {
        output.error ("cannot remove the menu entry: " + problem);
        return 1;
    }

    if (removed == 0)
        output.line ("There was no menu entry to remove.");

    return 0;
}
} // namespace MenuEntry

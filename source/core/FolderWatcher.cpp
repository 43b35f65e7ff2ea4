// inotify watches on the install folders and their parents.
#include "FolderWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace
{
// A bundle is published or removed by renames. A bundle that is one file (CLAP) rewritten in place shows
// as a write closed in the folder; a write deeper inside a bundle folder is not seen here, but every run
// ends with a rename and a touch of the bundle is an attribute change in the folder.
constexpr uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF
                                  | IN_ATTRIB | IN_CLOSE_WRITE | IN_ONLYDIR;
} // namespace

FolderWatcher::FolderWatcher()
    : fd (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
{
}

FolderWatcher::~FolderWatcher()
{
    if (fd >= 0)
        ::close (fd);
}

void FolderWatcher::clear()
{
    for (const auto wd : watches)
        inotify_rm_watch (fd, wd);

    watches.clear();
}

void FolderWatcher::watch (const std::vector<juce::File>& folders)
{
    if (fd < 0)
        return;

    clear();

    for (const auto& folder : folders)
    {
        if (folder == juce::File())
            continue;

        // IN_DONT_FOLLOW is left out on purpose: a linked install folder is watched where it points.
        for (const auto& path : { folder, folder.getParentDirectory() })
            if (const auto wd = inotify_add_watch (fd, path.getFullPathName().toRawUTF8(), folderEvents); wd >= 0)
                watches.push_back (wd);
    }
}

bool FolderWatcher::takeChanges()
{
    if (fd < 0)
        return false;

    bool changed = false;
    alignas (inotify_event) char buffer[4096];

    for (;;)
    {
        const auto got = ::read (fd, buffer, sizeof (buffer));

        if (got > 0)
        {
            // Removing a watch queues an event of its own, which is no change.
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                changed = changed || (event->mask & IN_IGNORED) == 0;
                at += (ssize_t) (sizeof (inotify_event) + event->len);
            }

            continue;
        }

        if (got < 0 && errno == EINTR)
            continue;

        return changed; // EAGAIN: drained
    }
}

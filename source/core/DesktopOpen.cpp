// xdg-open through posix_spawnp: the link is one argument, whatever it holds.
#include "DesktopOpen.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

extern char** environ;

bool DesktopOpen::open (const juce::String& target)
{
    std::string program ("xdg-open"), argument (target.toStdString());
    char* arguments[] = { program.data(), argument.data(), nullptr };
    pid_t child = 0;

    if (posix_spawnp (&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return false;

    try
    {
        std::thread (
            [child]
            {
                while (waitpid (child, nullptr, 0) < 0 && errno == EINTR)
                {
                }
            })
            .detach();
    }
    catch (const std::system_error&)
    {
        // Without a thread the child is left to be reaped when the program ends.
    }

    return true;
}

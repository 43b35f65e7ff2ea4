// The display check before the window: libX11 is loaded only here, as JUCE itself loads it at run time.
#include "DisplayCheck.h"
#include "TerminalText.h"

#include <csignal>
#include <cstdlib>
#include <dlfcn.h>

juce::String missingDisplayReason()
{
    const auto* name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == 0)
        return "DISPLAY is not set";

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);

    // Kept loaded: JUCE opens the same library right after this.
    auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
        return "libX11 cannot be loaded";

    const auto open = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
    const auto close = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));

    if (open == nullptr || close == nullptr)
        return "libX11 cannot be loaded";

    // A server that hangs up during the handshake must give an answer, not a SIGPIPE that kills the program.
    const auto previousHandler = std::signal (SIGPIPE, SIG_IGN);
    auto* display = open (name);
    std::signal (SIGPIPE, previousHandler);

    if (display == nullptr)
        return "cannot open display " + TerminalText::escaped (juce::String (name));

    close (display);
    return {};
}

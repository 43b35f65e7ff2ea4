// Reading the desktop's scale hints and a window's state from the X server. Kept apart from the JUCE
// headers: Xlib's macros (None, Bool, Status) would clash with them.
#include "X11Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <type_traits>

namespace X11Desktop
{
namespace
{
    int ignoreErrors (Display*, XErrorEvent*) { return 0; }

    // libX11 is loaded at run time, as the framework loads it: the command line and a release binary must
    // start on machines without it.
    struct Xlib
    {
        decltype (&::XOpenDisplay) XOpenDisplay = nullptr;
        decltype (&::XSetErrorHandler) XSetErrorHandler = nullptr;
        decltype (&::XGetWindowProperty) XGetWindowProperty = nullptr;
        decltype (&::XFree) XFree = nullptr;
        decltype (&::XSync) XSync = nullptr;
        decltype (&::XResourceManagerString) XResourceManagerString = nullptr;
        decltype (&::XGetSelectionOwner) XGetSelectionOwner = nullptr;
        decltype (&::XInternAtom) XInternAtom = nullptr;
        decltype (&::XQueryPointer) XQueryPointer = nullptr;
        decltype (&::XDefaultRootWindow) XDefaultRootWindow = nullptr;

        bool load()
        {
            auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

            if (library == nullptr)
                return false;

            const auto resolve = [library] (auto& function, const char* name)
            {
                function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (library, name));
                return function != nullptr;
            };

            return resolve (XOpenDisplay, "XOpenDisplay") && resolve (XSetErrorHandler, "XSetErrorHandler")
                   && resolve (XGetWindowProperty, "XGetWindowProperty") && resolve (XFree, "XFree")
                   && resolve (XSync, "XSync") && resolve (XResourceManagerString, "XResourceManagerString")
                   && resolve (XGetSelectionOwner, "XGetSelectionOwner") && resolve (XInternAtom, "XInternAtom")
                   && resolve (XQueryPointer, "XQueryPointer") && resolve (XDefaultRootWindow, "XDefaultRootWindow");
        }
    };

    const Xlib* xlib()
    {
        static const Xlib calls = []
        {
            Xlib loaded;
            return loaded.load() ? loaded : Xlib{};
        }();
        return calls.XOpenDisplay != nullptr ? &calls : nullptr;
    }

    // One connection for the life of the process; reads only, and no events are selected on it.
    Display* connection()
    {
        static Display* display = xlib() != nullptr ? xlib()->XOpenDisplay (nullptr) : nullptr;
        return display;
    }

    // A window's property as bytes; empty when missing. Errors (a window that has just gone) are ignored.
    std::string readProperty (Display* display, Window window, Atom property, Atom type)
    {
        const auto previous = xlib()->XSetErrorHandler (ignoreErrors);
        Atom actualType = 0;
        int actualFormat = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::string bytes;

        if (xlib()->XGetWindowProperty (display,
                                        window,
                                        property,
                                        0,
                                        1L << 20,
                                        False,
                                        type,
                                        &actualType,
                                        &actualFormat,
                                        &items,
                                        &remaining,
                                        &data)
                == Success
            && data != nullptr)
        {
            // Format 32 items are held as longs in memory.
            const auto itemSize = actualFormat == 32 ? sizeof (long) : (std::size_t) actualFormat / 8;
            bytes.assign (reinterpret_cast<const char*> (data), items * itemSize);
        }

        if (data != nullptr)
            xlib()->XFree (data);

        xlib()->XSync (display, False);
        xlib()->XSetErrorHandler (previous);
        return bytes;
    }

    std::uint32_t read32 (const unsigned char* p, bool bigEndian)
    {
        return bigEndian
                   ? (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | p[3]
                   : (std::uint32_t (p[3]) << 24) | (std::uint32_t (p[2]) << 16) | (std::uint32_t (p[1]) << 8) | p[0];
    }

    std::size_t padded (std::size_t n) { return (n + 3) & ~std::size_t (3); }
} // namespace

double parseXftDpi (const std::string& resources)
{
    std::istringstream lines (resources);
    std::string line;

    while (std::getline (lines, line))
    {
        const auto colon = line.find (':');

        if (colon == std::string::npos)
            continue;

        auto name = line.substr (0, colon);
        name.erase (0, name.find_first_not_of (" \t"));
        name.erase (name.find_last_not_of (" \t") + 1);

        if (name == "Xft.dpi")
        {
            const auto value = std::strtod (line.c_str() + colon + 1, nullptr);
            return value > 0.0 ? value : 0.0;
        }
    }

    return 0.0;
}

int parseWindowScalingFactor (const unsigned char* data, std::size_t size)
{
    static const std::string wanted = "Gdk/WindowScalingFactor";

    if (data == nullptr || size < 12)
        return 0;

    const auto bigEndian = data[0] == 1; // MSBFirst
    const auto count = read32 (data + 8, bigEndian);
    std::size_t pos = 12;

    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (pos + 4 > size)
            return 0;

        const auto type = data[pos];
        const std::size_t nameLength = bigEndian ? (std::size_t (data[pos + 2]) << 8) | data[pos + 3]
                                                 : (std::size_t (data[pos + 3]) << 8) | data[pos + 2];
        const auto nameStart = pos + 4;
        const auto valueStart = nameStart + padded (nameLength) + 4; // the name, then the last-change serial

        if (valueStart > size)
            return 0;

        const std::string name (reinterpret_cast<const char*> (data + nameStart), nameLength);

        switch (type)
        {
            case 0: // integer
                if (valueStart + 4 > size)
                    return 0;

                if (name == wanted)
                    return (int) (std::int32_t) read32 (data + valueStart, bigEndian);

                pos = valueStart + 4;
                break;

            case 1: // string
                if (valueStart + 4 > size)
                    return 0;

                pos = valueStart + 4 + padded (read32 (data + valueStart, bigEndian));
                break;

            case 2: // colour
                pos = valueStart + 8;
                break;

            default:
                return 0;
        }
    }

    return 0;
}

ScaleHints readScaleHints()
{
    ScaleHints hints;
    auto* display = connection();

    if (display == nullptr)
        return hints;

    if (const char* resources = xlib()->XResourceManagerString (display))
        hints.xftDpi = parseXftDpi (resources);

    const auto selection = "_XSETTINGS_S" + std::to_string (DefaultScreen (display));

    if (const auto owner =
            xlib()->XGetSelectionOwner (display, xlib()->XInternAtom (display, selection.c_str(), False));
        owner != 0)
    {
        const auto property = xlib()->XInternAtom (display, "_XSETTINGS_SETTINGS", False);
        const auto bytes = readProperty (display, owner, property, property);
        hints.windowScalingFactor =
            parseWindowScalingFactor (reinterpret_cast<const unsigned char*> (bytes.data()), bytes.size());
    }

    return hints;
}

bool isMaximised (unsigned long window)
{
    auto* display = connection();

    if (display == nullptr || window == 0)
        return false;

    const auto bytes =
        readProperty (display, (Window) window, xlib()->XInternAtom (display, "_NET_WM_STATE", False), XA_ATOM);
    const auto horizontal = xlib()->XInternAtom (display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    const auto vertical = xlib()->XInternAtom (display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    const auto fullscreen = xlib()->XInternAtom (display, "_NET_WM_STATE_FULLSCREEN", False);
    bool horz = false, vert = false, full = false;

    for (std::size_t i = 0; i + sizeof (long) <= bytes.size(); i += sizeof (long))
    {
        long atom = 0;
        std::memcpy (&atom, bytes.data() + i, sizeof (long));
        horz = horz || (Atom) atom == horizontal;
        vert = vert || (Atom) atom == vertical;
        full = full || (Atom) atom == fullscreen;
    }

    return (horz && vert) || full;
}

std::optional<bool> isShiftHeld()
{
    auto* display = connection();

    if (display == nullptr)
        return std::nullopt;

    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;

    if (! xlib()->XQueryPointer (display,
                                 xlib()->XDefaultRootWindow (display),
                                 &root,
                                 &child,
                                 &rootX,
                                 &rootY,
                                 &x,
                                 &y,
                                 &mask))
        return std::nullopt;

    return (mask & ShiftMask) != 0;
}
} // namespace X11Desktop

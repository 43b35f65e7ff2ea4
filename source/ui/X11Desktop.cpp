// Reading the desktop's scale hints and a window's state from the X server, through the connection JUCE's
// X11 layer already holds: the start-up opens no X connection of its own for them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "X11Desktop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace X11Desktop
{
namespace
{
    using juce::X11Symbols;
    using juce::XWindowSystem;
    using juce::XWindowSystemUtilities::GetXProperty;

    // The framework's display, the one its windows use; null without an X server.
    ::Display* connection() { return XWindowSystem::getInstance()->getDisplay(); }

    // A window's property as bytes; empty when missing. Errors (a window that has just gone) go to the
    // framework's handler, which ignores them.
    std::string readProperty (::Display* display, ::Window window, Atom property, Atom type)
    {
        // The length counts 32-bit units, so at most 4 MiB are read from the start of the
        // property; false leaves the property on the window.
        const GetXProperty reply (display, window, property, 0, 1L << 20, false, type);
        std::string bytes;

        if (reply.success)
        {
            // Format 32 items are held as longs in memory.
            const auto itemSize = reply.actualFormat == 32 ? sizeof (long) : (std::size_t) reply.actualFormat / 8;
            // The bytes are copied because the reply frees its data when it goes out of scope.
            // With 8-byte longs, three atoms take 24 bytes here, not 12, so readers of such lists
            // must step by sizeof (long).
            bytes.assign (reinterpret_cast<const char*> (reply.data), reply.numItems * itemSize);
        }

        return bytes;
    }

    Atom atomNamed (::Display* display, const char* name)
    {
        // False makes the server create a name it does not know yet, so a lookup does not depend
        // on another program having used the name first.
        return X11Symbols::getInstance()->xInternAtom (display, name, False);
    }

    // The caller must have checked that four bytes are there. Shifting them together makes the
    // result independent of the machine's own byte order and of alignment: 00 00 00 02 is 2 when
    // read big-endian.
    std::uint32_t read32 (const unsigned char* p, bool bigEndian)
    {
        return bigEndian
                   ? (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | p[3]
                   : (std::uint32_t (p[3]) << 24) | (std::uint32_t (p[2]) << 16) | (std::uint32_t (p[1]) << 8) | p[0];
    }

    // Rounds up to a multiple of four, as XSETTINGS pads names and strings: 23 becomes 24, and 24
    // stays 24.
    std::size_t padded (std::size_t n) { return (n + 3) & ~std::size_t (3); }
} // namespace

double parseXftDpi (const std::string& resources)
{
    std::istringstream lines (resources);
    std::string line;

    while (std::getline (lines, line))
    {
        // The name ends at the first colon; a line without one cannot hold a value. The first
        // Xft.dpi line decides, even if its value turns out to be unusable.
        const auto colon = line.find (':');

        if (colon == std::string::npos)
            continue;

        auto name = line.substr (0, colon);
        // For a name of nothing but blanks the search gives npos and everything goes; in the next
        // line npos + 1 wraps to 0, which is valid on the empty string.
        name.erase (0, name.find_first_not_of (" \t"));
        name.erase (name.find_last_not_of (" \t") + 1);

        if (name == "Xft.dpi")
        {
            // strtod skips blanks after the colon and stops at the first character that does not
            // belong to the number; text without a number gives 0.
            const auto value = std::strtod (line.c_str() + colon + 1, nullptr);
            return value > 0.0 ? value : 0.0;
        }
    }

    return 0.0;
}

int parseWindowScalingFactor (const unsigned char* data, std::size_t size)
{
    static const std::string wanted = "Gdk/WindowScalingFactor";

    // The fixed header takes 12 bytes: the byte order with three bytes of padding, a serial and
    // the number of settings.
    if (data == nullptr || size < 12)
        return 0;

    const auto bigEndian = data[0] == 1; // MSBFirst
    // The count comes from the data itself. If it promises more settings than there are, the walk
    // ends with 0 at the first entry whose head does not fit.
    const auto count = read32 (data + 8, bigEndian);
    std::size_t pos = 12;

    for (std::uint32_t i = 0; i < count; ++i)
    {
        // An entry's head is four bytes: the type, one unused byte and the length of the name in
        // two bytes.
        if (pos + 4 > size)
            return 0;

        const auto type = data[pos];
        const std::size_t nameLength = bigEndian ? (std::size_t (data[pos + 2]) << 8) | data[pos + 3]
                                                 : (std::size_t (data[pos + 3]) << 8) | data[pos + 2];
        const auto nameStart = pos + 4;
        // With the wanted name in the first entry, the name starts at 16, its 23 characters are
        // padded to 24 and the serial takes 4, so the value is at 44.
        const auto valueStart = nameStart + padded (nameLength) + 4; // the name, then the last-change serial

        // This check also covers the name, so it must come before the name is copied out.
        if (valueStart > size)
            return 0;

        const std::string name (reinterpret_cast<const char*> (data + nameStart), nameLength);

        switch (type)
        {
            case 0: // integer
                if (valueStart + 4 > size)
                    return 0;

                // Only an integer entry is compared by name; a string or colour of the same name
                // is passed over.
                if (name == wanted)
                    return (int) (std::int32_t) read32 (data + valueStart, bigEndian);

                pos = valueStart + 4;
                break;

            case 1: // string
                if (valueStart + 4 > size)
                    return 0;

                // A length that leads past the end is not caught here but by the head check of the
                // next round, or the loop ends because this was the last entry.
                pos = valueStart + 4 + padded (read32 (data + valueStart, bigEndian));
                break;

            case 2: // colour
                // A colour is four 16-bit channels, eight bytes without a length in front.
                pos = valueStart + 8;
                break;

            default:
                // The size of an unknown type's value is unknown too, so the entries after it
                // cannot be found.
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

    // The connection is shared with the framework, so the lock is held until the function returns.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = X11Symbols::getInstance();

    // The resource database as xrdb leaves it on the first screen's root window.
    hints.xftDpi = parseXftDpi (readProperty (display, x->xRootWindow (display, 0), XA_RESOURCE_MANAGER, XA_STRING));

    // Each screen has its own settings manager, which owns a selection numbered after the screen:
    // _XSETTINGS_S0 for screen 0.
    const auto selection = "_XSETTINGS_S" + std::to_string (x->xDefaultScreen (display));

    // Without a settings manager the factor stays 0. If the owner goes away before the read, the
    // bytes are empty and the parser gives 0 as well.
    if (const auto owner = x->xGetSelectionOwner (display, atomNamed (display, selection.c_str())); owner != 0)
    {
        const auto property = atomNamed (display, "_XSETTINGS_SETTINGS");
        // The property's type has the same name as the property, hence the same atom twice.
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

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto bytes = readProperty (display, (::Window) window, atomNamed (display, "_NET_WM_STATE"), XA_ATOM);
    const auto horizontal = atomNamed (display, "_NET_WM_STATE_MAXIMIZED_HORZ");
    const auto vertical = atomNamed (display, "_NET_WM_STATE_MAXIMIZED_VERT");
    const auto fullscreen = atomNamed (display, "_NET_WM_STATE_FULLSCREEN");
    bool horz = false, vert = false, full = false;

    // The state is a list of atoms, each held as a long. A missing property gives no bytes, so no
    // flag is set.
    for (std::size_t i = 0; i + sizeof (long) <= bytes.size(); i += sizeof (long))
    {
        long atom = 0;
        std::memcpy (&atom, bytes.data() + i, sizeof (long));
        horz = horz || (Atom) atom == horizontal;
        vert = vert || (Atom) atom == vertical;
        full = full || (Atom) atom == fullscreen;
    }

    // A window stretched in one direction only does not count as maximised.
    return (horz && vert) || full;
}

std::vector<std::pair<int, int>> framesOfWindowsTitled (const std::string& title)
{
    std::vector<std::pair<int, int>> frames;
    auto* display = connection();

    if (display == nullptr)
        return frames;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = X11Symbols::getInstance();
    const auto root = x->xDefaultRootWindow (display);
    // Without a window manager that keeps this list the bytes are empty and the result is too.
    const auto clients = readProperty (display, root, atomNamed (display, "_NET_CLIENT_LIST"), XA_WINDOW);
    const auto utf8 = atomNamed (display, "UTF8_STRING");

    for (std::size_t i = 0; i + sizeof (long) <= clients.size(); i += sizeof (long))
    {
        long id = 0;
        std::memcpy (&id, clients.data() + i, sizeof (long));
        const auto window = (::Window) id;

        // The framework writes the title as UTF-8 into WM_NAME; other programs may use either property.
        if (readProperty (display, window, XA_WM_NAME, AnyPropertyType) != title
            && readProperty (display, window, atomNamed (display, "_NET_WM_NAME"), utf8) != title)
            continue;

        int left = 0, top = 0;
        ::Window child = 0;

        // A window manager may put the client inside a frame window, so its own position would be
        // relative to that frame. Translating its origin (0, 0) to the root gives the place on the
        // screen; a window that cannot be translated is left out.
        if (! x->xTranslateCoordinates (display, window, root, 0, 0, &left, &top, &child))
            continue;

        // The frame's extents (left, right, top, bottom) lead from the client to the frame's corner.
        const auto extents = readProperty (display, window, atomNamed (display, "_NET_FRAME_EXTENTS"), XA_CARDINAL);

        // Without all four extents the client's own corner is reported.
        if (extents.size() >= 4 * sizeof (long))
        {
            long frameLeft = 0, frameTop = 0;
            std::memcpy (&frameLeft, extents.data(), sizeof (long));
            // The top extent is the third value. A client at (105, 230) with extents 5, 5, 30, 5
            // has its frame's corner at (100, 200).
            std::memcpy (&frameTop, extents.data() + 2 * sizeof (long), sizeof (long));
            left -= (int) frameLeft;
            top -= (int) frameTop;
        }

        frames.emplace_back (left, top);
    }

    return frames;
}

std::optional<bool> isShiftHeld()
{
    auto* display = connection();

    if (display == nullptr)
        return std::nullopt;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = X11Symbols::getInstance();
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;

    // The pointer query is used for its mask, which also carries the modifier keys. It fails when
    // the pointer is on another screen, and then the answer is unknown rather than no.
    if (! x->xQueryPointer (display,
                            x->xDefaultRootWindow (display),
                            &root,
                            &child,
                            &rootX,
                            &rootY,
                            &windowX,
                            &windowY,
                            &mask))
        return std::nullopt;

    return (mask & ShiftMask) != 0;
}
} // namespace X11Desktop

// The window's square geometry, the desktop's scale and the parsers of the X desktop's hints.
#include "WindowSizing.h"
#include "X11Desktop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Checks the arithmetic that places and sizes a square window, and the parsing of the two desktop
// settings that scale it. Most tests are tables of inputs and expected results, whose text names
// the row that failed. Both parsers report a missing or unusable setting as zero, the same value
// the scale test passes in for "not set". The binary settings block is built byte by byte by a
// helper, so one test can cover both byte orders and each truncated length.
TEST (WindowSizing, AResizeSettlesOnTheSideThatMoved)
{
    struct Case
    {
        int settled, width, height, side;
        const char* what;
    };

    // The side whose distance from the settled side is larger wins, whether it grew or shrank:
    // from 600, 640 by 420 moved 40 and 180, so the result is 420. In the last row the width moved
    // 120 from 720 and the height 0, giving 600; measured from 600 it would give 720.
    for (const auto& c : std::vector<Case>{
             { 600, 600, 720, 720, "bottom or top edge pulled out" },
             { 600, 500, 600, 500, "left or right edge pushed in" },
             { 600, 780, 660, 780, "corner: the width moved further" },
             { 600, 640, 420, 420, "corner: the height moved further" },
             { 600, 700, 500, 700, "corner: a tie takes the width" },
             { 720, 600, 720, 600, "measured from the last square, not from 600" },
         })
        EXPECT_EQ (WindowSizing::squareSideAfter (c.settled, c.width, c.height), c.side) << c.what;
}

TEST (WindowSizing, ContentIsTheLargestCentredSquare)
{
    // An odd remainder rounds down: (1280 - 1005) / 2 is 137.5, so x is 137.
    EXPECT_EQ (WindowSizing::centredSquare ({ 0, 0, 1280, 1005 }), juce::Rectangle<int> (137, 0, 1005, 1005));
    EXPECT_EQ (WindowSizing::centredSquare ({ 0, 0, 500, 800 }), juce::Rectangle<int> (0, 150, 500, 500));
    EXPECT_EQ (WindowSizing::centredSquare ({ 0, 0, 600, 600 }), juce::Rectangle<int> (0, 0, 600, 600));
}

// The 40 comes off both dimensions and the smaller remainder caps the side of 600: 512 - 40 gives
// 472. An empty area must count as unknown, or the side would come out negative.
TEST (WindowSizing, OpensAtTheDesignSideWithinTheWorkArea)
{
    EXPECT_EQ (WindowSizing::openingSide ({ 0, 0, 1920, 1080 }, 40), 600);
    EXPECT_EQ (WindowSizing::openingSide ({ 0, 0, 1024, 512 }, 40), 472) << "the frame fits the height";
    EXPECT_EQ (WindowSizing::openingSide ({ 0, 30, 500, 900 }, 40), 460) << "the frame fits the width";
    EXPECT_EQ (WindowSizing::openingSide ({}, 40), 600) << "no work area known";
}

// The scale is the dpi divided by 96, so 144 gives 1.5. Any nonzero first argument yields no
// value, even 1 alongside a dpi of 192.
TEST (WindowSizing, XftDpiScalesUnlessXsettingsSetsAScale)
{
    EXPECT_EQ (WindowSizing::desktopScale (0, 192.0), std::optional<double> (2.0));
    EXPECT_EQ (WindowSizing::desktopScale (0, 144.0), std::optional<double> (1.5));
    EXPECT_EQ (WindowSizing::desktopScale (0, 96.0), std::optional<double> (1.0));
    EXPECT_EQ (WindowSizing::desktopScale (0, 0.0), std::nullopt) << "no Xft.dpi: the framework's own scale";
    EXPECT_EQ (WindowSizing::desktopScale (1, 192.0), std::nullopt) << "an explicit scale wins";
    EXPECT_EQ (WindowSizing::desktopScale (2, 0.0), std::nullopt);
}

TEST (X11Desktop, ReadsXftDpiFromTheResourceDatabase)
{
    // The key must match in full, while blanks around it and a missing final newline are accepted.
    // Text or a negative number in place of the dpi counts as no setting.
    const std::vector<std::pair<std::string, double>> cases{
        { "Xft.dpi:\t192\n", 192.0 },
        { "*customization:\t-color\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0 },
        { "Xft.dpi: 120.5", 120.5 },
        { "  Xft.dpi  :  96\n", 96.0 },
        { "Xft.dpix:\t192\nXXft.dpi:\t192\n", 0.0 },
        { "Xft.dpi:\tlarge\n", 0.0 },
        { "Xft.dpi:\t-96\n", 0.0 },
        { "", 0.0 },
    };

    for (const auto& [resources, dpi] : cases)
        EXPECT_EQ (X11Desktop::parseXftDpi (resources), dpi) << resources;
}

namespace
{
// An _XSETTINGS_SETTINGS property in the given byte order: a string, a colour, then the integers.
std::vector<unsigned char> xsettings (bool bigEndian, const std::vector<std::pair<std::string, std::int32_t>>& integers)
{
    std::vector<unsigned char> out;
    auto put16 = [&] (std::uint32_t v)
    {
        for (int i : bigEndian ? std::vector<int>{ 1, 0 } : std::vector<int>{ 0, 1 })
            out.push_back ((unsigned char) (v >> (8 * i)));
    };
    auto put32 = [&] (std::uint32_t v)
    {
        for (int i : bigEndian ? std::vector<int>{ 3, 2, 1, 0 } : std::vector<int>{ 0, 1, 2, 3 })
            out.push_back ((unsigned char) (v >> (8 * i)));
    };
    auto putName = [&] (unsigned char type, const std::string& name)
    {
        out.push_back (type);
        out.push_back (0);
        put16 ((std::uint32_t) name.size());
        out.insert (out.end(), name.begin(), name.end());
        // Rounds the length up to a multiple of four. This pads the name correctly only because
        // each earlier entry also ends on such a boundary: the first name ends at byte 29, and the
        // block grows to 32.
        out.resize ((out.size() + 3) & ~std::size_t (3));
        put32 (7); // last-change serial
    };

    out.push_back (bigEndian ? 1 : 0);
    out.resize (4);
    put32 (42);
    // The two extra entries are the string and the colour, which a parser has to step over by
    // their own sizes to reach the integers.
    put32 ((std::uint32_t) integers.size() + 2);

    putName (1, "Net/ThemeName");
    put32 (5);
    out.insert (out.end(), { 'A', 'd', 'w', 'a', 'i', 0, 0, 0 });
    out.resize (out.size() - 3);
    out.resize ((out.size() + 3) & ~std::size_t (3));

    putName (2, "Gtk/Color");
    for (int i = 0; i < 4; ++i)
        put16 (0xffff);

    for (const auto& [name, value] : integers)
    {
        putName (0, name);
        put32 ((std::uint32_t) value);
    }

    return out;
}
} // namespace

TEST (X11Desktop, ReadsTheWindowScalingFactorFromXsettingsInEitherByteOrder)
{
    for (const auto bigEndian : { false, true })
    {
        // The scaling factor has to stay last: its value is then the final four bytes, so every
        // shorter prefix below lacks part of it and must give 0.
        const auto property = xsettings (bigEndian, { { "Xft/DPI", 196608 }, { "Gdk/WindowScalingFactor", 2 } });
        EXPECT_EQ (X11Desktop::parseWindowScalingFactor (property.data(), property.size()), 2) << bigEndian;

        const auto without = xsettings (bigEndian, { { "Gdk/UnscaledDPI", 98304 } });
        EXPECT_EQ (X11Desktop::parseWindowScalingFactor (without.data(), without.size()), 0) << bigEndian;

        // Cut anywhere, the data gives no scale and is never read past its end.
        for (std::size_t size = 0; size < property.size(); ++size)
        {
            // A copy of exactly this length, so that bytes beyond the cut are not simply the rest
            // of the full property.
            const std::vector<unsigned char> cut (property.begin(), property.begin() + (std::ptrdiff_t) size);
            EXPECT_EQ (X11Desktop::parseWindowScalingFactor (cut.data(), cut.size()), 0) << size;
        }
    }

    EXPECT_EQ (X11Desktop::parseWindowScalingFactor (nullptr, 0), 0);
}

TEST (WindowSizing, ASecondWindowOpensAStepAwayFromTheFirst)
{
    const juce::Rectangle<int> area (0, 0, 1100, 1000);
    const juce::Rectangle<int> centred (340, 200, 600, 600);

    struct Case
    {
        std::vector<juce::Point<int>> others;
        juce::Point<int> expected;
        const char* what;
    };

    // A window 12 and 10 pixels off still occupies a position, but one a whole step of 48 away
    // does not. In the last row the next step is (532, 392), and 532 + 600 = 1132 passes the
    // area's width of 1100, so the result falls back to (0, 0).
    for (const auto& c : std::vector<Case>{
             { {}, { 340, 200 }, "alone: centred" },
             { { { 10, 10 } }, { 340, 200 }, "another window elsewhere leaves the centre free" },
             { { { 340, 200 } }, { 388, 248 }, "one on the centre: a step down and right" },
             { { { 352, 190 } }, { 388, 248 }, "one near the centre (its frame may shift it a little)" },
             { { { 340, 200 }, { 388, 248 } }, { 436, 296 }, "two: the next free step" },
             { { { 340, 200 }, { 388, 248 }, { 436, 296 }, { 484, 344 } },
               { 0, 0 },
               "the steps would leave the area: its corner" },
         })
        EXPECT_EQ (WindowSizing::cascadedPosition (centred, c.others, 48, area), c.expected) << c.what;
}

// The palette that the main screen, the panels and the look-and-feel paint with (the build also writes it
// into screen.json for the end-to-end tests).
#pragma once

#include <JuceHeader.h>

#include <array>

struct PaletteEntry
{
    const char* name;
    juce::uint32 argb;
};

inline constexpr std::array<PaletteEntry, 11> paletteTable{ {
    { "dark1", 0xFF111111 },
    { "dark2", 0xFF171717 },
    { "light1", 0xFFF5F5F5 },
    { "light2", 0xFFAAA6A6 },
    { "highlight1", 0xFF86CF7A }, // green: pressed, success
    { "highlight2", 0xFF0094D8 }, // blue: the top bar, installed
    { "highlight3", 0xFFD3C55F }, // yellow: the selection outline
    { "highlight4", 0xFFE08A2A }, // orange: needs update, failure
    { "shadow1", 0xFF393E44 },
    { "shadow2", 0xFF101316 },
    { "shadow3", 0xFF21272C },
} };

inline const juce::Colour colorDark1{ paletteTable[0].argb };
inline const juce::Colour colorDark2{ paletteTable[1].argb };
inline const juce::Colour colorLight1{ paletteTable[2].argb };
inline const juce::Colour colorLight2{ paletteTable[3].argb };
inline const juce::Colour colorHighlight1{ paletteTable[4].argb };
inline const juce::Colour colorHighlight2{ paletteTable[5].argb };
inline const juce::Colour colorHighlight3{ paletteTable[6].argb };
inline const juce::Colour colorHighlight4{ paletteTable[7].argb };
inline const juce::Colour shadow1{ paletteTable[8].argb };
inline const juce::Colour shadow2{ paletteTable[9].argb };
inline const juce::Colour shadow3{ paletteTable[10].argb };

// Theme palette, the extras' names and licence text shared by the main screen, the panels and the look-and-feel.
#pragma once

#include <JuceHeader.h>

// The palette: opaque colours parsed from "FF" + six hex digits (AARRGGBB).
inline const juce::String ff{ "FF" };

inline const juce::Colour colorDark1 = juce::Colour::fromString (ff + "111111");
inline const juce::Colour colorDark2 = juce::Colour::fromString (ff + "171717");
inline const juce::Colour colorLight1 = juce::Colour::fromString (ff + "F5F5F5");
inline const juce::Colour colorLight2 = juce::Colour::fromString (ff + "AAA6A6");
inline const juce::Colour colorHighlight1 = juce::Colour::fromString (ff + "86cf7a");
inline const juce::Colour colorHighlight2 = juce::Colour::fromString (ff + "0094d8");
inline const juce::Colour colorHighlight3 = juce::Colour::fromString (ff + "D3C55F");
inline const juce::Colour colorHighlight4 = juce::Colour::fromString (ff + "E08A2A");
inline const juce::Colour shadow1 = juce::Colour::fromString (ff + "393E44");
inline const juce::Colour shadow2 = juce::Colour::fromString (ff + "101316");
inline const juce::Colour shadow3 = juce::Colour::fromString (ff + "21272C");

inline const juce::StringArray extra_names{ "EULA", "MANUAL", "WEBSITE", "SUPPORT", "SETTINGS", "CHANGES" };

#include "LicenceText.h"

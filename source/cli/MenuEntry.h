// The desktop's application menu entry for this executable (--add-to-menu, --remove-from-menu): a desktop
// entry and the icon in two sizes, in the user's data folder (~/.local/share, or XDG_DATA_HOME).
#pragma once

#include "CliOutput.h"

#include <juce_core/juce_core.h>

namespace MenuEntry
{
// The entry's reverse-DNS id: its file name without ".desktop", and the icon's name.
constexpr const char* applicationId = "example.veltrona.PluginManager";

// Exec's value for an executable path: quoted when the path holds a character the desktop entry format
// reserves, then escaped as a desktop entry string. Empty for a path no entry can name (not absolute,
// control characters) or that GLib's desktops would not start (a percent sign).
juce::String execValue (const juce::String& executable);

// The whole desktop entry for an executable path that execValue accepts.
juce::String desktopEntryText (const juce::String& executable);

// Both return 0 when done and 1 otherwise; what was written or removed is a result line, failures errors.
int add (CliOutput& output);
int remove (CliOutput& output);
} // namespace MenuEntry

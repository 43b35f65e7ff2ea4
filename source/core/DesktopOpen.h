// Handing a link or a mail link to the desktop: xdg-open started directly with an argument vector, never
// through a shell and never looked up in the working folder.
#pragma once

#include <juce_core/juce_core.h>

namespace DesktopOpen
{
// Starts "xdg-open target" (found on PATH) and returns at once; the child is reaped on a thread of its own.
// Returns false when it could not be started.
bool open (const juce::String& target);
} // namespace DesktopOpen

// Whether the window can open at all: JUCE needs an X display, and without one it crashes on the way.
#pragma once

#include <juce_core/juce_core.h>

// Why no X display can be used, in words ("DISPLAY is not set", "cannot open display :5"), or empty when
// one answers. Opens and closes one X connection through a libX11 loaded at run time.
juce::String missingDisplayReason();

// The application icon (resources/vl_installer.svg, compiled in): the window's icon and the release's PNG.
#pragma once

#include <JuceHeader.h>

// The icon drawn into a transparent square of side x side pixels; an invalid image if the drawing is unreadable.
juce::Image renderApplicationIcon (int side);

// Gives the window the icon that taskbars and window switchers show (_NET_WM_ICON on X11).
void setApplicationIcon (juce::TopLevelWindow& window);

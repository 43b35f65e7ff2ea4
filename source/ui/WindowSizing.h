// The window's square geometry: the side a window-manager resize settles on, the content's centred square
// and the opening size on the desktop's scale.
#pragma once

#include <JuceHeader.h>

#include <optional>
#include <vector>

namespace WindowSizing
{
// The side that the main screen is designed for, in the desktop's logical pixels.
constexpr int designSide = 600;

// The smallest side the window may take: below it the smallest labels would be too small to read.
constexpr int minimumSide = 360;

// The square that follows a resize from a square of settledSide to width x height: the side the user
// moved (an edge drag moves one), or the one that moved further (a corner drag); a tie takes the width.
int squareSideAfter (int settledSide, int width, int height);

// The largest square centred in area.
juce::Rectangle<int> centredSquare (juce::Rectangle<int> area);

// The opening side: the design side, but never more than the work area holds with the window manager's
// frame (frameAllowance) around it.
int openingSide (juce::Rectangle<int> workArea, int frameAllowance);

// Where a window opens while others of ours are on the screen: preferred, moved down and right by step for
// as long as another window's corner lies within half a step of it, and back to the area's corner when it
// would leave the area.
juce::Point<int> cascadedPosition (juce::Rectangle<int> preferred,
                                   const std::vector<juce::Point<int>>& others,
                                   int step,
                                   juce::Rectangle<int> area);

// The whole scale the desktop asks for, or nothing to keep the framework's own: an explicit XSETTINGS
// Gdk/WindowScalingFactor (which the framework follows already) wins; otherwise Xft.dpi / 96.
std::optional<double> desktopScale (int windowScalingFactor, double xftDpi);
} // namespace WindowSizing

// What the X desktop says about scale and about our window, read from the X server on the framework's own
// connection. The parsers are plain functions over the raw property bytes, so they are tested without a display.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace X11Desktop
{
// The scale hints of the desktop: XSETTINGS' Gdk/WindowScalingFactor (0: not set) and the X resource
// Xft.dpi (0: not set).
struct ScaleHints
{
    int windowScalingFactor = 0;
    double xftDpi = 0.0;
};

// Reads both hints through the framework's X connection; all zero without one.
ScaleHints readScaleHints();

// The value of "Xft.dpi" in an X resource database string (as xrdb stores it); 0 when absent or not positive.
double parseXftDpi (const std::string& resources);

// The integer Gdk/WindowScalingFactor in an _XSETTINGS_SETTINGS property; 0 when absent, not an integer
// or the data is malformed.
int parseWindowScalingFactor (const unsigned char* data, std::size_t size);

// Whether the window manager shows the window maximised (both _NET_WM_STATE_MAXIMIZED_* or fullscreen).
bool isMaximised (unsigned long window);

// The outer top-left corners (window-manager frame included), in the root window's pixels, of the windows
// the window manager lists whose title is title; empty without a display or a window manager.
std::vector<std::pair<int, int>> framesOfWindowsTitled (const std::string& title);

// Whether Shift is held on the keyboard at this moment, asked of the X server (whichever window has the
// keyboard); nothing without a display.
std::optional<bool> isShiftHeld();
} // namespace X11Desktop

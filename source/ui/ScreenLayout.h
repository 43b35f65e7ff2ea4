// Where things are on the main screen and the panels, in layout units (a unit is a hundredth of the
// screen's width): the controls are placed by these rectangles, painting fills them, and the build writes
// them into screen.json for the end-to-end tests.
#pragma once

#include <JuceHeader.h>

struct UnitRect
{
    float x, y, w, h;

    // In pixels at unit u, each value multiplied in single precision.
    juce::Rectangle<float> scaled (float u) const { return { x * u, y * u, w * u, h * u }; }

    // Rounded to whole pixels value by value, halves to even.
    juce::Rectangle<int> toPixels (float u) const { return scaled (u).toNearestInt(); }
};

namespace ScreenLayout
{
constexpr UnitRect topBar{ 0.0f, 0.0f, 100.0f, 1.0f };
constexpr UnitRect logo{ 4.0f, 2.5f, 26.7f, 3.7f };
constexpr UnitRect formatsRule{ 4.0f, 27.5f, 92.0f, 0.25f };
constexpr UnitRect extrasRule{ 4.0f, 71.5f, 92.0f, 0.25f };
constexpr UnitRect selectAll{ 77.0f, 22.0f, 19.0f, 5.0f };
constexpr UnitRect install{ 86.0f, 73.5f, 10.0f, 10.0f };
constexpr UnitRect help{ 4.0f, 90.0f, 92.0f, 3.0f };
constexpr UnitRect grip{ 95.0f, 95.0f, 5.0f, 5.0f };

// Where a finished run's headline and lines, or the missing home folder, are told.
constexpr UnitRect result{ 4.0f, 28.0f, 92.0f, 38.0f };

// The format rows, two to a line in table order, from the top left.
UnitRect formatRow (size_t format);

// The extras buttons, two to a column in the order of the extras, from the top left.
UnitRect extraButton (size_t index);
} // namespace ScreenLayout

namespace PanelLayout
{
constexpr UnitRect closeButton{ 88.0f, 1.5f, 8.0f, 8.0f };
constexpr float closeMarkInset = 2.0f; // the round mark inside the close button
constexpr UnitRect content{ 4.0f, 12.0f, 92.0f, 80.0f };
constexpr UnitRect discord{ 10.0f, 15.0f, 10.0f, 10.0f };
constexpr UnitRect mail{ 10.0f, 35.0f, 10.0f, 10.0f };

// The settings panel's rows: a path field and a BROWSE pill each, 5 u high from the first top down, one
// row step apart (the panel adds the steps up in pixels).
constexpr float settingsFirstTop = 16.0f;
constexpr float settingsRowStep = 6.5f;
constexpr float settingsRowHeight = 5.0f;
constexpr float settingsFieldX = 22.0f, settingsFieldWidth = 56.0f;
constexpr float settingsBrowseX = 80.0f, settingsBrowseWidth = 16.0f;
} // namespace PanelLayout

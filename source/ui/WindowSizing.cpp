// The window's square geometry.
#include "WindowSizing.h"

namespace WindowSizing
{
int squareSideAfter (int settledSide, int width, int height)
{
    return std::abs (width - settledSide) >= std::abs (height - settledSide) ? width : height;
}

juce::Rectangle<int> centredSquare (juce::Rectangle<int> area)
{
    const auto side = juce::jmin (area.getWidth(), area.getHeight());
    return area.withSizeKeepingCentre (side, side);
}

int openingSide (juce::Rectangle<int> workArea, int frameAllowance)
{
    const auto room = juce::jmin (workArea.getWidth() - frameAllowance, workArea.getHeight() - frameAllowance);
    return room > 0 ? juce::jmin (designSide, room) : designSide;
}

std::optional<double> desktopScale (int windowScalingFactor, double xftDpi)
{
    if (windowScalingFactor > 0 || xftDpi <= 0.0)
        return std::nullopt;

    return xftDpi / 96.0;
}
} // namespace WindowSizing

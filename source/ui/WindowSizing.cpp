// The window's square geometry.
#include "WindowSizing.h"

#include <algorithm>

namespace WindowSizing
{
int squareSideAfter (int settledSide, int width, int height)
{
    // From 600, a resize to 700 x 650 gives 700 (100 against 50), and one to 600 x 500 gives 500
    // (0 against 100).
    return std::abs (width - settledSide) >= std::abs (height - settledSide) ? width : height;
}

juce::Rectangle<int> centredSquare (juce::Rectangle<int> area)
{
    const auto side = juce::jmin (area.getWidth(), area.getHeight());
    return area.withSizeKeepingCentre (side, side);
}

int openingSide (juce::Rectangle<int> workArea, int frameAllowance)
{
    // The tighter direction decides: a work area of 1280 x 620 with an allowance of 40 leaves 580.
    // An area with no room left gives the design side.
    const auto room = juce::jmin (workArea.getWidth() - frameAllowance, workArea.getHeight() - frameAllowance);
    return room > 0 ? juce::jmin (designSide, room) : designSide;
}

std::optional<double> desktopScale (int windowScalingFactor, double xftDpi)
{
    // Without a usable dpi there is nothing to derive a scale from; 144 dpi gives 1.5.
    if (windowScalingFactor > 0 || xftDpi <= 0.0)
        return std::nullopt;

    return xftDpi / 96.0;
}
} // namespace WindowSizing

juce::Point<int> WindowSizing::cascadedPosition (juce::Rectangle<int> preferred,
                                                 const std::vector<juce::Point<int>>& others,
                                                 int step,
                                                 juce::Rectangle<int> area)
{
    auto taken = [&others, step] (juce::Point<int> corner)
    {
        return std::any_of (others.begin(),
                            others.end(),
                            [corner, step] (juce::Point<int> other) {
                                // Doubling the distance avoids halving an odd step: with a step of
                                // 25, a corner 12 pixels away is taken and one 13 away is free.
                                // Both directions have to be close.
                                return std::abs (other.x - corner.x) * 2 < step
                                       && std::abs (other.y - corner.y) * 2 < step;
                            });
    };

    auto corner = preferred.getPosition();

    // Every place may be taken: then the last one tried will do.
    for (size_t tries = 0; tries <= others.size() && taken (corner); ++tries)
    {
        corner += juce::Point<int> (step, step);

        // The whole window must fit, not just its corner. The area's corner is then tested like
        // any other place.
        if (! area.contains (preferred.withPosition (corner)))
            corner = area.getPosition();
    }

    return corner;
}

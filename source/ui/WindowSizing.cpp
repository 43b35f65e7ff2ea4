// The window's square geometry and its corner grip.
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

//==============================================================================
CornerGrip::CornerGrip()
{
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
    setWantsKeyboardFocus (false);
}

CornerGrip::~CornerGrip() = default;

void CornerGrip::mouseDown (const juce::MouseEvent&)
{
    if (auto* window = getTopLevelComponent())
        sideAtDragStart = juce::jmin (window->getWidth(), window->getHeight());
}

void CornerGrip::mouseDrag (const juce::MouseEvent& event)
{
    auto* window = getTopLevelComponent();

    if (window == nullptr || window == this || sideAtDragStart <= 0)
        return;

    // Screen positions: the grip itself moves with the corner it resizes.
    const auto moved = event.getScreenPosition() - event.getMouseDownScreenPosition();
    auto side = sideAtDragStart + juce::jmax (moved.x, moved.y);

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds()))
        side = juce::jmin (side,
                           display->userArea.getRight() - window->getX(),
                           display->userArea.getBottom() - window->getY());

    side = juce::jmax (side, 200);

    if (side != window->getWidth() || side != window->getHeight())
        window->setSize (side, side);
}

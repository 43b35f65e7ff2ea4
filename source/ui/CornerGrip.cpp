// The corner grip.
#include "CornerGrip.h"

// Turns a drag on the grip into a new square size for the window around it. mouseDown records the
// shorter side, and mouseDrag adds the whole distance moved since then, so successive drag events
// do not accumulate.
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
    // From 600, moving 40 right and 10 down gives 640.
    auto side = sideAtDragStart + juce::jmax (moved.x, moved.y);

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds()))
        side = juce::jmin (side,
                           display->userArea.getRight() - window->getX(),
                           display->userArea.getBottom() - window->getY());

    // Applied last, so the minimum wins over the screen limit.
    side = juce::jmax (side, 200);

    if (side != window->getWidth() || side != window->getHeight())
        window->setSize (side, side);
}

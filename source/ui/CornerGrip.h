// The corner grip that resizes the window by its dots.
#pragma once

#include <JuceHeader.h>

// The three dots at the main screen's bottom right: dragging them resizes the window, square.
class CornerGrip final : public juce::Component
{
public:
    CornerGrip();
    ~CornerGrip() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;

private:
    int sideAtDragStart = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CornerGrip)
};

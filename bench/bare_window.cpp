// The start-up reference for bench/startup_bench.py: the installer's window with an empty content component,
// built with the same JUCE library and reporting its first paint through the same hook.
#include "FirstPaintProbe.h"

#include <JuceHeader.h>

namespace
{
// Only fills itself: what any window must do before its first frame.
class BareContent final : public juce::Component
{
public:
    BareContent() { setSize (600, 600); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff111111));
        reportFirstPaintIfRequested();
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BareContent)
};

// Built like the installer's window, so the two differ only in their content.
class BareWindow final : public juce::DocumentWindow
{
public:
    explicit BareWindow (const juce::String& name)
        : DocumentWindow (
            name,
            juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (new BareContent(), true);
        setResizable (true, true);
        getConstrainer()->setFixedAspectRatio (1.0);
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BareWindow)
};

class BareWindowApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "vl_bare_window"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override { window = std::make_unique<BareWindow> (getApplicationName()); }

    void shutdown() override { window = nullptr; }
    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted (const juce::String&) override {}

private:
    std::unique_ptr<BareWindow> window;
};
} // namespace

START_JUCE_APPLICATION (BareWindowApplication)

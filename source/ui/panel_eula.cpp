// The licence agreement overlay.
#include "panel_eula.h"
#include "PanelFrame.h"
#include "Shared.h"

panel_eula::panel_eula (juce::String text)
{
    editor = std::make_unique<juce::TextEditor> (juce::String(), static_cast<juce::juce_wchar> (0));
    addAndMakeVisible (*editor);
    editor->setMultiLine (true, true);

    // Read, selected and copied, never changed.
    editor->setReadOnly (true);

    // Escape reaches the host, which closes the panel.
    editor->setEscapeAndReturnKeysConsumed (false);
    editor->setText (text, true);
    editor->applyColourToAllText (colorLight2, true);

    // No outline against the panel's background, focused or not.
    editor->setColour (juce::TextEditor::outlineColourId, colorDark1);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, colorDark1);

    closeButton = PanelFrame::createCloseButton (*this, *this);
}

panel_eula::~panel_eula() = default;

void panel_eula::paint (juce::Graphics& g)
{
    PanelFrame::paintFrame (g, *this, layoutUnit, "LICENSE AGREEMENT", *closeButton);
}

void panel_eula::resized()
{
    editor->setBounds (PanelFrame::contentArea (layoutUnit));
    closeButton->setBounds (PanelFrame::closeButtonBounds (layoutUnit));
}

void panel_eula::buttonClicked (juce::Button*)
{
    // The close button is the only button.
    PanelFrame::close (*this);
}

// The settings overlay.
#include "panel_settings.h"
#include "PanelFrame.h"
#include "SettingsFile.h"
#include "Painting.h"

namespace
{
// Shows one row per install format, with a read-only path field and a BROWSE button, and lets the
// user choose another folder. The constructor fills the fields from the settings file. A click
// goes through buttonClicked and browse to an asynchronous folder chooser, and applyChosenFolder
// then puts the result in the field, writes it to the file and hands it to the callback. One row
// index ties entries, pathEditors and browseButtons together, so they must keep the same order.
// Painting relies on the bounds that resized sets.
const char* const noteText = "Destinations used by all Veltrona installers. Please note that each format defaults to "
                             "the 'correct' destination as determined by the entity in charge of that format. We "
                             "recommend leaving these paths as-is. Otherwise, your mileage can and will vary.";
}

panel_settings::panel_settings (const juce::File& settingsFileToUse,
                                std::function<void (const juce::String&, const juce::String&)> callback)
    : settingsFile (settingsFileToUse)
    , settingsCallback (std::move (callback))
{
    // The same index reads formatTable, so that table needs at least as many rows as entries.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = { formatTable[i].name, formatTable[i].settingsKey };

    // Read once for all rows; a missing or broken file leaves the fields empty.
    const auto document = juce::XmlDocument::parse (settingsFile);

    closeButton = PanelFrame::createCloseButton (*this, *this);

    for (size_t i = 0; i < entries.size(); ++i)
    {
        auto editor = std::make_unique<juce::TextEditor>();
        editor->setReadOnly (true);
        editor->setCaretVisible (false);
        // Escape and Return are passed on instead of being swallowed by a field that cannot be
        // edited.
        editor->setEscapeAndReturnKeysConsumed (false);
        editor->setColour (juce::TextEditor::backgroundColourId, colorDark2);
        editor->setColour (juce::TextEditor::outlineColourId, colorLight2.withAlpha (0.3f));
        editor->setColour (juce::TextEditor::textColourId, colorLight2);
        // A missing attribute reads as an empty string, so only that row stays blank.
        editor->setText (document != nullptr ? document->getStringAttribute (entries[i].settingsKey) : juce::String(),
                         false);
        editor->applyColourToAllText (colorLight2, true);
        addAndMakeVisible (*editor);
        pathEditors.push_back (std::move (editor));

        // The button's name carries its row: row 2 becomes "BROWSE2", which buttonClicked turns
        // back into 2. That is why paint draws a fixed word and not the name.
        browseButtons.push_back (createTransparentButton (*this, *this, "BROWSE" + juce::String (i)));
    }
}

panel_settings::~panel_settings() = default;

void panel_settings::paint (juce::Graphics& g)
{
    const auto u = layoutUnit;

    PanelFrame::paintFrame (g, *this, u, "SETTINGS", *closeButton);

    for (size_t i = 0; i < entries.size(); ++i)
    {
        // The label takes its top and height from the field, so the two stay level after every
        // layout.
        const auto editorBounds = pathEditors[i]->getBounds();

        g.setColour (colorLight2);
        g.setFont (2.5f * u);
        g.drawText (entries[i].formatName,
                    toWholePixels (juce::Rectangle<float> (4.0f * u,
                                                           static_cast<float> (editorBounds.getY()),
                                                           16.0f * u,
                                                           static_cast<float> (editorBounds.getHeight()))),
                    juce::Justification::centredLeft,
                    true);

        const auto& button = *browseButtons[i];
        const auto pill = button.getBounds().toFloat();

        fillPill (g, pill, 0.5f * u, pillColour (button));
        g.setColour (colorDark1);
        g.drawText ("BROWSE", pill, juce::Justification::centred, true);
    }

    g.setColour (colorLight2.withAlpha (0.7f));
    g.setFont (2.5f * u);
    g.drawFittedText (noteText, PanelFrame::unitRect (u, 4.0f, 50.0f, 92.0f, 20.0f), juce::Justification::topLeft, 3);
}

void panel_settings::resized()
{
    const auto u = layoutUnit;

    closeButton->setBounds (PanelFrame::closeButtonBounds (u));

    // Rows 5 u high, 1.5 u apart; the tops are added up in floating point.
    auto top = 16.0f * u;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        pathEditors[i]->setBounds (toWholePixels (juce::Rectangle<float> (22.0f * u, top, 56.0f * u, 5.0f * u)));
        browseButtons[i]->setBounds (toWholePixels (juce::Rectangle<float> (80.0f * u, top, 16.0f * u, 5.0f * u)));
        // With u = 10 the rows start at 160, 225 and 290. Only each row's own rectangle is
        // converted to whole pixels, so rounding errors do not add up down the list.
        top += 6.5f * u;
    }
}

void panel_settings::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();

    // Buttons are told apart by name alone, so these strings must match the ones given at
    // creation. The six letters of "BROWSE" are cut off before the number is read.
    if (name == "X")
        PanelFrame::close (*this);
    else if (name.startsWith ("BROWSE"))
        browse (name.substring (6).getIntValue());
}

void panel_settings::writeSetting (const juce::String& key, const juce::String& value)
{
    SettingsFile::writeSetting (settingsFile, key, value);
}

juce::File panel_settings::chooserStartFolder (const juce::String& fieldText)
{
    const auto folder = SettingsFile::pathToFolder (fieldText);
    // A path that is no existing folder gives an empty File, which leaves the starting place to
    // the chooser.
    return folder.isDirectory() ? folder : juce::File();
}

void panel_settings::browse (int row)
{
    if (! juce::isPositiveAndBelow (row, static_cast<int> (entries.size())))
        return;

    const auto& entry = entries[static_cast<size_t> (row)];

    // Replacing the chooser drops the previous one, whose result then never arrives.
    chooser =
        std::make_unique<juce::FileChooser> ("Choose the " + entry.formatName + " install folder",
                                             chooserStartFolder (pathEditors[static_cast<size_t> (row)]->getText()),
                                             juce::String(),
                                             true,
                                             false,
                                             nullptr);

    // The call returns at once and the result comes later, so the row is captured by value. The
    // chooser is kept beyond this method because destroying it would drop the pending result.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [this, row] (const juce::FileChooser& fc) { applyChosenFolder (row, fc.getResult()); });
}

void panel_settings::applyChosenFolder (int row, const juce::File& result)
{
    // A cancelled chooser returns an empty File; the field, the settings file and the callback are
    // then left alone.
    if (result == juce::File() || ! juce::isPositiveAndBelow (row, static_cast<int> (entries.size())))
        return;

    const auto index = static_cast<size_t> (row);
    const auto path = result.getFullPathName();
    const auto& key = entries[index].settingsKey;

    pathEditors[index]->setText (path, false);
    writeSetting (key, path);

    // The callback is optional and runs last, after the field is updated and the write has been
    // attempted.
    if (settingsCallback)
        settingsCallback (key, path);
}

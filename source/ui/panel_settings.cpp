// The settings overlay.
#include "panel_settings.h"
#include "PanelFrame.h"
#include "Painting.h"
#include "Formats.h"
#include "InstallerSession.h"
#include "Paths.h"
#include "ScreenLayout.h"
#include "ScreenTexts.h"

namespace
{
// Enough characters to fill any field: the rest of a longer path is never laid out.
constexpr int longestShownPath = 400;

juce::String noteText()
{
    return "Destinations used by all " + ScreenTexts::makerName()
           + " installers. Please note that each format defaults to the 'correct' destination as determined by "
             "the entity in charge of that format. We recommend leaving these paths as-is. Otherwise, your "
             "mileage can and will vary.";
}
} // namespace

// The session is held by reference and must outlive the panel. One row index runs through entries,
// pathEditors, paths and browseButtons alike and is also the row number given to the session when
// a folder is stored, so these lists must keep the order of formatTable.
panel_settings::panel_settings (InstallerSession& sessionToUse,
                                std::function<void (const juce::String&, const juce::String&)> callback)
    : session (sessionToUse)
    , settingsCallback (std::move (callback))
{
    for (const auto& format : formatTable)
        entries.push_back ({ format.name, format.settingsKey });

    // Read once for all rows; a missing or unreadable file leaves the fields empty.
    const auto stored = session.storedFolderPaths();

    closeButton = PanelFrame::createCloseButton (*this, *this);

    for (size_t i = 0; i < entries.size(); ++i)
    {
        auto editor = std::make_unique<juce::TextEditor>();
        editor->setReadOnly (true);
        editor->setCaretVisible (false);
        editor->setEscapeAndReturnKeysConsumed (false);
        editor->setColour (juce::TextEditor::backgroundColourId, colorDark2);
        editor->setColour (juce::TextEditor::outlineColourId, colorLight2.withAlpha (0.3f));
        editor->setColour (juce::TextEditor::textColourId, colorLight2);
        editor->applyColourToAllText (colorLight2, true);
        addAndMakeVisible (*editor);
        // The editor and an empty path are appended before showPath runs, since showPath indexes
        // both lists with i.
        pathEditors.push_back (std::move (editor));
        paths.emplace_back();
        // The stored list may be shorter than the table; rows past its end start empty. No bounds
        // are set yet, so the path is not fitted to a width here.
        showPath (i, i < stored.size() ? stored[i] : juce::String());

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
        // The label and the pill take their places from the child components, so the painting
        // follows whatever resized last set.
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
    g.drawFittedText (noteText(), PanelFrame::unitRect (u, 4.0f, 50.0f, 92.0f, 20.0f), juce::Justification::topLeft, 3);
}

void panel_settings::resized()
{
    const auto u = layoutUnit;

    closeButton->setBounds (PanelFrame::closeButtonBounds (u));

    // The tops are added up in floating point.
    using namespace PanelLayout;
    auto top = settingsFirstTop * u;
    const auto height = settingsRowHeight * u;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        pathEditors[i]->setBounds (
            toWholePixels (juce::Rectangle<float> (settingsFieldX * u, top, settingsFieldWidth * u, height)));
        browseButtons[i]->setBounds (
            toWholePixels (juce::Rectangle<float> (settingsBrowseX * u, top, settingsBrowseWidth * u, height)));
        // top keeps its fraction and only the rectangles are made whole, so rounding does not add
        // up from row to row. With a step of 40.4 pixels the fifth row lies 161.6 below the first,
        // not 4 times a rounded 40.
        top += settingsRowStep * u;
        // Must follow setBounds, because the text is fitted to the field's new width. It starts
        // from the full path, so a wider field brings back characters that a narrower one had cut.
        showPath (i, paths[i]);
    }
}

void panel_settings::showPath (size_t row, const juce::String& path)
{
    // resized passes paths[row] itself, so this can assign a string to itself, which juce::String
    // allows.
    paths[row] = path;
    auto& editor = *pathEditors[row];
    // The room left for text after the indent and the border. Before the first layout the editor
    // is 0 wide and this comes out at zero or below, which makes shortenedToFit skip the fitting.
    const auto width = (float) (editor.getWidth() - editor.getLeftIndent() - editor.getBorder().getLeftAndRight());
    const auto shown = shortenedToFit (path, editor.getFont(), width);

    if (shown != editor.getText())
        editor.setText (shown, false);
}

juce::String panel_settings::shortenedToFit (const juce::String& path, const juce::Font& font, float width)
{
    const auto ellipsis = juce::String::charToString (0x2026);
    // Keeps this many characters of the path in total, the odd one going to the start: 5 kept of
    // "/home/abc" give "/ho", the ellipsis and "bc".
    const auto around = [&] (int kept)
    {
        const auto tail = kept / 2;
        return path.substring (0, kept - tail) + ellipsis + path.substring (path.length() - tail);
    };

    const auto length = path.length();
    // A path of 1000 characters becomes its first 200, the ellipsis and its last 200 before
    // anything is measured, so even a very wide field does not show it whole.
    const auto capped = length > longestShownPath ? around (longestShownPath) : path;

    // Before the first layout there is no width to fit yet.
    if (width <= 0.0f || font.getStringWidthFloat (capped) <= width)
        return capped;

    // The longest start-and-end that fits, found by halving.
    auto low = 0;
    auto high = juce::jmin (length, longestShownPath);

    while (low < high)
    {
        // Rounding up makes each pass shrink the range: with low 0 and high 1, rounding down would
        // give 0 and loop for ever once that fits. If 3 of 5 characters fit, mid is 3 (low becomes
        // 3), then 4 (high becomes 3), and the search ends.
        const auto mid = (low + high + 1) / 2;

        if (font.getStringWidthFloat (around (mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }

    // If not even one character fits, low is still 0 and the result is the bare ellipsis.
    return around (low);
}

void panel_settings::buttonClicked (juce::Button* button)
{
    // The name carries the action: after the six letters of "BROWSE" comes the row, so "BROWSE2"
    // opens the chooser for row 2.
    const auto name = button->getName();

    if (name == "X")
        PanelFrame::close (*this);
    else if (name.startsWith ("BROWSE"))
        browse (name.substring (6).getIntValue());
}

juce::File panel_settings::chooserStartFolder (const juce::String& path) const
{
    const auto folder = session.folderFromPath (path);
    return isConfiguredFolder (folder) && folder.isDirectory() ? folder : juce::File();
}

void panel_settings::browse (int row)
{
    if (! juce::isPositiveAndBelow (row, static_cast<int> (entries.size())))
        return;

    const auto& entry = entries[static_cast<size_t> (row)];

    // Replacing the chooser drops the previous one, whose result then never arrives.
    chooser = std::make_unique<juce::FileChooser> ("Choose the " + entry.formatName + " install folder",
                                                   chooserStartFolder (paths[static_cast<size_t> (row)]),
                                                   juce::String(),
                                                   true,
                                                   false,
                                                   nullptr);

    // JUCE's Linux chooser makes its start folder the working folder and leaves it so. The process's working
    // folder stays ours: a folder someone else can write must never become where names are looked up.
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();

    // The callback runs after browse has returned, so it captures the row and a copy of the
    // folder, not the local reference entry. It may use this because the panel owns the chooser.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [this, row, workingFolder] (const juce::FileChooser& fc)
                          {
                              workingFolder.setAsCurrentWorkingDirectory();
                              applyChosenFolder (row, fc.getResult());
                          });

    workingFolder.setAsCurrentWorkingDirectory();
}

// The text in why must end its sentence, as another one is appended. The box is asynchronous:
// applyChosenFolder goes on to call the host without waiting for the user.
void panel_settings::warnNotStored (const juce::String& why)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                            "Folder not stored",
                                            why + " It is used until the installer closes.");
}

void panel_settings::applyChosenFolder (int row, const juce::File& result)
{
    if (result == juce::File() || ! juce::isPositiveAndBelow (row, static_cast<int> (entries.size())))
        return;

    const auto index = static_cast<size_t> (row);
    const auto path = result.getFullPathName();
    const auto& key = entries[index].settingsKey;

    // Comes before the file is touched, so the field and paths hold the new folder even if storing
    // it fails.
    showPath (index, path);

    // A folder the file cannot hold (a read-only file, a name the next read would refuse) is still used, for
    // this session only, and the user hears why it was not stored. A file that cannot be read or rewritten
    // at all keeps the folder for this run, as the settings folder's absence does.
    const auto file = session.settingsFile();

    if (SettingsFile::isReadOnly (file))
        warnNotStored (file.getFullPathName() + " is read-only, so the new folder was not stored in it.");
    else if (const auto stored = session.storeFolderPath (row, path);
             stored.problem != SettingsFile::WriteProblem::none
             && stored.problem != SettingsFile::WriteProblem::notRewritable)
        warnNotStored ("The new folder " + SettingsFile::describe (stored.problem) + ", so it was not stored in "
                       + file.getFullPathName() + ".");

    // Reached after a refused or failed store as well, so the host hears of the folder either way.
    // The callback may be empty.
    if (settingsCallback)
        settingsCallback (key, path);
}

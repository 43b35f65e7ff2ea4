// The settings overlay: one row per format with its install folder in a read-only field and a BROWSE
// button that asks the desktop's folder chooser for a new one, stores it and reports it to the host.
#pragma once

#include "PanelFrame.h"

#include <functional>
#include <vector>

class InstallerSession;

class panel_settings final : public OverlayPanel, public juce::Button::Listener
{
public:
    struct FormatEntry
    {
        juce::String formatName;
        juce::String settingsKey;
    };

    // The rows show the folders that the session's settings file stores; a BROWSE stores through it.
    panel_settings (InstallerSession& session, std::function<void (const juce::String&, const juce::String&)> callback);
    ~panel_settings() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    // The end of a BROWSE on a row: an empty result (cancelled) changes nothing; otherwise the field shows
    // the folder, the settings file stores it, then the host hears of it, in this order.
    void applyChosenFolder (int row, const juce::File& result);

    // Where the chooser starts for a row's path: that folder if it exists, else nowhere in particular.
    juce::File chooserStartFolder (const juce::String& path) const;

    // A path as a field shows it: whole if it fits the width in that font, else its start and end around an
    // ellipsis. Never measures more than a few hundred characters, however long the path.
    static juce::String shortenedToFit (const juce::String& path, const juce::Font& font, float width);

private:
    void browse (int row);
    void showPath (size_t row, const juce::String& path);

    void warnNotStored (const juce::String& why);

    InstallerSession& session;
    std::function<void (const juce::String&, const juce::String&)> settingsCallback;
    std::vector<FormatEntry> entries;
    std::vector<std::unique_ptr<juce::TextEditor>> pathEditors;
    std::vector<juce::String> paths; // what each row's field stands for, in full
    std::vector<std::unique_ptr<juce::TextButton>> browseButtons;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::TextButton> closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (panel_settings)
};

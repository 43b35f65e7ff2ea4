// The settings overlay: one row per format with its install folder in a read-only field and a BROWSE
// button that asks the desktop's folder chooser for a new one, stores it and reports it to the host.
#pragma once

#include <JuceHeader.h>
#include <array>
#include <functional>
#include <vector>

class panel_settings final : public juce::Component, public juce::Button::Listener
{
public:
    struct FormatEntry
    {
        juce::String formatName;
        juce::String settingsKey;
    };

    panel_settings (const juce::File& settingsFile,
                    std::function<void (const juce::String&, const juce::String&)> callback);
    ~panel_settings() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    // Stores value under key in the settings file, for later runs; the outcome is not checked.
    void writeSetting (const juce::String& key, const juce::String& value);

    // The end of a BROWSE on a row: an empty result (cancelled) changes nothing; otherwise the field shows
    // the folder, the settings file stores it, then the host hears of it, in this order.
    void applyChosenFolder (int row, const juce::File& result);

    // Where the chooser starts for a row's path: that folder if it exists, else nowhere in particular.
    static juce::File chooserStartFolder (const juce::String& path);

    // A path as a field shows it: whole if it fits the width in that font, else its start and end around an
    // ellipsis. Never measures more than a few hundred characters, however long the path.
    static juce::String shortenedToFit (const juce::String& path, const juce::Font& font, float width);

    float layoutUnit = 9.0f;

private:
    void browse (int row);
    void showPath (size_t row, const juce::String& path);

    juce::File settingsFile;
    std::function<void (const juce::String&, const juce::String&)> settingsCallback;
    std::array<FormatEntry, 3> entries;
    std::vector<std::unique_ptr<juce::TextEditor>> pathEditors;
    std::vector<juce::String> paths; // what each row's field stands for, in full
    std::vector<std::unique_ptr<juce::TextButton>> browseButtons;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::TextButton> closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (panel_settings)
};

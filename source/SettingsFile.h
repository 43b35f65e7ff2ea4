// The shared settings file of all Veltrona installers: where it lives, reading it, creating it, and
// rewriting one key. Needs no window.
#pragma once

#include <juce_core/juce_core.h>
#include <array>

namespace SettingsFile
{
// "PluginManagerSettings.txt" inside the given settings folder.
juce::File fileIn (const juce::File& settingsFolder);

// The default install folders for a home folder, in format order: ~/.vst3, ~/.clap, ~/.lv2.
std::array<juce::File, 3> defaultInstallFolders (const juce::File& home);

// A path read from the file, by the framework's path rules; an empty path gives an empty File
// (a format that is not configured).
juce::File pathToFolder (const juce::String& path);

// The document as written: declaration, root "Plugin_Manager_Settings" with the note and the three
// paths in the order note, CLAP, VST3, LV2.
std::unique_ptr<juce::XmlElement> createDefaultDocument (const std::array<juce::File, 3>& installFolders);

// Writes the document in the file's layout (CR LF, 60-column attribute wrapping), replacing the file
// through a temporary file. Never creates the folder. Returns false if nothing was written.
bool writeDocument (const juce::XmlElement& root, const juce::File& file);

// Start-up: reads the file into installFolders (creating the folders it names), or creates it with the
// folders given when it is missing and its folder exists. A file that does not parse is left alone.
void readOrCreate (const juce::File& settingsFile, std::array<juce::File, 3>& installFolders);

// Sets one attribute (keeping the order of the others, appending a missing one) and rewrites the file.
// Does nothing if the file is missing or does not parse; returns false when nothing was written.
bool writeSetting (const juce::File& settingsFile, const juce::String& key, const juce::String& value);
} // namespace SettingsFile

// The shared settings file: reading it at start-up, creating it with the defaults, rewriting one key.
#include "SettingsFile.h"
#include "Formats.h"

namespace SettingsFile
{
namespace
{
    const char* const rootTag = "Plugin_Manager_Settings";
    const char* const noteKey = "Important_Note:";

    const char* const noteText =
        "These are the paths that all Veltrona installers will use for their respective formats. Edit them to "
        "personal taste, but keep in mind that some formats have specific homes. Use this feature at your own "
        "risk; follow the naming and separator conventions exactly as you see them, or you could end up with "
        "unintended consequences. If you delete this file, the next time you run the Plugin Manager for any VL "
        "product, a new one with the default locations will be written.";
} // namespace

juce::File fileIn (const juce::File& settingsFolder)
{
    return settingsFolder.getChildFile ("PluginManagerSettings.txt");
}

std::array<juce::File, 3> defaultInstallFolders (const juce::File& home)
{
    std::array<juce::File, 3> folders;

    for (size_t i = 0; i < folders.size(); ++i)
        folders[i] = home.getChildFile (formatTable[i].defaultFolder);

    return folders;
}

juce::File pathToFolder (const juce::String& path)
{
    // An empty path means "not configured": it must never turn into the working or root folder.
    if (path.isEmpty())
        return {};

    if (path.startsWithChar ('/') || path.startsWithChar ('~'))
        return juce::File (path);

    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

std::unique_ptr<juce::XmlElement> createDefaultDocument (const std::array<juce::File, 3>& installFolders)
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    root->setAttribute (noteKey, noteText);

    for (const auto format : { CLAP, VST3, LV2 })
        root->setAttribute (formatTable[format].settingsKey, installFolders[format].getFullPathName());

    return root;
}

bool writeDocument (const juce::XmlElement& root, const juce::File& file)
{
    // The writer would fail on a missing folder anyway; checking first keeps that promise explicit.
    if (! file.getParentDirectory().isDirectory() || file.isDirectory())
        return false;

    // Writes a temporary file beside the target and renames it over the target.
    return root.writeTo (file);
}

void readOrCreate (const juce::File& settingsFile, std::array<juce::File, 3>& installFolders)
{
    if (! settingsFile.existsAsFile())
    {
        writeDocument (*createDefaultDocument (installFolders), settingsFile);
        return;
    }

    const auto root = juce::parseXML (settingsFile);

    if (root == nullptr)
        return;

    for (int i = 0; i < numFormats; ++i)
    {
        auto folder = pathToFolder (root->getStringAttribute (formatTable[(size_t) i].settingsKey));
        installFolders[(size_t) i] = folder;

        if (folder != juce::File() && ! folder.isDirectory())
            folder.createDirectory();
    }
}

bool writeSetting (const juce::File& settingsFile, const juce::String& key, const juce::String& value)
{
    if (! settingsFile.existsAsFile())
        return false;

    const auto root = juce::parseXML (settingsFile);

    if (root == nullptr)
        return false;

    root->setAttribute (key, value);
    return writeDocument (*root, settingsFile);
}
} // namespace SettingsFile

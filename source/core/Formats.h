// The three plug-in formats this installer offers: one table from which the screen, the settings file and
// panel, the install run, status detection, the benchmark and the end-to-end harness take what they need.
#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Every per-format array uses this order.
enum PluginFormat
{
    VST3 = 0,
    CLAP = 1,
    LV2 = 2
};

constexpr int numFormats = 3;

struct FormatInfo
{
    const char* name;            // on the screen, in the settings panel and on the command line
    const char* bundleExtension; // appended to the product's bundle name
    const char* settingsKey;     // the install folder's attribute in the shared settings file
    const char* defaultFolder;   // the install folder below the home folder
    const char* archiveFile;     // the embedded archive, as the payload build names it
    const char* iconFile;        // the embedded icon
};

// tests/e2e/harness.py reads these rows: keep one row a line, the fields in the order of FormatInfo.
inline constexpr std::array<FormatInfo, numFormats> formatTable{ {
    { "VST3", ".vst3", "VST3_Path", ".vst3", "vst3.zip", "icon_vst3.svg" },
    { "CLAP", ".clap", "CLAP_Path", ".clap", "clap.zip", "icon_clap.svg" },
    { "LV2", ".lv2", "LV2_Path", ".lv2", "lv2.zip", "icon_lv2.svg" },
} };

// The format with exactly this name or settings key; -1 for none.
int formatWithName (const juce::String& name);
int formatWithSettingsKey (const juce::String& key);

// An embedded file: null and 0 when the build carries no such file.
struct EmbeddedFile
{
    const void* data = nullptr;
    size_t size = 0;
};

EmbeddedFile embeddedFile (const char* originalFileName);

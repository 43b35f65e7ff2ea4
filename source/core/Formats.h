// The plug-in formats this installer offers: one table from which the screen, the settings file and
// panel, the install run, status detection, the benchmark and the end-to-end harness take what they need.
#pragma once

#include <juce_core/juce_core.h>

#include <iterator>
#include <vector>

// The built-in formats' rows in the table below.
enum PluginFormat
{
    VST3 = 0,
    CLAP = 1,
    LV2 = 2
};

struct FormatInfo
{
    const char* name;            // on the screen, in the settings panel and on the command line
    const char* bundleExtension; // appended to the product's bundle name
    const char* settingsKey;     // the install folder's attribute in the shared settings file
    const char* defaultFolder;   // the install folder below the home folder
    const char* archiveFile;     // the embedded archive, as the payload build names it
    const char* iconFile;        // the embedded icon
    int settingsOrder;           // the place of settingsKey in a newly written settings file
};

// tests/e2e/harness.py reads these rows: keep one row a line, the fields in the order of FormatInfo.
inline constexpr FormatInfo formatTable[] = {
    { "VST3", ".vst3", "VST3_Path", ".vst3", "vst3.zip", "icon_vst3.svg", 1 },
    { "CLAP", ".clap", "CLAP_Path", ".clap", "clap.zip", "icon_clap.svg", 0 },
    { "LV2", ".lv2", "LV2_Path", ".lv2", "lv2.zip", "icon_lv2.svg", 2 },
};

// Every per-format array has this size and the table's order.
constexpr int numFormats = (int) std::size (formatTable);

// A run of format rows: the built-in table, or one that a test makes.
class FormatList
{
public:
    constexpr FormatList (const FormatInfo* rows, size_t count)
        : first (rows)
        , length (count)
    {
    }

    template <size_t count>
    constexpr FormatList (const FormatInfo (&rows)[count])
        : FormatList (rows, count)
    {
    }

    FormatList (const std::vector<FormatInfo>& rows)
        : FormatList (rows.data(), rows.size())
    {
    }

    constexpr size_t size() const { return length; }
    constexpr const FormatInfo& operator[] (size_t i) const { return first[i]; }
    constexpr const FormatInfo* begin() const { return first; }
    constexpr const FormatInfo* end() const { return first + length; }

private:
    const FormatInfo* first;
    size_t length;
};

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

// The shared settings file of all Veltrona installers: where it lives, reading it, creating it, and
// rewriting one key. Needs no window.
#pragma once

#include "Formats.h"

#include <juce_core/juce_core.h>
#include <vector>

namespace SettingsFile
{
// Only a regular file up to this size is read; anything else is never read or replaced.
constexpr juce::int64 maximumSize = 1 << 20;

// What looking for the file found.
enum class ReadStatus
{
    read,
    missing,
    notRegularFile, // a device, a FIFO, a folder, a broken link, ...
    tooLarge,
    cannotRead, // with the errno
    notXml
};

struct ReadOutcome
{
    ReadStatus status = ReadStatus::missing;
    int error = 0;
};

struct Document
{
    ReadOutcome outcome;
    std::unique_ptr<juce::XmlElement> root; // set when the status is read
};

// Why a file was not used, for people ("is not a regular file"); empty when it was read or is missing.
juce::String describe (const ReadOutcome& outcome);

// "PluginManagerSettings.txt" inside the given settings folder; none for no folder.
juce::File fileIn (const juce::File& settingsFolder);

// The default install folders for a home folder, one for each format in the list's order: ~/.vst3, ~/.clap,
// ~/.lv2 for the built-in table.
std::vector<juce::File> defaultInstallFolders (const juce::File& home, FormatList formats = formatTable);

// A path read from the file. An empty path gives an empty File (a format that is not configured); a
// leading "~" is the home folder with the rest applied to it ("~/../x" is x beside it; nothing without a
// home); a relative path is taken from the working folder. A path too long for the system is kept as
// written, to be reported, and never parsed.
juce::File pathToFolder (const juce::String& path, const juce::File& home);

namespace testing
{
    // Called between the file's type check and its opening, so that a test can swap another file in there.
    extern void (*beforeOpen) (const juce::String& path);
} // namespace testing

// Reads the file if it is a regular file of at most maximumSize bytes, without ever blocking on it.
Document readDocument (const juce::File& file);

// The document as written: declaration, root "Plugin_Manager_Settings" with the note and then each format's
// path (installFolders follows the list's order) in the formats' settingsOrder: CLAP, VST3, LV2 for the
// built-in table.
std::unique_ptr<juce::XmlElement> createDefaultDocument (const std::vector<juce::File>& installFolders,
                                                         FormatList formats = formatTable);

// Writes the document in the file's layout (CR LF, 60-column attribute wrapping) through a temporary file
// and a rename. A link is written through: its final target is replaced, in the target's folder. Never
// creates the folder, never replaces anything but a regular file, never rewrites a file without its owner's
// write permission; a rewritten file keeps its mode. Returns false if nothing was written.
bool writeDocument (const juce::XmlElement& root, const juce::File& file);

// A regular file (links followed) whose owner has no write permission: never rewritten.
bool isReadOnly (const juce::File& file);

// Start-up: reads the file into installFolders, one for each format of the list (making none of them), or
// creates it with the folders given when it is missing and its folder exists. A file that cannot be read is
// left alone.
ReadOutcome readOrCreate (const juce::File& settingsFile,
                          std::vector<juce::File>& installFolders,
                          const juce::File& home,
                          FormatList formats = formatTable);

// Why a setting was not stored; none when it was.
enum class WriteProblem
{
    none,
    notRewritable,    // the file cannot be read, is not XML, or could not be replaced
    invalidUtf8,      // the value
    controlCharacter, // the value holds one (a NUL, a line break, ESC, DEL, C1, ...)
    tooLarge,         // the file would grow past maximumSize
    doesNotReadBack   // the file written would not give the value back
};

struct WriteResult
{
    WriteProblem problem = WriteProblem::none;
    explicit operator bool() const { return problem == WriteProblem::none; }
};

// The checks on a value's own characters: invalidUtf8, controlCharacter or none. Worth making on text as
// given, before it becomes a path: path handling decodes broken UTF-8 into other characters.
WriteProblem checkValue (const juce::String& value);

// Why a value was refused, for people ("holds a control character"); empty for none and notRewritable.
juce::String describe (WriteProblem problem);

// Sets one attribute (keeping the order of the others, appending a missing one) and rewrites the file. Never
// writes a file that the next read would refuse or read differently: such a value is refused and the file
// left as it was. Does nothing if the file cannot be read.
WriteResult writeSetting (const juce::File& settingsFile, const juce::String& key, const juce::String& value);
} // namespace SettingsFile

// Where a command's words go, and whether they got there: results on stdout (none when quiet), notes and errors
// on stderr after the program's name, each with its control characters shown escaped (paths and versions come
// from outside). A command ends with finish(), which turns a failed write into exit 1.
#pragma once

#include <juce_core/juce_core.h>

#include <ostream>
#include <string>

class CliOutput final
{
public:
    CliOutput (std::ostream& out, std::ostream& err, bool quiet = false);

    // A result line for people; not when quiet.
    void line (const juce::String& text);

    // Text as it is (JSON, the status table): asked for by name, so printed when quiet too.
    void text (const std::string& text);

    // "vl_installer: " + text on stderr: an error, always printed.
    void error (const juce::String& text);

    // "vl_installer: " + text on stderr for something that is not an error (waiting, a folder made); not when quiet.
    void note (const juce::String& text);

    std::ostream& errorStream() { return err; }

    // Flushes both streams. A write to stdout that failed is said on stderr; either failure makes exit 1.
    int finish (int exitCode);

private:
    std::ostream& out;
    std::ostream& err;
    const bool quiet;
};

// JSON for scripts: a string with quotes; a byte that is not part of valid UTF-8 is given as \u00XX of the byte
// itself, so a path of raw bytes can be told apart from its UTF-8 reading.
std::string jsonString (const char* bytes);
std::string jsonString (const juce::String& text);

// A JSON string, or null for empty text.
std::string jsonStringOrNull (const juce::String& text);

// An array of the given JSON values, one a line, lines ending in LF.
std::string jsonArray (const std::vector<std::string>& values, bool oneALine);

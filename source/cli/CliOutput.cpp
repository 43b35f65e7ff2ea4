// The command line's output: checked writes, and JSON without a framework's line ends.
#include "CliOutput.h"

#include "ProjectInfo.h"
#include "TerminalText.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
// The length of the valid UTF-8 sequence at bytes, or 0.
size_t utf8SequenceLength (const unsigned char* bytes)
{
    const auto lead = bytes[0];
    // The lead byte sets the length: 0x80 to 0xc1 give 0, being continuation bytes or leads of
    // overlong forms. The test for 3 has no upper bound, so 0xf5 and above come out as 3 until the
    // next check resets them.
    size_t length = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 && lead <= 0xdf ? 2 : 0;

    if (lead >= 0xf5)
        length = 0;

    // Stops at the first byte that does not continue the sequence. The string's closing zero is
    // such a byte, so a sequence cut short is never read past its end.
    for (size_t i = 1; i < length; ++i)
        if ((bytes[i] & 0xc0) != 0x80)
            return 0;

    // Overlong forms, surrogates and values past U+10FFFF.
    if ((lead == 0xe0 && bytes[1] < 0xa0) || (lead == 0xed && bytes[1] >= 0xa0) || (lead == 0xf0 && bytes[1] < 0x90)
        || (lead == 0xf4 && bytes[1] >= 0x90))
        return 0;

    return length;
}

std::string escapedByte (unsigned char byte)
{
    char text[8];
    std::snprintf (text, sizeof (text), "\\u%04x", byte);
    return text;
}
} // namespace

CliOutput::CliOutput (std::ostream& outStream, std::ostream& errStream, bool quietRun)
    : out (outStream)
    , err (errStream)
    , quiet (quietRun)
{
}

void CliOutput::line (const juce::String& text)
{
    if (! quiet)
        out << TerminalText::escaped (text) << "\n";
}

void CliOutput::text (const std::string& text) { out << text; }

void CliOutput::error (const juce::String& text)
{
    err << ProjectInfo::projectName << ": " << TerminalText::escaped (text) << std::endl;
}

void CliOutput::note (const juce::String& text)
{
    if (! quiet)
        error (text);
}

int CliOutput::finish (int exitCode)
{
    // Cleared first, so a reason given below comes from this flush. If an earlier write had
    // already failed, errno may stay 0 and the plain "write failed" is said.
    errno = 0;
    out.flush();

    if (out.fail())
    {
        const auto reason = errno != 0 ? juce::String (std::strerror (errno)) : juce::String ("write failed");
        error ("cannot write to standard output: " + reason.toLowerCase());
        // The larger code wins, so an exit code of 2 is not lowered to 1.
        exitCode = juce::jmax (exitCode, 1);
    }

    err.flush();

    // Checked last, so it also catches a failure to print the message about stdout.
    if (err.fail())
        exitCode = juce::jmax (exitCode, 1);

    return exitCode;
}

std::string jsonString (const char* bytes)
{
    std::string json ("\"");

    for (auto* at = (const unsigned char*) bytes; *at != 0;)
    {
        const auto byte = *at;

        if (byte == '"' || byte == '\\')
            json += { '\\', (char) byte };
        else if (byte == '\n')
            json += "\\n";
        else if (byte == '\t')
            json += "\\t";
        else if (byte < 0x20 || byte == 0x7f)
            json += escapedByte (byte);
        else if (byte < 0x80)
            json += (char) byte;
        else if (const auto length = utf8SequenceLength (at); length > 0)
        {
            json.append ((const char*) at, length);
            // Steps over the whole sequence; the increment at the loop's end would land inside it.
            at += length;
            continue;
        }
        else
            json += escapedByte (byte);

        ++at;
    }

    return json + "\"";
}

std::string jsonString (const juce::String& text) { return jsonString (text.toRawUTF8()); }

std::string jsonStringOrNull (const juce::String& text) { return text.isEmpty() ? "null" : jsonString (text); }

std::string jsonArray (const std::vector<std::string>& values, bool oneALine)
{
    if (values.empty())
        return "[]";

    // With oneALine, the values 1 and 2 become "[", "  1,", "  2" and "]" on four lines; otherwise
    // "[1, 2]".
    const std::string open = oneALine ? "[\n  " : "[", separator = oneALine ? ",\n  " : ", ",
                      close = oneALine ? "\n]" : "]";
    std::string json (open);

    for (size_t i = 0; i < values.size(); ++i)
        json += (i == 0 ? "" : separator) + values[i];

    return json + close;
}

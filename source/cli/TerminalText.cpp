// Escaping for the text output of the command line.
#include "TerminalText.h"

namespace TerminalText
{
namespace
{
    bool isBidiOrSeparator (juce::juce_wchar c)
    {
        return c == 0x200e || c == 0x200f || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
    }

    // What a string holding broken UTF-8 can decode to: never sent on, so that the output stays UTF-8.
    bool isNoCharacter (juce::juce_wchar c) { return (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff; }
} // namespace

juce::String escaped (const juce::String& text)
{
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '\\')
            out << "\\\\";
        else if (c == '\n')
            out << "\\n";
        else if (c == '\r')
            out << "\\r";
        else if (c == '\t')
            out << "\\t";
        else if (c == 0x1b)
            out << "\\e";
        else if (c < 0x20 || c == 0x7f)
            out << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else if ((c >= 0x80 && c <= 0x9f) || isBidiOrSeparator (c) || isNoCharacter (c))
            out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
        else
            out << juce::String::charToString (c);
    }

    return out;
}
} // namespace TerminalText

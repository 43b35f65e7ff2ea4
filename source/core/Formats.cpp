// Looking formats up in the table, and their embedded files in the resource table.
#include "Formats.h"

#include "BinaryData.h"

#include <cstring>

namespace
{
// The lookup behind both functions below, with the column to search passed as a pointer to member.
// The match is exact and case-sensitive, and the first matching row wins.
template <typename Field>
int formatWhere (Field field, const juce::String& value)
{
    for (int i = 0; i < numFormats; ++i)
        if (value == formatTable[(size_t) i].*field)
            return i;

    return -1;
}
} // namespace

int formatWithName (const juce::String& name) { return formatWhere (&FormatInfo::name, name); }

int formatWithSettingsKey (const juce::String& key) { return formatWhere (&FormatInfo::settingsKey, key); }

EmbeddedFile embeddedFile (const char* originalFileName)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        if (std::strcmp (BinaryData::originalFilenames[i], originalFileName) != 0)
            continue;

        // getNamedResource wants the resource's identifier, not the file name matched above, and
        // writes the length into size.
        int size = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        return { data, (size_t) size };
    }

    return {};
}

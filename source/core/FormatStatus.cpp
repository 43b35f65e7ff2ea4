// Format status detection: the installed bundle of a format, its version, and the text that states it.
#include "FormatStatus.h"
#include "Formats.h"
#include "Paths.h"

#include <cstring>

namespace
{
// The top-level "Version" of a VST3 bundle's module information, or empty text.
juce::String readVst3Version (const juce::File& bundle)
{
    const auto moduleInfo = bundle.getChildFile ("Contents/Resources/moduleinfo.json");

    if (! moduleInfo.existsAsFile())
        return {};

    juce::var parsed;

    // A damaged file gives empty text, as a missing one does: the version is unknown, which is no
    // error to the callers.
    if (juce::JSON::parse (moduleInfo.loadFileAsString(), parsed).failed())
        return {};

    if (auto* object = parsed.getDynamicObject())
        return object->getProperty ("Version").toString();

    return {};
}

// The integer after the first "minorVersion" or "microVersion" word in Turtle text; -1 for none.
int turtleInteger (const juce::String& text, const char* property)
{
    // A mention not followed by a number is passed over and the search goes on one character
    // later. In "lv2:minorVersion 4 ;" the rest is trimmed to "4 ;", which gives 4.
    for (auto at = text.indexOf (property); at >= 0; at = text.indexOf (at + 1, property))
    {
        auto rest = text.substring (at + (int) strlen (property));

        // The full IRI form ends the name with '>'.
        if (rest.startsWithChar ('>'))
            rest = rest.substring (1);

        rest = rest.trimStart();

        if (rest.isNotEmpty() && juce::CharacterFunctions::isDigit (rest[0]))
            return rest.getIntValue();
    }

    return -1;
}

// An LV2 bundle's version from the Turtle files at its top level; files of unusual size are not read.
juce::String readLv2Version (const juce::File& bundle)
{
    int minor = -1, micro = -1;

    // The two numbers may come from different files; for each, the first file that holds it wins.
    for (const auto& file : bundle.findChildFiles (juce::File::findFiles, false, "*.ttl"))
    {
        // A file of exactly 1 MiB is still read.
        if (file.isSymbolicLink() || file.getSize() > 1024 * 1024)
            continue;

        const auto text = file.loadFileAsString();

        if (minor < 0)
            minor = turtleInteger (text, "minorVersion");

        if (micro < 0)
            micro = turtleInteger (text, "microVersion");
    }

    // The minor number is required, the micro number is not: minor 4 without a micro gives "4.0",
    // while a micro alone gives no version.
    if (minor < 0)
        return {};

    return juce::String (minor) + "." + juce::String (juce::jmax (0, micro));
}
} // namespace

// Reads what the bundle says of itself, without comparing it with anything. A link, a bundle that
// is a single file, or a format other than VST3 and LV2 gives empty text, which callers take as
// unknown.
juce::String declaredBundleVersion (int format, const juce::File& bundle)
{
    if (bundle.isSymbolicLink() || ! bundle.isDirectory())
        return {};

    if (format == VST3)
        return readVst3Version (bundle);

    if (format == LV2)
        return readLv2Version (bundle);

    return {};
}

// Only builds the path; whether something is there is left to the caller. The format is checked
// before it indexes the table, and an empty File stands for no possible path.
juce::File installedBundle (int format, const juce::File& installFolder, const juce::String& productName)
{
    if (! isConfiguredFolder (installFolder) || format < 0 || format >= numFormats)
        return {};

    return installFolder.getChildFile (productName + formatTable[(size_t) format].bundleExtension);
}

// A quick look that checks existence and, for VST3 alone, the declared version. It does not
// compare contents, so it never reports the modified state.
FormatStatus detectFormatStatus (int format,
                                 const juce::File& installFolder,
                                 const juce::String& productName,
                                 const juce::String& productVersion)
{
    FormatStatus status;

    if (! isConfiguredFolder (installFolder))
    {
        status.state = FormatStatus::notConfigured;
        return status;
    }

    const auto bundle = installedBundle (format, installFolder, productName);

    if (bundle == juce::File() || ! bundle.exists())
        return status;

    if (format == VST3)
        status.installedVersion = readVst3Version (bundle);

    // Natural order compares runs of digits as numbers, so 1.9.0 is older than 1.10.0, which plain
    // text order would reverse. An unknown version, an equal one or a newer one counts as
    // installed.
    const auto older =
        status.installedVersion.isNotEmpty() && status.installedVersion.compareNatural (productVersion) < 0;

    status.state = older ? FormatStatus::needsUpdate : FormatStatus::installed;
    return status;
}

// The first three states return before the version is looked at, so it shows only for an installed
// or outdated bundle, as in "v1.2.0 NEEDS UPDATE". Without a known version the prefix is left out.
juce::String statusCaption (const FormatStatus& status)
{
    if (status.state == FormatStatus::notInstalled)
        return "NOT INSTALLED";

    if (status.state == FormatStatus::notConfigured)
        return "NOT CONFIGURED";

    if (status.state == FormatStatus::modified)
        return "MODIFIED";

    const auto prefix = status.installedVersion.isNotEmpty() ? "v" + status.installedVersion + " " : juce::String();
    return prefix + (status.state == FormatStatus::needsUpdate ? "NEEDS UPDATE" : "INSTALLED");
}

// Format status detection: the installed bundle of a format, its version, and the text that states it.
#include "FormatStatus.h"
#include "Formats.h"
#include "Paths.h"

namespace
{
// The top-level "Version" of a VST3 bundle's module information, or empty text.
juce::String readVst3Version (const juce::File& bundle)
{
    const auto moduleInfo = bundle.getChildFile ("Contents/Resources/moduleinfo.json");

    if (! moduleInfo.existsAsFile())
        return {};

    juce::var parsed;

    if (juce::JSON::parse (moduleInfo.loadFileAsString(), parsed).failed())
        return {};

    if (auto* object = parsed.getDynamicObject())
        return object->getProperty ("Version").toString();

    return {};
}
} // namespace

juce::File installedBundle (int format, const juce::File& installFolder, const juce::String& productName)
{
    if (! isConfiguredFolder (installFolder) || format < 0 || format >= numFormats)
        return {};

    return installFolder.getChildFile (productName + formatTable[(size_t) format].bundleExtension);
}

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

    const auto older =
        status.installedVersion.isNotEmpty() && status.installedVersion.compareNatural (productVersion) < 0;

    status.state = older ? FormatStatus::needsUpdate : FormatStatus::installed;
    return status;
}

juce::String statusCaption (const FormatStatus& status)
{
    if (status.state == FormatStatus::notInstalled)
        return "NOT INSTALLED";

    if (status.state == FormatStatus::notConfigured)
        return "NOT CONFIGURED";

    const auto prefix = status.installedVersion.isNotEmpty() ? "v" + status.installedVersion + " " : juce::String();
    return prefix + (status.state == FormatStatus::needsUpdate ? "NEEDS UPDATE" : "INSTALLED");
}

// What is installed for a format: not installed, installed, older than the version carried, or nothing to
// look at because the format has no usable install folder.
// A pure function of the file system; nothing is cached.
#pragma once

#include <juce_core/juce_core.h>

struct FormatStatus
{
    enum State
    {
        notInstalled,
        installed,
        needsUpdate,
        notConfigured,
        modified // differs from the bundle carried, and declares no older version
    };

    State state = notInstalled;
    juce::String installedVersion;
};

// The version a bundle declares in files that need no code loaded: a VST3's module information, an LV2's
// Turtle (lv2:minorVersion and lv2:microVersion, as "minor.micro"). Empty when it declares none, and for CLAP.
juce::String declaredBundleVersion (int format, const juce::File& bundle);

// The installed bundle of a format: installFolder / (productName + extension). Invalid when the folder is
// not configured (empty, or too long for the system).
juce::File installedBundle (int format, const juce::File& installFolder, const juce::String& productName);

FormatStatus detectFormatStatus (int format,
                                 const juce::File& installFolder,
                                 const juce::String& productName,
                                 const juce::String& productVersion);

// "NOT INSTALLED", "v2.3.0 INSTALLED", "v2.2.9 NEEDS UPDATE", "INSTALLED" (no version read), "NOT CONFIGURED",
// "MODIFIED".
juce::String statusCaption (const FormatStatus& status);

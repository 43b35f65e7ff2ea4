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
        notConfigured
    };

    State state = notInstalled;
    juce::String installedVersion;
};

// The installed bundle of a format: installFolder / (productName + extension). Invalid when the folder is
// not configured (empty, or too long for the system).
juce::File installedBundle (int format, const juce::File& installFolder, const juce::String& productName);

FormatStatus detectFormatStatus (int format,
                                 const juce::File& installFolder,
                                 const juce::String& productName,
                                 const juce::String& productVersion);

// "NOT INSTALLED", "v2.3.0 INSTALLED", "v2.2.9 NEEDS UPDATE", "INSTALLED" (no version read), "NOT CONFIGURED".
juce::String statusCaption (const FormatStatus& status);

// The other copies of a bundle that hosts may load: the system folders of each format and the folders in its
// path variable (LV2_PATH, CLAP_PATH, VST3_PATH). Reads only files.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// The folders hosts scan for a format besides the user's own, in the order hosts look: the path variable's
// folders, then the system folders below systemRoot ("/" outside tests).
juce::Array<juce::File> hostScanFolders (int format, const juce::File& systemRoot, const juce::String& pathVariable);

// The name of a format's path variable: "LV2_PATH".
juce::String pathVariableName (int format);

// Where --system installs a format, below systemRoot: /usr/local/lib/vst3, /usr/local/lib/lv2, /usr/lib/clap
// (CLAP names no folder below /usr/local).
juce::File systemInstallFolder (int format, const juce::File& systemRoot);

// The root the system folders are looked up below: VL_SYSTEM_ROOT when set (tests only), else "/".
juce::File systemRoot();

struct BundleCopy
{
    juce::File bundle;
    juce::String version; // empty when unknown
};

// Every bundle named bundleName in the folders, other than ownBundle (the same file under any name counts as
// the same), each once. version: works out a copy's version, empty when unknown.
std::vector<BundleCopy> findOtherCopies (const juce::Array<juce::File>& folders,
                                         const juce::String& bundleName,
                                         const juce::File& ownBundle,
                                         const std::function<juce::String (const juce::File&)>& version);

// Which copy hosts load when the format says so: LV2 hosts take the highest version its Turtle declares.
// declaredVersions: one per copy, as declaredBundleVersion gives them. Returns the index of the copy, or -1
// when the format leaves it open or two copies tie.
int preferredCopy (int format, const juce::StringArray& declaredVersions);

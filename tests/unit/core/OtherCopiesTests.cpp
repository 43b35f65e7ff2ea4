// Other copies hosts may load: which folders are looked at, which bundles count as other copies, and which copy
// LV2 hosts prefer.
#include "Formats.h"
#include "OtherCopies.h"
#include "TestHome.h"

#include <unistd.h>

namespace
{
// One row gives the versions declared by the copies found, one string per copy, and the choice
// expected among them.
struct PreferenceCase
{
    int format;
    juce::StringArray declared;
    // An index into declared, so 1 means the second copy; -1 means that no copy can be called the
    // preferred one.
    int preferred;
};

// The LV2 rows pin the comparison itself. In the second row 10.0 beats 9.1, although as text "1"
// sorts before "9". The VST3 and CLAP rows stay at -1 even where the versions differ.
const PreferenceCase preferenceCases[] = {
    { LV2, { "1.2", "9.1" }, 1 },
    { LV2, { "10.0", "9.1" }, 0 }, // compared as numbers
    { LV2, { "", "0.1" }, 1 },     // no version is 0.0
    { LV2, { "2.0", "2.0" }, -1 }, // a tie leaves it open
    { LV2, { "2.0" }, -1 },        // one copy needs no choice
    { VST3, { "2.2.9", "2.3.0" }, -1 },
    { CLAP, { "", "" }, -1 },
};
} // namespace

TEST (OtherCopies, LV2HostsPreferTheHigherDeclaredVersionOthersLeaveItOpen)
{
    for (const auto& c : preferenceCases)
    {
        SCOPED_TRACE (c.declared.joinIntoString (" vs "));
        EXPECT_EQ (preferredCopy (c.format, c.declared), c.preferred);
    }
}

TEST (OtherCopies, ThePathVariableComesFirstThenTheSystemFoldersBelowTheRoot)
{
    const juce::File root ("/tmp/root");
    // The variable's four entries leave one folder: the relative one and the empty one are
    // dropped, and /opt/lv2 counts once. It is also taken as written, while the system folders are
    // placed below root.
    const auto folders = hostScanFolders (LV2, root, "/opt/lv2:relative/lv2::/opt/lv2");
    EXPECT_EQ (
        folders,
        juce::Array<juce::File> (
            { juce::File ("/opt/lv2"), root.getChildFile ("usr/lib/lv2"), root.getChildFile ("usr/local/lib/lv2") }));
    EXPECT_EQ (systemInstallFolder (CLAP, root), root.getChildFile ("usr/lib/clap"));
    EXPECT_EQ (systemInstallFolder (VST3, root), root.getChildFile ("usr/local/lib/vst3"));
    EXPECT_EQ (pathVariableName (CLAP), juce::String ("CLAP_PATH"));
}

class OtherCopiesTest : public TemporaryHome
{
};

TEST_F (OtherCopiesTest, TheOwnBundleUnderAnyNameIsNoOtherCopyAndEachCopyCountsOnce)
{
    const auto own = home.getChildFile (".lv2/Quillon.lv2");
    const auto copy = home.getChildFile ("system/lv2/Quillon.lv2");
    ASSERT_TRUE (own.createDirectory() && copy.createDirectory());
    home.getChildFile ("linked").createDirectory();
    ASSERT_EQ (symlink (own.getFullPathName().toRawUTF8(),
                        home.getChildFile ("linked/Quillon.lv2").getFullPathName().toRawUTF8()),
               0);
    home.getChildFile ("empty").createDirectory();

    // Only system/lv2 may yield a copy. The first folder reaches the own bundle through a link,
    // the second holds it directly, the fourth repeats the third with a trailing slash, and the
    // last two have nothing to find.
    const juce::Array<juce::File> folders{ home.getChildFile ("linked"),     home.getChildFile (".lv2"),
                                           home.getChildFile ("system/lv2"), home.getChildFile ("system/lv2/"),
                                           home.getChildFile ("empty"),      home.getChildFile ("missing") };
    // The version reader returns the name of the bundle's parent folder, so "lv2" below shows that
    // it was handed the copy in system/lv2; the own bundle would have given ".lv2" or "linked".
    const auto copies = findOtherCopies (folders,
                                         "Quillon.lv2",
                                         own,
                                         [] (const juce::File& b) { return b.getParentDirectory().getFileName(); });

    ASSERT_EQ (copies.size(), 1u);
    EXPECT_EQ (copies[0].bundle, copy);
    EXPECT_EQ (copies[0].version, juce::String ("lv2"));
}

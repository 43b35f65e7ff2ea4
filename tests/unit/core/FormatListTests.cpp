// A format added as one more row: the settings file and the install engine take it with no other change.
#include "Formats.h"
#include "InstallEngine.h"
#include "SettingsFile.h"
#include "AttributeNames.h"
#include "TestHome.h"
#include "ZipTestArchive.h"

#include <mutex>
#include <set>
#include <vector>

namespace
{
// The built-in rows and a fourth that no build carries.
std::vector<FormatInfo> fourFormats()
{
    std::vector<FormatInfo> rows (std::begin (formatTable), std::end (formatTable));
    rows.push_back ({ "AAX", ".aaxplugin", "AAX_Path", ".aax", "aax.zip", "icon_aax.svg", 3 });
    return rows;
}
} // namespace

class FormatListTest : public TemporaryHome
{
protected:
    const std::vector<FormatInfo> formats = fourFormats();
};

TEST_F (FormatListTest, AFourthRowGetsItsFolderAndItsPlaceInTheSettingsFile)
{
    const auto settingsFile = SettingsFile::fileIn (home.getChildFile ("Music/Veltrona"));
    ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());

    auto folders = SettingsFile::defaultInstallFolders (home, formats);
    ASSERT_EQ (folders.size(), 4u);
    EXPECT_EQ (folders[3], home.getChildFile (".aax"));

    // First start: the new key is written after the others, as its settings order says.
    SettingsFile::readOrCreate (settingsFile, folders, home, formats);
    EXPECT_EQ (attributeNames (settingsFile),
               (std::vector<std::string>{ "Important_Note:", "CLAP_Path", "VST3_Path", "LV2_Path", "AAX_Path" }));

    // A later start reads the fourth folder back; only a run that installs into it makes it.
    ASSERT_TRUE (SettingsFile::writeSetting (settingsFile, "AAX_Path", "~/Pro/AAX"));
    std::vector<juce::File> read;
    SettingsFile::readOrCreate (settingsFile, read, home, formats);
    ASSERT_EQ (read.size(), 4u);
    EXPECT_EQ (read[3], home.getChildFile ("Pro/AAX"));
    EXPECT_FALSE (read[3].exists());
    EXPECT_EQ (read[LV2], home.getChildFile (".lv2"));
}

TEST_F (FormatListTest, ARunInstallsAndRemovesEveryRowsBundle)
{
    // One archive per row, each holding the product's bundle of that format.
    std::vector<juce::MemoryBlock> archives;
    std::vector<InstallJob> jobs;
    const auto folders = SettingsFile::defaultInstallFolders (home, formats);

    for (size_t i = 0; i < formats.size(); ++i)
    {
        const std::string bundle = std::string ("Quillon") + formats[i].bundleExtension;
        archives.push_back (ZipTestArchive::build (
            { ZipTestArchive::folder (bundle + "/"), ZipTestArchive::file (bundle + "/format.txt", formats[i].name) }));
    }

    for (size_t i = 0; i < formats.size(); ++i)
        jobs.push_back ({ true,
                          folders[i],
                          juce::String ("Quillon") + formats[i].bundleExtension,
                          archives[i].getData(),
                          archives[i].getSize() });

    std::mutex lock;
    std::set<int> ended;
    RunOptions options;
    options.formatDone = [&] (int format)
    {
        const std::lock_guard<std::mutex> guard (lock);
        ended.insert (format);
    };

    const auto installed = InstallEngine::run (jobs, false, options);
    ASSERT_EQ (installed.size(), formats.size());
    EXPECT_EQ (ended, (std::set<int>{ 0, 1, 2, 3 }));

    for (size_t i = 0; i < formats.size(); ++i)
    {
        EXPECT_TRUE (installed[i].attempted && installed[i].succeeded()) << formats[i].name;
        EXPECT_EQ (folders[i].getChildFile (jobs[i].bundleName + "/format.txt").loadFileAsString(), formats[i].name);
    }

    // Only the new format is removed when only it is selected.
    for (auto& job : jobs)
        job.selected = &job == &jobs.back();

    const auto removed = InstallEngine::run (jobs, true);
    ASSERT_EQ (removed.size(), formats.size());
    EXPECT_TRUE (removed[3].attempted && removed[3].succeeded());
    EXPECT_FALSE (folders[3].getChildFile (jobs[3].bundleName).exists());

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE (removed[i].attempted) << formats[i].name;
        EXPECT_TRUE (folders[i].getChildFile (jobs[i].bundleName).isDirectory()) << formats[i].name;
    }
}

// The shared settings file: reading it at start-up, creating it with the defaults, rewriting one key.
#include "SettingsFile.h"
#include "Formats.h"
#include "Paths.h"
#include "SettingsXml.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsFile
{
namespace testing
{
    void (*beforeOpen) (const juce::String& path) = nullptr;
} // namespace testing

namespace
{
    const char* const rootTag = "Plugin_Manager_Settings";
    const char* const noteKey = "Important_Note:";

    const char* const noteText =
        "These are the paths that all Veltrona installers will use for their respective formats. Edit them to "
        "personal taste, but keep in mind that some formats have specific homes. Use this feature at your own "
        "risk; follow the naming and separator conventions exactly as you see them, or you could end up with "
        "unintended consequences. If you delete this file, the next time you run the Plugin Manager for any VL "
        "product, a new one with the default locations will be written.";

    ReadOutcome outcomeOf (ReadStatus status, int error = 0) { return { status, error }; }

    // The bytes of a regular file of at most maximumSize bytes. The type is checked before opening (opening a
    // device can have effects) and again on the open descriptor, which never blocks (a FIFO swapped in).
    ReadOutcome loadRegularFile (const juce::String& path, juce::MemoryBlock& data)
    {
        struct stat info;

        if (lstat (path.toRawUTF8(), &info) != 0)
            return errno == ENOENT || errno == ENOTDIR ? outcomeOf (ReadStatus::missing)
                                                       : outcomeOf (ReadStatus::cannotRead, errno);

        if (stat (path.toRawUTF8(), &info) != 0)
            return errno == ENOENT ? outcomeOf (ReadStatus::notRegularFile) : outcomeOf (ReadStatus::cannotRead, errno);

        if (! S_ISREG (info.st_mode))
            return outcomeOf (ReadStatus::notRegularFile);

        if (info.st_size > maximumSize)
            return outcomeOf (ReadStatus::tooLarge);

        if (testing::beforeOpen != nullptr)
            testing::beforeOpen (path);

        const auto fd = open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

        if (fd < 0)
            return outcomeOf (ReadStatus::cannotRead, errno);

        auto outcome = outcomeOf (ReadStatus::read);

        if (fstat (fd, &info) != 0)
            outcome = outcomeOf (ReadStatus::cannotRead, errno);
        else if (! S_ISREG (info.st_mode))
            outcome = outcomeOf (ReadStatus::notRegularFile);
        else
        {
            // One byte more than allowed tells a file that grew since it was measured.
            data.setSize ((size_t) maximumSize + 1);
            size_t total = 0;

            while (total < data.getSize())
            {
                const auto got = read (fd, static_cast<char*> (data.getData()) + total, data.getSize() - total);

                if (got < 0 && errno == EINTR)
                    continue;

                if (got < 0)
                {
                    outcome = outcomeOf (ReadStatus::cannotRead, errno);
                    break;
                }

                if (got == 0)
                    break;

                total += (size_t) got;
            }

            data.setSize (total);

            if (outcome.status == ReadStatus::read && total > (size_t) maximumSize)
                outcome = outcomeOf (ReadStatus::tooLarge);
        }

        close (fd);
        return outcome;
    }

    // Where a write to the file lands: the file itself when it is missing, the final target of its links when
    // that is a regular file; nothing otherwise.
    juce::File writeTarget (const juce::File& file)
    {
        const auto path = file.getFullPathName();
        struct stat info;

        if (lstat (path.toRawUTF8(), &info) != 0)
            return errno == ENOENT ? file : juce::File();

        const auto isLink = S_ISLNK (info.st_mode);

        if (stat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            return {};

        if (! isLink)
            return file;

        std::unique_ptr<char, decltype (&std::free)> resolved (realpath (path.toRawUTF8(), nullptr), &std::free);
        return resolved != nullptr ? juce::File (juce::CharPointer_UTF8 (resolved.get())) : juce::File();
    }

    // Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates, nothing
    // above U+10FFFF.
    bool isStrictUtf8 (const char* text)
    {
        for (auto* p = reinterpret_cast<const unsigned char*> (text); *p != 0;)
        {
            const auto lead = *p++;

            if (lead < 0x80)
                continue;

            const int extra = lead >= 0xc2 && lead <= 0xdf   ? 1
                              : lead >= 0xe0 && lead <= 0xef ? 2
                              : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                             : -1;

            if (extra < 0)
                return false;

            uint32_t c = lead & (0x3f >> extra);

            for (int i = 0; i < extra; ++i, ++p)
            {
                if ((*p & 0xc0) != 0x80)
                    return false;

                c = (c << 6) | (*p & 0x3f);
            }

            if ((extra == 2 && (c < 0x800 || (c >= 0xd800 && c <= 0xdfff)))
                || (extra == 3 && (c < 0x10000 || c > 0x10ffff)))
                return false;
        }

        return true;
    }

    // C0, DEL and C1: nothing a folder name needs, and what a terminal or an editor would act on.
    bool holdsControlCharacter (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
                return true;
        }

        return false;
    }
} // namespace

juce::String describe (const ReadOutcome& outcome)
{
    switch (outcome.status)
    {
        case ReadStatus::notRegularFile:
            return "is not a regular file";
        case ReadStatus::tooLarge:
            return "is larger than 1 MB";
        case ReadStatus::cannotRead:
            return "cannot be read (" + juce::String (std::strerror (outcome.error)) + ")";
        case ReadStatus::notXml:
            return "is not XML";
        case ReadStatus::read:
        case ReadStatus::missing:
            break;
    }

    return {};
}

juce::File fileIn (const juce::File& settingsFolder)
{
    // Without a folder there is no file: it must never become "/PluginManagerSettings.txt".
    if (settingsFolder == juce::File())
        return {};

    return settingsFolder.getChildFile ("PluginManagerSettings.txt");
}

std::vector<juce::File> defaultInstallFolders (const juce::File& home, FormatList formats)
{
    std::vector<juce::File> folders;

    for (auto& format : formats)
        folders.push_back (home.getChildFile (format.defaultFolder));

    return folders;
}

juce::File pathToFolder (const juce::String& path, const juce::File& home)
{
    // An empty path means "not configured": it must never turn into the working or root folder.
    if (path.isEmpty())
        return {};

    // The framework's path parsing takes quadratic time on long paths full of "./".
    if (! fitsPathLimit (path))
        return juce::File::createFileWithoutCheckingPath (path);

    // The framework would drop "~/.." before expanding "~".
    if (path == "~" || path.startsWith ("~/"))
        return home == juce::File() ? juce::File() : home.getChildFile (path.substring (1).trimCharactersAtStart ("/"));

    if (path.startsWithChar ('/') || path.startsWithChar ('~'))
        return juce::File (path);

    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

Document readDocument (const juce::File& file)
{
    Document document;

    if (file == juce::File())
        return document;

    juce::MemoryBlock data;
    document.outcome = loadRegularFile (file.getFullPathName(), data);

    if (document.outcome.status != ReadStatus::read)
        return document;

    document.root = SettingsXml::parse (data.getData(), data.getSize());

    if (document.root == nullptr)
        document.outcome = outcomeOf (ReadStatus::notXml);

    return document;
}

std::unique_ptr<juce::XmlElement> createDefaultDocument (const std::vector<juce::File>& installFolders,
                                                         FormatList formats)
{
    jassert (installFolders.size() == formats.size());

    std::vector<size_t> order;

    for (size_t i = 0; i < formats.size() && i < installFolders.size(); ++i)
        order.push_back (i);

    std::stable_sort (order.begin(),
                      order.end(),
                      [&] (size_t a, size_t b) { return formats[a].settingsOrder < formats[b].settingsOrder; });

    auto root = std::make_unique<juce::XmlElement> (rootTag);
    root->setAttribute (noteKey, noteText);

    for (const auto format : order)
        root->setAttribute (formats[format].settingsKey, installFolders[format].getFullPathName());

    return root;
}

bool writeDocument (const juce::XmlElement& root, const juce::File& file)
{
    if (file == juce::File())
        return false;

    const auto target = writeTarget (file);

    // The writer would fail on a missing folder anyway; checking first keeps that promise explicit.
    if (target == juce::File() || ! target.getParentDirectory().isDirectory())
        return false;

    // A file its owner made read-only stays as it is; a rewrite keeps the file's mode.
    struct stat info;
    const auto existed = stat (target.getFullPathName().toRawUTF8(), &info) == 0;

    if (existed && (info.st_mode & S_IWUSR) == 0)
        return false;

    // A temporary file beside the target, given the target's mode before anything is in it, then renamed
    // over the target.
    juce::TemporaryFile temporary (target);

    if (! temporary.getFile().create())
        return false;

    if (existed)
        chmod (temporary.getFile().getFullPathName().toRawUTF8(), info.st_mode & 07777);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        root.writeTo (out);
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

bool isReadOnly (const juce::File& file)
{
    struct stat info;
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode)
           && (info.st_mode & S_IWUSR) == 0;
}

ReadOutcome readOrCreate (const juce::File& settingsFile,
                          std::vector<juce::File>& installFolders,
                          const juce::File& home,
                          FormatList formats)
{
    const auto document = readDocument (settingsFile);

    if (document.outcome.status == ReadStatus::missing)
    {
        writeDocument (*createDefaultDocument (installFolders, formats), settingsFile);
        return document.outcome;
    }

    if (document.root == nullptr)
        return document.outcome;

    // Reading makes nothing: an install folder is made by the run that installs into it.
    installFolders.resize (formats.size());

    for (size_t i = 0; i < formats.size(); ++i)
        installFolders[i] = pathToFolder (document.root->getStringAttribute (formats[i].settingsKey), home);

    return document.outcome;
}

juce::String describe (WriteProblem problem)
{
    switch (problem)
    {
        case WriteProblem::invalidUtf8:
            return "is not valid UTF-8";
        case WriteProblem::controlCharacter:
            return "holds a control character";
        case WriteProblem::tooLarge:
            return "would make the settings file larger than 1 MB";
        case WriteProblem::doesNotReadBack:
            return "would not read back from the settings file as written";
        case WriteProblem::none:
        case WriteProblem::notRewritable:
            break;
    }

    return {};
}

WriteProblem checkValue (const juce::String& value)
{
    if (! isStrictUtf8 (value.toRawUTF8()))
        return WriteProblem::invalidUtf8;

    return holdsControlCharacter (value) ? WriteProblem::controlCharacter : WriteProblem::none;
}

WriteResult writeSetting (const juce::File& settingsFile, const juce::String& key, const juce::String& value)
{
    const auto document = readDocument (settingsFile);

    if (document.root == nullptr)
        return { WriteProblem::notRewritable };

    if (const auto problem = checkValue (value); problem != WriteProblem::none)
        return { problem };

    document.root->setAttribute (key, value);

    // The bytes the writer gives, read back as the next start reads them.
    const auto text = document.root->toString();

    if ((juce::int64) text.getNumBytesAsUTF8() > maximumSize)
        return { WriteProblem::tooLarge };

    const auto reread = SettingsXml::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (reread == nullptr || reread->getStringAttribute (key) != value)
        return { WriteProblem::doesNotReadBack };

    return { writeDocument (*document.root, settingsFile) ? WriteProblem::none : WriteProblem::notRewritable };
}
} // namespace SettingsFile

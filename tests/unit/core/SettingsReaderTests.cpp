// The settings reader on hostile bytes: every file is either read for the folder it names or reported as not
// XML, in time proportional to its size, and the file is left as it was.
#include "CaseName.h"
#include "SettingsFile.h"
#include "TestHome.h"

#include <fstream>
#include <sstream>

namespace
{
using Status = SettingsFile::ReadStatus;

// Each row of the table is written to a settings file in a temporary home and read with
// readDocument, then the status, the root element and the VST3 path are compared with the row.
// Small builder functions make the inputs that are too deep, too large or too repetitive to spell
// out. After a refused read the test also tries a write, which must fail, and in both cases the
// bytes on disk must be the ones first written.
struct ReaderCase
{
    const char* what;
    // A std::string because some inputs contain zero bytes, which would end a C string early.
    std::string bytes;
    Status status;
    const char* vst3 = ""; // the VST3_Path read, when the status is read
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReaderCase.
void PrintTo (const ReaderCase& c, std::ostream* out) { *out << c.what; }

// The root counts as the first level: nested (1000) is the root around 999 inner elements.
std::string nested (int depth)
{
    std::string text = "<s VST3_Path=\"/deep\">";

    for (int i = 1; i < depth; ++i)
        text += "<a>";

    for (int i = 1; i < depth; ++i)
        text += "</a>";

    return text + "</s>";
}

std::string utf16le (const std::string& ascii)
{
    std::string out = "\xff\xfe";

    // Correct for ASCII only, where the high byte is zero: 's' becomes 73 00. The list form
    // appends that zero, which a plain "\0" literal would not.
    for (auto c : ascii)
        out += { c, '\0' };

    return out;
}

// A document of exactly the given size: one attribute holding the folder, one padding the rest.
std::string ofSize (size_t size)
{
    const std::string head = "<s VST3_Path=\"/big\" Padding=\"", tail = "\"/>";
    // The fixed parts take 29 and 3 bytes, so a size of 40 gets 8 bytes of padding. The size must
    // be at least 32, as the subtraction is unsigned.
    return head + std::string (size - head.size() - tail.size(), 'p') + tail;
}

// Up to 1 MB of numbered pieces: piece (i) for i = 0, 1, ...
template <typename Piece>
std::string numbered (const std::string& head, Piece piece, const std::string& tail)
{
    std::string text = head;

    for (int i = 0;; ++i)
    {
        const auto next = piece (i);

        // The tail is counted before a piece is added, so the result stays within the size limit
        // and a refusal cannot be put down to tooLarge. This is also the loop's only exit, so a
        // piece must not be empty.
        if (text.size() + next.size() + tail.size() > (size_t) SettingsFile::maximumSize)
            break;

        text += next;
    }

    return text + tail;
}

std::string billionLaughs()
{
    std::string text = "<!DOCTYPE s [<!ENTITY a0 \"lol\">";

    // Each entity refers ten times to the one before, so a9 would expand to 10^9 copies of "lol",
    // three billion characters, from a file of under a kilobyte.
    for (int i = 1; i < 10; ++i)
    {
        text += "<!ENTITY a" + std::to_string (i) + " \"";

        for (int j = 0; j < 10; ++j)
            text += "&a" + std::to_string (i - 1) + ";";

        text += "\">";
    }

    return text + "]><s VST3_Path=\"&a9;\"/>";
}

// Stays above the table, whose initialisers use it.
const auto mb = (size_t) SettingsFile::maximumSize;

// Limits are tested in pairs, at the last accepted value and one past it: depth 1000 and 1001, mb
// and mb + 1. Rows with a document type expect notXml even if no entity is used. The value cut off
// at a zero byte passes its length, 11, since the constructor would otherwise stop after 9. The
// megabytes of attributes and siblings are well formed and within the size limit, yet must be
// refused.
const ReaderCase readerCases[] = {
    { "a processing instruction inside an open element", "<a><?x?>y", Status::notXml },
    { "a processing instruction inside a closed element", "<s VST3_Path=\"/pi\"><?x?>y</s>", Status::read, "/pi" },
    { "an entity declared in a document type", "<!DOCTYPEz [<!ENTITY lol ol;&>]><s h=\"&lol;", Status::notXml },
    { "a character reference cut off in text", "<i>&#x", Status::notXml },
    { "a character reference cut off in a value", std::string ("<g _=\"&#x\0\xff", 11), Status::notXml },
    { "an external entity",
      "<!DOCTYPE s [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><s VST3_Path=\"/e&x;\"/>",
      Status::notXml },
    { "an external document type",
      "<!DOCTYPE s SYSTEM \"file:///etc/hostname\"><s VST3_Path=\"/dtd\"/>",
      Status::notXml },
    { "nested entities a billion laughs long", billionLaughs(), Status::notXml },
    { "elements nested as deep as allowed", nested (1000), Status::read, "/deep" },
    { "elements nested one deeper than allowed", nested (1001), Status::notXml },
    { "a byte order mark", "\xef\xbb\xbf<s VST3_Path=\"/bom\"/>", Status::read, "/bom" },
    { "two-byte characters with a byte order mark",
      utf16le ("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<s VST3_Path=\"/wide/&#252;\"/>"),
      Status::read,
      "/wide/\xc3\xbc" },
    { "carriage returns and a wrapped attribute line",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<s CLAP_Path=\"/c\"\r\n   VST3_Path=\"/crlf\"/>\r\n",
      Status::read,
      "/crlf" },
    { "exactly a megabyte", ofSize (mb), Status::read, "/big" },
    { "one byte over a megabyte", ofSize (mb + 1), Status::tooLarge },
    { "a megabyte of attributes",
      numbered (
          "<s VST3_Path=\"/many\"",
          [] (int i) { return " a" + std::to_string (i) + "=''"; },
          "/>"),
      Status::notXml },
    { "a megabyte of sibling elements",
      numbered (
          "<s VST3_Path=\"/many\">",
          [] (int) { return std::string ("<a/>"); },
          "</s>"),
      Status::notXml },
    { "two roots", "<s VST3_Path=\"/one\"/><s VST3_Path=\"/two\"/>", Status::notXml },
    { "a broken multibyte character in a value", "<s VST3_Path=\"/\xc3\x28\"/>", Status::notXml },
};

std::string bytesOf (const juce::File& file)
{
    std::ostringstream text;
    // Binary mode and a plain stream give the bytes as they are on disk, without going through the
    // code under test.
    text << std::ifstream (file.getFullPathName().toStdString(), std::ios::binary).rdbuf();
    return text.str();
}
} // namespace

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second Test base
// beside the one from TemporaryHome.
class SettingsReader : public TemporaryHome, public ::testing::WithParamInterface<ReaderCase>
{
};

TEST_P (SettingsReader, ReadsTheFolderOrReportsNotXmlAndLeavesTheFile)
{
    const auto& c = GetParam();
    const auto settingsFile = SettingsFile::fileIn (home.getChildFile ("Music/Veltrona"));
    // An ofstream creates a file but not its folder.
    ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the read.
    std::ofstream (settingsFile.getFullPathName().toStdString(), std::ios::binary) << c.bytes;

    const auto document = SettingsFile::readDocument (settingsFile);

    EXPECT_EQ (document.outcome.status, c.status);
    // A root exists exactly when the status is read.
    EXPECT_EQ (document.root != nullptr, c.status == Status::read);

    if (document.root != nullptr)
    {
        EXPECT_EQ (document.root->getStringAttribute ("VST3_Path"), juce::String::fromUTF8 (c.vst3));
    }
    else
    {
        // A file that was not read is not rewritten either.
        EXPECT_FALSE (SettingsFile::writeSetting (settingsFile, "VST3_Path", "/new"));
    }

    EXPECT_EQ (bytesOf (settingsFile), c.bytes);
    // Nor may the read or the refused write leave a temporary file beside it.
    EXPECT_EQ (settingsFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

INSTANTIATE_TEST_SUITE_P (Inputs, SettingsReader, ::testing::ValuesIn (readerCases), CaseName());

// The command line's output: JSON that keeps every byte of a path, and writes that fail turning into exit 1.
#include "CliOutput.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

namespace
{
// A stream buffer that takes nothing, as a full disk does.
class FullBuffer final : public std::streambuf
{
protected:
    int_type overflow (int_type) override { return traits_type::eof(); }
    int sync() override { return -1; }
};

struct JsonCase
{
    const char* bytes;
    const char* json;
};

const JsonCase jsonCases[] = {
    { "/home/ana", "\"/home/ana\"" },
    { "say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\"" },
    { "tab\tline\nbell\x07", "\"tab\\tline\\nbell\\u0007\"" },
    { "/home/caf\xc3\xa9", "\"/home/caf\xc3\xa9\"" },           // UTF-8 is kept as it is
    { "/home/caf\xe9", "\"/home/caf\\u00e9\"" },                // a Latin-1 byte is the byte itself
    { "/x/\xc3", "\"/x/\\u00c3\"" },                            // a sequence cut short
    { "/x/\xc0\xaf", "\"/x/\\u00c0\\u00af\"" },                 // an overlong slash
    { "/x/\xed\xa0\x80", "\"/x/\\u00ed\\u00a0\\u0080\"" },      // a surrogate
    { "\xf0\x9f\x8e\xb5 notes", "\"\xf0\x9f\x8e\xb5 notes\"" }, // four bytes
};
} // namespace

TEST (CliOutput, JsonStringsKeepEveryByteOfAPath)
{
    for (const auto& c : jsonCases)
    {
        SCOPED_TRACE (c.json);
        EXPECT_EQ (jsonString (c.bytes), c.json);
    }
}

TEST (CliOutput, JsonArraysEndLinesInLineFeedsOnly)
{
    EXPECT_EQ (jsonArray ({ "1", "2" }, true), "[\n  1,\n  2\n]");
    EXPECT_EQ (jsonArray ({ "1", "2" }, false), "[1, 2]");
    EXPECT_EQ (jsonArray ({}, true), "[]");
}

TEST (CliOutput, AFailedWriteToStandardOutputExits1AndSaysSo)
{
    FullBuffer full;
    std::ostream out (&full);
    std::ostringstream err;
    CliOutput output (out, err);
    output.line ("VST3: installed");
    EXPECT_EQ (output.finish (0), 1);
    EXPECT_EQ (err.str().rfind ("vl_installer: cannot write to standard output", 0), 0u) << err.str();
}

TEST (CliOutput, QuietKeepsErrorsAndWhatWasAskedForByName)
{
    std::ostringstream out, err;
    CliOutput output (out, err, true);
    output.line ("VST3: installed");
    output.note ("waiting");
    output.text ("[]\n");
    output.error ("CLAP: disk full: /home/ana/.clap");
    EXPECT_EQ (output.finish (1), 1);
    EXPECT_EQ (out.str(), "[]\n");
    EXPECT_EQ (err.str(), "vl_installer: CLAP: disk full: /home/ana/.clap\n");
}

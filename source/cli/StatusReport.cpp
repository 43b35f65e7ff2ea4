// --status: the checked state of each format and the other copies of its bundle.
#include "StatusReport.h"

#include "CliOutput.h"
#include "Formats.h"
#include "TerminalText.h"

namespace StatusReport
{
namespace
{
    // In the order of FormatStatus::State.
    const char* const words[] = { "not installed", "installed", "needs update", "not configured", "modified" };
    const char* const keys[] = { "not-installed", "installed", "needs-update", "not-configured", "modified" };

    // The width is a minimum: longer text is kept whole, and the extra space still separates it
    // from the next column. "installed" at width 14 takes 15 characters.
    juce::String padded (const juce::String& text, int width) { return text.paddedRight (' ', width) + " "; }

    // Paths and versions come from outside: no control character reaches the terminal.
    juce::String shown (const juce::String& value) { return TerminalText::escaped (value); }
} // namespace

juce::String stateWords (FormatStatus::State state) { return words[state]; }

juce::String stateKey (FormatStatus::State state) { return keys[state]; }

// Builds one row in steps: the session's checked state, then the copies found in the folders hosts
// scan, then the copy hosts prefer among all of them. The format indexes the tables directly, so
// it must be a valid one.
Row rowOf (const InstallerSession& session, int format, const juce::File& systemRoot)
{
    Row row;
    row.format = formatTable[(size_t) format].name;

    const auto status = session.checkedStatus (format);
    row.state = status.state;

    // Without an install folder the row keeps only its name and state; other copies are not
    // searched for either.
    if (status.state == FormatStatus::notConfigured)
        return row;

    row.version = status.installedVersion;
    row.folder = session.installFolders[(size_t) format].getFullPathName();

    const auto variable = pathVariableName (format);
    const auto* pathValue = std::getenv (variable.toRawUTF8());
    // getenv gives null for an unset variable, which must not reach a string, so empty text stands
    // in.
    const auto folders = hostScanFolders (format, systemRoot, pathValue != nullptr ? pathValue : "");
    const auto own = session.bundleOf (format);

    // A copy identical to the one carried has the carried version; others what they declare, if anything.
    row.otherCopies =
        findOtherCopies (folders,
                         session.product.bundleName (format),
                         own,
                         [&] (const juce::File& bundle)
                         {
                             if (session.compareWithCarried (format, bundle).outcome == BundleComparison::identical)
                                 return session.product.version;

                             return declaredBundleVersion (format, bundle);
                         });

    // Which one hosts load is decided by what the bundles declare, ours included.
    std::vector<juce::File> candidates;
    // Runs parallel to candidates: entry i is the version declared by candidate i, which lets the
    // index from preferredCopy() pick the bundle below. An own bundle that exists comes first.
    juce::StringArray declared;

    if (own.exists())
        candidates.push_back (own);

    for (const auto& copy : row.otherCopies)
        candidates.push_back (copy.bundle);

    for (const auto& bundle : candidates)
        declared.add (declaredBundleVersion (format, bundle));

    // A negative index means that no copy is preferred; hostsPrefer then stays empty and text()
    // says that hosts may load either.
    if (const auto preferred = preferredCopy (format, declared); preferred >= 0)
        row.hostsPrefer = candidates[(size_t) preferred].getFullPathName();

    return row;
}

juce::String text (const std::vector<Row>& rows)
{
    juce::String text;

    for (const auto& row : rows)
    {
        // Only a modified bundle without a version is called unknown. In the other states an empty
        // version leaves its column blank, as for a format that is not installed.
        const auto version =
            row.version.isEmpty() && row.state == FormatStatus::modified ? juce::String ("unknown") : row.version;
        // Values are escaped before they are padded, so the width counts the characters really
        // printed. The columns start at 0, 5, 20 and 28 as long as each value fits its width.
        const auto line = padded (row.format, 4) + padded (stateWords (row.state), 14) + padded (shown (version), 7)
                          + shown (row.folder);
        // Drops the padding left at the end when version and folder are empty.
        text << line.trimEnd() << "\n";

        for (const auto& copy : row.otherCopies)
            text << "     also " << shown (copy.bundle.getFullPathName()) << " "
                 << (copy.version.isEmpty() ? juce::String ("unknown") : shown (copy.version)) << "\n";

        if (! row.otherCopies.empty())
            text << "     "
                 << (row.hostsPrefer.isEmpty() ? juce::String ("hosts may load either")
                                               : "hosts prefer " + shown (row.hostsPrefer) + " (the higher version)")
                 << "\n";
    }

    return text;
}

// Builds the objects from the inside out, copies first and then the row holding them. Values are
// not passed through shown(): its doubled backslashes would become part of the data a program
// reads.
std::string json (const std::vector<Row>& rows)
{
    std::vector<std::string> objects;

    for (const auto& row : rows)
    {
        std::vector<std::string> copies;

        for (const auto& copy : row.otherCopies)
            copies.push_back ("{\"path\": " + jsonString (copy.bundle.getFullPathName())
                              + ", \"version\": " + jsonStringOrNull (copy.version) + "}");

        objects.push_back ("{\"format\": " + jsonString (row.format) + ", \"state\": "
                           + jsonString (stateKey (row.state)) + ", \"version\": " + jsonStringOrNull (row.version)
                           + ", \"folder\": " + jsonString (row.folder)
                           + ", \"otherCopies\": " + jsonArray (copies, false)
                           + ", \"hostsPrefer\": " + jsonStringOrNull (row.hostsPrefer) + "}");
    }

    return jsonArray (objects, true) + "\n";
}
} // namespace StatusReport

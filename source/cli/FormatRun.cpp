// The per-format part of --install, --uninstall and --verify.
#include "FormatRun.h"

#include "RunProgress.h"
#include "StatusReport.h"

#include <cerrno>
#include <cstring>

namespace FormatRun
{
namespace
{
    using Asked = CommandLine::Action;

    // Indexed by the numeric value of FormatRun::Action, so the order must follow that enum:
    // installed, removed, unchanged, failed. Scripts read these words in the JSON.
    const char* const actionKeys[] = { "installed", "removed", "unchanged", "failed" };

    juce::String nameOf (size_t format) { return formatTable[format].name; }

    // A reason that already names the path it is about (a lock, a shared folder above) is not given a second.
    juce::String withPath (const juce::String& words, const juce::String& path)
    {
        // "permission denied" with the path /home/u/plugins becomes "permission denied:
        // /home/u/plugins". Words that hold a slash, or an empty path, leave the words as they
        // are.
        return path.isEmpty() || words.containsChar ('/') ? words : words + ": " + path;
    }

    // Fills in one result by looking only. A bundle that merely differs is not a failure here:
    // action stays unchanged, and report judges it by its state.
    void verifyFormat (const InstallerSession& session, int format, Result& result)
    {
        result.status = session.checkedStatus (format, &result.comparison);

        if (result.status.state == FormatStatus::notConfigured)
        {
            result.action = FormatRun::Action::failed;
            result.error = "no install folder set (see --set-folder)";
        }
        else if (result.comparison.outcome == BundleComparison::unreadable)
        {
            // An error number means the system refused a read, so the bundle's path goes with it.
            // Zero means there is no system error to quote, and the archive is named instead.
            result.action = FormatRun::Action::failed;
            result.error = result.comparison.errnoValue != 0
                               ? withPath (juce::String (std::strerror (result.comparison.errnoValue)).toLowerCase(),
                                           session.bundleOf (format).getFullPathName())
                               : juce::String ("the archive carried is damaged");
        }
    }

    // Runs the formats that need it, reporting a wait for another run before anything else.
    void runEngine (InstallerSession& session,
                    const CommandLine::Command& command,
                    const std::array<bool, numFormats>& toRun,
                    CliOutput& output,
                    juce::String& heldLock)
    {
        const auto uninstall = command.action == Asked::uninstall;
        // Stays null until the locks are held, and for good when progress is not wanted, so
        // formatDone has to test it. The callbacks hold references to this and other locals, so
        // they may only be called while session.run is under way.
        std::unique_ptr<RunProgress> progress;

        RunOptions options;
        options.onLongWait = [&output]
        { output.note ("waiting for another run of the installer to finish with these folders ..."); };

        // A negative value leaves the limit RunOptions starts with. Otherwise seconds become whole
        // milliseconds, the rest cut off: 1.5 gives 1500, and 0 gives a limit of 0.
        if (command.waitSeconds >= 0)
            options.lockWaitLimit = std::chrono::milliseconds ((juce::int64) (command.waitSeconds * 1000.0));

        options.onLockTimeout = [&heldLock] (const std::string& path)
        { heldLock = juce::String::fromUTF8 (path.c_str()); };

        // Progress starts once the folders are ours: "waiting" comes before "installing".
        options.onLocksHeld = [&]
        {
            if (! command.quiet && RunProgress::wantedOnStandardError())
                progress = std::make_unique<RunProgress> (output.errorStream(),
                                                          uninstall ? "Uninstalling" : "Installing",
                                                          toRun);
        };
        options.formatDone = [&progress] (int format)
        {
            if (progress != nullptr)
                progress->formatDone (format);
        };

        session.formatSelected = toRun;
        session.run (uninstall, options);
    }
} // namespace

// Works in three steps: decide for each chosen format what it needs, marking in toRun those that
// need a change; make one run for all the marked ones; then turn the run's outcomes into results.
// Verify is finished in the first step.
std::vector<Result> carryOut (InstallerSession& session, const CommandLine::Command& command, CliOutput& output)
{
    const auto uninstall = command.action == Asked::uninstall;
    // One slot for every format, chosen or not, so that an index means the same format here, in
    // toRun, in installFolders and in runResults.
    std::vector<Result> results ((size_t) numFormats);
    std::array<bool, numFormats> toRun{};

    for (size_t i = 0; i < results.size(); ++i)
    {
        auto& result = results[i];
        result.chosen = command.formats[i];

        if (! result.chosen)
            continue;

        // Left empty otherwise, and withPath then adds nothing.
        if (session.isConfigured ((int) i))
            result.folder = session.installFolders[i].getFullPathName();

        if (command.action == Asked::verify)
        {
            verifyFormat (session, (int) i, result);
            continue;
        }

        if (! session.isConfigured ((int) i))
        {
            // The state is set by hand because the last loop recognises this format by it and
            // skips it, which keeps this error.
            result.action = FormatRun::Action::failed;
            result.error = "no install folder set (see --set-folder)";
            result.status.state = FormatStatus::notConfigured;
            continue;
        }

        // The separate link test matters for a link whose target is gone: exists() follows the
        // link and says no, yet there is still a link to remove, so a dry run must not call it
        // unchanged.
        const auto bundle = session.bundleOf ((int) i);
        // An uninstall always asks the run, which alone can tell, once it holds the folder, whether there was
        // anything to remove; a dry run looks for itself.
        const auto alreadySo =
            uninstall ? command.dryRun && ! bundle.exists() && ! bundle.isSymbolicLink()
                      : session.compareWithCarried ((int) i, bundle).outcome == BundleComparison::identical;

        // The order counts: a dry run also reports unchanged where nothing would be done, and
        // toRun is set only past the dry-run test, so a dry run never reaches the engine.
        if (alreadySo)
            result.action = FormatRun::Action::unchanged;
        else if (command.dryRun)
            result.action = uninstall ? FormatRun::Action::removed : FormatRun::Action::installed;
        else
            toRun[i] = true;
    }

    juce::String heldLock;

    // With nothing marked, no run is made and its locks are not waited for. runResults is then not
    // read either, since it is looked at only for marked formats.
    if (std::find (toRun.begin(), toRun.end(), true) != toRun.end())
        runEngine (session, command, toRun, output, heldLock);

    // Said once here, however many formats the lock held up.
    if (heldLock.isNotEmpty())
        output.error ("another run holds " + heldLock);

    for (size_t i = 0; i < results.size(); ++i)
    {
        auto& result = results[i];

        if (! result.chosen || command.action == Asked::verify || result.status.state == FormatStatus::notConfigured)
            continue;

        if (toRun[i])
        {
            const auto& ran = session.runResults[i];

            if (ran.succeeded())
            {
                // Only the run knows whether the bundle was still there. If it found nothing, the
                // format counts as unchanged and report says there was nothing to uninstall.
                result.action = uninstall
                                    ? (ran.foundNothing ? FormatRun::Action::unchanged : FormatRun::Action::removed)
                                    : FormatRun::Action::installed;
                result.warning = warningText (ran);
            }
            else
            {
                result.action = FormatRun::Action::failed;
                // ETIMEDOUT alone could also come from a file operation, on a network folder for
                // instance. Only together with a path from onLockTimeout is it taken for the lock.
                // The text is still kept in error for the JSON.
                result.errorSaid = ran.errnoValue == ETIMEDOUT && heldLock.isNotEmpty();
                result.error =
                    result.errorSaid ? "another run holds " + heldLock : withPath (reasonText (ran), result.folder);
            }
        }

        // Read again after the run, for failed and unchanged formats too. On a dry run it
        // therefore shows the present state: action may say installed while state tells what is
        // there now.
        result.status = session.checkedStatus ((int) i);
    }

    return results;
}

int report (const InstallerSession& session,
            const CommandLine::Command& command,
            const std::vector<Result>& results,
            CliOutput& output)
{
    const auto verify = command.action == Asked::verify;
    const auto uninstall = command.action == Asked::uninstall;
    const auto version = session.product.version;
    std::vector<std::string> objects;
    // Stays true when no format was chosen, which gives exit code 0.
    bool allGood = true;

    // With --json, stdout holds the JSON alone.
    const auto say = [&] (const juce::String& line)
    {
        if (! command.json)
            output.line (line);
    };

    for (size_t i = 0; i < results.size(); ++i)
    {
        const auto& result = results[i];

        if (! result.chosen)
            continue;

        const auto name = nameOf (i);
        const auto failed = result.action == FormatRun::Action::failed;
        // Verify is stricter than the other actions: a bundle that differs has action unchanged
        // and has not failed, yet its state is not installed, so the exit code becomes 1.
        allGood = allGood && ! failed && (! verify || result.status.state == FormatStatus::installed);

        if (failed)
        {
            say (name + ": " + (verify ? "verify" : uninstall ? "uninstall" : "install") + " failed");

            // The failure line goes to stdout and the reason to stderr, even with --json. A lock
            // timeout was already told by carryOut.
            if (! result.errorSaid)
                output.error (name + ": " + result.error);
        }
        else if (verify)
        {
            const auto& state = result.status;
            auto line = name + ": " + StatusReport::stateWords (state.state);

            if (state.installedVersion.isNotEmpty())
                line << " " << state.installedVersion;

            say (line + " in " + result.folder);

            for (const auto& [label, paths] : { std::pair ("changed", &result.comparison.changed),
                                                std::pair ("missing", &result.comparison.missing),
                                                std::pair ("extra", &result.comparison.extra) })
                for (const auto& path : *paths)
                    say (juce::String ("  ") + label + " " + juce::String::fromUTF8 (path.c_str()));
        }
        else
        {
            // A dry-run install reads "would install ... in ...", a real one "installed ... in
            // ...". An unchanged format gets no "would", as its line is true either way.
            const auto would = command.dryRun && result.action != FormatRun::Action::unchanged ? "would " : "";
            const auto warned = result.warning.isEmpty() ? juce::String() : " (warning: " + result.warning + ")";

            if (result.action == FormatRun::Action::installed)
                say (name + ": " + would + (command.dryRun ? "install " : "installed ") + version + " in "
                     + result.folder + warned);
            else if (result.action == FormatRun::Action::removed)
                say (name + ": " + would + (command.dryRun ? "remove " : "uninstalled from ")
                     + (command.dryRun ? session.bundleOf ((int) i).getFullPathName() : result.folder) + warned);
            else if (uninstall)
                say (name + ": nothing to uninstall in " + result.folder);
            else
                say (name + ": " + version + " already installed in " + result.folder);
        }

        // Left without its closing brace so that verify can append its three lists; the brace is
        // added when the object is stored.
        auto object =
            "{\"format\": " + jsonString (name) + ", \"action\": " + jsonString (actionKeys[(int) result.action])
            + ", \"state\": " + jsonString (StatusReport::stateKey (result.status.state)) + ", \"version\": "
            + jsonStringOrNull (result.status.installedVersion) + ", \"folder\": " + jsonString (result.folder)
            + ", \"error\": " + jsonStringOrNull (result.error) + ", \"warning\": " + jsonStringOrNull (result.warning);

        if (verify)
        {
            for (const auto& [label, paths] : { std::pair ("changed", &result.comparison.changed),
                                                std::pair ("missing", &result.comparison.missing),
                                                std::pair ("extra", &result.comparison.extra) })
            {
                std::vector<std::string> items;

                for (const auto& path : *paths)
                    items.push_back (jsonString (path.c_str()));

                object += ", \"" + std::string (label) + "\": " + jsonArray (items, false);
            }
        }

        objects.push_back (object + "}");
    }

    // Printed in one piece after the loop, so stdout holds a single array, also when no format was
    // chosen.
    if (command.json)
        output.text (jsonArray (objects, true) + "\n");

    // The same values as exitDone and exitFailed in CommandRunner, which passes this on as the
    // command's exit code.
    return allGood ? 0 : 1;
}
} // namespace FormatRun

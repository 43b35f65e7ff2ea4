// Benchmark: installing the three formats from real-size archives through the install engine, against
// `bsdtar -xf` (and `unzip -q`) unpacking the same archives, alternately, in one process run: first all on one
// core, then on all cores, then durable (the engine as it installs, against bsdtar followed by `sync`).
//
//     vl_install_bench [rounds]
//
// The archives (about 40 MB unpacked, 14 MB compressed each) are made at start from the machine code of the
// compiler's own executables, in the three bundle layouts, by the script that packs the real payload.
#include "InstallEngine.h"
#include "InstallerSession.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Times unpacking the same three archives by several contenders and prints medians, ratios and
// memory peaks. main first builds a payload from machine code, packs it, maps the archives into
// memory and drops the payload, since the contenders read only the archives. The lambdas in main
// share the archive list, one output tree and a success flag by reference, so runs go one after
// another and the tree is emptied before each. The archives must stay mapped until the last engine
// run is over. The exit code tells whether the runs succeeded; a missed target is only visible in
// the printed figures.
extern char** environ;

namespace
{
// Sizes here count 1048576 bytes to the megabyte, also where the output says MB. The 64-bit type
// keeps the size products out of int arithmetic.
constexpr int64_t megabyte = 1 << 20;

//==============================================================================
// Machine code to fill the payload with: the compiler's executables, else large shared libraries.
juce::MemoryBlock collectMachineCode (int64_t wanted)
{
    // Order matters: the loop below stops as soon as it has enough, so later candidates are read
    // only when earlier ones fall short.
    juce::Array<juce::File> candidates;

    for (auto& gcc : juce::File ("/usr/lib/gcc/x86_64-linux-gnu").findChildFiles (juce::File::findDirectories, false))
        for (auto* name : { "cc1plus", "cc1", "lto1" })
            if (gcc.getChildFile (name).existsAsFile())
                candidates.add (gcc.getChildFile (name));

    for (auto& library :
         juce::File ("/usr/lib/x86_64-linux-gnu").findChildFiles (juce::File::findFiles, false, "libLLVM*.so*"))
        candidates.add (library);

    candidates.add (juce::File ("/usr/lib/x86_64-linux-gnu/libstdc++.so.6"));

    juce::MemoryBlock code;

    for (auto& file : candidates)
    {
        // Checked before a file is loaded, so the result can exceed the wanted size by nearly one
        // whole file. It can also fall short, which the caller has to check.
        if (code.getSize() >= (size_t) wanted)
            break;

        juce::MemoryBlock data;

        // The size test comes before memcmp so that four bytes are there to compare. The magic is
        // split into two literals because a hex escape takes in every hex digit that follows:
        // written as one, the E of ELF would become part of the escape.
        if (! file.isSymbolicLink() && file.loadFileAsData (data) && data.getSize() > 4
            && std::memcmp (data.getData(),
                            "\x7f"
                            "ELF",
                            4)
                   == 0)
        {
            std::printf ("  machine code from %s (%.1f MB)\n",
                         file.getFullPathName().toRawUTF8(),
                         (double) data.getSize() / megabyte);
            code.append (data.getData(), data.getSize());
        }
    }

    return code;
}

// A slice of the machine code, wrapping around when there is not enough of it.
void writeSlice (const juce::MemoryBlock& code, size_t offset, int64_t size, const juce::File& target)
{
    target.getParentDirectory().createDirectory();
    juce::FileOutputStream out (target);
    out.truncate();

    // The code must not be empty, since its size is the divisor below. With 30 MB of code, offset
    // 20 and size 40, the first chunk is the 10 MB up to the end; then start becomes 30 % 30 = 0
    // and the second chunk is the remaining 30 MB.
    for (int64_t written = 0; written < size;)
    {
        const auto start = (offset + (size_t) written) % code.getSize();
        const auto chunk = (size_t) std::min<int64_t> (size - written, (int64_t) (code.getSize() - start));
        out.write ((const char*) code.getData() + start, chunk);
        written += (int64_t) chunk;
    }
}

// Runs a command to its end and returns its exit code, or -1 when it could not be started or was
// ended by a signal. Its standard output is discarded, while errors still reach the terminal.
int runProcess (const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;

    // The pointers refer to the caller's strings, which must outlive the spawn call. The cast is
    // there only because the argv type of posix_spawnp has no const.
    for (auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);

    pid_t pid = 0;
    // The p variant searches PATH for argv[0]. Failure comes back as the return value, not through
    // errno.
    const auto spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);

    if (spawned != 0)
        return -1;

    int status = 0;
    // Blocks until the child ends, so a timed call covers the tool's whole run, process start
    // included.
    waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

// Goes through sh because "command" is a shell builtin and not a program that could be spawned
// directly.
bool toolExists (const char* name) { return runProcess ({ "sh", "-c", std::string ("command -v ") + name }) == 0; }

//==============================================================================
// Peak resident memory of this process, in bytes; the peak can be reset to the current size.
int64_t statusField (const char* field)
{
    const auto lines = juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString());

    for (auto& line : lines)
        if (line.startsWith (field))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() * 1024;

    return -1;
}

// Writing "5" to clear_refs sets the peak (VmHWM) back to the current resident size.
bool resetPeak()
{
    // A failure here is not fatal: the caller goes on and marks the resident figure as possibly
    // including earlier peaks.
    const auto fd = open ("/proc/self/clear_refs", O_WRONLY);

    if (fd < 0)
        return false;

    const auto ok = write (fd, "5", 1) == 1;
    close (fd);
    return ok;
}

// One packed bundle. The names and the file are set first; data and size are filled in once the
// archive is packed and mapped, and main unmaps them at the end.
struct Archive
{
    juce::String format, bundleName;
    juce::File file;
    const void* data = nullptr;
    size_t size = 0;
};

// Takes a copy, so sorting leaves the caller's samples in run order. The list must not be empty.
// Of 0.9, 1.0 and 1.2 it returns 1.0; of 1, 2, 3 and 5 it returns the mean of the middle two, 2.5.
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}
} // namespace

int main (int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to 1, so each contender gets at least one
    // sample and median never sees an empty list.
    const auto rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 5;
    // Everything the benchmark writes goes below this new folder, so a single recursive delete at
    // the end removes it.
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("vl-install-bench", "", false);
    work.createDirectory();

    std::printf ("Preparing three archives in %s\n", work.getFullPathName().toRawUTF8());

    // The three bundle layouts, each with about 40 MB of machine code at a different place in the code.
    const auto payload = work.getChildFile ("payload");
    const auto script =
        juce::File (VL_SOURCE_DIR).getChildFile ("scripts/make_payload_archive.py").getFullPathName().toStdString();
    const auto p = payload.getFullPathName().toStdString();

    {
        // The enclosing block frees this large buffer before anything is measured.
        const auto code = collectMachineCode (45 * megabyte);

        // This also keeps empty code away from writeSlice, which divides by its size.
        if (code.getSize() < 8 * megabyte)
        {
            std::printf ("not enough machine code found on this system\n");
            return 1;
        }

        // The three starting points give the archives different contents. With exactly 45 MB of
        // code, the CLAP slice starts at 15 MB, takes the 30 MB up to the end and then 10 MB from
        // the beginning.
        writeSlice (code, 0, 42 * megabyte, payload.getChildFile ("vst3/Quillon.so"));
        writeSlice (code, code.getSize() / 3, 40 * megabyte, payload.getChildFile ("clap/Quillon.clap"));
        writeSlice (code, 2 * code.getSize() / 3, 40 * megabyte, payload.getChildFile ("lv2/libQuillon.so"));
    }

    const auto product = ProductDescriptor::carried();
    payload.getChildFile ("vst3/moduleinfo.json")
        .replaceWithText ("{\n  \"Name\": \"" + product.name + "\",\n  \"Version\": \"" + product.version + "\",\n}\n");

    for (auto* ttl : { "ui.ttl", "manifest.ttl", "dsp.ttl" })
        payload.getChildFile (juce::String ("lv2/") + ttl)
            .replaceWithText (juce::String::repeatedString ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n", 40));

    // One archive per format, in table order; each unpacks into a folder named after its format.
    std::vector<Archive> archives;

    // The position in this list is the format number: later code indexes it with VST3, CLAP and
    // LV2, and pairs it with the packing commands by index.
    for (int i = 0; i < numFormats; ++i)
        archives.push_back ({ juce::String (formatTable[(size_t) i].name).toLowerCase(),
                              product.bundleName (i),
                              work.getChildFile (formatTable[(size_t) i].archiveFile) });

    const auto vst3 = archives[VST3].bundleName.toStdString();
    const auto clap = archives[CLAP].bundleName.toStdString();
    const auto lv2 = archives[LV2].bundleName.toStdString();

    // One command per archive, in the same order as the archive list. After the script and the
    // archive path, each entry pairs a path in the archive with a source file; folder entries have
    // nothing after the equals sign.
    const std::vector<std::vector<std::string>> packing{
        { "python3",
          script,
          archives[VST3].file.getFullPathName().toStdString(),
          vst3 + "/=",
          vst3 + "/Contents/=",
          vst3 + "/Contents/Resources/=",
          vst3 + "/Contents/Resources/moduleinfo.json=" + p + "/vst3/moduleinfo.json",
          vst3 + "/Contents/x86_64-linux/=",
          vst3 + "/Contents/x86_64-linux/Quillon.so=" + p + "/vst3/Quillon.so" },
        { "python3",
          script,
          archives[CLAP].file.getFullPathName().toStdString(),
          clap + "=" + p + "/clap/Quillon.clap" },
        { "python3",
          script,
          archives[LV2].file.getFullPathName().toStdString(),
          lv2 + "/=",
          lv2 + "/ui.ttl=" + p + "/lv2/ui.ttl",
          lv2 + "/manifest.ttl=" + p + "/lv2/manifest.ttl",
          lv2 + "/dsp.ttl=" + p + "/lv2/dsp.ttl",
          lv2 + "/libQuillon.so=" + p + "/lv2/libQuillon.so" },
    };

    int64_t unpackedTotal = 0;

    // Has to run before the payload is deleted below. The small text files count too.
    for (auto& file : payload.findChildFiles (juce::File::findFiles, true))
        unpackedTotal += file.getSize();

    for (size_t i = 0; i < archives.size(); ++i)
    {
        if (runProcess (packing[i]) != 0)
        {
            std::printf ("packing %s failed\n", archives[i].format.toRawUTF8());
            return 1;
        }

        // Mapped like the installer's own embedded bytes, and brought in before any measurement.
        const auto fd = open (archives[i].file.getFullPathName().toRawUTF8(), O_RDONLY);
        archives[i].size = (size_t) archives[i].file.getSize();
        archives[i].data = mmap (nullptr, archives[i].size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        // The mapping stays valid after its descriptor is closed.
        close (fd);

        std::printf ("  %s: %.1f MB\n",
                     archives[i].file.getFileName().toRawUTF8(),
                     (double) archives[i].size / megabyte);
    }

    payload.deleteRecursively();
    std::printf ("  unpacked in total: %.1f MB\n\n", (double) unpackedTotal / megabyte);

    //==============================================================================
    const auto output = work.getChildFile ("out");
    // Once a run has failed this stays false to the end, where it decides the exit code.
    bool allOk = true;

    // Called outside the timed span. The folders must exist beforehand because bsdtar's -C enters
    // a folder and does not create it. The sync writes out what the previous run left dirty, so
    // that its disk traffic is not charged to the next contender.
    const auto prepareOutput = [&]
    {
        output.deleteRecursively();

        for (auto& archive : archives)
            output.getChildFile (archive.format).createDirectory();

        sync();
    };

    // Builds fresh jobs for each run, pointing straight at the mapped archives, so the engine gets
    // bytes in memory while the tools open the files themselves.
    const auto engineRun = [&] (bool durable)
    {
        std::vector<InstallJob> jobs (archives.size());

        for (size_t i = 0; i < jobs.size(); ++i)
            jobs[i] = { true,
                        output.getChildFile (archives[i].format),
                        archives[i].bundleName,
                        archives[i].data,
                        archives[i].size };

        RunOptions options;
        options.durable = durable;
        const auto results = InstallEngine::run (jobs, false, options);
        return std::all_of (results.begin(), results.end(), [] (const FormatResult& r) { return r.succeeded(); });
    };

    // Unpacks the archives one after another, with one process for each. Any tool name other than
    // unzip runs bsdtar.
    const auto toolRun = [&] (const std::string& tool, bool thenSync)
    {
        bool ok = true;

        for (auto& archive : archives)
        {
            const auto zip = archive.file.getFullPathName().toStdString();
            const auto into = output.getChildFile (archive.format).getFullPathName().toStdString();
            // The -o makes unzip overwrite without asking; a prompt would leave the run waiting
            // for input.
            const auto arguments = tool == "unzip" ? std::vector<std::string>{ "unzip", "-q", "-o", zip, "-d", into }
                                                   : std::vector<std::string>{ "bsdtar", "-xf", zip, "-C", into };
            // The call stands left of && so that the remaining archives are still unpacked after a
            // failure.
            ok = runProcess (arguments) == 0 && ok;
        }

        // The sync process runs inside the timed span, and it runs even if unpacking failed.
        return thenSync ? runProcess ({ "sync" }) == 0 && ok : ok;
    };

    using Contender = std::pair<std::string, std::function<bool()>>;

    // Median seconds of each contender; each round starts with a different one, so none always runs right
    // after another.
    const auto measure = [&] (const std::vector<Contender>& contenders)
    {
        // Keyed by contender name, so names within one call must differ. The ratios at the end
        // look medians up by the same literals; a name that does not match would silently insert
        // 0.
        std::map<std::string, std::vector<double>> seconds;

        for (int round = 0; round < rounds; ++round)
        {
            for (size_t k = 0; k < contenders.size(); ++k)
            {
                // With four contenders, round 0 runs 0, 1, 2, 3 and round 1 runs 1, 2, 3, 0.
                auto& [name, runIt] = contenders[(k + (size_t) round) % contenders.size()];
                prepareOutput();

                const auto start = std::chrono::steady_clock::now();
                const auto ok = runIt();
                const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

                // The second argument is appended to the bundle name. It is empty for CLAP, whose
                // bundle is a single file and not a folder.
                const auto unpacked = [&] (int format, const std::string& inside)
                {
                    const auto& archive = archives[(size_t) format];
                    return output.getChildFile (archive.format)
                        .getChildFile (archive.bundleName + inside)
                        .existsAsFile();
                };

                // A contender's own report of success is not enough: the main binary of each
                // format must also be on disk. A failed run is reported but its time is still
                // recorded.
                if (! ok || ! unpacked (VST3, "/Contents/x86_64-linux/Quillon.so") || ! unpacked (CLAP, "")
                    || ! unpacked (LV2, "/libQuillon.so"))
                {
                    std::printf ("round %d: %s failed\n", round + 1, name.c_str());
                    allOk = false;
                }

                seconds[name].push_back (elapsed.count());
            }
        }

        std::map<std::string, double> medians;

        // The map is ordered by name, so the lines come out alphabetically and not in run order.
        for (auto& [name, times] : seconds)
        {
            medians[name] = median (times);
            std::printf ("  %-22s %.3f s (min %.3f s)\n",
                         name.c_str(),
                         medians[name],
                         *std::min_element (times.begin(), times.end()));
        }

        return medians;
    };

    if (! toolExists ("bsdtar"))
    {
        std::printf ("bsdtar is not installed: nothing to compare with\n");
        return 1;
    }

    const Contender engine{ "install engine", [&] { return engineRun (false); } };
    const Contender bsdtar{ "bsdtar -xf", [&] { return toolRun ("bsdtar", false); } };

    // One core: the whole process, and the tools it starts, on the first CPU.
    cpu_set_t allCores, firstCore;
    // The original mask is kept so that it can be restored after the one-core runs. Pid 0 means
    // the calling thread; threads and processes it starts afterwards inherit its mask.
    sched_getaffinity (0, sizeof (allCores), &allCores);
    CPU_ZERO (&firstCore);
    CPU_SET (0, &firstCore);
    // This fails if CPU 0 is not available to the process. The runs then go on unpinned and the
    // heading says so.
    const auto pinned = sched_setaffinity (0, sizeof (firstCore), &firstCore) == 0;

    std::printf ("One core%s, %d rounds, median wall time:\n", pinned ? "" : " (pinning FAILED: all cores)", rounds);
    auto oneCore = measure ({ engine, bsdtar });
    // Must come before the next measurements, or they would still be confined to one core.
    sched_setaffinity (0, sizeof (allCores), &allCores);

    // Counts the CPUs this process was allowed to use at start, which can be fewer than the
    // machine has.
    std::printf ("All %d cores, %d rounds:\n", CPU_COUNT (&allCores), rounds);
    std::vector<Contender> everyCore{ engine,
                                      bsdtar,
                                      { "install engine, durable", [&] { return engineRun (true); } },
                                      { "bsdtar -xf, then sync", [&] { return toolRun ("bsdtar", true); } } };

    // Optional, unlike bsdtar: its times are printed, but no ratio depends on them.
    if (toolExists ("unzip"))
        everyCore.push_back ({ "unzip -q", [&] { return toolRun ("unzip", false); } });

    auto allCoreTimes = measure (everyCore);

    // Extra memory: the peak of the process's own (anonymous) memory during a run, sampled every millisecond,
    // in a run of its own; and the resident peak, which also counts the output files' pages while they are
    // mapped (page cache that write() would fill just the same).
    prepareOutput();
    // Atomic because the main thread clears it while the sampler reads it. The peak below can be a
    // plain integer: after the thread starts only the sampler touches it, and main reads it again
    // after the join.
    std::atomic<bool> sampling{ true };
    const auto anonymousBefore = statusField ("RssAnon");
    int64_t anonymousPeak = anonymousBefore;
    std::thread sampler (
        [&]
        {
            while (sampling)
            {
                anonymousPeak = std::max (anonymousPeak, statusField ("RssAnon"));
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    // The reset comes right before the run, and the baseline is read after it, so the later
    // difference covers this run and not the peaks of the timed ones.
    const auto peakResetWorks = resetPeak();
    const auto residentBefore = statusField ("VmRSS");
    // The call stands first so that the run takes place even if an earlier one failed; otherwise
    // there would be nothing to sample.
    allOk = engineRun (true) && allOk;
    const auto residentPeak = statusField ("VmHWM") - residentBefore;
    sampling = false;
    // Needed before the sampled peak is read, and before the thread object is destroyed.
    sampler.join();

    output.deleteRecursively();

    // Only now, since every engine run reads from these mappings.
    for (auto& archive : archives)
        munmap (const_cast<void*> (archive.data), archive.size);

    work.deleteRecursively();

    //==============================================================================
    const auto oneCoreRatio = oneCore["install engine"] / oneCore["bsdtar -xf"];
    // Below 1 the engine is faster: 0.30 s against 0.60 s gives 0.50.
    const auto allCoreRatio = allCoreTimes["install engine"] / allCoreTimes["bsdtar -xf"];
    const auto durableRatio = allCoreTimes["install engine, durable"] / allCoreTimes["bsdtar -xf, then sync"];

    std::printf ("Ratios, install engine / bsdtar, three formats:\n");
    std::printf ("  one core:                 %.2f (target at most 0.6)\n", oneCoreRatio);
    std::printf ("  all cores:                %.2f\n", allCoreRatio);
    std::printf ("  all cores, durable:       %.2f (target at most 1.0; bsdtar followed by sync)\n", durableRatio);
    std::printf ("  what durability costs the engine: %.2f x its time without syncing\n",
                 allCoreTimes["install engine, durable"] / allCoreTimes["install engine"]);
    std::printf ("Peak extra memory of the install engine: %.2f MB of its own (target at most 20 MB);\n"
                 "  %.1f MB resident at the peak, counting the output files' mapped pages%s\n",
                 (double) (anonymousPeak - anonymousBefore) / megabyte,
                 (double) residentPeak / megabyte,
                 peakResetWorks ? "" : " (peak reset FAILED: may include earlier peaks)");

    return allOk ? 0 : 1;
}

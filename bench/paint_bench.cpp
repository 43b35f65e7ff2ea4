// Benchmark: one normal-state paint of the main screen at 600 x 600 (nothing installed, all installed) against
// a component that only fills itself and a grid of LookAndFeel_V4 text buttons, interleaved in one run.
//
//     vl_paint_bench [--rounds N] [--paints N]
//
// "frame" is the screen with its children, as the window's repaint draws it; "paint()" is the screen's own
// paint alone. Each screen gets its own temporary HOME with Music/Veltrona, so the settings file is read as
// at start-up.
#include "FormatStatus.h"
#include "MainComponent.h"
#include "ProductConfig.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
constexpr double targetMilliseconds = 2.0;

// A temporary home folder; HOME points at it from construction on and is restored on destruction.
class TemporaryHome final
{
public:
    explicit TemporaryHome (const juce::String& name)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, ""))
    {
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;

        folder.getChildFile ("Music/Veltrona").createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File folder;

private:
    juce::String previousHome;
};

// The three bundles as the installer leaves them, the VST3 one with the payload's module information.
void installBundles (const juce::File& home)
{
    const auto moduleInfo =
        juce::File (VL_SOURCE_DIR "/payload/vst3/Quillon.vst3/Contents/Resources/moduleinfo.json.in");
    auto vst3Info = home.getChildFile (".vst3/Quillon.vst3/Contents/Resources/moduleinfo.json");
    vst3Info.getParentDirectory().createDirectory();

    if (! moduleInfo.existsAsFile()
        || ! vst3Info.replaceWithText (
            moduleInfo.loadFileAsString().replace ("@QUILLON_VERSION@", ProductConfig::productVersion)))
    {
        std::fprintf (stderr, "cannot copy %s\n", moduleInfo.getFullPathName().toRawUTF8());
        std::exit (1);
    }

    home.getChildFile (".vst3/Quillon.vst3/Contents/x86_64-linux/Quillon.so").create();
    home.getChildFile (".clap/Quillon.clap").create();
    home.getChildFile (".lv2/Quillon.lv2/manifest.ttl").create();
}

// Whether every format of the screen is installed (or none is): the state the figures are meant for.
bool allFormatsInstalled (const MainComponent& screen, bool installed)
{
    for (int i = 0; i < numFormats; ++i)
    {
        const auto status = screen.session.status (i);

        const auto present = status.state == FormatStatus::installed || status.state == FormatStatus::needsUpdate;

        if (present != installed)
            return false;
    }

    return true;
}

juce::String statusLine (const MainComponent& screen)
{
    juce::StringArray parts;

    for (int i = 0; i < numFormats; ++i)
        parts.add (juce::String (formatTable[(size_t) i].name) + " " + statusCaption (screen.session.status (i)));

    return parts.joinIntoString (", ");
}

// Only fills itself: the least any paint of the window does.
class FilledComponent final : public juce::Component
{
public:
    FilledComponent() { setSize (600, 600); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff111111)); }
};

// Twelve text buttons in JUCE's own look-and-feel over a filled background: a plain screen of similar size.
class ButtonGrid final : public juce::Component
{
public:
    ButtonGrid()
    {
        setLookAndFeel (&lookAndFeel);

        for (int i = 0; i < 12; ++i)
        {
            auto& button = *buttons.add (new juce::TextButton ("Button " + juce::String (i + 1)));
            addAndMakeVisible (button);
            button.setBounds (24 + (i % 3) * 188, 40 + (i / 3) * 130, 176, 100);
        }

        setSize (600, 600);
    }

    ~ButtonGrid() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
    }

private:
    juce::LookAndFeel_V4 lookAndFeel;
    juce::OwnedArray<juce::TextButton> buttons;
};

struct Case
{
    const char* name;
    std::function<void (juce::Graphics&)> paint;
    std::vector<double> milliseconds{};
};

double timeOnePaint (juce::Image& image, const std::function<void (juce::Graphics&)>& paint)
{
    // A fresh context per frame, as the window's repaint does.
    const auto start = std::chrono::steady_clock::now();
    {
        juce::Graphics g (image);
        paint (g);
    }
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

double percentile (std::vector<double> values, double fraction)
{
    std::sort (values.begin(), values.end());
    return values[(size_t) std::min ((double) values.size() - 1.0, fraction * (double) values.size())];
}

double mean (const std::vector<double>& values)
{
    double sum = 0.0;

    for (auto v : values)
        sum += v;

    return sum / (double) values.size();
}

int argument (int argc, char** argv, const char* name, int fallback)
{
    // Options meant for the other benchmarks of scripts/bench.sh are ignored.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp (argv[i], name) == 0)
            return std::max (1, std::atoi (argv[i + 1]));

    return fallback;
}
} // namespace

int main (int argc, char** argv)
{
    const auto rounds = argument (argc, argv, "--rounds", 20);
    const auto paintsPerRound = argument (argc, argv, "--paints", 25);

    // The start-up hook in the screen's paint must stay silent here.
    ::unsetenv ("VL_BENCH_FIRST_PAINT_FILE");

    // Painting into an image needs no display. Without DISPLAY, JUCE would connect to :0, which may be
    // another session's server; a local display that cannot exist keeps it headless.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        ::setenv ("DISPLAY", "unix:65535", 1);

    juce::ScopedJuceInitialiser_GUI juce;
    juce::Image image (juce::Image::ARGB, 600, 600, true);

    TemporaryHome emptyHome ("vl-paint-bench-empty");
    auto emptyScreen = std::make_unique<MainComponent>();

    TemporaryHome installedHome ("vl-paint-bench-installed");
    installBundles (installedHome.folder);
    auto installedScreen = std::make_unique<MainComponent>();

    FilledComponent filled;
    ButtonGrid grid;

    std::printf ("Main screen, one paint at %d x %d into an ARGB image; %d rounds of %d paints per case.\n",
                 image.getWidth(),
                 image.getHeight(),
                 rounds,
                 paintsPerRound);
    std::printf ("  nothing installed: %s\n", statusLine (*emptyScreen).toRawUTF8());
    std::printf ("  installed:         %s\n\n", statusLine (*installedScreen).toRawUTF8());

    if (! allFormatsInstalled (*emptyScreen, false) || ! allFormatsInstalled (*installedScreen, true))
    {
        std::fprintf (stderr, "the screens are not in the states to measure\n");
        return 1;
    }

    // The first frame pays for the glyph cache and typeface set-up; reported, not counted.
    const auto coldFrame =
        timeOnePaint (image, [&] (juce::Graphics& g) { emptyScreen->paintEntireComponent (g, true); });

    std::vector<Case> cases{
        { "screen, nothing installed (frame)",
          [&] (juce::Graphics& g) { emptyScreen->paintEntireComponent (g, true); } },
        { "screen, installed (frame)", [&] (juce::Graphics& g) { installedScreen->paintEntireComponent (g, true); } },
        { "screen, nothing installed (paint())", [&] (juce::Graphics& g) { emptyScreen->paint (g); } },
        { "screen, installed (paint())", [&] (juce::Graphics& g) { installedScreen->paint (g); } },
        { "reference: filled component", [&] (juce::Graphics& g) { filled.paintEntireComponent (g, true); } },
        { "reference: V4 button grid", [&] (juce::Graphics& g) { grid.paintEntireComponent (g, true); } },
    };

    for (auto& c : cases)
        for (int i = 0; i < 10; ++i)
            timeOnePaint (image, c.paint);

    // Interleaved rounds, so that load from other processes falls on every case alike.
    for (int round = 0; round < rounds; ++round)
        for (auto& c : cases)
            for (int i = 0; i < paintsPerRound; ++i)
                c.milliseconds.push_back (timeOnePaint (image, c.paint));

    const auto filledMedian = percentile (cases[4].milliseconds, 0.5);
    const auto gridMedian = percentile (cases[5].milliseconds, 0.5);

    std::printf ("%-38s %9s %9s %9s %9s %10s %10s\n",
                 "ms per paint",
                 "median",
                 "mean",
                 "min",
                 "p90",
                 "/filled",
                 "/grid");

    for (auto& c : cases)
    {
        const auto median = percentile (c.milliseconds, 0.5);
        std::printf ("%-38s %9.3f %9.3f %9.3f %9.3f %10.1f %10.2f\n",
                     c.name,
                     median,
                     mean (c.milliseconds),
                     percentile (c.milliseconds, 0.0),
                     percentile (c.milliseconds, 0.9),
                     median / filledMedian,
                     median / gridMedian);
    }

    std::printf ("\nfirst frame of the screen (cold caches): %.3f ms\n", coldFrame);

    const auto worst = std::max (percentile (cases[0].milliseconds, 0.5), percentile (cases[1].milliseconds, 0.5));
    std::printf ("target: one normal-state frame <= %.1f ms (median, worse of the two states: %.3f ms) -> %s\n",
                 targetMilliseconds,
                 worst,
                 worst <= targetMilliseconds ? "met" : "NOT met");

    // The screens set themselves as the default look-and-feel; drop it before they go.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    installedScreen.reset();
    emptyScreen.reset();
    return 0;
}

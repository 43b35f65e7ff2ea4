// A small plug-in host for the payload checks: loads one installed Quillon plug-in, sets its Gain to
// -6.0206 dB (a gain of 0.5) through the plug-in's own text-to-value conversion, runs one process block of
// a stereo sine through it and checks that the output is the input halved.
//
//   vl_plugin_host vst3 <path to Quillon.vst3>
//   vl_plugin_host lv2  <plug-in URI>              (JUCE looks for bundles in ~/.lv2 and the system's folders)
//   vl_plugin_host clap <path to Quillon.clap>
//
// VST3 and LV2 go through JUCE's hosting; the CLAP's process function is called directly. Prints PASS and
// exits 0, or prints FAIL with the reason and exits 1.

#include "../../payload/clap/clap_abi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// A block of 512 samples at 48000 Hz lasts 10.7 ms, in which the 440 Hz sine of fillSine runs
// through 4.7 cycles, so both signs and several peaks are compared.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// 10 to the power of (-6.0206 / 20) is 0.5 to within a hundred-millionth, far inside the limit in
// judge.
const char* const halfGainText = "-6.0206";

// Thrown by require, and by main for an unknown format; main catches it, so unwinding releases the
// plug-in and its library on the way.
struct Failure
{
    std::string reason;
};

// The reason is built before the condition is looked at, even when it holds. Whatever it
// dereferences, such as types[0]->name, must therefore have been checked by an earlier require.
void require (bool condition, const juce::String& reason)
{
    if (! condition)
        throw Failure{ reason.toStdString() };
}

// Different levels and signs per channel, so a swapped, dropped or summed channel shows.
void fillSine (float* const* channels)
{
    for (int i = 0; i < blockSize; ++i)
    {
        // Near i = 27 the sine peaks, giving 0.8 left and -0.4 right, so 0.4 and -0.2 are expected
        // back. Swapped channels would miss that by 0.6, an unchanged copy by 0.4 on the left.
        const auto s = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / sampleRate);
        channels[0][i] = 0.8f * s;
        channels[1][i] = -0.4f * s;
    }
}

// The largest distance of the output from half the input, over both channels.
float errorFromHalf (const juce::AudioBuffer<float>& input, const float* const* output)
{
    float worst = 0.0f;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            worst = std::max (worst, std::abs (output[channel][i] - 0.5f * input.getSample (channel, i)));

    return worst;
}

juce::String judge (const juce::AudioBuffer<float>& input, const float* const* output)
{
    const auto worst = errorFromHalf (input, output);
    // The limit is absolute: against the expected left peak of 0.4 it is one part in 4000.
    require (worst < 1.0e-4f, "the output is not the input halved (off by up to " + juce::String (worst) + ")");
    return "largest error " + juce::String (worst, 7);
}

juce::String runInJuce (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, fileOrIdentifier);
    require (types.size() == 1, format.getName() + " finds " + juce::String (types.size()) + " plug-ins, not one");
    require (types[0]->name == "Quillon", "the plug-in is named '" + types[0]->name + "'");

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    require (plugin != nullptr, "the plug-in does not load: " + error);

    // Buses that start disabled would be missing from the channel totals checked next.
    plugin->enableAllBuses();
    require (plugin->getTotalNumInputChannels() == 2 && plugin->getTotalNumOutputChannels() == 2,
             "the plug-in is not stereo in and out");

    juce::AudioProcessorParameter* gain = nullptr;

    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (64) == "Gain")
            gain = parameter;

    require (gain != nullptr, "the plug-in has no Gain parameter");

    // After prepareToPlay, which may set up the plug-in afresh, as a host's automation would arrive.
    plugin->prepareToPlay (sampleRate, blockSize);
    // getValueForText gives the normalised value from 0 to 1 that setValue takes, not decibels.
    gain->setValue (gain->getValueForText (halfGainText));

    juce::AudioBuffer<float> input (2, blockSize);
    fillSine (input.getArrayOfWritePointers());
    // processBlock overwrites its buffer, so it gets a copy and input stays intact for the
    // comparison.
    juce::AudioBuffer<float> buffer (input);
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);
    plugin->releaseResources();

    return "Gain " + gain->getText (gain->getValue(), 32) + ", " + judge (input, buffer.getArrayOfReadPointers());
}

juce::String runVst3 (const juce::String& bundle)
{
    juce::VST3PluginFormat format;
    return runInJuce (format, bundle);
}

juce::String runLv2 (const juce::String& uri)
{
    juce::LV2PluginFormat format;
    return runInJuce (format, uri);
}

// Events for one process call: the Gain change at the block's first sample.
struct OneEvent
{
    static uint32_t size (const vl_clap_input_events*) { return 1; }

    // size reports one event, so the only valid index is 0 and the argument is ignored.
    static const vl_clap_event_header* get (const vl_clap_input_events* list, uint32_t)
    {
        return &static_cast<const OneEvent*> (list->ctx)->event.header;
    }

    vl_clap_event_param_value event{};
    // The context pointer is this very object, so a copied OneEvent would still hand out the
    // original's event. Use it in place.
    vl_clap_input_events list{ this, size, get };
};

struct NoOutput
{
    // Reports success and drops the event. The list's context is null because this function does
    // not read it.
    static bool tryPush (const vl_clap_output_events*, const vl_clap_event_header*) { return true; }
    vl_clap_output_events list{ nullptr, tryPush };
};

// The plug-in has to manage without host extensions, and its requests to the host do nothing, as
// the run ends after one block.
const void* noHostExtension (const vl_clap_host*, const char*) { return nullptr; }
void noRequest (const vl_clap_host*) {}

// The holders are declared in the order library, initialised, plugin and released in reverse on
// return or throw: the plug-in is destroyed, then deinit runs, then the library is closed. Another
// order could call into code that is already unloaded.
juce::String runClap (const juce::String& path)
{
    // RTLD_NOW makes unresolved functions fail here and not in the middle of processing. A path
    // without a slash would be searched for in the library folders instead.
    const std::unique_ptr<void, int (*) (void*)> library (dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL), dlclose);
    require (library != nullptr, "dlopen fails: " + juce::String (dlerror()));

    const auto* entry = static_cast<const vl_clap_plugin_entry*> (dlsym (library.get(), "clap_entry"));
    require (entry != nullptr, "no clap_entry");
    require (entry->clap_version.major >= 1, "CLAP version " + juce::String (entry->clap_version.major) + ".x");
    require (entry->init (path.toRawUTF8()), "clap_entry.init fails");

    // deinit must follow every successful init, whatever fails after it.
    const std::unique_ptr<const vl_clap_plugin_entry, void (*) (const vl_clap_plugin_entry*)> initialised (
        entry,
        [] (const vl_clap_plugin_entry* e) { e->deinit(); });

    const auto* factory = static_cast<const vl_clap_plugin_factory*> (entry->get_factory (VL_CLAP_PLUGIN_FACTORY_ID));
    require (factory != nullptr && factory->get_plugin_count (factory) == 1, "no factory with one plug-in");

    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    require (descriptor != nullptr && juce::String (descriptor->name) == "Quillon", "the plug-in is not named Quillon");

    // The plug-in is given this struct's address, so it is declared before plugin and still exists
    // when the plug-in is destroyed.
    const vl_clap_host host{ { 1, 0, 0 }, nullptr,         "vl_plugin_host", "Veltrona", "https://www.veltrona.example",
                             "1.0",       noHostExtension, noRequest,        noRequest,  noRequest };
    const std::unique_ptr<const vl_clap_plugin, void (*) (const vl_clap_plugin*)> plugin (
        factory->create_plugin (factory, &host, descriptor->id),
        [] (const vl_clap_plugin* p) { p->destroy (p); });
    require (plugin != nullptr && plugin->init (plugin.get()), "the plug-in does not initialise");

    const auto* ports =
        static_cast<const vl_clap_plugin_audio_ports*> (plugin->get_extension (plugin.get(), VL_CLAP_EXT_AUDIO_PORTS));
    // One variable serves both directions: the input's channel count is compared before the second
    // get overwrites it.
    vl_clap_audio_port_info portInfo{};
    require (ports != nullptr && ports->count (plugin.get(), true) == 1 && ports->count (plugin.get(), false) == 1
                 && ports->get (plugin.get(), 0, true, &portInfo) && portInfo.channel_count == 2
                 && ports->get (plugin.get(), 0, false, &portInfo) && portInfo.channel_count == 2,
             "the plug-in is not stereo in and out");

    const auto* params =
        static_cast<const vl_clap_plugin_params*> (plugin->get_extension (plugin.get(), VL_CLAP_EXT_PARAMS));
    require (params != nullptr, "the plug-in has no parameters");

    vl_clap_param_info gain{};
    bool found = false;

    // The loop stops at the match, so gain still describes that parameter and not the one after
    // it.
    for (uint32_t i = 0; i < params->count (plugin.get()) && ! found; ++i)
        found = params->get_info (plugin.get(), i, &gain) && juce::String (gain.name) == "Gain";

    require (found, "the plug-in has no Gain parameter");

    OneEvent events;
    events.event.header = { sizeof (vl_clap_event_param_value),
                            0,
                            VL_CLAP_CORE_EVENT_SPACE_ID,
                            VL_CLAP_EVENT_PARAM_VALUE,
                            0 };
    events.event.param_id = gain.id;
    events.event.cookie = gain.cookie;
    // In CLAP, -1 is the wildcard: the change applies to every note, port, channel and key.
    events.event.note_id = -1;
    events.event.port_index = events.event.channel = events.event.key = -1;
    // The value is written straight into the event. Unlike the 0 to 1 of JUCE's setValue, a CLAP
    // value is in the parameter's own range.
    require (params->text_to_value (plugin.get(), gain.id, halfGainText, &events.event.value),
             "the Gain parameter does not read the text " + juce::String (halfGainText));

    juce::AudioBuffer<float> input (2, blockSize);
    fillSine (input.getArrayOfWritePointers());
    juce::AudioBuffer<float> output (2, blockSize);
    // If the plug-in writes nothing, judge sees silence, off by 0.4 at the left peak, and not
    // leftover memory.
    output.clear();

    // The ABI's buffers are float**, JUCE hands out float* const*; nothing here reseats a channel pointer.
    vl_clap_audio_buffer in{ const_cast<float**> (input.getArrayOfWritePointers()), nullptr, 2, 0, 0 };
    vl_clap_audio_buffer out{ const_cast<float**> (output.getArrayOfWritePointers()), nullptr, 2, 0, 0 };
    NoOutput noOutput;
    const vl_clap_process process{ 0, blockSize, nullptr, &in, &out, 1, 1, &events.list, &noOutput.list };

    // CLAP prescribes the order activate, start_processing, process, stop_processing, deactivate.
    // The smallest and largest block sizes announced here must include the 512 frames processed.
    require (plugin->activate (plugin.get(), sampleRate, 1, blockSize), "the plug-in does not activate");
    const bool started = plugin->start_processing (plugin.get());
    const auto status = started ? plugin->process (plugin.get(), &process) : VL_CLAP_PROCESS_ERROR;

    if (started)
        plugin->stop_processing (plugin.get());

    // The checks wait until the plug-in is stopped and deactivated, since a throw before that
    // would destroy it while active. The start check comes first, because without a start the
    // status is only a stand-by error.
    plugin->deactivate (plugin.get());
    require (started, "the plug-in does not start processing");
    require (status != VL_CLAP_PROCESS_ERROR, "process reports an error");

    char text[64] = {};
    params->value_to_text (plugin.get(), gain.id, events.event.value, text, sizeof (text));
    return "Gain " + juce::String (text) + ", " + judge (input, output.getArrayOfReadPointers());
}
} // namespace

int main (int argc, char* argv[])
{
    // Wrong usage exits with 2, apart from the 1 of a failed check.
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s vst3|lv2|clap <installed plug-in>\n", argv[0]);
        return 2;
    }

    const juce::String format (argv[1]);
    const juce::String path (argv[2]);
    const juce::ScopedJuceInitialiser_GUI juce; // JUCE's hosting needs a message thread; this is it

    // The JUCE initialiser stands outside the try, so it is still alive while a failure unwinds
    // and destroys the plug-in.
    try
    {
        juce::String result;

        if (format == "vst3")
            result = runVst3 (path);
        else if (format == "lv2")
            result = runLv2 (path);
        else if (format == "clap")
            result = runClap (path);
        else
            throw Failure{ "unknown format " + format.toStdString() };

        std::printf ("PASS %s: Quillon halves a sine in one block of %d (%s)\n",
                     argv[1],
                     blockSize,
                     result.toRawUTF8());
        return 0;
    }
    catch (const Failure& failure)
    {
        std::printf ("FAIL %s %s: %s\n", argv[1], argv[2], failure.reason.c_str());
        return 1;
    }
}

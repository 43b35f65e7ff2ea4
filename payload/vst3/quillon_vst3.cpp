// Quillon VST3: a stereo gain with one parameter, "Gain" in dB, normalised linearly over -60..+12 dB.
// One object is both the component (processor) and its edit controller, which every host accepts, and
// only the format's interface headers are used. Gain changes take effect at their sample offset, so a
// change at offset 0 applies to the whole block.

#include "../common/quillon_gain.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Steinberg;

namespace
{
// Must match "CID" in Contents/Resources/moduleinfo.json: hosts may read that file without loading us.
const TUID quillonClassId = INLINE_UID (0x7BED9F96, 0x3D5A4F0B, 0xA9CB7C86, 0x5FCA0F24);
constexpr Vst::ParamID gainParamId = 0;
// 72 dB. Both conversions below use it, which makes them inverses of each other inside the range.
constexpr double gainRangeDb = QUILLON_GAIN_MAX_DB - QUILLON_GAIN_MIN_DB;

// 0.5 gives -60 + 72 * 0.5 = -24 dB. Input outside 0 to 1 is caught by the clamp: 1.5 would be 48
// dB and becomes 12.
double decibelsFromNormalised (double normalised)
{
    return quillonClampDecibels (QUILLON_GAIN_MIN_DB + gainRangeDb * normalised);
}

// Clamps first, so the result stays within 0 to 1: 0 dB gives 60 / 72, about 0.833, and NaN gives
// 0.
double normalisedFromDecibels (double db) { return (quillonClampDecibels (db) - QUILLON_GAIN_MIN_DB) / gainRangeDb; }

// Widens each char to one 16-bit unit, which suits ASCII text only. The capacity counts
// characters, not bytes, and must be at least 1, because the terminator is always written.
void copyText (Vst::TChar* target, const char* text, size_t capacity)
{
    size_t i = 0;

    for (; i + 1 < capacity && text[i] != 0; ++i)
        target[i] = (Vst::TChar) text[i];

    target[i] = 0;
}

// Asks for the whole size in one read. A null stream, an error or a short read gives false, and
// callers then leave their values alone.
bool readAll (IBStream* stream, void* buffer, int32 size)
{
    int32 done = 0;
    return stream != nullptr && stream->read (buffer, size, &done) == kResultOk && done == size;
}

// The parameters are really pointers, so the size has to come from the TUID type and not from a or
// b.
bool same (const TUID a, const TUID b) { return std::memcmp (a, b, sizeof (TUID)) == 0; }

// Keeps the gain twice: processorGainDb in dB for the audio side and controllerValue from 0 to 1
// for the edit side. process changes only the first, setParamNormalized and setComponentState only
// the second, and setState both. The three interfaces share one reference count.
class Quillon final : public Vst::IComponent, public Vst::IAudioProcessor, public Vst::IEditController
{
public:
    // FUnknown
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;

        FUnknown* found = nullptr;

        // FUnknown and IPluginBase are reachable through more than one base, so the cast must name
        // a path. Always using IComponent gives a host the same FUnknown pointer each time, which
        // is how it can tell that two interfaces belong to one object.
        if (same (iid, FUnknown_iid) || same (iid, IPluginBase_iid) || same (iid, Vst::IComponent_iid))
            found = static_cast<Vst::IComponent*> (this);
        else if (same (iid, Vst::IAudioProcessor_iid))
            found = static_cast<Vst::IAudioProcessor*> (this);
        else if (same (iid, Vst::IEditController_iid))
            found = static_cast<Vst::IEditController*> (this);

        *object = found;

        if (found == nullptr)
            return kNoInterface;

        // This reference belongs to the caller, who gives it back with release.
        addRef();
        return kResultOk;
    }

    uint32 PLUGIN_API addRef() override { return ++references; }

    uint32 PLUGIN_API release() override
    {
        // The result of the decrement is kept in a local, because the member can no longer be read
        // after the delete.
        const auto left = --references;

        if (left == 0)
            delete this;

        return left;
    }

    // IPluginBase: a host may initialise the component and then the controller, which are this one object.
    tresult PLUGIN_API initialize (FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate() override { return kResultOk; }

    // IComponent
    tresult PLUGIN_API getControllerClassId (TUID) override { return kNotImplemented; }
    tresult PLUGIN_API setIoMode (Vst::IoMode) override { return kResultOk; }

    int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection) override
    {
        // One audio bus in each direction and no event buses.
        return type == Vst::kAudio ? 1 : 0;
    }

    tresult PLUGIN_API getBusInfo (Vst::MediaType type,
                                   Vst::BusDirection direction,
                                   int32 index,
                                   Vst::BusInfo& bus) override
    {
        if (type != Vst::kAudio || index != 0)
            return kInvalidArgument;

        bus.mediaType = type;
        bus.direction = direction;
        bus.channelCount = 2;
        // 128 is the length of a String128 in characters; the title, units and value text below
        // use the same limit.
        copyText (bus.name, direction == Vst::kInput ? "Input" : "Output", 128);
        bus.busType = Vst::kMain;
        bus.flags = Vst::BusInfo::kDefaultActive;
        return kResultOk;
    }

    tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo&, Vst::RoutingInfo&) override { return kNotImplemented; }

    tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection, int32 index, TBool) override
    {
        return type == Vst::kAudio && index == 0 ? kResultOk : kInvalidArgument;
    }

    tresult PLUGIN_API setActive (TBool) override { return kResultOk; }

    // The state is the gain in dB as eight bytes. IComponent and IEditController share setState/getState
    // by signature, so the controller's own state is these same bytes, which restore the same gain.
    tresult PLUGIN_API setState (IBStream* state) override
    {
        double db = 0.0;

        // Both copies of the gain stay unchanged if the eight bytes cannot be read.
        if (! readAll (state, &db, sizeof (db)))
            return kResultFalse;

        // Both copies come from the same number, so they agree afterwards: a stored 18 dB becomes
        // 12 dB here and 1.0 below.
        processorGainDb = quillonClampDecibels (db);
        controllerValue = normalisedFromDecibels (db);
        return kResultOk;
    }

    tresult PLUGIN_API getState (IBStream* state) override
    {
        // Takes one copy of the atomic, so the stream gets a complete value even while process is
        // changing it.
        double db = processorGainDb.load();
        int32 written = 0;

        if (state == nullptr || state->write (&db, sizeof (db), &written) != kResultOk || written != sizeof (db))
            return kResultFalse;

        return kResultOk;
    }

    // IAudioProcessor: one stereo input bus and one stereo output bus, 32-bit samples.
    tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs,
                                           int32 numIns,
                                           Vst::SpeakerArrangement* outputs,
                                           int32 numOuts) override
    {
        // The counts are tested before the arrays are indexed, since with no buses there may be no
        // first element.
        const bool stereo = numIns == 1 && numOuts == 1 && inputs[0] == Vst::SpeakerArr::kStereo
                            && outputs[0] == Vst::SpeakerArr::kStereo;
        return stereo ? kResultTrue : kResultFalse;
    }

    tresult PLUGIN_API getBusArrangement (Vst::BusDirection, int32 index, Vst::SpeakerArrangement& arrangement) override
    {
        if (index != 0)
            return kInvalidArgument;

        arrangement = Vst::SpeakerArr::kStereo;
        return kResultOk;
    }

    tresult PLUGIN_API canProcessSampleSize (int32 size) override
    {
        return size == Vst::kSample32 ? kResultTrue : kResultFalse;
    }

    uint32 PLUGIN_API getLatencySamples() override { return 0; }

    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override
    {
        // Refuses 64-bit processing, in line with canProcessSampleSize; process checks the size
        // again and writes no audio for any other.
        return setup.symbolicSampleSize == Vst::kSample32 ? kResultOk : kResultFalse;
    }

    tresult PLUGIN_API setProcessing (TBool) override { return kResultOk; }

    // Scales the samples before each gain point, then stores that point's gain. With 256 frames
    // and points at 0 and 64, samples 0 to 63 get the first gain and 64 to 255 the second.
    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        // Stays null when the host sends no gain changes; the whole block then uses the stored
        // gain. If several queues carry the gain's id, the last one is used.
        Vst::IParamValueQueue* gainChanges = nullptr;

        if (auto* changes = data.inputParameterChanges)
            for (int32 i = 0; i < changes->getParameterCount(); ++i)
                if (auto* queue = changes->getParameterData (i);
                    queue != nullptr && queue->getParameterId() == gainParamId)
                    gainChanges = queue;

        // The bus counts come before the indexing. The sample size matters as well, because the
        // 32-bit and 64-bit buffer pointers share storage in the bus structure.
        const bool hasAudio = data.numInputs > 0 && data.numOutputs > 0 && data.symbolicSampleSize == Vst::kSample32
                              && data.inputs[0].channelBuffers32 != nullptr
                              && data.outputs[0].channelBuffers32 != nullptr;
        // A host may call with zero samples just to deliver parameter changes; the points below
        // are still applied then.
        const int32 frames = data.numSamples > 0 ? data.numSamples : 0;
        const int32 points = gainChanges != nullptr ? gainChanges->getPointCount() : 0;
        int32 done = 0;

        for (int32 p = 0; p < points; ++p)
        {
            int32 offset = 0;
            Vst::ParamValue value = 0.0;

            // A point that cannot be read is skipped and leaves the gain as it was.
            if (gainChanges->getPoint (p, offset, value) != kResultOk)
                continue;

            // Keeps the offset inside the block, so scale cannot run outside the buffers: with 256
            // frames, -5 becomes 0 and 300 becomes 256.
            offset = offset < 0 ? 0 : (offset > frames ? frames : offset);

            // Points at an offset already reached only replace the gain. Scaling those samples
            // again would apply the gain twice to in-place buffers.
            if (hasAudio && offset > done)
            {
                scale (data, done, offset);
                done = offset;
            }

            // Must come after the scaling, because scale reads this member itself.
            processorGainDb = decibelsFromNormalised (value);
        }

        if (hasAudio)
        {
            // Finishes the block; when the last point sat at the end, start equals end and nothing
            // is written.
            scale (data, done, frames);
            // No channel is reported as silent, so the host does not skip the output. Even the
            // lowest gain, -60 dB, is a factor of 0.001 and not zero.
            data.outputs[0].silenceFlags = 0;
        }

        return kResultOk;
    }

    // The output stops with the input, as no sample is held back.
    uint32 PLUGIN_API getTailSamples() override { return Vst::kNoTail; }

    // IEditController
    tresult PLUGIN_API setComponentState (IBStream* state) override
    {
        double db = 0.0;

        if (! readAll (state, &db, sizeof (db)))
            return kResultFalse;

        controllerValue = normalisedFromDecibels (db);
        return kResultOk;
    }

    int32 PLUGIN_API getParameterCount() override { return 1; }

    tresult PLUGIN_API getParameterInfo (int32 index, Vst::ParameterInfo& info) override
    {
        if (index != 0)
            return kInvalidArgument;

        info.id = gainParamId;
        copyText (info.title, "Gain", 128);
        copyText (info.shortTitle, "Gain", 128);
        copyText (info.units, "dB", 128);
        // Zero steps means a continuous parameter.
        info.stepCount = 0;
        info.defaultNormalizedValue = normalisedFromDecibels (QUILLON_GAIN_DEFAULT_DB);
        info.unitId = Vst::kRootUnitId;
        info.flags = Vst::ParameterInfo::kCanAutomate;
        return kResultOk;
    }

    tresult PLUGIN_API getParamStringByValue (Vst::ParamID id, Vst::ParamValue value, Vst::String128 text) override
    {
        if (id != gainParamId)
            return kInvalidArgument;

        char buffer[32];
        // The unit is left out, since getParameterInfo reports "dB" separately. The longest
        // result, "-60.0", fits the buffer easily.
        std::snprintf (buffer, sizeof (buffer), "%.1f", decibelsFromNormalised (value));
        copyText (text, buffer, 128);
        return kResultOk;
    }

    tresult PLUGIN_API getParamValueByString (Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& value) override
    {
        if (id != gainParamId || text == nullptr)
            return kInvalidArgument;

        // Starts as all zeros, and the loop leaves the last byte alone, so the text is terminated
        // even when cut at 31 characters.
        char buffer[32] = {};

        // A character outside ASCII becomes '?', which ends the number for strtod. A typographic
        // minus before 6 gives "?6", and the text is rejected below.
        for (size_t i = 0; i + 1 < sizeof (buffer) && text[i] != 0; ++i)
            buffer[i] = text[i] < 128 ? (char) text[i] : '?';

        char* end = nullptr;
        const double db = std::strtod (buffer, &end);

        if (end == buffer)
            return kResultFalse;

        // An entry out of range is clamped rather than refused: "20" gives 1.0, which is 12 dB.
        value = normalisedFromDecibels (db);
        return kResultOk;
    }

    Vst::ParamValue PLUGIN_API normalizedParamToPlain (Vst::ParamID, Vst::ParamValue value) override
    {
        return decibelsFromNormalised (value);
    }

    Vst::ParamValue PLUGIN_API plainParamToNormalized (Vst::ParamID, Vst::ParamValue plain) override
    {
        return normalisedFromDecibels (plain);
    }

    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID id) override
    {
        return id == gainParamId ? controllerValue : 0.0;
    }

    tresult PLUGIN_API setParamNormalized (Vst::ParamID id, Vst::ParamValue value) override
    {
        if (id != gainParamId)
            return kInvalidArgument;

        // Sets only the edit side's copy. The audio gain follows when the host sends the change to
        // process as a parameter point.
        controllerValue = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
        return kResultOk;
    }

    // The handler is not kept: there is no view of its own, and no code here starts an edit.
    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler*) override { return kResultOk; }
    IPlugView* PLUGIN_API createView (FIDString) override { return nullptr; }

private:
    // Covers start up to but not including end with one gain, read and converted once per call, so
    // each stretch in process has a constant factor. process must have checked the buses and
    // buffers.
    void scale (Vst::ProcessData& data, int32 start, int32 end) const
    {
        const auto& in = data.inputs[0];
        auto& out = data.outputs[0];
        const float gain = quillonGainFromDecibels (processorGainDb.load());

        for (int32 channel = 0; channel < out.numChannels; ++channel)
        {
            float* target = out.channelBuffers32[channel];
            const float* source = channel < in.numChannels ? in.channelBuffers32[channel] : nullptr;

            // Reads before writes, so in-place buffers are fine; a missing input channel gives silence.
            for (int32 i = start; i < end; ++i)
                target[i] = source != nullptr ? source[i] * gain : 0.0f;
        }
    }

    // Starts at 1 for the creator, a reference that createInstance gives up.
    std::atomic<uint32> references{ 1 };
    std::atomic<double> processorGainDb{ QUILLON_GAIN_DEFAULT_DB };            // set by process and by setState
    double controllerValue = normalisedFromDecibels (QUILLON_GAIN_DEFAULT_DB); // main thread
};

// The factory is static and lives as long as the module, so reference counting is a no-op.
class Factory final : public IPluginFactory2
{
public:
    // Unlike Quillon's version it takes no reference, as there is no count to raise.
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        const bool known =
            same (iid, FUnknown_iid) || same (iid, IPluginFactory_iid) || same (iid, IPluginFactory2_iid);
        *object = known ? this : nullptr;
        return known ? kResultOk : kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
    {
        if (info == nullptr)
            return kInvalidArgument;

        *info = PFactoryInfo (QUILLON_VENDOR, QUILLON_URL, "mailto:support@veltrona.example", PFactoryInfo::kUnicode);
        return kResultOk;
    }

    int32 PLUGIN_API countClasses() override { return 1; }

    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        if (index != 0 || info == nullptr)
            return kInvalidArgument;

        *info = PClassInfo (quillonClassId, PClassInfo::kManyInstances, kVstAudioEffectClass, QUILLON_NAME);
        return kResultOk;
    }

    // The class id, category and name are the same as in getClassInfo, because a host may read
    // either one and must find the same class.
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        if (index != 0 || info == nullptr)
            return kInvalidArgument;

        *info = PClassInfo2 (quillonClassId,
                             PClassInfo::kManyInstances,
                             kVstAudioEffectClass,
                             QUILLON_NAME,
                             0,
                             "Fx|Tools",
                             QUILLON_VENDOR,
                             QUILLON_VERSION,
                             kVstVersionString);
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** object) override
    {
        *object = nullptr;

        // The ids arrive as plain strings but point to 16 raw bytes, so they are compared as bytes
        // and not as text.
        if (cid == nullptr || iid == nullptr || ! same (reinterpret_cast<const char*> (cid), quillonClassId))
            return kNoInterface;

        // On success the count goes from 1 to 2 in queryInterface and back to 1 after release. For
        // an unsupported interface the object pointer stays null, and release takes the count from
        // 1 to 0, which deletes the new object.
        auto* quillon = new Quillon();
        const auto result = quillon->queryInterface (reinterpret_cast<const char*> (iid), object);
        quillon->release(); // the caller holds the reference taken by queryInterface, if any
        return result;
    }
};

Factory factory;
} // namespace

// The host looks these functions up by their plain names, so they need C linkage as well as
// default visibility.
#define QUILLON_EXPORT extern "C" __attribute__ ((visibility ("default")))

QUILLON_EXPORT bool ModuleEntry (void*) { return true; }
QUILLON_EXPORT bool ModuleExit() { return true; }
QUILLON_EXPORT IPluginFactory* PLUGIN_API GetPluginFactory()
{
    // By the interface rules the caller receives a reference and will release it. Both calls leave
    // this static object untouched.
    factory.addRef();
    return &factory;
}

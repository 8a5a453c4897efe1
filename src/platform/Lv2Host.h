#pragma once
// LV2 effect plug-ins: the installed effects as their Turtle data describes them, and one loaded
// effect with the calls an effect host makes on it: audio channels, latency, block processing,
// parameters (the control input ports, normalised to 0..1), programs (the plug-in's presets) and
// its whole state as one buffer. Nothing of the LV2 libraries shows here.
//
// A host and its effects may be used from several threads at once, each effect by one thread at
// a time: reading the descriptions and creating, freeing, saving or restoring a plug-in take
// turns on the host's lock, while effects process at the same time. A plug-in's code always runs
// in the default floating-point environment, and the caller's environment is back when the call
// returns, whatever the plug-in changed (rounding, flush-to-zero, exception masks).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TLv2World;
class TLv2Effect;

// An installed plug-in, read from its description only (its library is not loaded for this).
struct TLv2EffectEntry {
    std::string Uri;
    std::string Name;
    std::string Refusal;   // empty when the host can run it; else why it cannot
};

// What an installed plug-in's description says of it.
struct TLv2EffectDetails {
    std::string Name;
    std::string Product;   // its project's name, else its author's; may be empty
    std::string Vendor;    // its author's name; may be empty
    std::string Refusal;   // empty when the host can run it; else why it cannot
};

class TLv2Host {
public:
    enum class TError { None, UnknownUri, Refused, InstantiateFailed };

    // Reads the descriptions of every bundle on LV2_PATH (the system's folders without it).
    TLv2Host();
    ~TLv2Host();
    TLv2Host(const TLv2Host&) = delete;
    TLv2Host& operator=(const TLv2Host&) = delete;

    // Every plug-in found, sorted by name; those the host refuses carry the reason.
    std::vector<TLv2EffectEntry> Effects() const;
    // The plug-in installed as Uri, from its description only; none when there is no such plug-in.
    std::optional<TLv2EffectDetails> Describe(const std::string& aUri) const;

    // Loads the plug-in and creates it at Rate; null with Err and Why when the URI is unknown, the
    // host refuses the plug-in (the reason Effects gives) or it cannot be created (its library
    // does not load, or the plug-in itself declined: what it logged, when it said anything).
    // The effect keeps what it needs of the host: it may outlive the host object.
    std::unique_ptr<TLv2Effect> Open(const std::string& aUri, double aRate, TError& aErr, std::string& aWhy) const;

private:
    std::shared_ptr<TLv2World> world;
};

// One created plug-in. An effect has one or two main audio inputs and one or two main audio
// outputs; side-chain inputs get silence, side-chain outputs are dropped, atom ports get empty
// event sequences with the room their description asks for.
class TLv2Effect {
public:
    struct THandle;
    explicit TLv2Effect(std::unique_ptr<THandle> aHandle);
    ~TLv2Effect();   // deactivates and frees the plug-in
    TLv2Effect(const TLv2Effect&) = delete;
    TLv2Effect& operator=(const TLv2Effect&) = delete;

    const std::string& Uri() const;
    std::string EffectName() const;      // the plug-in's name
    std::string ProductString() const;   // its project's name, else its author's; may be empty

    double SampleRate() const;
    // The plug-in is created anew at Rate (LV2 fixes the rate at creation) with its state and
    // program carried over, and active again when it was; false with Why, keeping the present
    // plug-in, when the new one cannot be created.
    bool SetSampleRate(double aRate, std::string& aWhy);
    // The most frames one run of the plug-in gets; Process cuts longer calls into such runs.
    static constexpr int64_t MaxBlockFrames = 8192;

    int NumInputs() const;
    int NumOutputs() const;
    // The latency in frames (0 without a latency port). The port is valid after a run: until the
    // plug-in has run with its present settings, a second instance of it is run on silence.
    int64_t InitialDelay();
    void Resume();    // activates the plug-in (Process does it when needed)
    void Suspend();   // deactivates it

    // Runs the plug-in over exactly Frames frames: one buffer per input and per output, each
    // Frames long; inputs and outputs must not share buffers. False, leaving the outputs
    // untouched, when the buffer counts do not match the plug-in's.
    bool Process(std::span<const float* const> aInputs, std::span<float* const> aOutputs, int64_t aFrames);

    // Parameters: the control input ports in port order.
    int NumParams() const;
    // The value normalised to 0..1 through the port's minimum and maximum (logarithmically for
    // logarithmic ports); none for an index out of range.
    std::optional<float> GetParam(int aIndex) const;
    // Sets the port from a normalised value, clamped to 0..1; integer, toggled and enumerated
    // ports take the nearest value they allow.
    void SetParam(int aIndex, float aValue);
    std::string ParamName(int aIndex) const;
    // The unit's symbol ("dB", "Hz", ...); empty without a unit.
    std::string ParamLabel(int aIndex) const;
    // The value as text, or the label of the scale point the value sits on.
    std::string ParamDisplay(int aIndex) const;
    // Every parameter's value as its port holds it (not normalised), in parameter order.
    std::vector<float> ParamValues() const;
    // Sets the ports to Values as ParamValues gave them, as many as both have; takes no lock and
    // allocates nothing, so it may run between two blocks on the thread that processes.
    void SetParamValues(std::span<const float> aValues);

    // Programs: the plug-in's own settings as it was created, named DefaultProgramName, then its
    // presets sorted by label; a plug-in without presets has one program, its present settings,
    // named after the plug-in. A new effect is on program 0.
    static constexpr const char* DefaultProgramName = "Default";
    int NumPrograms() const;
    int GetProgram() const;
    // Applies program Index; false with Why for an index out of range or a preset that cannot be
    // read.
    bool SetProgram(int aIndex, std::string& aWhy);
    std::string ProgramName(int aIndex) const;

    // State: the plug-in keeps state of its own (LV2 State) beyond its ports.
    bool HasChunks() const;
    // The whole state, control port values and the plug-in's own, as Turtle text.
    std::string GetChunk() const;
    // Restores a state that GetChunk gave for the same plug-in; false with Why when it cannot be
    // read or belongs to another plug-in.
    bool SetChunk(std::string_view aChunk, std::string& aWhy);

    // For the plug-in's own window: its instance handle (null when it has none).
    void* InstanceHandle() const;

private:
    friend class TLv2EffectUi;
    std::unique_ptr<THandle> h;
};

// The effect's own window, where it offers one that embeds into an X11 window: made inside a
// window of the host, it sets the effect's control ports as the user moves its controls and is
// told of the values that change otherwise. Events the window sends to the plug-in's event
// ports are not forwarded. The effect must outlive it and keep its rate while it shows (a new
// rate makes the plug-in anew).
class TLv2EffectUi {
public:
    // Whether Effect offers such a window.
    static bool Offered(const TLv2Effect& aEffect);
    // The window inside the X11 window Parent; null with Why when the effect offers none or it
    // cannot be made.
    static std::unique_ptr<TLv2EffectUi> Open(TLv2Effect& aEffect, uintptr_t aParent, std::string& aWhy);
    ~TLv2EffectUi();
    TLv2EffectUi(const TLv2EffectUi&) = delete;
    TLv2EffectUi& operator=(const TLv2EffectUi&) = delete;

    uintptr_t Window() const;   // its own X11 window
    // The size it asked for; 0 by 0 until it asks.
    int Width() const;
    int Height() const;
    // Gives it its time and tells it the control values that changed; false once it asks to be
    // closed.
    bool Idle();

    struct THandle;
    explicit TLv2EffectUi(std::unique_ptr<THandle> aHandle);

private:
    std::unique_ptr<THandle> h;
};

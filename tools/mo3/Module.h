// mo3::CModule: an XM or IT module as libopenmpt interprets it, ready to be written as MO3.
//
// The readers fill this model with the values libopenmpt's own XM and IT loaders end
// up with (after their tracker detection and clean-ups), so that the MO3 writer only
// has to express those values in MO3's terms.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mo3 {

enum class ModuleType { Xm, It };

// Special note values (1...120 are notes, C-0 = 1).
constexpr std::uint8_t kNoteNone = 0;
constexpr std::uint8_t kNoteMax = 120;
constexpr std::uint8_t kNoteFade = 0xFD;
constexpr std::uint8_t kNoteCut = 0xFE;
constexpr std::uint8_t kNoteKeyOff = 0xFF;

// Volume column commands.
enum VolumeCommand : std::uint8_t {
    kVolNone,
    kVolVolume,
    kVolPanning,
    kVolSlideUp,
    kVolSlideDown,
    kVolFineUp,
    kVolFineDown,
    kVolVibratoSpeed,
    kVolVibratoDepth,
    kVolPanSlideLeft,
    kVolPanSlideRight,
    kVolTonePorta,
    kVolPortaUp,
    kVolPortaDown,
    kVolOffset,
};

// Effect column commands.
enum EffectCommand : std::uint8_t {
    kFxNone,
    kFxArpeggio,
    kFxPortaUp,
    kFxPortaDown,
    kFxTonePorta,
    kFxVibrato,
    kFxTonePortaVol,
    kFxVibratoVol,
    kFxTremolo,
    kFxPanning8,
    kFxOffset,
    kFxVolumeSlide,
    kFxPositionJump,
    kFxVolume,
    kFxPatternBreak,
    kFxRetrig,
    kFxSpeed,
    kFxTempo,
    kFxTremor,
    kFxModCmdEx,
    kFxS3mCmdEx,
    kFxChannelVolume,
    kFxChannelVolSlide,
    kFxGlobalVolume,
    kFxGlobalVolSlide,
    kFxKeyOff,
    kFxFineVibrato,
    kFxPanbrello,
    kFxXFinePortaUpDown,
    kFxPanningSlide,
    kFxSetEnvPosition,
    kFxMidi,
    kFxSmoothMidi,
    kFxDelayCut,
    kFxXParam,
    kFxFinetune,
    kFxFinetuneSmooth,
    kFxDummy,
};

struct Cell {
    std::uint8_t note = kNoteNone;
    std::uint8_t instrument = 0;
    std::uint8_t volumeCommand = kVolNone;
    std::uint8_t volume = 0;
    std::uint8_t command = kFxNone;
    std::uint8_t param = 0;

    bool operator==(const Cell&) const = default;
};

struct Pattern {
    // Row count as stored; libopenmpt applies the same limits to the original and the copy.
    std::uint32_t rows = 64;
    // rows * channels cells, row by row.
    std::vector<Cell> cells;
};

struct EnvelopeNode {
    std::uint16_t tick = 0;
    std::uint8_t value = 0; // 0...64
};

struct Envelope {
    bool enabled = false;
    bool sustain = false;
    bool loop = false;
    bool carry = false;
    bool filter = false;
    std::uint8_t sustainStart = 0;
    std::uint8_t sustainEnd = 0;
    std::uint8_t loopStart = 0;
    std::uint8_t loopEnd = 0;
    std::vector<EnvelopeNode> nodes;
};

struct Instrument {
    std::string name;
    std::string filename;
    std::array<std::uint16_t, 120> keyboard{}; // note -> sample number (0 = none)
    std::array<std::uint8_t, 120> noteMap{};   // note -> played note (1...120)
    Envelope volumeEnvelope;
    Envelope panningEnvelope;
    Envelope pitchEnvelope; // values 0...64, 32 = centre
    std::uint32_t fadeOut = 256;
    std::uint8_t globalVolume = 64; // 0...64
    bool setPanning = false;
    std::uint16_t panning = 128; // 0...256
    std::uint8_t newNoteAction = 0;
    std::uint8_t duplicateCheck = 0;
    std::uint8_t duplicateAction = 0;
    std::int8_t pitchPanSeparation = 0;
    std::uint8_t pitchPanCentre = 60;
    std::uint8_t volumeSwing = 0;  // 0...100
    std::uint8_t panningSwing = 0; // 0...64
    std::uint8_t cutoff = 0;       // 0...127, +128 when enabled
    std::uint8_t resonance = 0;    // 0...127, +128 when enabled
    std::uint8_t midiChannel = 0;  // 0 none, 1...16, 17 mapped
    std::uint8_t midiProgram = 0;  // 0 none, 1...128
    std::uint16_t midiBank = 0;
    std::uint8_t mixPlugin = 0;
    // XM: the instrument's auto-vibrato, given to each of its samples.
    std::uint8_t vibratoType = 0;
    std::uint8_t vibratoSweep = 0;
    std::uint8_t vibratoDepth = 0;
    std::uint8_t vibratoRate = 0;
};

struct Sample {
    std::string name;
    std::string filename;
    std::uint32_t length = 0; // sample frames
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;
    std::uint32_t sustainStart = 0;
    std::uint32_t sustainEnd = 0;
    bool loop = false;
    bool pingPongLoop = false;
    bool sustainLoop = false;
    bool pingPongSustain = false;
    bool sixteenBit = false;
    bool stereo = false;
    bool setPanning = false;
    std::uint16_t panning = 128;      // 0...256
    std::uint16_t volume = 256;       // 0...256
    std::uint8_t globalVolume = 64;   // 0...64 (IT)
    std::uint32_t c5Speed = 8363;     // IT
    std::int8_t finetune = 0;         // XM
    std::int8_t relativeTone = 0;     // XM
    std::uint8_t vibratoType = 0;     // IT coding: 0 sine, 1 ramp down, 2 square, 3 random
    std::uint8_t vibratoSweep = 0;
    std::uint8_t vibratoDepth = 0;
    std::uint8_t vibratoRate = 0;
    // Signed little-endian PCM; for stereo samples all left frames, then all right frames.
    std::vector<std::uint8_t> data;
    // An Ogg Vorbis stream ("OXM" files) kept as stored, for libopenmpt to decode the same
    // way from the copy; `data` then stays empty.
    std::vector<std::uint8_t> vorbis;
};

// How libopenmpt plays the original: these settings follow from the tracker that
// made the file and have to travel with the copy.
struct PlaybackSettings {
    std::uint8_t mixLevels = 4;          // libopenmpt's MixLevels value
    std::vector<bool> behaviours;        // libopenmpt's playback-compatibility flags, by bit
    std::uint32_t lastSavedWith = 0;     // OpenMPT version number, 0 = not made with it
    std::uint32_t samplePreAmp = 48;
    bool clearZxxMacros = false;
};

// A mix plugin as ModPlug and OpenMPT store it (libopenmpt's plugin chunk: the plugin's
// identity, routing and parameters), kept as stored.
struct MixPlugin {
    std::uint8_t slot = 0; // 0-based
    std::vector<std::uint8_t> chunk;
};

// What ModPlug and OpenMPT add to an XM or IT file beyond the format itself, kept as
// stored so that libopenmpt reads the same from the copy's own blocks.
struct TrackerBlocks {
    std::vector<std::uint8_t> patternNames; // 32 bytes a name
    std::vector<std::uint8_t> channelNames; // 20 bytes a name
    std::vector<MixPlugin> plugins;
    std::vector<std::uint32_t> channelPlugins; // one per channel (0 none), empty when the file routes none
    // The instrument extension block ("XTPM" and its fields), empty when there is none.
    std::vector<std::uint8_t> instrumentExtensions;
    // The song extension fields that follow "STPM" (the magic not included). Those the
    // model holds itself (tempo, mix levels, versions, pre-amplification, playback
    // flags) are also applied to it, and the writer restates them after these.
    std::vector<std::uint8_t> songExtensions;
};

struct Module {
    ModuleType type = ModuleType::Xm;
    std::string name;
    std::string message;
    std::uint16_t channels = 0;
    std::vector<std::uint8_t> orders; // as stored (IT: 0xFE skip, 0xFF end)
    std::uint16_t restartPosition = 0;
    std::uint32_t speed = 6;
    std::uint32_t tempo = 125;
    std::uint8_t globalVolume = 128; // IT header value 0...128
    bool linearSlides = false;
    bool extendedFilterRange = false;
    bool itOldEffects = false;
    bool itCompatibleGxx = false;
    bool instrumentMode = true;
    std::array<std::uint8_t, 64> channelVolume{}; // 0...64
    std::array<std::uint16_t, 64> channelPanning{}; // 0...256
    std::array<bool, 64> channelSurround{};
    // IT: the pattern highlights (rows per beat and per measure) when libopenmpt takes
    // them from the header; they set the tempo in OpenMPT's modern tempo mode.
    bool highlights = false;
    std::uint8_t rowsPerBeat = 0;
    std::uint8_t rowsPerMeasure = 0;
    std::uint16_t trackerVersion = 0; // IT cwtv
    std::uint16_t formatVersion = 0;  // IT cmwt
    std::string trackerName;          // XM
    // The embedded MIDI macro configuration (4896 bytes), empty when there is none.
    std::vector<std::uint8_t> midiConfig;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
    std::vector<Sample> samples;
    PlaybackSettings playback;
    TrackerBlocks blocks;
};

} // namespace mo3

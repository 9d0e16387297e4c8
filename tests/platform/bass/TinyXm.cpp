// Tests of the BASS stand-in: small XM modules built in memory, to know their rows.
#include "TinyXm.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <unistd.h>

namespace basstest {

namespace {

// Builds XM modules byte by byte, so that the tests know exactly which rows a song holds.
// PlainSong fills in the description of a song, which tests may alter before BuildXm turns it into
// a file image. BuildXm appends to one Writer in file order: header, order table, patterns, then
// the optional instrument. Sizes are written ahead of the data they describe, so a field added or
// dropped means changing its size too. WriteTempFile is separate and puts any bytes on disk for
// tests that need a path.
class Writer {
public:
    void U8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    // Low byte first, as XM stores its numbers: 0x0104 becomes 04 01. U8 drops the higher bits, so
    // larger values are cut without notice.
    void U16(std::uint32_t v)
    {
        U8(v);
        U8(v >> 8);
    }
    void U32(std::uint32_t v)
    {
        U16(v);
        U16(v >> 16);
    }
    // Fills exactly the given width: short text is padded with zeros, while longer text is cut and
    // gets no terminator.
    void Text(const char* text, std::size_t width)
    {
        std::size_t n = std::strlen(text);
        for (std::size_t i = 0; i < width; ++i)
            U8(i < n ? static_cast<std::uint8_t>(text[i]) : 0);
    }
    void Zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
    std::vector<std::uint8_t> bytes;
};

void WriteSquareInstrument(Writer& w)
{
    const std::size_t start = w.bytes.size();
    w.U32(263); // instrument header size, with the usual padding
    w.Text("square", 22);
    w.U8(0);
    w.U16(1);   // one sample
    w.U32(40);  // sample header size
    w.Zeros(96); // every note plays sample 0
    w.Zeros(48 + 48);
    w.Zeros(2 + 3 + 3 + 2); // envelope point counts, sustain and loop points, types
    w.Zeros(4);             // vibrato
    w.U16(0);               // fade-out
    // Pads to 263 bytes counted from the size field itself. The fields so far take 241 bytes, so
    // 22 zeros follow; the subtraction is unsigned, so the fields must not outgrow 263.
    w.Zeros(start + 263 - w.bytes.size());

    const int length = 64;
    // From here to the name is the 40-byte sample header announced above. Length and loop are in
    // bytes, and the loop covers the whole sample.
    w.U32(length);
    w.U32(0);      // loop start
    w.U32(length); // loop length
    w.U8(64);      // volume
    w.U8(0);       // finetune
    w.U8(1);       // forward loop, 8-bit
    w.U8(128);     // panning
    w.U8(0);       // relative note
    w.U8(0);
    w.Text("square", 22);
    // 8-bit samples are stored as deltas.
    std::int8_t previous = 0;
    for (int i = 0; i < length; ++i) {
        std::int8_t value = i < length / 2 ? 100 : -100;
        // The difference wraps at 8 bits: going from 100 to -100 is -200, stored as 56, and a
        // reader adding 56 to 100 wraps back to -100.
        w.U8(static_cast<std::uint8_t>(static_cast<std::int8_t>(value - previous)));
        previous = value;
    }
}

} // namespace

// Cells are kept row by row, the channels of a row side by side, which is the order BuildXm writes
// them in.
XmPattern::XmPattern(int rowCount, int channelCount)
    : rows(rowCount), channels(channelCount), cells(static_cast<std::size_t>(rowCount * channelCount))
{
}

std::vector<std::uint8_t> BuildXm(const XmSong& song)
{
    Writer w;
    w.Text("Extended Module: ", 17);
    w.Text("test song", 20);
    w.U8(0x1A);
    w.Text("basstest", 20);
    w.U16(0x0104);
    // The header size counts from this field: 4 bytes for itself, eight 16-bit fields and the
    // 256-byte order table make 276.
    w.U32(276);
    w.U16(static_cast<std::uint32_t>(song.orders.size()));
    w.U16(song.restart);
    w.U16(song.channels);
    w.U16(static_cast<std::uint32_t>(song.patterns.size()));
    w.U16(song.squareInstrument ? 1 : 0);
    w.U16(1); // linear frequency table
    w.U16(song.speed);
    w.U16(song.bpm);
    for (std::size_t i = 0; i < 256; ++i)
        w.U8(i < song.orders.size() ? song.orders[i] : 0);
    for (const XmPattern& pattern : song.patterns) {
        // A pattern in the file does not carry its channel count, so a differing one would be read
        // with its cells shifted.
        if (pattern.channels != song.channels)
            throw std::invalid_argument("pattern channel count differs from the song's");
        // The pattern header's size: 4 + 1 + 2 + 2 bytes.
        w.U32(9);
        w.U8(0);
        w.U16(pattern.rows);
        // Cells are stored unpacked at 5 bytes each, so 3 rows of 2 channels take 30. The field
        // has 16 bits, which limits a pattern to 65535 bytes.
        w.U16(static_cast<std::uint32_t>(pattern.cells.size() * 5));
        for (const XmCell& cell : pattern.cells) {
            // A first byte with its top bit set would mark a packed cell, so notes must stay below
            // 128.
            w.U8(cell.note);
            w.U8(cell.instrument);
            w.U8(cell.volume);
            w.U8(cell.effect);
            w.U8(cell.param);
        }
    }
    if (song.squareInstrument)
        WriteSquareInstrument(w);
    return w.bytes;
}

XmSong PlainSong(int patternCount, int rows, int speed, int bpm, bool audible)
{
    XmSong song;
    song.speed = speed;
    song.bpm = bpm;
    song.squareInstrument = audible;
    for (int p = 0; p < patternCount; ++p) {
        song.orders.push_back(static_cast<std::uint8_t>(p));
        song.patterns.emplace_back(rows, song.channels);
        if (audible) {
            for (int r = 0; r < rows; ++r)
                song.patterns.back().At(r, 0) = {49, 1, 0, 0, 0};
        }
    }
    return song;
}

namespace {

// The test process's own folder of temporary files, removed when the process ends.
struct TempFolder {
    TempFolder() : path(std::filesystem::temp_directory_path() / ("disk_bass_test_" + std::to_string(getpid()))) {}
    ~TempFolder()
    {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::filesystem::path path;
};

} // namespace

std::string WriteTempFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    // Created on the first call and destroyed at process exit, so returned paths hold until then.
    // A second write under the same name replaces the file.
    static TempFolder folder;
    const std::filesystem::path& dir = folder.path;
    std::filesystem::create_directories(dir);
    std::filesystem::path path = dir / name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path.string();
}

} // namespace basstest

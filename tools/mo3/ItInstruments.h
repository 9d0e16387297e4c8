// IT instrument and sample headers (and sample data) in libopenmpt's terms.
#pragma once

#include "tools/mo3/Module.h"
#include "tools/mo3/ModuleInput.h"

#include "base/ByteReader.h"

#include <cstddef>
#include <cstdint>

namespace mo3 {

constexpr std::size_t kItInstrumentSize = 554;
constexpr std::size_t kItSampleHeaderSize = 80;

// Reads an instrument header ("IMPI"; anything else leaves a blank instrument).
void ReadItInstrument(CByteReader header, Instrument& instrument);
// Reads an instrument header of Impulse Tracker 1.x (same size, older layout: a volume
// envelope alone, no panning, pitch, filter or MIDI settings).
void ReadItOldInstrument(CByteReader header, Instrument& instrument);

// Reads a sample header ("IMPS"; anything else leaves an empty sample) and the sample's
// data from `file`. `lastEnd` grows to the end of the data read.
void ReadItSample(CModuleInput& file, CByteReader header, std::uint16_t trackerVersion, Sample& sample,
                  std::size_t& lastEnd);

// A fixed-size text field of an IT file: cut at the first NUL, trailing blanks removed.
std::string ReadItText(CByteReader& in, std::size_t length);

} // namespace mo3

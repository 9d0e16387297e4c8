// Recognising sample data stored as Ogg Vorbis ("OXM" files).
//
// libopenmpt treats an XM sample's data as Ogg Vorbis only when, after a 4-byte length,
// it is made of whole Ogg pages with correct checksums and nothing else; anything else
// is plain PCM. The test here is the same, so that the writer copies exactly the
// streams libopenmpt decodes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mo3 {

// The size of the valid Ogg page at `data` (magic, header, segment table, data and
// checksum all present and right), or 0 when there is none.
std::size_t OggPageSize(const std::uint8_t* data, std::size_t size);

// Whether `size` bytes of XM sample data are a 4-byte length and whole Ogg pages.
bool IsOggVorbisSampleData(const std::uint8_t* data, std::size_t size);

} // namespace mo3

// Text decoding of the mesh arrays: 6-bit characters packed into little-endian bytes,
// and the element reads over the decoded bytes.
//
// A mesh data tag holds its array as text over a 66-character alphabet ("a" to "z",
// "A" to "Z", "0" to "9", then "!#$%"). Each character is a value (its place in the
// alphabet); values are added into a bit accumulator least significant bit first and
// every full byte is emitted. The last two characters stand for 64 and 65, whose
// seventh bit carries into the next value. Characters outside the alphabet (spaces,
// line feeds) are skipped. Element reads never look past the decoded bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qex {

// The decoded bytes of a NUL-terminated text (null reads as empty): floor(characters
// used × 6 / 8) bytes.
std::vector<std::uint8_t> DecodeMeshText(const char* text);

// Three little-endian 32-bit floats: a position or a texture coordinate.
struct CMeshFloat3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// A face as the file writes it: corners a, b, c and its smoothing-group bit set.
struct CMeshFileFace {
    std::uint32_t a = 0, b = 0, c = 0;
    std::uint32_t dwGroups = 0;
};

// Texture-vertex indices of one face's stored corners 0, 1, 2.
struct CMeshUVFace {
    std::uint32_t t[3] = {0, 0, 0};
};

// A vertex colour as four floats, nominally 0 to 1.
struct CMeshColor {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// Element arrays: the byte count divided by the element size, rounded down.
std::vector<CMeshFloat3> ReadMeshFloat3s(const std::vector<std::uint8_t>& bytes);
std::vector<CMeshFileFace> ReadMeshFaces(const std::vector<std::uint8_t>& bytes);
std::vector<CMeshUVFace> ReadMeshUVFaces(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint16_t> ReadMeshMaterialIds(const std::vector<std::uint8_t>& bytes);

// The colour of vertex `index` in a colour array of 16-byte records. The array counts
// as present from 12 bytes on, so its last record may be cut short: components that
// lie beyond the decoded bytes read as 0.
CMeshColor ReadMeshColor(const std::vector<std::uint8_t>& bytes, std::size_t index);

} // namespace qex

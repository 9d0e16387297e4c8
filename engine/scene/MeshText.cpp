// Text decoding of the mesh arrays and the element reads over the decoded bytes.
#include "engine/scene/MeshText.h"

#include "base/ByteReader.h"

#include <array>
#include <bit>
#include <cstring>

namespace qex {

namespace {

constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%";
constexpr int kNotInAlphabet = -1;

// Character → value, or kNotInAlphabet.
constexpr std::array<int, 256> MakeValues()
{
    std::array<int, 256> values{};
    for (int& v : values)
        v = kNotInAlphabet;
    for (int i = 0; kAlphabet[i]; ++i)
        values[static_cast<unsigned char>(kAlphabet[i])] = i;
    return values;
}

constexpr std::array<int, 256> kValues = MakeValues();

// Reads `count` elements of `size` bytes each with `read` (a sticky reader over
// exactly the bytes the elements need, so no read fails).
template <class T, class Read>
std::vector<T> ReadElements(const std::vector<std::uint8_t>& bytes, std::size_t size, Read read)
{
    const std::size_t count = bytes.size() / size;
    CByteReader reader(bytes.data(), count * size);
    std::vector<T> elements(count);
    for (T& element : elements)
        read(reader, element);
    return elements;
}

} // namespace

std::vector<std::uint8_t> DecodeMeshText(const char* text)
{
    std::vector<std::uint8_t> bytes;
    if (!text)
        return bytes;
    bytes.reserve(std::strlen(text) * 6 / 8);
    // At most 6 bits wait between bytes, plus the carry of a 64 or 65: 32 bits is ample.
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (const char* p = text; *p; ++p) {
        const int value = kValues[static_cast<unsigned char>(*p)];
        if (value == kNotInAlphabet)
            continue;
        accumulator += static_cast<std::uint32_t>(value) << bits;
        bits += 6;
        if (bits >= 8) {
            bytes.push_back(static_cast<std::uint8_t>(accumulator & 0xFFu));
            accumulator >>= 8;
            bits -= 8;
        }
    }
    return bytes;
}

std::vector<CMeshFloat3> ReadMeshFloat3s(const std::vector<std::uint8_t>& bytes)
{
    return ReadElements<CMeshFloat3>(bytes, 12, [](CByteReader& r, CMeshFloat3& e) {
        e.x = r.F32();
        e.y = r.F32();
        e.z = r.F32();
    });
}

std::vector<CMeshFileFace> ReadMeshFaces(const std::vector<std::uint8_t>& bytes)
{
    return ReadElements<CMeshFileFace>(bytes, 16, [](CByteReader& r, CMeshFileFace& e) {
        e.a = r.U32();
        e.b = r.U32();
        e.c = r.U32();
        e.dwGroups = r.U32();
    });
}

std::vector<CMeshUVFace> ReadMeshUVFaces(const std::vector<std::uint8_t>& bytes)
{
    return ReadElements<CMeshUVFace>(bytes, 12, [](CByteReader& r, CMeshUVFace& e) {
        for (std::uint32_t& t : e.t)
            t = r.U32();
    });
}

std::vector<std::uint16_t> ReadMeshMaterialIds(const std::vector<std::uint8_t>& bytes)
{
    return ReadElements<std::uint16_t>(bytes, 2, [](CByteReader& r, std::uint16_t& e) { e = r.U16(); });
}

CMeshColor ReadMeshColor(const std::vector<std::uint8_t>& bytes, std::size_t index)
{
    CMeshColor color;
    if (index > bytes.size() / 16)
        return color;  // far beyond the array (and index × 16 cannot overflow below)
    float* components[4] = {&color.r, &color.g, &color.b, &color.a};
    const CByteReader reader(bytes.data(), bytes.size());
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t offset = index * 16 + k * 4;
        if (reader.Has(offset, 4))
            *components[k] = std::bit_cast<float>(CByteReader::PeekU32(reader.At(offset)));
    }
    return color;
}

} // namespace qex

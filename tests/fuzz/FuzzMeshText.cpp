// Fuzz target: mesh text decoding and the element reads over the decoded bytes.
#include "engine/scene/MeshText.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::uint8_t> bytes = qex::DecodeMeshText(text.c_str());
    // The length is floor(characters of the alphabet before the first NUL × 6 / 8).
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%";
    std::size_t used = 0;
    for (const char* p = text.c_str(); *p; ++p)
        used += std::strchr(alphabet, *p) != nullptr;
    if (bytes.size() != used * 6 / 8)
        __builtin_trap();
    if (qex::ReadMeshFloat3s(bytes).size() != bytes.size() / 12 || qex::ReadMeshFaces(bytes).size() != bytes.size() / 16 ||
        qex::ReadMeshUVFaces(bytes).size() != bytes.size() / 12 || qex::ReadMeshMaterialIds(bytes).size() != bytes.size() / 2)
        __builtin_trap();
    for (std::size_t i = 0; i <= bytes.size() / 16 + 1; ++i)
        qex::ReadMeshColor(bytes, i);
    qex::ReadMeshColor(bytes, SIZE_MAX);
    return 0;
}

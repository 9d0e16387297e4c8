// Turns BMP files into a C++ source that registers them as the program's bitmap resources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artgen {

struct EmbeddedFile {
    int id;
    std::vector<std::uint8_t> bytes;
};

// The source text: one byte array per file (string literals, which compilers read far
// faster than brace lists) and a static initialiser calling Win32RegisterResources.
std::string EmbedSource(const std::vector<EmbeddedFile>& files);

} // namespace artgen

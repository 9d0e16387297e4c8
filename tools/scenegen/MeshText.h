// The scene files' text encoding of binary mesh arrays: six bits a character.
//
// Characters are taken from kMeshAlphabet by their position; bytes are packed into the
// 6-bit values least significant bit first. Decoding skips characters outside the
// alphabet (spaces, line feeds) and yields floor(characters * 6 / 8) bytes, so an
// encoder writes ceil(bytes * 8 / 6) characters, the unused high bits of the last one 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scenegen {

// The last two characters stand for 64 and 65; the encoder never writes them.
inline constexpr char kMeshAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%";

// The bytes as text, a line feed after every `lineLength` characters (0: one line).
std::string EncodeMeshText(const std::vector<std::uint8_t>& bytes, std::size_t lineLength = 0);
// The bytes a text stands for, as the mesh import reads it.
std::vector<std::uint8_t> DecodeMeshText(const std::string& text);

} // namespace scenegen

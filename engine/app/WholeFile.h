// Reading a whole file, named by a Windows-style path, into memory with a size limit.
#pragma once

#include <cstdint>
#include <vector>

// Opens a Windows-style path through the file stand-in and reads it whole (base::ReadWholeStream: a
// folder or a file past maxSize is refused before it is read). False when it cannot be
// opened, a read fails, or it is larger than maxSize bytes (out is then empty).
bool ReadWholeFile(const char* path, std::vector<std::uint8_t>& out, std::size_t maxSize);
// Creates or truncates the file and writes the bytes. False on any failure.
bool WriteWholeFile(const char* path, const void* data, std::size_t size);

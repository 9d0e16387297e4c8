// base::ReadWholeStream: the one way a whole file comes into memory.
//
// One policy for every caller: the caller names the largest size it accepts; a folder and a
// file past the limit are refused with a clear sentence before anything is read or
// allocated; a file that grows past the limit while it is read is refused too; a read
// error is an error, never a short file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace base {

enum class WholeFileStatus {
    Ok,
    CannotOpen,  // ReadWholeFile only
    NotAFile,    // a folder, or nothing fstat can describe
    TooLarge,    // larger than the caller's limit, before or while reading
    ReadError,   // the system reported a failing read
};

// Reads an open stream from its current position to its end into `out` (replacing what it
// held). On failure `out` is empty and pError (when given) holds a short sentence.
WholeFileStatus ReadWholeStream(std::FILE* file, std::size_t maxSize, std::vector<std::uint8_t>& out,
                                std::string* pError = nullptr);

// Opens a host path (no translation) and reads it whole.
WholeFileStatus ReadWholeFile(const char* path, std::size_t maxSize, std::vector<std::uint8_t>& out,
                              std::string* pError = nullptr);

} // namespace base

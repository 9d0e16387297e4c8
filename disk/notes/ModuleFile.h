// A module file for the note-data readers: read once, its signature looked at, and handed
// to the one reader that fits.
#pragma once

#include <cstddef>
#include <cstdint>

class CITModule;
class CXMModule;

enum class ModuleFormat { None, IT, XM };

// The format whose signature the bytes begin with; None for any other.
ModuleFormat ProbeModuleFormat(const std::uint8_t* data, std::size_t size);

// Reads the module at `path` (up to the readers' size limit) into the reader its
// signature names, and says which one took it. None when the file cannot be read, names
// neither format, or its reader refuses it.
ModuleFormat LoadModule(const char* path, CITModule& it, CXMModule& xm);

// A module file read once and handed to the reader its signature names.
#include "disk/notes/ModuleFile.h"

#include "disk/notes/ITModule.h"
#include "disk/notes/ModuleLimits.h"
#include "disk/notes/XMModule.h"
#include "engine/app/WholeFile.h"

#include <vector>

ModuleFormat ProbeModuleFormat(const std::uint8_t* data, std::size_t size)
{
    // Needs at least four bytes before it compares, so a shorter or empty file passes on to the
    // next test.
    if (CITModule::HasSignature(data, size))
        return ModuleFormat::IT;
    if (CXMModule::HasSignature(data, size))
        return ModuleFormat::XM;
    return ModuleFormat::None;
}

ModuleFormat LoadModule(const char* path, CITModule& it, CXMModule& xm)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, notedata::kMaxModuleFileSize))
        return ModuleFormat::None;
    switch (ProbeModuleFormat(bytes.data(), bytes.size())) {
    case ModuleFormat::IT:
        // The signature alone does not settle the answer: a 100-byte file starting with IMPM is
        // probed as IT, but the reader wants its whole 192-byte header and refuses, so the result
        // is None.
        return it.LoadFromMemory(bytes.data(), bytes.size()) ? ModuleFormat::IT : ModuleFormat::None;
    case ModuleFormat::XM:
        return xm.LoadFromMemory(bytes.data(), bytes.size()) ? ModuleFormat::XM : ModuleFormat::None;
    case ModuleFormat::None:
        break;
    }
    return ModuleFormat::None;
}

// Fuzz target: the XM pattern reader and the note-data encoder behind it.
#include "disk/NoteDataExport.h"
#include "disk/XMModule.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CXMModule module;
    if (module.LoadFromMemory(data, size))
        BuildNoteDataPayload(module);
    return 0;
}

// Fuzz target: the XM pattern reader and the note-data encoder behind it.
#include "disk/notes/NoteDataExport.h"
#include "disk/notes/XMModule.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CXMModule module;
    if (module.LoadFromMemory(data, size))
        BuildNoteDataPayload(module);
    return 0;
}

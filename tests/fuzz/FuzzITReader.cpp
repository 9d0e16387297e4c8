// Fuzz target: the IT pattern reader and the note-data encoder behind it.
#include "disk/notes/ITModule.h"
#include "disk/notes/NoteDataExport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CITModule module;
    if (module.LoadFromMemory(data, size))
        BuildNoteDataPayload(module);
    return 0;
}

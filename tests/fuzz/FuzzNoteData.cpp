// Fuzz target: note-data files, both as whole (compressed) files and as raw payloads.
#include "disk/notes/NoteData.h"
#include "disk/notes/NoteDataExport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CNoteData notes;
    if (notes.LoadFromMemory(data, size)) {
        for (int order = 0; order < 4; ++order)
            notes.GetRow(order, 0);
    }
    // The same bytes as a payload reach the decoder's records directly.
    CByteBuffer payload;
    payload.Append(data, static_cast<std::uint32_t>(size));
    CByteBuffer file = CompressNoteData(payload);
    if (notes.LoadFromMemory(file.GetData(), file.GetSize())) {
        for (int order = 0; order < 4; ++order)
            for (int row = 0; row < 3; ++row)
                notes.GetRow(order, row);
    }
    return 0;
}

// The instruments a song's notes reach the note handler with, from the disk's own note data.
#include "PlayedInstruments.h"

#include "disk/notes/ITModule.h"
#include "disk/notes/NoteData.h"
#include "disk/notes/NoteDataExport.h"
#include "disk/notes/XMModule.h"

std::set<int> PlayedInstruments(const std::string& modulePath)
{
    CITModule it;
    CXMModule xm;
    CByteBuffer payload;
    if (it.Load(modulePath.c_str()))
        payload = BuildNoteDataPayload(it);
    else if (xm.Load(modulePath.c_str()))
        payload = BuildNoteDataPayload(xm);
    else
        return {};
    const CByteBuffer file = CompressNoteData(payload);
    CNoteData notes;
    std::set<int> played;
    if (!notes.LoadFromMemory(file.GetData(), file.GetSize()))
        return played;
    const CByteBuffer& orders = notes.GetOrderList();
    for (std::uint32_t i = 0; i < orders.GetSize(); ++i) {
        const CCellGrid<NoteCell>* pattern = notes.GetPattern(orders.GetData()[i]);
        if (!pattern)
            continue; // a marker (254, 255) or a pattern the song does not store
        for (int row = 0; row < pattern->GetHeight(); ++row) {
            for (int channel = 0; channel < pattern->GetWidth(); ++channel) {
                const NoteCell* cell = pattern->Get(channel, row);
                if (cell->note || cell->instrument || cell->volume)
                    played.insert(cell->instrument);
            }
        }
    }
    return played;
}

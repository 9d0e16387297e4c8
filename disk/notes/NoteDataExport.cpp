// Writing note-data (".pd") files from XM and IT modules.
//
// Order and pattern counts above 255 cannot be stored in their one-byte fields: the
// first 255 orders and patterns are written (rather than the low 8 bits of the count,
// which would lose the whole song for 256 orders), so every order that can be named
// keeps its notes.
#include "disk/notes/NoteDataExport.h"

#include "disk/notes/ITModule.h"
#include "disk/notes/ModuleFile.h"
#include "disk/notes/ModuleLimits.h"
#include "disk/notes/XMModule.h"
#include "engine/app/Compressor.h"
#include "engine/app/WholeFile.h"

#include <cstring>

namespace {

// The event test and field comparison for one module format's cells.
struct XMTraits {
    using Cell = XMCell;
    // A cell without a note is dropped even when it carries an instrument or volume.
    static bool IsEvent(const XMCell& cell) { return cell.note != 0; }
    static bool HasNote(const XMCell&) { return true; }
    static bool HasVolume(const XMCell&) { return true; }
    static bool HasInstrument(const XMCell&) { return true; }
};

struct ITTraits {
    using Cell = ITCell;
    // A cell whose only flag is HAS_COMMAND is no event and leaves no record.
    static bool IsEvent(const ITCell& cell) { return (cell.flags & (ITCell::HAS_NOTE | ITCell::HAS_INSTRUMENT | ITCell::HAS_VOLUME)) != 0; }
    static bool HasNote(const ITCell& cell) { return (cell.flags & ITCell::HAS_NOTE) != 0; }
    static bool HasVolume(const ITCell& cell) { return (cell.flags & ITCell::HAS_VOLUME) != 0; }
    static bool HasInstrument(const ITCell& cell) { return (cell.flags & ITCell::HAS_INSTRUMENT) != 0; }
};

class PayloadWriter {
public:
    PayloadWriter()
    {
        // The same start as CNoteData::Decode uses. Writer and decoder must begin with equal
        // channel memory, or a field omitted as unchanged would come back with another value.
        std::memset(m_lastNote, 0xFF, sizeof m_lastNote);
        std::memset(m_lastVolume, 0xFF, sizeof m_lastVolume);
        std::memset(m_lastInstrument, 0xFF, sizeof m_lastInstrument);
    }

    void Byte(int value)
    {
        // Keeps the low 8 bits, so 256 would become 0; order and pattern counts are clamped to 255
        // before they get here.
        std::uint8_t b = static_cast<std::uint8_t>(value);
        m_payload.Append(&b, 1);
    }

    void Header(int orders, int patterns, const std::uint8_t* orderList)
    {
        Byte(orders);
        Byte(patterns);
        m_payload.Append(orderList, static_cast<std::uint32_t>(orders));
    }

    // One pattern block. `grid` may be null for a pattern the module does not store.
    template <class Traits>
    void Pattern(const CCellGrid<typename Traits::Cell>* grid, int declaredRows)
    {
        Byte(declaredRows);
        // Decode rejects the whole file on a channel of 128 or more, so wider grids lose their
        // extra columns. A null grid gets width and height 0, which keeps the loops below from
        // touching it.
        const int width = grid ? (grid->GetWidth() < notedata::kMaxChannels ? grid->GetWidth() : notedata::kMaxChannels) : 0;
        const int height = grid ? grid->GetHeight() : 0;
        auto rowHasEvent = [&](int row) {
            const typename Traits::Cell* cells = grid->GetRow(row);
            for (int c = 0; c < width; ++c) {
                if (Traits::IsEvent(cells[c]))
                    return true;
            }
            return false;
        };
        // Stays -1 when the pattern has no event, and the block is then just the row count and the
        // end mark. Empty rows after the last event are not written.
        int lastEventRow = -1;
        for (int row = height - 1; row >= 0 && width > 0; --row) {
            if (rowHasEvent(row)) {
                lastEventRow = row;
                break;
            }
        }
        int gap = 0;
        for (int row = 0; row <= lastEventRow; ++row) {
            if (!rowHasEvent(row)) {
                ++gap;
                continue;
            }
            // Decode already stands one row past the last one written. Events in rows 0 and 2
            // leave a gap of 1, closed by one 0x08; events in rows 0 and 3 leave a gap of 2,
            // closed by 0x20 and the row number 3.
            if (gap == 1) {
                Byte(0x08);
            } else if (gap > 1) {
                Byte(0x20);
                Byte(row);
            }
            gap = 0;
            const typename Traits::Cell* cells = grid->GetRow(row);
            for (int c = 0; c < width; ++c) {
                const typename Traits::Cell& cell = cells[c];
                if (Traits::IsEvent(cell))
                    Event<Traits>(c, cell);
            }
            Byte(0x08);
        }
        // Without this mark Decode discards the pattern. It also sets its row back to 0 for the
        // next block.
        Byte(0x10);
    }

    CByteBuffer& Payload() { return m_payload; }

private:
    // Writes a field only when it differs from the channel's last written value. Note 49, volume
    // 64, instrument 1 first on channel 2 give 7 2 49 64 1; the same cell again gives 0 2.
    template <class Traits>
    void Event(int c, const typename Traits::Cell& cell)
    {
        int mask = 0;
        if (Traits::HasNote(cell) && cell.note != m_lastNote[c])
            mask |= 0x01;
        if (Traits::HasVolume(cell) && cell.volume != m_lastVolume[c])
            mask |= 0x02;
        if (Traits::HasInstrument(cell) && cell.instrument != m_lastInstrument[c])
            mask |= 0x04;
        // Written even when 0: the record itself tells Decode to fill the cell from the channel's
        // memory.
        Byte(mask);
        Byte(c);
        // Decode reads note, volume, instrument in this order, and the assignment keeps both
        // memories in step.
        if (mask & 0x01)
            Byte(m_lastNote[c] = cell.note);
        if (mask & 0x02)
            Byte(m_lastVolume[c] = cell.volume);
        if (mask & 0x04)
            Byte(m_lastInstrument[c] = cell.instrument);
    }

    CByteBuffer m_payload;
    std::uint8_t m_lastNote[notedata::kMaxChannels];
    std::uint8_t m_lastVolume[notedata::kMaxChannels];
    std::uint8_t m_lastInstrument[notedata::kMaxChannels];
};

int Clamp(int value, int limit)
{
    return value < limit ? value : limit;
}

bool WritePayload(const CByteBuffer& payload, const char* noteDataPath)
{
    CByteBuffer file = CompressNoteData(payload);
    return WriteWholeFile(noteDataPath, file.GetData(), file.GetSize());
}

} // namespace

CByteBuffer BuildNoteDataPayload(const CXMModule& module)
{
    // One writer serves the whole module, since Decode never resets channel memory between
    // patterns.
    PayloadWriter writer;
    // The order table has 256 entries; a longer declared song cannot be read past it.
    const int orders = Clamp(module.GetSongLength(), notedata::kMaxOrders);
    const int patterns = Clamp(module.GetPatternCount(), notedata::kMaxPatterns);
    writer.Header(orders, patterns, module.GetOrderTable());
    for (int p = 0; p < patterns; ++p) {
        // A pattern the module lacks still gets an empty block, because orders name patterns by
        // position and later ones would otherwise shift.
        const CXMPattern* pattern = module.GetPattern(p);
        writer.Pattern<XMTraits>(pattern ? &pattern->cells : nullptr, pattern ? pattern->wRows : 64);
    }
    return std::move(writer.Payload());
}

CByteBuffer BuildNoteDataPayload(const CITModule& module)
{
    PayloadWriter writer;
    const CByteBuffer& orderList = module.GetOrderList();
    // Uses the bytes actually read, not the header's count: a list declared as 100 but cut off at
    // 40 gives 40.
    const int orders = Clamp(static_cast<int>(orderList.GetSize()), notedata::kMaxOrders);
    const int patterns = Clamp(module.GetPatternCount(), notedata::kMaxPatterns);
    writer.Header(orders, patterns, orderList.GetData());
    for (int p = 0; p < patterns; ++p) {
        const CCellGrid<ITCell>* grid = module.GetPattern(p);
        writer.Pattern<ITTraits>(grid, grid ? module.GetPatternRows(p) : 64);
    }
    return std::move(writer.Payload());
}

CByteBuffer CompressNoteData(const CByteBuffer& payload)
{
    CCompressor compressor;
    compressor.Init(9);
    // The false here compresses; CNoteData::LoadFromMemory passes true to unpack.
    return compressor.Process(payload.GetData(), payload.GetSize(), false);
}

bool EncodeNoteData(const CXMModule& module, const char* noteDataPath)
{
    return WritePayload(BuildNoteDataPayload(module), noteDataPath);
}

bool EncodeNoteData(const CITModule& module, const char* noteDataPath)
{
    return WritePayload(BuildNoteDataPayload(module), noteDataPath);
}

bool ExportNoteData(const char* modulePath, const char* noteDataPath)
{
    CITModule it;
    CXMModule xm;
    switch (LoadModule(modulePath, it, xm)) {
    case ModuleFormat::IT:
        return EncodeNoteData(it, noteDataPath);
    case ModuleFormat::XM:
        return EncodeNoteData(xm, noteDataPath);
    case ModuleFormat::None:
        break;
    }
    return false;
}

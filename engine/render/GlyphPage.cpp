// CGlyphPage: the page's device objects, packing glyphs into rows, and the upload.
#include "engine/render/GlyphPage.h"

#include "engine/error/Error.h"
#include "engine/render/Font.h"
#include "engine/render/FreeTypeLibrary.h"

#include <algorithm>
#include <cstring>

CGlyphPage::~CGlyphPage()
{
    // A lock may still be open here; it is closed while the staging texture is alive, before the
    // members release it.
    if (m_pBits && m_spStaging)
        m_spStaging->UnlockRect(0);
}

bool CGlyphPage::Create(IDirect3DDevice9* pDevice, D3DFORMAT format, bool keepLocked)
{
    // Once created, the page keeps its first device and format; the arguments given later are
    // ignored except for the lock.
    if (IsCreated())
        return keepLocked ? LockStaging() : true;
    if (!pDevice)
        return false;
    // Locals hold the new objects until all three exist, so a refusal leaves the page uncreated
    // and a later call can try again.
    qex::CComPtr<ID3DXSprite> sprite;
    qex::CComPtr<IDirect3DTexture9> staging, texture;
    if (FAILED(D3DXCreateSprite(pDevice, sprite.Receive())) ||
        FAILED(pDevice->CreateTexture(SIZE, SIZE, 1, 0, format, D3DPOOL_SYSTEMMEM, staging.Receive(), nullptr)) ||
        FAILED(pDevice->CreateTexture(SIZE, SIZE, 1, 0, format, D3DPOOL_DEFAULT, texture.Receive(), nullptr)))
        return false;
    // LockStaging reads the staging texture and the format, so both are stored before it is
    // called.
    m_spDevice = pDevice;
    m_spStaging = staging;
    m_spTexture = texture;
    m_format = format;
    m_iCursorX = m_iRowY = m_iRowHeight = 0;
    if (!LockStaging()) {
        m_spStaging.Release();
        m_spTexture.Release();
        return false;
    }
    std::memset(m_pBits, 0, static_cast<std::size_t>(m_iPitch) * SIZE);
    // The sprite is what IsCreated looks at, so it is stored last, after the lock and the clearing
    // have worked.
    m_spSprite = sprite;
    if (!keepLocked) {
        m_spStaging->UnlockRect(0);
        m_pBits = nullptr;
    }
    return true;
}

bool CGlyphPage::LockStaging()
{
    // A non-null m_pBits means locked, so repeated calls cost nothing. Code that unlocks and keeps
    // the page must null it.
    if (m_pBits)
        return true;
    if (!m_spStaging)
        return false;
    D3DLOCKED_RECT locked{};
    // Without the system lock flag, a lock held across several glyphs could block other work on
    // the desktop.
    if (FAILED(m_spStaging->LockRect(0, &locked, nullptr, D3DLOCK_NOSYSLOCK)) || !locked.pBits)
        return false;
    const int texel = m_format == D3DFMT_A8 ? 1 : 4;
    // A full row needs 512 bytes in A8 and 2048 in the four-byte format; a shorter pitch would let
    // writes run into the next row.
    if (locked.Pitch < SIZE * texel) {
        m_spStaging->UnlockRect(0);
        return false;
    }
    m_pBits = static_cast<std::uint8_t*>(locked.pBits);
    m_iPitch = locked.Pitch;
    return true;
}

const POINT* CGlyphPage::Find(FT_UInt index) const
{
    auto found = m_positions.find(index);
    return found == m_positions.end() ? nullptr : &found->second;
}

namespace {

// Coverage (0..255) of column `column` in a row of a rendered bitmap.
std::uint8_t Coverage(const FT_Bitmap& bitmap, const unsigned char* row, unsigned column)
{
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
        return row[column];
    // One-bit rows start at the high bit: column 10 is in byte 1 under mask 0x20.
    return (row[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
}

// Whether the bitmap's rows can be read as coverage: 8-bit grey or 1-bit, top row first,
// each row long enough for its width. Other modes occupy their place but stay empty.
bool Readable(const FT_Bitmap& bitmap)
{
    if (!bitmap.buffer || bitmap.pitch <= 0)
        return false;
    const auto pitch = static_cast<unsigned>(bitmap.pitch);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
        return pitch >= bitmap.width;
    // Bits round up to whole bytes, so a width of 10 needs 2.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        return pitch >= (bitmap.width + 7) / 8;
    return false;
}

} // namespace

// Works on copies of the cursor and stores them only after the glyph fits, so a refused glyph
// leaves the packing as it was and a smaller one may still go in. It does not look for an earlier
// copy; Find tells whether the glyph is already here.
bool CGlyphPage::Add(FT_UInt index)
{
    FT_Face face = m_pFont ? m_pFont->m_face : nullptr;
    QEX_VERIFY(face != nullptr);
    const FT_Error error = FT_Load_Glyph(face, index, FT_LOAD_RENDER);
    if (error != 0)
        RaiseFreeTypeError("FT_Load_Glyph(pFont->m_face, index, FT_LOAD_RENDER)", error);
    if (m_format != D3DFMT_A8 && m_format != D3DFMT_A8R8G8B8)
        qex::RaiseError("No code for this format");
    if (!LockStaging())
        return false;

    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // Capping at 513 keeps the sums below within int, yet an oversized glyph still fails the fit
    // test.
    const int width = static_cast<int>(std::min<unsigned>(bitmap.width, SIZE + 1));
    const int height = static_cast<int>(std::min<unsigned>(bitmap.rows, SIZE + 1));
    int x = m_iCursorX, y = m_iRowY, rowHeight = m_iRowHeight;
    // At x 500 a glyph 20 wide would end at 520, so it moves to x 0 and y grows by the finished
    // row's height. Ending exactly at 512 still fits.
    if (x + width > SIZE) {
        x = 0;
        y += rowHeight;
        rowHeight = 0;
    }
    // Nothing is written below the page's last row or past its right edge.
    if (width > SIZE || y + height > SIZE)
        return false;

    if (Readable(bitmap)) {
        for (int r = 0; r < height; ++r) {
            const unsigned char* source = bitmap.buffer + static_cast<std::size_t>(r) * static_cast<unsigned>(bitmap.pitch);
            std::uint8_t* target = m_pBits + static_cast<std::size_t>(y + r) * static_cast<unsigned>(m_iPitch);
            for (int c = 0; c < width; ++c) {
                const std::uint8_t coverage = Coverage(bitmap, source, static_cast<unsigned>(c));
                if (m_format == D3DFMT_A8) {
                    target[x + c] = coverage;
                } else {
                    // Coverage goes into alpha over white, so 128 becomes 0x80FFFFFF and the
                    // colour can come from the draw.
                    const std::uint32_t texel = static_cast<std::uint32_t>(coverage) << 24 | 0x00FFFFFFu;
                    std::memcpy(target + static_cast<std::size_t>(x + c) * 4, &texel, 4);
                }
            }
        }
    }
    // A glyph without pixels, such as a space, is recorded too, so that Find knows it next time.
    m_positions[index] = POINT{x, y};
    m_iCursorX = x + width;
    m_iRowY = y;
    m_iRowHeight = std::max(rowHeight, height);
    m_bDirty = true;
    return true;
}

// Only the staging copy is wiped; the page texture keeps its old glyphs until the next Upload.
void CGlyphPage::Clear()
{
    m_positions.clear();
    m_iCursorX = m_iRowY = m_iRowHeight = 0;
    if (LockStaging())
        std::memset(m_pBits, 0, static_cast<std::size_t>(m_iPitch) * SIZE);
    m_bDirty = true;
}

void CGlyphPage::Upload()
{
    // The device cannot copy from a locked texture, so the lock ends first, even when there is
    // nothing to upload.
    if (m_pBits) {
        m_spStaging->UnlockRect(0);
        m_pBits = nullptr;
    }
    if (!m_bDirty || !m_spDevice || !m_spStaging || !m_spTexture)
        return;
    // This copies the regions marked changed in the source. Locking the whole level marks all of
    // it, so the entire page goes across.
    m_spDevice->UpdateTexture(m_spStaging, m_spTexture);
    ++m_nUploads;
    m_bDirty = false;
}

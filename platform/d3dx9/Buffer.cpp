// D3DX 9 stand-in: ID3DXBuffer, a counted block of bytes.
#include <vector>

#include "base/ComObject.h"
#include "d3dx9/D3DX9Core.h"

namespace {

// Byte block behind ID3DXBuffer: D3DXCreateBuffer sizes and zero-fills it once, and its pointer
// holds while the object lives.
class CBuffer final : public base::CComObject<ID3DXBuffer> {
public:
    explicit CBuffer(DWORD size) : m_bytes(size, 0) {}
    void* GetBufferPointer() override { return m_bytes.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(m_bytes.size()); }

private:
    std::vector<unsigned char> m_bytes;
};

}  // namespace

HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer** ppBuffer)
{
    // Zero passes, and so does exactly 0x40000000 (1 GiB); one byte more is refused.
    if (!ppBuffer || numBytes > 0x40000000u)
        return D3DERR_INVALIDCALL;
    *ppBuffer = new CBuffer(numBytes);
    return D3D_OK;
}

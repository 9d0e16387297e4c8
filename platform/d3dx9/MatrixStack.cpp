// D3DX 9 stand-in: the matrix stack (ID3DXMatrixStack).
#include <vector>

#include "base/ComObject.h"
#include "d3dx9/D3DX9Math.h"

namespace {

// Keeps a vector of matrices whose last element is the current top. Push duplicates it, the load
// and multiply calls change it in place, and Pop uncovers the matrix saved below, so calls must be
// paired.
class CMatrixStack final : public base::CComObject<ID3DXMatrixStack> {
public:
    CMatrixStack() : m_stack(1) { D3DXMatrixIdentity(&m_stack.back()); }


    // The bottom matrix is never popped: there would be no top left to return.
    HRESULT Pop() override
    {
        if (m_stack.size() <= 1)
            return D3DERR_INVALIDCALL;
        m_stack.pop_back();
        return D3D_OK;
    }
    HRESULT Push() override
    {
        // The new top starts equal to the old one, so later multiplications build on the parent
        // transform until Pop.
        const D3DXMATRIX top = m_stack.back();
        m_stack.push_back(top);
        return D3D_OK;
    }
    HRESULT LoadIdentity() override
    {
        D3DXMatrixIdentity(&m_stack.back());
        return D3D_OK;
    }
    HRESULT LoadMatrix(const D3DXMATRIX* pM) override
    {
        if (!pM)
            return D3DERR_INVALIDCALL;
        m_stack.back() = *pM;
        return D3D_OK;
    }
    HRESULT MultMatrix(const D3DXMATRIX* pM) override
    {
        if (!pM)
            return D3DERR_INVALIDCALL;
        // Here pM is the right factor, applied after the top; MultMatrixLocal puts it on the left,
        // so it applies first.
        D3DXMatrixMultiply(&m_stack.back(), &m_stack.back(), pM);
        return D3D_OK;
    }
    HRESULT MultMatrixLocal(const D3DXMATRIX* pM) override
    {
        if (!pM)
            return D3DERR_INVALIDCALL;
        D3DXMatrixMultiply(&m_stack.back(), pM, &m_stack.back());
        return D3D_OK;
    }
    // The pointer leads into the vector's storage; a Push can reallocate that, so fetch it again
    // afterwards.
    D3DXMATRIX* GetTop() override { return &m_stack.back(); }

private:
    std::vector<D3DXMATRIX> m_stack;
};

}  // namespace

HRESULT D3DXCreateMatrixStack(DWORD, ID3DXMatrixStack** ppStack)
{
    if (!ppStack)
        return D3DERR_INVALIDCALL;
    *ppStack = new CMatrixStack();
    return D3D_OK;
}

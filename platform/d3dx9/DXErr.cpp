// D3DX 9 stand-in: names and descriptions of DirectX result codes.
#include "d3dx9/DXErr.h"

#include "d3dx9/D3DX9Core.h"

namespace {

// Turns an HRESULT into fixed text by looking it up in one constant table that pairs each code
// with its name and a sentence. Both public functions go through the same linear search and differ
// only in which string of the matching row they hand back and in the fallback they use when no row
// matches. Nothing is allocated or changed at run time, so the calls need no setup and can come in
// any order. The returned pointers refer to string literals, so callers must not free them and may
// keep them.
struct CErrorText {
    // The lookup key, compared as a whole value: the severity and facility bits count as well as
    // the code number, so two failures with the same low bits stay distinct.
    HRESULT hr;
    const char* name;
    const char* description;
};

// Rows are in no sorted order, and the search does not rely on one. A new code needs just one row
// here to be known to both public functions. Success codes are listed beside the failures, so a
// caller may pass a result without testing it first. Every row must fill both strings, because a
// row that is found has its pointers returned as they are, without a null check.
constexpr CErrorText kErrors[] = {
    {D3D_OK, "D3D_OK", "The call completed successfully."},
    {S_FALSE, "S_FALSE", "The call completed with a negative answer."},
    {D3DOK_NOAUTOGEN, "D3DOK_NOAUTOGEN", "The format is valid but mipmaps cannot be generated for it."},
    {E_FAIL, "E_FAIL", "An undetermined error occurred."},
    {E_INVALIDARG, "E_INVALIDARG", "An invalid parameter was passed."},
    {E_NOINTERFACE, "E_NOINTERFACE", "No object interface is available."},
    {E_NOTIMPL, "E_NOTIMPL", "The function is not implemented."},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "Not enough memory to complete the call."},
    {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT", "The pixel format of the texture surface is not valid."},
    {D3DERR_UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION", "The device does not support a specified texture-blending operation for color values."},
    {D3DERR_UNSUPPORTEDCOLORARG, "D3DERR_UNSUPPORTEDCOLORARG", "The device does not support a specified texture-blending argument for color values."},
    {D3DERR_UNSUPPORTEDALPHAOPERATION, "D3DERR_UNSUPPORTEDALPHAOPERATION", "The device does not support a specified texture-blending operation for the alpha channel."},
    {D3DERR_UNSUPPORTEDALPHAARG, "D3DERR_UNSUPPORTEDALPHAARG", "The device does not support a specified texture-blending argument for the alpha channel."},
    {D3DERR_TOOMANYOPERATIONS, "D3DERR_TOOMANYOPERATIONS", "The application is requesting more texture-filtering operations than the device supports."},
    {D3DERR_CONFLICTINGTEXTUREFILTER, "D3DERR_CONFLICTINGTEXTUREFILTER", "The current texture filters cannot be used together."},
    {D3DERR_UNSUPPORTEDFACTORVALUE, "D3DERR_UNSUPPORTEDFACTORVALUE", "The device does not support the specified texture factor value."},
    {D3DERR_CONFLICTINGRENDERSTATE, "D3DERR_CONFLICTINGRENDERSTATE", "The currently set render states cannot be used together."},
    {D3DERR_UNSUPPORTEDTEXTUREFILTER, "D3DERR_UNSUPPORTEDTEXTUREFILTER", "The device does not support the specified texture filter."},
    {D3DERR_CONFLICTINGTEXTUREPALETTE, "D3DERR_CONFLICTINGTEXTUREPALETTE", "The current textures cannot be used simultaneously."},
    {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR", "Internal driver error."},
    {D3DERR_NOTFOUND, "D3DERR_NOTFOUND", "The requested item was not found."},
    {D3DERR_MOREDATA, "D3DERR_MOREDATA", "There is more data available than the specified buffer size can hold."},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST", "The device has been lost but cannot be reset at this time."},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET", "The device has been lost but can be reset at this time."},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE", "This device does not support the queried technique."},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY", "Direct3D does not have enough display memory to perform the operation."},
    {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE", "The requested device type is not valid."},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL", "Invalid call."},
    {D3DERR_DRIVERINVALIDCALL, "D3DERR_DRIVERINVALIDCALL", "The driver reported an invalid call."},
    {D3DERR_WASSTILLDRAWING, "D3DERR_WASSTILLDRAWING", "The device was still drawing from the surface."},
    {D3DXERR_CANNOTMODIFYINDEXBUFFER, "D3DXERR_CANNOTMODIFYINDEXBUFFER", "The index buffer cannot be modified."},
    {D3DXERR_INVALIDMESH, "D3DXERR_INVALIDMESH", "The mesh is invalid."},
    {D3DXERR_CANNOTATTRSORT, "D3DXERR_CANNOTATTRSORT", "Attribute sort is not supported as an optimization technique."},
    {D3DXERR_SKINNINGNOTSUPPORTED, "D3DXERR_SKINNINGNOTSUPPORTED", "Skinning is not supported."},
    {D3DXERR_TOOMANYINFLUENCES, "D3DXERR_TOOMANYINFLUENCES", "Too many influences specified."},
    {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA", "The data is invalid."},
    {D3DXERR_LOADEDMESHASNODATA, "D3DXERR_LOADEDMESHASNODATA", "The mesh has no data."},
    {D3DXERR_DUPLICATENAMEDFRAGMENT, "D3DXERR_DUPLICATENAMEDFRAGMENT", "A fragment with that name already exists."},
    {D3DXERR_CANNOTREMOVELASTITEM, "D3DXERR_CANNOTREMOVELASTITEM", "The last item cannot be deleted."},
};

// Returns a pointer into the table rather than a copy, or null when the code is not listed; both
// callers test for that null before reading a field. The scan stops at the first match, so if two
// rows ever shared a value, the earlier one would supply the text.
const CErrorText* Find(HRESULT hr)
{
    for (const CErrorText& e : kErrors) {
        if (e.hr == hr)
            return &e;
    }
    return nullptr;
}

}  // namespace

const char* DXGetErrorString9(HRESULT hr)
{
    const CErrorText* e = Find(hr);
    // The fallback is a literal too, so the result is never null and can go straight into a format
    // string.
    return e ? e->name : "Unknown";
}

const char* DXGetErrorDescription9(HRESULT hr)
{
    const CErrorText* e = Find(hr);
    // The fallback differs from the one for names, so code that wants to detect an unlisted result
    // by its text must compare with the string of the function it called.
    return e ? e->description : "n/a";
}

// Sprites and meshes drawn on the real device.
#include <algorithm>

#include "../d3d9/DeviceFixture.h"
#include "d3dx9/D3DX9.h"

namespace d3dx9test {
namespace {

using SpriteTest = d3d9test::DeviceTest;
using MeshTest = d3d9test::DeviceTest;

// Makes a one-level texture and fills it by calling texel for each x and y. The managed pool is
// what lets the texture be locked directly. texel is a plain function pointer, so the lambdas
// passed in cannot capture anything. The caller owns the returned reference.
IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, UINT w, UINT h, DWORD (*texel)(UINT, UINT))
{
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    texture->LockRect(0, &lr, nullptr, 0);
    for (UINT y = 0; y < h; ++y) {
        for (UINT x = 0; x < w; ++x) {
            const DWORD v = texel(x, y);
            // Rows lie Pitch bytes apart, which may be more than w · 4, so the address is worked
            // out from the pitch for each row.
            std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &v, 4);
        }
    }
    texture->UnlockRect(0);
    return texture;
}

TEST_F(SpriteTest, DrawsTheSourceRectangleOneToOneModulatedAndRestoresStates)
{
    IDirect3DTexture9* texture =
        MakeTexture(m_pDevice, 8, 8, [](UINT x, UINT y) -> DWORD { return 0xFF000000u | (x * 32) << 16 | (y * 32) << 8 | 0xFF; });
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(m_pDevice, &sprite), D3D_OK);
    // Culling is set to something other than the device default, so the check after End can tell a
    // restored state from a reset one.
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->BeginScene();
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    const RECT source{2, 3, 6, 5};  // 4 × 2 texels from (2, 3)
    const D3DXVECTOR3 position(10, 20, 0);
    // With no centre given, the source's top left corner lands on the position, so the sprite
    // covers x 10 to 13 and y 20 to 21. The colour scales red by 128/255 and leaves green and blue
    // as they are.
    ASSERT_EQ(sprite->Draw(texture, &source, nullptr, &position, 0xFF80FFFF), D3D_OK);
    ASSERT_EQ(sprite->End(), D3D_OK);
    m_pDevice->EndScene();
    const auto back = ReadBack();
    for (UINT y = 0; y < 2; ++y) {
        for (UINT x = 0; x < 4; ++x) {
            // For x = 0 the texel's red is 2 · 32 = 64, and (64 · 128 + 127) / 255 gives 32. Green
            // in the first row is 3 · 32 = 96. The tolerance of 1 allows for the device's own
            // rounding.
            const D3DCOLOR expected = (((2 + x) * 32 * 0x80 + 127) / 255) << 16 | ((3 + y) * 32) << 8 | 0xFF;
            d3d9test::ExpectColorNear(Pixel(back, 10 + x, 20 + y), expected, 1);
        }
    }
    // The pixels just left of, right of and below the sprite must keep the background, which
    // catches a quad that is shifted or stretched by a pixel. The cleared 0xFF000000 compares
    // equal to 0 because the values read back carry no alpha.
    EXPECT_EQ(Pixel(back, 9, 20), 0u);
    EXPECT_EQ(Pixel(back, 14, 20), 0u);
    EXPECT_EQ(Pixel(back, 10, 22), 0u);
    DWORD cull = 0, blend = 0;
    m_pDevice->GetRenderState(D3DRS_CULLMODE, &cull);
    m_pDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CW));
    // The test never touches blending itself, so FALSE here means End undid what the alpha blend
    // flag had switched on.
    EXPECT_EQ(blend, static_cast<DWORD>(FALSE));
    // Begin and End must pair up: a second End with no Begin before it is refused.
    EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
    sprite->Release();
    texture->Release();
}

// An alpha-only texture has no colour: its texels shape the modulation colour, so an A8
// coverage mask and a white A8R8G8B8 one with the same alpha draw the same pixels.
TEST_F(SpriteTest, AlphaOnlyTexturesShapeTheModulationColourLikeWhiteTexels)
{
    // Index 0 holds the picture drawn from the A8 texture and index 1 the one from A8R8G8B8.
    std::vector<D3DCOLOR> pictures[2];
    const D3DFORMAT formats[2] = {D3DFMT_A8, D3DFMT_A8R8G8B8};
    for (int f = 0; f < 2; ++f) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(m_pDevice->CreateTexture(4, 1, 1, 0, formats[f], D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT lr{};
        ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
        // Steps of one third: none, 85/255, 170/255 and full coverage.
        const std::uint8_t alphas[4] = {0, 85, 170, 255};
        for (int x = 0; x < 4; ++x) {
            if (formats[f] == D3DFMT_A8) {
                // A8 has one byte per texel, and the texture is a single row, so the pitch plays
                // no part.
                static_cast<std::uint8_t*>(lr.pBits)[x] = alphas[x];
            } else {
                const DWORD texel = static_cast<DWORD>(alphas[x]) << 24 | 0x00FFFFFFu;
                std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + x * 4, &texel, 4);
            }
        }
        texture->UnlockRect(0);
        ID3DXSprite* sprite = nullptr;
        ASSERT_EQ(D3DXCreateSprite(m_pDevice, &sprite), D3D_OK);
        // A dark blue background keeps an uncovered pixel apart from one that was wrongly drawn
        // black.
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000040, 1.0f, 0);
        m_pDevice->BeginScene();
        ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
        const D3DXVECTOR3 position(3, 5, 0);
        // Direct3D 9 samples A8 with black colour channels, so simply multiplying texel and
        // modulation colour would draw black instead of orange.
        ASSERT_EQ(sprite->Draw(texture, nullptr, nullptr, &position, 0xFFFF8000), D3D_OK);
        ASSERT_EQ(sprite->End(), D3D_OK);
        m_pDevice->EndScene();
        pictures[f] = ReadBack();
        sprite->Release();
        texture->Release();
    }
    // The second texel, at x = 4, mixes one third of the orange with two thirds of the background,
    // roughly (85, 43, 43). The two pictures must match exactly, with no tolerance.
    for (UINT x = 3; x < 7; ++x) {
        EXPECT_EQ(Pixel(pictures[0], x, 5), Pixel(pictures[1], x, 5)) << x;
    }
    // Full coverage is the modulation colour itself; none leaves the background.
    d3d9test::ExpectColorNear(Pixel(pictures[0], 6, 5), 0xFF8000, 1);
    EXPECT_EQ(Pixel(pictures[0], 3, 5), 0x000040u);
}

// End gives back the vertex format and stage 0's texture along with the states, so a
// caller's own primitives around the sprites keep theirs.
TEST_F(SpriteTest, EndRestoresTheVertexFormatAndTheBoundTexture)
{
    // Two separate textures, so the pointer compared after End shows whose texture is bound.
    IDirect3DTexture9* mine = MakeTexture(m_pDevice, 2, 2, [](UINT, UINT) -> DWORD { return 0xFFFFFFFF; });
    IDirect3DTexture9* sprites = MakeTexture(m_pDevice, 2, 2, [](UINT, UINT) -> DWORD { return 0xFF00FF00; });
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(m_pDevice, &sprite), D3D_OK);
    // The caller's format and texture must be set before Begin, since that is the state End has to
    // bring back.
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    m_pDevice->SetTexture(0, mine);
    m_pDevice->BeginScene();
    // Runs with and without blending, as the restoring must not depend on that flag.
    for (DWORD flags : {DWORD{0}, D3DXSPRITE_ALPHABLEND}) {
        ASSERT_EQ(sprite->Begin(flags), D3D_OK);
        ASSERT_EQ(sprite->Draw(sprites, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3D_OK);
        ASSERT_EQ(sprite->End(), D3D_OK);
        DWORD fvf = 0;
        IDirect3DBaseTexture9* bound = nullptr;
        m_pDevice->GetFVF(&fvf);
        m_pDevice->GetTexture(0, &bound);
        EXPECT_EQ(fvf, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
        EXPECT_EQ(bound, mine);
        // GetTexture adds a reference, which has to be given back or the texture would outlive its
        // last Release.
        if (bound)
            bound->Release();
    }
    // Told not to save, the sprite leaves its own format and no texture.
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(sprite->Draw(sprites, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(sprite->End(), D3D_OK);
    // Starts out non-null, so the null check below passes only if GetTexture really stored a null.
    IDirect3DBaseTexture9* bound = mine;
    m_pDevice->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    m_pDevice->EndScene();
    m_pDevice->SetTexture(0, nullptr);
    sprite->Release();
    sprites->Release();
    mine->Release();
}

// The layout must match D3DFVF_XYZ | D3DFVF_DIFFUSE: 12 bytes of position followed by 4 of colour,
// the 16 bytes that MakeTwoQuads checks.
struct MeshVertex {
    float x, y, z;
    D3DCOLOR color;
};

// Two quads side by side in clip space, faces interleaved: 0 and 2 form the left quad
// (attribute 5), 1 and 3 the right one (attribute 2).
ID3DXMesh* MakeTwoQuads(IDirect3DDevice9* device)
{
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXCreateMeshFVF(4, 8, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_DIFFUSE, device, &mesh), D3D_OK);
    if (!mesh)
        return nullptr;
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 16u);
    MeshVertex* v = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_NOSYSLOCK, reinterpret_cast<void**>(&v));
    // The quads meet at x = 0 but have their own vertices there, 2 and 3 in red, 4 and 5 in green.
    // No vertex serves two attributes, so sorting has nothing to split and the count stays at 8.
    const MeshVertex vertices[8] = {{-1, -1, 0.5f, 0xFFFF0000}, {-1, 1, 0.5f, 0xFFFF0000}, {0, -1, 0.5f, 0xFFFF0000},
                                    {0, 1, 0.5f, 0xFFFF0000},   {0, -1, 0.5f, 0xFF00FF00}, {0, 1, 0.5f, 0xFF00FF00},
                                    {1, -1, 0.5f, 0xFF00FF00},  {1, 1, 0.5f, 0xFF00FF00}};
    std::copy(vertices, vertices + 8, v);
    mesh->UnlockVertexBuffer();
    WORD* indices = nullptr;
    mesh->LockIndexBuffer(D3DLOCK_NOSYSLOCK, reinterpret_cast<void**>(&indices));
    const WORD faces[12] = {0, 1, 2, 4, 5, 6, 2, 1, 3, 6, 5, 7};
    std::copy(faces, faces + 12, indices);
    mesh->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(D3DLOCK_NOSYSLOCK, &attributes);
    // The larger id comes first and the two alternate, so sorting by attribute has to move faces.
    const DWORD ids[4] = {5, 2, 5, 2};
    std::copy(ids, ids + 4, attributes);
    mesh->UnlockAttributeBuffer();
    return mesh;
}

class MeshDrawTest : public d3d9test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        D3DMATRIX id{};
        // With identity in all three transforms w stays 1, and the mesh positions are clip
        // coordinates already.
        id._11 = id._22 = id._33 = id._44 = 1.0f;
        m_pDevice->SetTransform(D3DTS_WORLD, &id);
        m_pDevice->SetTransform(D3DTS_VIEW, &id);
        m_pDevice->SetTransform(D3DTS_PROJECTION, &id);
        // Lighting is on by default and would replace the plain vertex colours that the tests
        // compare.
        m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }

    std::vector<D3DCOLOR> DrawSubset(ID3DXMesh* mesh, DWORD attribute)
    {
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        m_pDevice->BeginScene();
        // A non-fatal check, because ASSERT_EQ needs a function returning void; the scene is then
        // also ended after a failure.
        EXPECT_EQ(mesh->DrawSubset(attribute), D3D_OK);
        m_pDevice->EndScene();
        return ReadBack();
    }
};

TEST_F(MeshDrawTest, SubsetsDrawTheirOwnFacesBeforeAndAfterOptimisation)
{
    ID3DXMesh* mesh = MakeTwoQuads(m_pDevice);
    ASSERT_NE(mesh, nullptr);
    // The first pass draws the mesh as built, with no attribute table, then optimises it. The
    // second repeats the same checks on the reordered faces and vertices.
    for (int pass = 0; pass < 2; ++pass) {
        auto pixels = DrawSubset(mesh, 2);
        // Pixel (48, 24) lies in the right, green quad and (16, 24) in the left, red one.
        EXPECT_EQ(Pixel(pixels, 48, 24), 0x00FF00u) << pass;
        EXPECT_EQ(Pixel(pixels, 16, 24), 0u) << pass;
        pixels = DrawSubset(mesh, 5);
        EXPECT_EQ(Pixel(pixels, 16, 24), 0xFF0000u) << pass;
        EXPECT_EQ(Pixel(pixels, 48, 24), 0u) << pass;
        pixels = DrawSubset(mesh, 9);  // no such subset: nothing drawn
        EXPECT_EQ(Pixel(pixels, 16, 24), 0u) << pass;

        if (pass == 0) {
            // Three entries per face, one for each edge, with 0xFFFFFFFF for no neighbour. Edge k
            // runs from corner k to the next: in face 0 (0, 1, 2) the shared edge is number 1, in
            // face 2 (2, 1, 3) it is number 0.
            std::vector<DWORD> adjacency(12, 0xFFFFFFFFu);
            adjacency[0 * 3 + 1] = 2;  // faces 0 and 2 share the edge 1-2
            adjacency[2 * 3 + 0] = 0;
            std::vector<DWORD> adjacencyOut(12), faceRemap(4);
            ID3DXBuffer* vertexRemap = nullptr;
            ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, adjacency.data(),
                                            adjacencyOut.data(), faceRemap.data(), &vertexRemap),
                      D3D_OK);
            ASSERT_NE(vertexRemap, nullptr);
            // One DWORD for each vertex of the new buffer, still eight as none was split or
            // dropped.
            EXPECT_EQ(vertexRemap->GetBufferSize(), 8u * 4u);
            vertexRemap->Release();
            // Sorted by attribute: the two faces of attribute 2 (old 1 and 3) come first.
            std::vector<DWORD> first(faceRemap.begin(), faceRemap.begin() + 2);
            // The cache step may put the two faces of a subset in either order, so only the set of
            // old numbers is compared.
            std::sort(first.begin(), first.end());
            EXPECT_EQ(first, (std::vector<DWORD>{1, 3}));
            DWORD size = 0;
            // Asked without a table, the call reports only the number of entries, which must be
            // known before the array of two is filled.
            ASSERT_EQ(mesh->GetAttributeTable(nullptr, &size), D3D_OK);
            ASSERT_EQ(size, 2u);
            D3DXATTRIBUTERANGE table[2];
            mesh->GetAttributeTable(table, &size);
            EXPECT_EQ(table[0].AttribId, 2u);
            EXPECT_EQ(table[0].FaceStart, 0u);
            EXPECT_EQ(table[0].FaceCount, 2u);
            // The vertices follow their faces: attribute 2's four come first now.
            EXPECT_EQ(table[0].VertexStart, 0u);
            EXPECT_EQ(table[0].VertexCount, 4u);
            EXPECT_EQ(table[1].AttribId, 5u);
            EXPECT_EQ(table[1].FaceStart, 2u);
            EXPECT_EQ(table[1].VertexStart, 4u);
            EXPECT_EQ(table[1].VertexCount, 4u);
            // The adjacency follows the faces to their new places.
            const DWORD newOf0 = static_cast<DWORD>(std::find(faceRemap.begin(), faceRemap.end(), 0u) - faceRemap.begin());
            const DWORD newOf2 = static_cast<DWORD>(std::find(faceRemap.begin(), faceRemap.end(), 2u) - faceRemap.begin());
            // faceRemap gives the old face at each new place, hence the searches for 0 and 2. If
            // it were {1, 3, 0, 2}, old face 0 would sit at 2 and old face 2 at 3, so entry 2 · 3
            // + 1 = 7 would have to hold 3.
            EXPECT_EQ(adjacencyOut[newOf0 * 3 + 1], newOf2);
            DWORD* attributes = nullptr;
            mesh->LockAttributeBuffer(0, &attributes);
            EXPECT_EQ(attributes[0], 2u);
            EXPECT_EQ(attributes[3], 5u);
            mesh->UnlockAttributeBuffer();
            // Unlocking the attributes drops the table; sort again for the second pass.
            ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3D_OK);
        }
    }
    // A count of zero shows that neither drawing nor optimising kept a reference to the mesh.
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(MeshTest, CreationRefusesSizesTheIndexFormatCannotHold)
{
    ID3DXMesh* mesh = nullptr;
    // One vertex more than a 16-bit mesh may have; the limit is 65,535. The same count is accepted
    // below once D3DXMESH_32BIT is given.
    EXPECT_EQ(D3DXCreateMeshFVF(10, 65536, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, m_pDevice, &mesh), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(D3DXCreateMeshFVF(0, 3, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, m_pDevice, &mesh), D3DERR_INVALIDCALL);
    // A vertex format of 0 has no position and so no vertex size, and is refused.
    EXPECT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_SYSTEMMEM, 0, m_pDevice, &mesh), D3DERR_INVALIDCALL);
    ASSERT_EQ(D3DXCreateMeshFVF(10, 65536, D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, D3DFVF_XYZ, m_pDevice, &mesh), D3D_OK);
    mesh->Release();
    // The skinned format of the scene import: position, 3 weights, 4 index bytes, normal, colour, 1 set.
    const DWORD skinned = D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    // Position and weights take 12 bytes each and the packed indices 4, making 28. Normal, colour
    // and texture coordinates add 12, 4 and 8, for 52 in all.
    EXPECT_EQ(D3DXGetFVFVertexSize(skinned), 28u + 12u + 4u + 8u);
}

TEST_F(MeshTest, OptimisingOutOfRangeIndicesIsRefused)
{
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, m_pDevice, &mesh), D3D_OK);
    WORD* indices = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&indices));
    indices[0] = 0;
    indices[1] = 1;
    // One past the end: with three vertices the valid indices are 0 to 2.
    indices[2] = 3;
    mesh->UnlockIndexBuffer();
    EXPECT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, nullptr, nullptr, nullptr, nullptr),
              D3DXERR_INVALIDMESH);
    m_pDevice->BeginScene();
    // The attributes were never written, so the face belongs to subset 0. A subset without faces
    // would return D3D_OK, so this error also shows that the face was really submitted.
    EXPECT_EQ(mesh->DrawSubset(0), D3DERR_INVALIDCALL);  // the device refuses the stray index
    m_pDevice->EndScene();
    mesh->Release();
}

}  // namespace
}  // namespace d3dx9test

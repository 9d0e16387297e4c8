// CSkyBoxNode: face import and the drawing of the six faces.
//
// Face orientation (shared with whoever makes the six images). World space is
// right-handed with z up; the cube has half-size h around the camera, which sits at the
// origin for the sky pass. Each face is given by the image corners (u, v) = (0, 0) top
// left, (1, 0) top right and (0, 1) bottom left; the fourth corner follows:
//
//   face    plane    (0, 0)         (1, 0)         (0, 1)
//   front   y = +h   (-h, +h, +h)   (+h, +h, +h)   (-h, +h, -h)
//   right   x = +h   (+h, +h, +h)   (+h, -h, +h)   (+h, +h, -h)
//   back    y = -h   (+h, -h, +h)   (-h, -h, +h)   (+h, -h, -h)
//   left    x = -h   (-h, -h, +h)   (-h, +h, +h)   (-h, -h, -h)
//   top     z = +h   (-h, -h, +h)   (+h, -h, +h)   (-h, +h, +h)
//   bottom  z = -h   (-h, +h, -h)   (+h, +h, -h)   (-h, -h, -h)
//
// Seen from inside, every side face shows its image upright and unmirrored; going front,
// right, back, left, each image's right edge meets the next one's left edge; the top
// image's bottom edge meets the front image's top edge and the bottom image's top edge
// the front image's bottom edge. Pixel (i, j) of an N × N face image is the direction
// from the origin to corner00 + (i + 0.5) / N · (corner10 - corner00) + (j + 0.5) / N ·
// (corner01 - corner00). Texture coordinates 1/480 and 1 - 1/480 stand in for 0 and 1
// (sampling is clamped), so no edge texel of a neighbouring face shows at the seams.
//
// Each face is a strip (0, 0), (0, 1), (1, 0), (1, 1): counter-clockwise as seen from
// inside, the front-facing winding under the cull mode the disk draws with (D3DCULL_CW).
#include "engine/scene/SkyBoxNode.h"

#include "engine/markup/Tag.h"
#include "engine/render/Direct3D.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/CameraNode.h"
#include "engine/scene/ImportValues.h"
#include "engine/scene/Scene.h"

using namespace sceneimport;

namespace {

constexpr float TEX_LOW = 0.0020833334f;
constexpr float TEX_HIGH = 0.99791664f;

struct SkyVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(SkyVertex) == 20);

// Corners (0, 0), (1, 0), (0, 1) of each face on the unit cube, in Face order.
struct FaceCorners {
    D3DXVECTOR3 c00, c10, c01;
};
const FaceCorners FACE_CORNERS[CSkyBoxNode::FACE_COUNT] = {
    {{-1, +1, +1}, {+1, +1, +1}, {-1, +1, -1}}, // front
    {{+1, -1, +1}, {-1, -1, +1}, {+1, -1, -1}}, // back
    {{+1, +1, +1}, {+1, -1, +1}, {+1, +1, -1}}, // right
    {{-1, -1, +1}, {-1, +1, +1}, {-1, -1, -1}}, // left
    {{-1, -1, +1}, {+1, -1, +1}, {-1, +1, +1}}, // top
    {{-1, +1, -1}, {+1, +1, -1}, {-1, -1, -1}}, // bottom
};

// Drawing order of the faces.
const int DRAW_ORDER[CSkyBoxNode::FACE_COUNT] = {
    CSkyBoxNode::FACE_BACK, CSkyBoxNode::FACE_FRONT, CSkyBoxNode::FACE_LEFT,
    CSkyBoxNode::FACE_RIGHT, CSkyBoxNode::FACE_TOP, CSkyBoxNode::FACE_BOTTOM,
};

struct FaceTag {
    const char* name;
    int face;
};
const FaceTag FACE_TAGS[] = {
    {"front", CSkyBoxNode::FACE_FRONT}, {"back", CSkyBoxNode::FACE_BACK},     {"left", CSkyBoxNode::FACE_LEFT},
    {"right", CSkyBoxNode::FACE_RIGHT}, {"up", CSkyBoxNode::FACE_TOP},        {"top", CSkyBoxNode::FACE_TOP},
    {"down", CSkyBoxNode::FACE_BOTTOM}, {"bottom", CSkyBoxNode::FACE_BOTTOM},
};

SkyVertex MakeVertex(const D3DXVECTOR3& corner, float h, float u, float v)
{
    return SkyVertex{corner.x * h, corner.y * h, corner.z * h, u, v};
}

} // namespace

CSkyBoxNode::~CSkyBoxNode() = default;

void CSkyBoxNode::Load(CScene* pScene, tkml::CTag* pTag)
{
    CSceneNode::Load(pScene, pTag);
    if (!pTag)
        return;
    for (tkml::CTag* tag : pTag->GetChildren()) {
        for (const FaceTag& faceTag : FACE_TAGS) {
            if (!IsTag(*tag, faceTag.name))
                continue;
            const CString filename = ReadString(*tag, "filename");
            m_spFaces[faceTag.face] = qex::CRefPtr<CTexture>::Adopt(g_textureCache.Load(filename.c_str()));
            break;
        }
    }
}

void CSkyBoxNode::Prepare()
{
    CSceneNode::Prepare();
}

CTexture* CSkyBoxNode::GetFace(int face) const
{
    return face >= 0 && face < FACE_COUNT ? m_spFaces[face].Get() : nullptr;
}

void CSkyBoxNode::SetFace(int face, CTexture* pTexture)
{
    if (face >= 0 && face < FACE_COUNT)
        m_spFaces[face] = pTexture;
}

void CSkyBoxNode::Draw()
{
    CScene* scene = GetScene();
    CDirect3D* d3d = GetDirect3D();
    CCameraNode* camera = scene ? scene->GetCamera() : nullptr;
    if (!d3d || !d3d->GetDevice() || !camera)
        return;
    IDirect3DDevice9* device = d3d->GetDevice();

    D3DRenderStateStack& states = d3d->m_renderStates;
    states.Push();
    states.Set(D3DRS_LIGHTING, 0);
    states.Set(D3DRS_ZENABLE, D3DZB_TRUE);
    states.Set(D3DRS_ZWRITEENABLE, 0);
    states.Flush();
    D3DSamplerStateStack& sampler = d3d->m_samplers[0];
    sampler.Push();
    sampler.Set(D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    sampler.Set(D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    sampler.Flush();

    if (ID3DXMatrixStack* stack = d3d->GetMatrixStack())
        device->SetTransform(D3DTS_WORLD, stack->GetTop());
    device->SetVertexShader(nullptr);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);

    const float h = (camera->m_fFar - camera->m_fNear) * 0.5f;
    for (int face : DRAW_ORDER) {
        const FaceCorners& c = FACE_CORNERS[face];
        const D3DXVECTOR3 c11 = c.c10 + c.c01 - c.c00;
        const SkyVertex strip[4] = {
            MakeVertex(c.c00, h, TEX_LOW, TEX_LOW),
            MakeVertex(c.c01, h, TEX_LOW, TEX_HIGH),
            MakeVertex(c.c10, h, TEX_HIGH, TEX_LOW),
            MakeVertex(c11, h, TEX_HIGH, TEX_HIGH),
        };
        CTexture* texture = m_spFaces[face].Get();
        device->SetTexture(0, texture ? texture->GetTexture() : nullptr);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(SkyVertex));
    }

    device->SetTexture(0, nullptr);
    sampler.Pop();
    states.Pop();
}

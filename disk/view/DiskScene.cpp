// The disk's scene set-up: view states, sky box and camera.
#include "disk/view/DiskScene.h"

#include "engine/render/Direct3D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/CameraNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SkyBoxNode.h"

namespace {

// The sky box's faces, in the order they are loaded.
const struct {
    // The slot handed to SetFace, kept beside its path so that the loading order need not match
    // the numbering of the faces.
    int face;
    const char* path;
} kSkyFaces[] = {
    {CSkyBoxNode::FACE_TOP, "/gfx/blissish/top.jpg"},     {CSkyBoxNode::FACE_BOTTOM, "/gfx/blissish/bottom.jpg"},
    {CSkyBoxNode::FACE_FRONT, "/gfx/blissish/front.jpg"}, {CSkyBoxNode::FACE_RIGHT, "/gfx/blissish/right.jpg"},
    {CSkyBoxNode::FACE_BACK, "/gfx/blissish/back.jpg"},   {CSkyBoxNode::FACE_LEFT, "/gfx/blissish/left.jpg"},
};

} // namespace

void SetDiskViewStates(CDirect3D& view)
{
    // Culling clockwise triangles makes the counter-clockwise ones the front faces, so models must
    // be wound that way to show.
    view.m_renderStates.Set(D3DRS_CULLMODE, D3DCULL_CW);
    view.m_renderStates.Set(D3DRS_NORMALIZENORMALS, TRUE);
    view.m_samplers[0].Set(D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    view.m_samplers[0].Set(D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    view.m_samplers[0].Set(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
}

// Both nodes follow the same ownership pattern: created here, loaded, added to the root, then
// released, which leaves them to the scene. The root node must therefore exist before the call.
void AddSkyAndCamera(CScene& scene, void (*missingFace)(const char* pszPath))
{
    auto* sky = new CSkyBoxNode;
    for (const auto& face : kSkyFaces) {
        CTexture* texture = g_textureCache.Load(face.path);
        if (!texture && missingFace)
            missingFace(face.path);
        // Also called with null, so a failed image still leaves its face explicitly empty and the
        // loop goes on to the others.
        sky->SetFace(face.face, texture);
        if (texture)
            texture->Release();
    }
    sky->Load(&scene, nullptr);
    scene.GetRootNode()->AddChild(sky);
    sky->Release();

    auto* camera = new CCameraNode;
    camera->Load(&scene, nullptr);
    scene.GetRootNode()->AddChild(camera);
    // Being a child of the root is not enough: the view fetches its camera through the scene's
    // GetCamera to steer it each frame.
    scene.SetCamera(camera);
    camera->Release();
}

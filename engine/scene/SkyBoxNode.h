// CSkyBoxNode: six textured faces of a cube around the camera, drawn behind everything.
#pragma once

#include "engine/render/Texture.h"
#include "engine/scene/SceneNode.h"


class CSkyBoxNode : public CSceneNode {
public:
    enum Face {
        FACE_FRONT,
        FACE_BACK,
        FACE_RIGHT,
        FACE_LEFT,
        FACE_TOP,
        FACE_BOTTOM,
        FACE_COUNT,
    };

    CSkyBoxNode() = default;
    ~CSkyBoxNode() override;

    // The node load (the sky box draws through its scene's CDirect3D). With a tag, each "front",
    // "back", "left", "right", "up" or "top", "down" or "bottom" tag loads its
    // "filename" through the texture cache into that face (a later tag for the same face
    // wins; a file that cannot be loaded leaves the face empty).
    void Load(CScene* pScene, tkml::CTag* pTag) override;
    // Nothing to build.
    void Prepare() override;

    // Draws the six faces around the origin, half-size (far - near) / 2 of the scene's
    // camera, with lighting and depth writes off and clamped addressing; nothing without
    // a CDirect3D or a camera. See SkyBoxNode.cpp for each face's orientation.
    void Draw();

    CTexture* GetFace(int face) const;
    // Keeps the texture (counted) for a face, releasing the previous one.
    void SetFace(int face, CTexture* pTexture);

private:
    qex::CRefPtr<CTexture> m_spFaces[FACE_COUNT];
};

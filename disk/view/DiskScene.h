// The disk's scene as its view sets it up: the view's base states, the sky box and the
// camera, then the tree and the butterflies' model from the run folder. The disk and the
// engine's preview of the content (scenegen) build it by these same steps.
#pragma once

class CDirect3D;
class CScene;

// The scene files, in the order they are loaded after the sky box and the camera.
constexpr const char* kDiskSceneFiles[] = {"gfx/tree6.tkml", "gfx/butterfly.tkml"};

// Back faces culled clockwise, normals normalised, stage 0 filtered linearly without
// mipmaps.
void SetDiskViewStates(CDirect3D& view);

// Adds the sky box (its six faces from /gfx/blissish/) and the camera, made the scene's,
// to the scene's root. A face whose image is missing or damaged stays empty; when
// `missingFace` is given it hears the face's path.
void AddSkyAndCamera(CScene& scene, void (*missingFace)(const char* pszPath) = nullptr);

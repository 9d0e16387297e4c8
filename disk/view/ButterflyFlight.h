// ButterflyFlight: the eight butterflies of the disk's scene, made from the loaded
// "Butterfly" node and flown a little every frame.
//
// Placement, turn, wing-beat clock and flight of each clone are drawn from the runtime
// library's rand() (crt/Rand.h) in a fixed order, so every run shows the same flock.
#pragma once

#include "engine/app/RefCount.h"
#include "engine/scene/SceneNode.h"

#include "d3dx9/D3DX9.h"

#include <vector>

struct ButterflyFlight {
    // The clone it flies (counted: the flight never outlives its node).
    qex::CRefPtr<CSceneNode> spNode;
    // Turned onto the clone's rotation every frame.
    D3DXQUATERNION qSpin{0.0f, 0.0f, 0.0f, 1.0f};
    float fBobSpeed = 0.0f;
    float fBobPhase = 0.0f;
    float fBaseHeight = 0.0f;
};

// How many clones the flock has.
constexpr int BUTTERFLY_COUNT = 8;

// The flock, from the first node named "Butterfly" under pRoot (depth first): the node is
// scaled by 0.05 and placed at (53, 47, 43); eight clones are placed, turned and given a
// looping wing-beat clock (frames 60 to 78, starting within a second) and a flight, each
// from nine draws of rand(), and added beside it; then the node itself is taken out.
// Without such a node, or when it is the root itself (with no parent to put clones
// under), there is no flock and nothing is drawn from rand().
std::vector<ButterflyFlight> ReleaseButterflies(CSceneNode* pRoot);

// One frame of a flight: the clone turns by its spin, moves one step along its heading
// and bobs up and down around its base height.
void FlyButterfly(ButterflyFlight& flight);

// A node's position: the translation of its current transform (and its position track's
// value, kept in step).
D3DXVECTOR3 NodePosition(const CSceneNode& node);
void SetNodePosition(CSceneNode& node, const D3DXVECTOR3& position);

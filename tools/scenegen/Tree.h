// The disk's tree: a gnarled trunk that forks into limbs, branches and twigs under a
// crown of leaf-card clumps, standing on a grassy mound of an open meadow.
//
// Sized for the disk's camera, which circles 200 to 250 units from the trunk at a
// height of 40 and looks at points between z = 70 and 210: the trunk rises to about
// z = 100, the crown spans z = 110 to 300 and about 280 units across.
#pragma once

#include "tools/scenegen/Crown.h"
#include "tools/scenegen/MeshData.h"

namespace scenegen {

struct TreeMeshes {
    CMeshData bark;   // trunk, roots, limbs and twigs; one material
    CMeshData leaves; // cards; materials 0 sunny, 1 deep inside, 2 fresh
    CMeshData ground; // the meadow round the tree; one material
};

constexpr int kLeafMaterials = 3;

TreeMeshes MakeTree(const CCrown& crown);

// The mound's height at a point of the meadow.
float GroundHeight(float x, float y);

} // namespace scenegen

// tree6.tkml: the tree, its meadow and the scene's two lights, as text markup.
#pragma once

#include <string>

namespace scenegen {

struct TreeMeshes;

std::string TreeMarkup(const TreeMeshes& meshes);

} // namespace scenegen

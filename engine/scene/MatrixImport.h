// Matrix import: fills a transform record from a "matrix" tag of a scene file.
#pragma once

class CNodeTransform;
namespace tkml {
class CTag;
}

// Resets only the record's matrix to the identity, then reads the tags inside the matrix
// tag in order: "row" (its "number", 0 to 3, gets "column-0".."column-2" in columns 0 to
// 2; other numbers are ignored), "translation" (x, y, z), "rotation" (x, y, z, w) and
// "scale" (type "factor": the factors from x, y, z; any other type: the scale-axis
// quaternion from x, y, z, w). Other tags are skipped.
void ImportMatrix(tkml::CTag& matrixTag, CNodeTransform& transform);

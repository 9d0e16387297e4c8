// Matrix import: rows, translation, rotation and scale of a "matrix" tag.
#include "engine/scene/MatrixImport.h"

#include "engine/markup/Tag.h"
#include "engine/scene/ImportValues.h"
#include "engine/scene/NodeTransform.h"

#include <cstring>

using namespace sceneimport;

// Walks the children of a matrix tag in document order and stores each kind in its own part of the
// transform. The matrix rows and the separate translation, rotation and scale are not derived from
// each other or compared here. A later tag for the same part overwrites the earlier one.
void ImportMatrix(tkml::CTag& matrixTag, CNodeTransform& transform)
{
    // Column 3 is not written below, so it stays (0, 0, 0, 1) from here, and rows the file leaves
    // out stay identity rows.
    D3DXMatrixIdentity(&transform.m_matrix);
    for (tkml::CTag* tag : matrixTag.GetChildren()) {
        if (IsTag(*tag, "row")) {
            static const char* const COLUMNS[3] = {"column-0", "column-1", "column-2"};
            for (int column = 0; column < 3; ++column) {
                const std::int32_t row = ReadInt(*tag, "number");
                // Rows outside the matrix are not ours to write.
                if (row < 0 || row > 3)
                    continue;
                // Row 3 holds the translation in Direct3D's row-vector layout, hence four rows but
                // three columns.
                transform.m_matrix.m[row][column] = ReadFloat(*tag, COLUMNS[column]);
            }
        } else if (IsTag(*tag, "translation")) {
            transform.m_vTranslation =
                D3DXVECTOR3(ReadFloat(*tag, "x"), ReadFloat(*tag, "y"), ReadFloat(*tag, "z"));
        } else if (IsTag(*tag, "rotation")) {
            transform.m_qRotation =
                D3DXQUATERNION(ReadFloat(*tag, "x"), ReadFloat(*tag, "y"), ReadFloat(*tag, "z"), ReadFloat(*tag, "w"));
        } else if (IsTag(*tag, "scale")) {
            if (std::strcmp(ReadString(*tag, "type").c_str(), "factor") == 0)
                transform.m_vScale = D3DXVECTOR3(ReadFloat(*tag, "x"), ReadFloat(*tag, "y"), ReadFloat(*tag, "z"));
            else
                transform.m_qScaleAxis = D3DXQUATERNION(ReadFloat(*tag, "x"), ReadFloat(*tag, "y"),
                                                        ReadFloat(*tag, "z"), ReadFloat(*tag, "w"));
        }
    }
}

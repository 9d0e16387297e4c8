// Helpers of the scene tests: markup parsed from text, scene files written to a temporary
// folder, and matrix comparisons.
#pragma once

#include "engine/markup/Document.h"
#include "engine/markup/Tag.h"
#include "engine/markup/TagClasses.h"
#include "support/TempFile.h"

#include "d3dx9/D3DX9.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace scenetest {

// A markup document parsed from text, with the scene loader's fallback tag class.
inline std::unique_ptr<tkml::CTKMLDocument> ParseMarkup(const std::string& text)
{
    auto document = std::make_unique<tkml::CTKMLDocument>();
    // The fallback goes in before the load, so it is already in place when the text is parsed.
    document->SetUnregisteredPrototype(tkml::GetTKMLTagPrototype());
    document->LoadFromMemory(text.data(), text.size(), nullptr);
    return document;
}

// Writes a scene file under the test's temporary folder and returns its path.
inline std::string WriteSceneFile(const std::string& name, const std::string& text)
{
    // The vector holds exactly the string's characters, with no terminating zero, so an empty text
    // gives an empty vector.
    return testmodules::WriteTempFile(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Takes the elements row by row and needs at least 16 of them, as the loops read 16 without
// looking at the list's length; value 6 lands in m[1][2].
inline D3DXMATRIX Matrix(std::initializer_list<float> values)
{
    D3DXMATRIX m;
    auto it = values.begin();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = *it++;
    return m;
}

// D3DX multiplies row vectors, so the offsets sit in the fourth row: Translation(1, 2, 3) has 1,
// 2, 3, 1 in m[3].
inline D3DXMATRIX Translation(float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

inline ::testing::AssertionResult MatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected,
                                             float tolerance = 1e-5f)
{
    // The tolerance is absolute: near 1000 neighbouring floats are about 6e-5 apart, so the
    // default then accepts only equal values. Negating <= instead of testing > makes a NaN element
    // fail too.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(actual.m[r][c] - expected.m[r][c]) <= tolerance)) {
                auto failure = ::testing::AssertionFailure();
                failure << "element [" << r << "][" << c << "] is " << actual.m[r][c] << ", expected "
                        << expected.m[r][c] << "\nactual:";
                // The whole matrix follows the first bad element, with a new line wherever i % 4
                // is 0.
                for (int i = 0; i < 16; ++i)
                    failure << (i % 4 ? " " : "\n  ") << actual.m[i / 4][i % 4];
                return failure;
            }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult VectorNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected,
                                             float tolerance = 1e-5f)
{
    // A NaN component makes its comparison false and so ends in the failure below.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                         << ") is not near (" << expected.x << ", " << expected.y << ", "
                                         << expected.z << ")";
}

} // namespace scenetest

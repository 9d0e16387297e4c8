// Direct3D 9 stand-in: the fixed-function pipeline as GLSL programs, generated from the
// states they depend on and cached by those states.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include <epoxy/gl.h>

#include "d3d9/D3D9Types.h"

namespace d3d9 {

// Vertex attribute locations the generated programs use.
enum : GLuint {
    kAttribPosition = 0,
    kAttribWeights = 1,
    kAttribIndices = 2,
    kAttribNormal = 3,
    kAttribDiffuse = 4,
    kAttribSpecular = 5,
    kAttribTex0 = 6,  // 6..13
};

// Uniform block bindings: per world matrix its world×view and its normal matrix.
enum : GLuint { kBlockWorldView = 0, kBlockNormal = 1 };
constexpr int kMaxWorldMatrices = 256;
constexpr int kMaxLights = 8;

// Everything a program's text depends on. All fields are bytes so that the key is the
// plain byte image of this struct.
struct CFixedFunctionDesc {
    // Vertex side.
    std::uint8_t rhw = 0;
    std::uint8_t hasNormal = 0;
    std::uint8_t hasDiffuse = 0;
    std::uint8_t hasSpecular = 0;
    std::uint8_t texCount = 0;
    std::uint8_t blendMatrices = 1;   // matrices blended (1 = no blending)
    std::uint8_t weightCount = 0;     // weights present in the vertex
    std::uint8_t indexed = 0;
    std::uint8_t lighting = 0;
    std::uint8_t normalize = 0;
    std::uint8_t localViewer = 0;
    std::uint8_t specular = 0;
    std::uint8_t colorVertex = 0;
    std::uint8_t diffuseSource = 0;
    std::uint8_t specularSource = 0;
    std::uint8_t ambientSource = 0;
    std::uint8_t emissiveSource = 0;
    std::uint8_t flat = 0;
    // Fragment side.
    std::uint8_t alphaFunc = 0;       // 0 = no alpha test
    std::uint8_t stageCount = 0;      // stages before the first disabled colour op
    struct Stage {
        std::uint8_t colorOp, colorArg0, colorArg1, colorArg2;
        std::uint8_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
        std::uint8_t resultTemp, textureBound, texCoord, pad;
    } stages[8] = {};

    std::string Key() const;
};

struct CProgram {
    GLuint program = 0;
    GLint uProj = -1, uViewport = -1;
    GLint uMatDiffuse = -1, uMatAmbient = -1, uMatSpecular = -1, uMatEmissive = -1, uMatPower = -1;
    GLint uGlobalAmbient = -1, uLightCount = -1;
    GLint uLightDiffuse = -1, uLightSpecular = -1, uLightAmbient = -1, uLightPos = -1, uLightDir = -1;
    GLint uLightAtten = -1, uLightSpot = -1;
    GLint uTFactor = -1, uConstant = -1, uAlphaRef = -1;
};

std::string GenerateVertexShader(const CFixedFunctionDesc& desc);
std::string GenerateFragmentShader(const CFixedFunctionDesc& desc);

// Owns the compiled programs of one GL context.
class CProgramCache {
public:
    CProgramCache() = default;
    ~CProgramCache();
    CProgramCache(const CProgramCache&) = delete;
    CProgramCache& operator=(const CProgramCache&) = delete;

    // Null when the generated program does not compile (a fault of this stand-in,
    // reported on standard error).
    const CProgram* Get(const CFixedFunctionDesc& desc);
    std::size_t Size() const { return m_programs.size(); }

private:
    std::unordered_map<std::string, std::unique_ptr<CProgram>> m_programs;
};

}  // namespace d3d9

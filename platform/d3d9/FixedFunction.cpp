// Direct3D 9 stand-in: GLSL text for the fixed-function vertex and pixel pipeline, and the
// program cache.
//
// Conventions of the generated code:
//   - Matrices are uploaded as Direct3D stores them (row-major, row vectors), which GL
//     reads as the transpose, so `M * v` computes Direct3D's `v * M`.
//   - Clip space is converted to GL's: y is negated so that row 0 of every framebuffer and
//     texture is the top row, z goes from [0, w] to [-w, w], and the half-pixel offset of
//     Direct3D 9 (pixel centres on integer coordinates) becomes a shift of half a pixel.
//   - Lighting runs in camera space, as Direct3D's does.
#include "d3d9/FixedFunction.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace d3d9 {

// Equal states must give equal bytes, so the struct may hold only byte fields, with no compiler
// padding, and the pad member of each stage must keep one fixed value. The key contains zero
// bytes, so it has to be handled as a std::string with its length and not as C text.
std::string CFixedFunctionDesc::Key() const
{
    std::string key(sizeof(*this), '\0');
    std::memcpy(key.data(), this, sizeof(*this));
    return key;
}

namespace {

// Picks the shader expression for one material colour. A vertex colour is used only when
// colorVertex is on and the vertex really carries that colour; otherwise the material uniform is
// used. For example, D3DMCS_COLOR2 without a specular colour in the vertex falls back to the
// uniform name passed in.
const char* MaterialSource(const CFixedFunctionDesc& d, int source, const char* material)
{
    if (d.colorVertex) {
        if (source == D3DMCS_COLOR1 && d.hasDiffuse)
            return "aDiffuse";
        if (source == D3DMCS_COLOR2 && d.hasSpecular)
            return "aSpecular";
    }
    return material;
}

}  // namespace

// Builds the source by appending text in the order the shader runs. Pretransformed and unlit
// vertices return early, and each of those paths must write both colours and close main itself.
// Whatever affects the text has to be part of the descriptor, or the cache would hand out a
// program made for other states.
std::string GenerateVertexShader(const CFixedFunctionDesc& d)
{
    std::string s = "#version 330 core\n";
    // GenerateFragmentShader puts the same qualifier on its inputs. GLSL 3.30 requires both sides
    // to match, so the two must change together.
    const char* interp = d.flat ? "flat " : "";
    // The locations repeat the kAttrib constants; aTex takes one per element, 6 to 13. Each matrix
    // block is 256 * 64 = 16384 bytes, exactly the block size every GL 3.3 implementation has to
    // accept, so neither can grow or be merged with the other without checking the limit.
    s += "layout(location = 0) in vec4 aPos;\n"
         "layout(location = 1) in vec4 aWeights;\n"
         "layout(location = 2) in vec4 aIndices;\n"
         "layout(location = 3) in vec3 aNormal;\n"
         "layout(location = 4) in vec4 aDiffuse;\n"
         "layout(location = 5) in vec4 aSpecular;\n"
         "layout(location = 6) in vec4 aTex[8];\n"
         "layout(std140) uniform WorldView { mat4 uWorldView[256]; };\n"
         "layout(std140) uniform NormalMatrices { mat4 uNormalMatrix[256]; };\n"
         "uniform mat4 uProj;\n"
         "uniform vec4 uViewport;\n"
         "uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;\n"
         "uniform float uMatPower;\n"
         "uniform vec4 uGlobalAmbient;\n"
         "uniform int uLightCount;\n"
         "uniform vec4 uLightDiffuse[8], uLightSpecular[8], uLightAmbient[8];\n"
         "uniform vec4 uLightPos[8];\n"    // xyz camera-space position, w type
         "uniform vec4 uLightDir[8];\n"    // xyz camera-space direction (unit)
         "uniform vec4 uLightAtten[8];\n"  // attenuation 0, 1, 2, range
         "uniform vec4 uLightSpot[8];\n";  // cos(theta/2), cos(phi/2), falloff
    s += std::string(interp) + "out vec4 vDiffuse;\n";
    s += std::string(interp) + "out vec4 vSpecular;\n";
    s += "out vec4 vTex[8];\n";
    s += "void main() {\n";
    // All eight outputs are written, because a stage may select a coordinate set that the vertex
    // does not have. Such a set reads as (0, 0, 0, 1) instead of an undefined value.
    for (int i = 0; i < 8; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "    vTex[%d] = %s;\n", i,
                      i < d.texCount ? ("aTex[" + std::to_string(i) + "]").c_str() : "vec4(0.0, 0.0, 0.0, 1.0)");
        s += line;
    }
    // Vertices without colours act as if they had white diffuse and black specular, so modulating
    // by diffuse or adding specular changes nothing.
    const std::string diffuseIn = d.hasDiffuse ? "aDiffuse" : "vec4(1.0)";
    const std::string specularIn = d.hasSpecular ? "aSpecular" : "vec4(0.0)";
    if (d.rhw) {
        // Positions are already in pixels and aPos.w holds 1/w, with zero treated as w = 1. In a
        // viewport at 0 that is 1024 wide, x = -0.5 maps to -1 and x = 1023.5 to +1. Small y maps
        // to -1, GL's row 0, so no flip is needed here. Multiplying by w cancels GL's division but
        // keeps interpolation perspective-correct.
        s += "    float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;\n"
             "    vec2 ndc = vec2(2.0 * (aPos.x + 0.5 - uViewport.x) / uViewport.z - 1.0,\n"
             "                    2.0 * (aPos.y + 0.5 - uViewport.y) / uViewport.w - 1.0);\n"
             "    gl_Position = vec4(ndc * w, (2.0 * aPos.z - 1.0) * w, w);\n";
        s += "    vDiffuse = " + diffuseIn + ";\n";
        s += "    vSpecular = " + specularIn + ";\n";
        s += "}\n";
        return s;
    }
    s += "    vec4 pos = vec4(aPos.xyz, 1.0);\n"
         "    vec4 viewPos = vec4(0.0);\n"
         "    vec3 viewNormal = vec3(0.0);\n";
    if (d.blendMatrices <= 1) {
        // Indices arrive as floats and int() truncates, so adding 0.5 rounds to the nearest:
        // 2.9999 becomes 3, not 2. The result must lie in 0 to 255, the size of the matrix arrays.
        s += d.indexed ? "    int m0 = int(aIndices.x + 0.5);\n" : "    int m0 = 0;\n";
        s += "    viewPos = uWorldView[m0] * pos;\n"
             "    viewNormal = mat3(uNormalMatrix[m0]) * aNormal;\n";
    } else {
        // The last matrix gets whatever weight the others leave, so the weights add up to 1. With
        // three matrices and weights 0.5 and 0.3, the last gets 0.2. If the vertex carries only
        // the 0.5, the middle matrix gets 0 and the last 0.5.
        s += "    float weightSum = 0.0;\n";
        for (int k = 0; k < d.blendMatrices; ++k) {
            // One vec4 component serves each matrix, so blendMatrices must not exceed 4.
            const char comp = "xyzw"[k];
            char line[256];
            if (k + 1 < d.blendMatrices) {
                if (k < d.weightCount)
                    std::snprintf(line, sizeof line, "    float w%d = aWeights.%c;\n    weightSum += w%d;\n", k, comp, k);
                else
                    std::snprintf(line, sizeof line, "    float w%d = 0.0;\n", k);
            } else {
                std::snprintf(line, sizeof line, "    float w%d = 1.0 - weightSum;\n", k);
            }
            s += line;
            // Without vertex indices, weight k belongs to world matrix k.
            if (d.indexed)
                std::snprintf(line, sizeof line, "    int m%d = int(aIndices.%c + 0.5);\n", k, comp);
            else
                std::snprintf(line, sizeof line, "    int m%d = %d;\n", k, k);
            s += line;
            // Each matrix transforms the original position and normal, and the weighted results
            // are summed. Because the weights total 1, the w of the sum stays 1 for ordinary
            // affine matrices.
            std::snprintf(line, sizeof line,
                          "    viewPos += w%d * (uWorldView[m%d] * pos);\n"
                          "    viewNormal += w%d * (mat3(uNormalMatrix[m%d]) * aNormal);\n",
                          k, k, k, k);
            s += line;
        }
    }
    // A pixel is 2/width wide in normalized coordinates, so adding clip.w / width moves the point
    // by half a pixel once GL divides by w. The y shift is added after the negation, so it points
    // towards higher rows. Depth 0 becomes -w and depth w stays w.
    s += "    vec4 clip = uProj * viewPos;\n"
         "    gl_Position = vec4(clip.x + clip.w / uViewport.z, -clip.y + clip.w / uViewport.w,\n"
         "                       2.0 * clip.z - clip.w, clip.w);\n";
    // Without lighting the vertex colours pass straight through, and the material and light
    // uniforms are not used.
    if (!d.lighting) {
        s += "    vDiffuse = " + diffuseIn + ";\n";
        s += "    vSpecular = " + specularIn + ";\n";
        s += "}\n";
        return s;
    }
    s += std::string("    vec4 matDiffuse = ") + MaterialSource(d, d.diffuseSource, "uMatDiffuse") + ";\n";
    s += std::string("    vec4 matAmbient = ") + MaterialSource(d, d.ambientSource, "uMatAmbient") + ";\n";
    s += std::string("    vec4 matSpecular = ") + MaterialSource(d, d.specularSource, "uMatSpecular") + ";\n";
    s += std::string("    vec4 matEmissive = ") + MaterialSource(d, d.emissiveSource, "uMatEmissive") + ";\n";
    // The length test keeps a zero normal from being divided by zero. Without the normalize state,
    // a normal scaled by the world matrix keeps its length and so changes the brightness.
    s += d.normalize ? "    vec3 N = length(viewNormal) > 0.0 ? normalize(viewNormal) : viewNormal;\n"
                     : "    vec3 N = viewNormal;\n";
    // Type 3 is directional and skips distance and cone; type 2 is a spot. A light beyond its
    // range adds nothing, not even ambient. Zero distance and a zero denominator have fallbacks to
    // avoid dividing by zero. Inside the inner cone a spot is at full strength, outside the outer
    // cone it is zero. With cosines 0.9 and 0.7 and rho = 0.8 the factor is 0.5 raised to the
    // falloff. The text ends inside the open NdotL block.
    s += "    vec3 P = viewPos.xyz / (viewPos.w != 0.0 ? viewPos.w : 1.0);\n"
         "    vec3 ambient = vec3(0.0), diffuse = vec3(0.0), specular = vec3(0.0);\n"
         "    for (int i = 0; i < uLightCount; ++i) {\n"
         "        int type = int(uLightPos[i].w + 0.5);\n"
         "        vec3 L;\n"
         "        float atten = 1.0;\n"
         "        if (type == 3) {\n"
         "            L = -uLightDir[i].xyz;\n"
         "        } else {\n"
         "            vec3 toLight = uLightPos[i].xyz - P;\n"
         "            float dist = length(toLight);\n"
         "            if (dist > uLightAtten[i].w) continue;\n"
         "            L = dist > 0.0 ? toLight / dist : vec3(0.0, 0.0, -1.0);\n"
         "            float denom = uLightAtten[i].x + uLightAtten[i].y * dist + uLightAtten[i].z * dist * dist;\n"
         "            atten = denom > 0.0 ? 1.0 / denom : 1.0;\n"
         "            if (type == 2) {\n"
         "                float rho = dot(-L, uLightDir[i].xyz);\n"
         "                if (rho <= uLightSpot[i].y) atten = 0.0;\n"
         "                else if (rho <= uLightSpot[i].x) {\n"
         "                    float range = max(uLightSpot[i].x - uLightSpot[i].y, 1e-6);\n"
         "                    atten *= pow(clamp((rho - uLightSpot[i].y) / range, 0.0, 1.0), uLightSpot[i].z);\n"
         "                }\n"
         "            }\n"
         "        }\n"
         "        ambient += uLightAmbient[i].rgb * atten;\n"
         "        float NdotL = dot(N, L);\n"
         "        if (NdotL > 0.0) {\n"
         "            diffuse += uLightDiffuse[i].rgb * NdotL * atten;\n";
    // This goes inside the NdotL block, so surfaces facing away from a light get no highlight. A
    // local viewer uses the direction from the vertex to the eye; otherwise one fixed direction
    // towards -z serves all vertices. With specular off, the sum stays zero and vSpecular comes
    // out black.
    if (d.specular) {
        s += d.localViewer ? "            vec3 H = normalize(normalize(-P) + L);\n"
                           : "            vec3 H = normalize(vec3(0.0, 0.0, -1.0) + L);\n";
        s += "            float NdotH = max(dot(N, H), 0.0);\n"
             "            if (NdotH > 0.0) specular += uLightSpecular[i].rgb * pow(NdotH, uMatPower) * atten;\n";
    }
    // The first two braces close the NdotL test and the light loop opened earlier. Alpha comes
    // from the diffuse material source alone; lights do not affect it.
    s += "        }\n"
         "    }\n"
         "    vDiffuse = vec4(clamp(matEmissive.rgb + matAmbient.rgb * (uGlobalAmbient.rgb + ambient)\n"
         "                          + matDiffuse.rgb * diffuse, 0.0, 1.0), clamp(matDiffuse.a, 0.0, 1.0));\n"
         "    vSpecular = vec4(clamp(matSpecular.rgb * specular, 0.0, 1.0), 0.0);\n"
         "}\n";
    return s;
}

namespace {

// The value of one stage argument as a vec4 expression.
std::string ArgExpr(DWORD arg, int stage, bool textureBound)
{
    std::string base;
    // The low bits choose the source and the modifier flags are applied afterwards. A texture
    // argument with nothing bound reads as opaque white, because no texN variable is declared for
    // that stage. An unknown source falls back to the current value.
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: base = "vDiffuse"; break;
    case D3DTA_CURRENT: base = "current"; break;
    case D3DTA_TEXTURE: base = textureBound ? "tex" + std::to_string(stage) : "vec4(1.0)"; break;
    case D3DTA_TFACTOR: base = "uTFactor"; break;
    case D3DTA_SPECULAR: base = "vSpecular"; break;
    case D3DTA_TEMP: base = "temp"; break;
    case D3DTA_CONSTANT: base = "uConstant[" + std::to_string(stage) + "]"; break;
    default: base = "current"; break;
    }
    if (arg & D3DTA_ALPHAREPLICATE)
        base = "vec4((" + base + ").a)";
    // Works on top of alpha replication: a stage 0 texture argument with both flags becomes
    // (vec4(1.0) - vec4((tex0).a)).
    if (arg & D3DTA_COMPLEMENT)
        base = "(vec4(1.0) - " + base + ")";
    return base;
}

// The result of a colour (c = ".rgb") or alpha (c = ".a") operation.
std::string OpExpr(DWORD op, const std::string& a0, const std::string& a1, const std::string& a2,
                   const std::string& c, int stage, bool textureBound)
{
    // Adding the suffix here lets one table serve both channels: the operands are vec3 for ".rgb"
    // and float for ".a". Operands are bracketed but the returned expression is not, so a caller
    // that builds on it must add its own brackets.
    const std::string x0 = "(" + a0 + ")" + c;
    const std::string x1 = "(" + a1 + ")" + c;
    const std::string x2 = "(" + a2 + ")" + c;
    const std::string texAlpha = textureBound ? "tex" + std::to_string(stage) + ".a" : "1.0";
    switch (op) {
    case D3DTOP_SELECTARG1: return x1;
    case D3DTOP_SELECTARG2: return x2;
    case D3DTOP_MODULATE: return x1 + " * " + x2;
    case D3DTOP_MODULATE2X: return x1 + " * " + x2 + " * 2.0";
    case D3DTOP_MODULATE4X: return x1 + " * " + x2 + " * 4.0";
    case D3DTOP_ADD: return x1 + " + " + x2;
    case D3DTOP_ADDSIGNED: return x1 + " + " + x2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "(" + x1 + " + " + x2 + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT: return x1 + " - " + x2;
    // The product is subtracted so that the sum approaches 1 smoothly: 0.5 and 0.5 give 0.75.
    case D3DTOP_ADDSMOOTH: return x1 + " + " + x2 + " - " + x1 + " * " + x2;
    // mix returns its second value when the factor is 1, so argument 1 shows at full alpha and
    // argument 2 at zero. The other blend operations keep the same order.
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + x2 + ", " + x1 + ", vDiffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + x2 + ", " + x1 + ", " + texAlpha + ")";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + x2 + ", " + x1 + ", uTFactor.a)";
    // Argument 1 already has its alpha multiplied in, so only argument 2 is scaled.
    case D3DTOP_BLENDTEXTUREALPHAPM: return x1 + " + " + x2 + " * (1.0 - " + texAlpha + ")";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + x2 + ", " + x1 + ", current.a)";
    case D3DTOP_PREMODULATE: return x1;
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return x1 + " + (" + a1 + ").a * " + x2;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return x1 + " * " + x2 + " + (" + a1 + ").a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return "(1.0 - (" + a1 + ").a) * " + x2 + " + " + x1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return "(1.0 - " + x1 + ") * " + x2 + " + (" + a1 + ").a";
    // Subtracting 0.5 turns stored 0 to 1 values into signed ones, and the factor 4 makes up for
    // both vectors being half length. (1, 0.5, 0.5) with itself gives 0.25 * 4 = 1. The colour
    // form repeats the result in three components; the alpha form stays a float.
    case D3DTOP_DOTPRODUCT3:
        return std::string(c == ".a" ? "" : "vec3") + "(clamp(4.0 * dot((" + a1 + ").rgb - 0.5, (" + a2 +
               ").rgb - 0.5), 0.0, 1.0))";
    case D3DTOP_MULTIPLYADD: return x0 + " + " + x1 + " * " + x2;
    case D3DTOP_LERP: return "mix(" + x2 + ", " + x1 + ", " + x0 + ")";
    default: return x1;  // bump mapping is not emulated
    }
}

}  // namespace

// Chains the stages through the variable current, which starts as the diffuse colour, while temp
// is a second register that starts at zero. With no active stage the output is diffuse plus
// specular, still subject to the alpha test.
std::string GenerateFragmentShader(const CFixedFunctionDesc& d)
{
    std::string s = "#version 330 core\n";
    const char* interp = d.flat ? "flat " : "";
    s += std::string(interp) + "in vec4 vDiffuse;\n";
    s += std::string(interp) + "in vec4 vSpecular;\n";
    s += "in vec4 vTex[8];\n"
         "uniform sampler2D uTex[8];\n"
         "uniform vec4 uTFactor;\n"
         "uniform vec4 uConstant[8];\n"
         "uniform float uAlphaRef;\n"
         "out vec4 fragColor;\n"
         "void main() {\n"
         "    vec4 current = vDiffuse;\n"
         "    vec4 temp = vec4(0.0);\n";
    for (int i = 0; i < d.stageCount; ++i) {
        const auto& st = d.stages[i];
        const bool bound = st.textureBound != 0;
        const std::string n = std::to_string(i);
        // The name texN has to match what ArgExpr and OpExpr write for the same stage. The
        // coordinate set is chosen separately from the stage, so stage 1 may sample with vTex[0].
        if (bound)
            s += "    vec4 tex" + n + " = texture(uTex[" + n + "], vTex[" + std::to_string(st.texCoord) + "].xy);\n";
        // A stage that only selects its missing texture passes the current value on.
        auto selectsMissing = [&](DWORD op, DWORD a1, DWORD a2) {
            return !bound && ((op == D3DTOP_SELECTARG1 && (a1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE) ||
                              (op == D3DTOP_SELECTARG2 && (a2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE));
        };
        std::string rgb;
        // Colour and alpha are decided separately, so one can keep its current value while the
        // other is computed.
        if (st.colorOp == D3DTOP_DISABLE || selectsMissing(st.colorOp, st.colorArg1, st.colorArg2))
            rgb = "current.rgb";
        else
            rgb = OpExpr(st.colorOp, ArgExpr(st.colorArg0, i, bound), ArgExpr(st.colorArg1, i, bound),
                         ArgExpr(st.colorArg2, i, bound), ".rgb", i, bound);
        std::string alpha;
        if (st.alphaOp == D3DTOP_DISABLE || selectsMissing(st.alphaOp, st.alphaArg1, st.alphaArg2))
            alpha = "current.a";
        else
            alpha = OpExpr(st.alphaOp, ArgExpr(st.alphaArg0, i, bound), ArgExpr(st.alphaArg1, i, bound),
                           ArgExpr(st.alphaArg2, i, bound), ".a", i, bound);
        // The dot product also replaces alpha, whatever the alpha operation says. Its three
        // components are equal, so red stands for all.
        if (st.colorOp == D3DTOP_DOTPRODUCT3)
            alpha = "(" + rgb + ").r";
        const char* target = st.resultTemp ? "temp" : "current";
        // The braces give each stage its own rgb and a. Both are computed before the target is
        // written, so the alpha expression still sees the previous stage's current value. Clamping
        // after each stage keeps sums such as 0.8 + 0.6 from carrying more than 1 into the next.
        s += "    {\n";
        s += "        vec3 rgb = clamp(" + rgb + ", 0.0, 1.0);\n";
        s += "        float a = clamp(" + alpha + ", 0.0, 1.0);\n";
        s += std::string("        ") + target + " = vec4(rgb, a);\n";
        s += "    }\n";
    }
    // Specular is added after the last stage, so textures do not modulate it, and alpha is left
    // alone.
    s += "    current.rgb = clamp(current.rgb + vSpecular.rgb, 0.0, 1.0);\n";
    // Zero and D3DCMP_ALWAYS produce no test, so programs without one contain no discard.
    if (d.alphaFunc != 0 && d.alphaFunc != D3DCMP_ALWAYS) {
        // Indexed by the D3DCMP value, 1 to 8, so the order must follow that enumeration. The word
        // entries only hold places, since those functions are handled without the table.
        static const char* kCompare[] = {"", "false", "<", "==", "<=", ">", "!=", ">=", "true"};
        // Alpha is rounded to a whole number from 0 to 255, so that equality tests are exact: 0.5
        // becomes 128. uAlphaRef must therefore be given on the same 0 to 255 scale, not 0 to 1.
        s += "    float alpha255 = floor(current.a * 255.0 + 0.5);\n";
        if (d.alphaFunc == D3DCMP_NEVER)
            s += "    discard;\n";
        else
            s += std::string("    if (!(alpha255 ") + kCompare[d.alphaFunc] + " uAlphaRef)) discard;\n";
    }
    s += "    fragColor = current;\n"
         "}\n";
    return s;
}

namespace {

// Returns 0 on failure, after printing the log with the source and deleting the shader object. On
// success the caller has to delete the shader.
GLuint Compile(GLenum type, const std::string& text)
{
    GLuint shader = glCreateShader(type);
    const char* src = text.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "d3d9: generated shader does not compile:\n%s\n%s\n", log, src);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

CProgramCache::~CProgramCache()
{
    // Deleting programs needs the owning GL context to be current, so the cache must be destroyed
    // before that context goes away. Entries that failed to build hold 0 and are skipped.
    for (auto& [key, program] : m_programs) {
        if (program->program)
            glDeleteProgram(program->program);
    }
}

// Returns a cached program or builds one on first use. Failures are stored too, so a bad
// descriptor is reported once and later calls return null without compiling again. Returned
// pointers last as long as the cache, because entries are not removed and each lives in its own
// allocation.
const CProgram* CProgramCache::Get(const CFixedFunctionDesc& desc)
{
    const std::string key = desc.Key();
    auto it = m_programs.find(key);
    if (it != m_programs.end())
        return it->second->program ? it->second.get() : nullptr;

    auto p = std::make_unique<CProgram>();
    // Both shaders are compiled even if the first fails, so the log shows the errors of both.
    GLuint vs = Compile(GL_VERTEX_SHADER, GenerateVertexShader(desc));
    GLuint fs = Compile(GL_FRAGMENT_SHADER, GenerateFragmentShader(desc));
    if (vs && fs) {
        GLuint program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok) {
            p->program = program;
        } else {
            char log[2048] = {};
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            std::fprintf(stderr, "d3d9: generated program does not link:\n%s\n", log);
            glDeleteProgram(program);
        }
    }
    // After linking, the shader objects are no longer needed. GL keeps an attached one alive until
    // its program is deleted, so this is harmless to a linked program and also cleans up when only
    // one shader compiled.
    if (vs)
        glDeleteShader(vs);
    if (fs)
        glDeleteShader(fs);
    if (p->program) {
        GLuint prog = p->program;
        // glUniform1iv acts on the program in use, so this must come before the sampler setup. The
        // new program stays in use afterwards, whereas a cache hit leaves the GL state alone, so
        // callers should bind the program themselves.
        glUseProgram(prog);
        auto loc = [prog](const char* name) { return glGetUniformLocation(prog, name); };
        // A uniform the linker dropped, such as a light array in an unlit program, gets location
        // -1. GL ignores uploads to -1, so callers can set values without checking.
        p->uProj = loc("uProj");
        p->uViewport = loc("uViewport");
        p->uMatDiffuse = loc("uMatDiffuse");
        p->uMatAmbient = loc("uMatAmbient");
        p->uMatSpecular = loc("uMatSpecular");
        p->uMatEmissive = loc("uMatEmissive");
        p->uMatPower = loc("uMatPower");
        p->uGlobalAmbient = loc("uGlobalAmbient");
        p->uLightCount = loc("uLightCount");
        p->uLightDiffuse = loc("uLightDiffuse");
        p->uLightSpecular = loc("uLightSpecular");
        p->uLightAmbient = loc("uLightAmbient");
        p->uLightPos = loc("uLightPos");
        p->uLightDir = loc("uLightDir");
        p->uLightAtten = loc("uLightAtten");
        p->uLightSpot = loc("uLightSpot");
        p->uTFactor = loc("uTFactor");
        p->uConstant = loc("uConstant");
        p->uAlphaRef = loc("uAlphaRef");
        // Sampler i reads texture unit i. Uniform values are kept by the program, so setting them
        // once here is enough.
        const GLint units[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        GLint texLoc = loc("uTex");
        if (texLoc >= 0)
            glUniform1iv(texLoc, 8, units);
        // GLSL 3.30 has no binding qualifier for blocks, so the binding points are set here. The
        // matrix buffers must be bound to the same kBlock numbers.
        GLuint block = glGetUniformBlockIndex(prog, "WorldView");
        if (block != GL_INVALID_INDEX)
            glUniformBlockBinding(prog, block, kBlockWorldView);
        block = glGetUniformBlockIndex(prog, "NormalMatrices");
        if (block != GL_INVALID_INDEX)
            glUniformBlockBinding(prog, block, kBlockNormal);
    }
    // The raw pointer is taken before the move empties p. Moving the unique_ptr does not move the
    // CProgram itself, so the pointer stays valid.
    const CProgram* result = p->program ? p.get() : nullptr;
    m_programs.emplace(key, std::move(p));
    return result;
}

}  // namespace d3d9

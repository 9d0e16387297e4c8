// Direct3D 9 stand-in: draw calls, and the translation of device states into OpenGL state
// and fixed-function program uniforms.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "d3d9/Device.h"
#include "d3d9/Hooks.h"

namespace d3d9 {
namespace {

// Turns Direct3D 9 draw calls into OpenGL ones. Each of the four Draw methods works out its vertex
// count, checks its arguments and calls PrepareDraw, which picks a program from a description of
// the device states and loads matrices, uniforms, render states and samplers. The method then
// binds its vertex and index data, reports the call to a draw hook if one is set, and issues the
// GL draw. GL calls belong after PrepareDraw, because it makes the context current and binds the
// vertex array object that later buffer and attribute calls write into.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    // The draw methods don't get this far with an unknown type: VertexCount gives 0 for the same
    // values and they return an error first. That matters because GL_NONE has the same value as
    // GL_POINTS and would draw points.
    default: return GL_NONE;
    }
}

// Vertices (or indices) a primitive count takes; 0 for an unknown type or a count too big.
UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives)
{
    // The cap keeps the arithmetic below within 32 bits: 0x00FFFFFF triangles make 50,331,645
    // vertices. It also lets callers treat 0 as the one failure value, since a valid call takes at
    // least one vertex.
    if (primitives == 0 || primitives > 0x00FFFFFFu)
        return 0;
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    // The first triangle takes three vertices and each further one adds a single vertex, so 4
    // triangles need 6.
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
    }
}

// Values without a case, including the BOTH* factors that ResolveBlend handles beforehand, give
// GL_ONE, so GL is always handed a valid enum.
GLenum BlendFactor(DWORD blend)
{
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

// The BOTH* factors set both ends of the blend at once.
void ResolveBlend(DWORD src, DWORD dst, GLenum& glSrc, GLenum& glDst)
{
    // Only the source factor is tested. When it is one of the BOTH* values the destination state
    // is ignored, whatever it holds.
    if (src == D3DBLEND_BOTHSRCALPHA) {
        glSrc = GL_SRC_ALPHA;
        glDst = GL_ONE_MINUS_SRC_ALPHA;
    } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
        glSrc = GL_ONE_MINUS_SRC_ALPHA;
        glDst = GL_SRC_ALPHA;
    } else {
        glSrc = BlendFactor(src);
        glDst = BlendFactor(dst);
    }
}

// Anything unknown, zero included, becomes plain addition.
GLenum BlendEquation(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// Unknown values pass every comparison, so a bad state can't raise a GL error or hide the
// geometry.
GLenum CompareFunc(DWORD cmp)
{
    switch (cmp) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// The default covers D3DTADDRESS_WRAP as well as unknown values.
GLint AddressMode(DWORD mode)
{
    switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
    case D3DTADDRESS_MIRRORONCE: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// A D3DCOLOR is 0xAARRGGBB, while the output order is red, green, blue, alpha. For example,
// 0x80FF0000 gives 1, 0, 0 and 128 / 255, about 0.502.
void ColorToFloats(D3DCOLOR c, float out[4])
{
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

// Direct3D uses row vectors, so the product a × b applies a first and b second. Swapping the
// arguments changes the result.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    }
    return r;
}

// The inverse transpose of the upper 3 × 3 of m, as a 4 × 4 (normals ignore translation).
D3DMATRIX NormalMatrix(const D3DMATRIX& m)
{
    const float a = m._11, b = m._12, c = m._13;
    const float d = m._21, e = m._22, f = m._23;
    const float g = m._31, h = m._32, i = m._33;
    // The capitals are the signed cofactors of the 3 × 3, row by row. The determinant then comes
    // from expanding along the first row.
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    const float det = a * A + b * B + c * C;
    D3DMATRIX r{};
    r._44 = 1.0f;
    // A matrix that flattens space has no inverse. Identity stands in for it, which keeps
    // infinities and NaNs out of the uniform buffer.
    if (std::fabs(det) < 1e-30f) {
        r._11 = r._22 = r._33 = 1.0f;
        return r;
    }
    // With a uniform scale of 2, each diagonal cofactor is 4 and the determinant is 8, so the
    // diagonal becomes 0.5. This undoes the scale for directions but leaves the length of a normal
    // changed, hence the separate normalize state.
    const float s = 1.0f / det;
    // Inverse = adjugate / det; its transpose is the cofactor matrix / det.
    r._11 = A * s; r._12 = B * s; r._13 = C * s;
    r._21 = D * s; r._22 = E * s; r._23 = F * s;
    r._31 = G * s; r._32 = H * s; r._33 = I * s;
    return r;
}

}  // namespace

// Condenses the vertex layout and render states into the description that PrepareDraw uses to look
// up a program. Fields that have no effect in the current state, such as lighting options with
// lighting off, are left at their defaults, so that changing those states doesn't change the
// description.
CFixedFunctionDesc CDevice::BuildDesc(const CFvfLayout& l) const
{
    const auto& rs = m_states.render;
    CFixedFunctionDesc d;
    d.rhw = l.bRhw;
    d.hasNormal = l.bNormal;
    d.hasDiffuse = l.bDiffuse;
    d.hasSpecular = l.bSpecular;
    d.texCount = static_cast<std::uint8_t>(l.texCount);
    d.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    // Vertices with RHW are already in screen space, so blending and lighting don't apply to them.
    if (!l.bRhw) {
        const DWORD blend = rs[D3DRS_VERTEXBLEND];
        const bool blending = blend == D3DVBF_1WEIGHTS || blend == D3DVBF_2WEIGHTS || blend == D3DVBF_3WEIGHTS ||
                              blend == D3DVBF_0WEIGHTS;
        // n weights blend n + 1 matrices, because the last weight is implied as 1 minus the sum of
        // the others. D3DVBF_2WEIGHTS therefore gives 3. Other modes, D3DVBF_0WEIGHTS among them,
        // use a single matrix.
        d.blendMatrices = (blend >= D3DVBF_1WEIGHTS && blend <= D3DVBF_3WEIGHTS) ? static_cast<std::uint8_t>(blend + 1) : 1;
        d.weightCount = static_cast<std::uint8_t>(std::min<UINT>(l.weightCount, 4));
        // D3DVBF_0WEIGHTS counts as blending here although it uses one matrix: with indices, each
        // vertex can still choose which matrix that is. The layout must also carry the indices, or
        // there would be nothing to read.
        d.indexed = blending && rs[D3DRS_INDEXEDVERTEXBLENDENABLE] && l.bIndices;
        d.lighting = rs[D3DRS_LIGHTING] != 0;
        if (d.lighting) {
            d.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
            d.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
            d.specular = rs[D3DRS_SPECULARENABLE] != 0;
            d.colorVertex = rs[D3DRS_COLORVERTEX] != 0;
            d.diffuseSource = static_cast<std::uint8_t>(std::min<DWORD>(rs[D3DRS_DIFFUSEMATERIALSOURCE], 3));
            d.specularSource = static_cast<std::uint8_t>(std::min<DWORD>(rs[D3DRS_SPECULARMATERIALSOURCE], 3));
            d.ambientSource = static_cast<std::uint8_t>(std::min<DWORD>(rs[D3DRS_AMBIENTMATERIALSOURCE], 3));
            d.emissiveSource = static_cast<std::uint8_t>(std::min<DWORD>(rs[D3DRS_EMISSIVEMATERIALSOURCE], 3));
        }
    }
    if (rs[D3DRS_ALPHATESTENABLE]) {
        const DWORD func = rs[D3DRS_ALPHAFUNC];
        // The field is written only with the alpha test on, and an invalid function becomes
        // D3DCMP_ALWAYS, which rejects no pixel.
        d.alphaFunc = static_cast<std::uint8_t>(func >= D3DCMP_NEVER && func <= D3DCMP_ALWAYS ? func : D3DCMP_ALWAYS);
    }
    // An operation outside the known range counts as disabled, so it can end the cascade below
    // just as D3DTOP_DISABLE does.
    auto op = [](DWORD v) -> std::uint8_t { return static_cast<std::uint8_t>(v >= D3DTOP_DISABLE && v <= D3DTOP_LERP ? v : DWORD{D3DTOP_DISABLE}); };
    // Six bits hold the argument's source in the low four, then the complement and alpha-replicate
    // modifiers (0x10 and 0x20).
    auto arg = [](DWORD v) -> std::uint8_t { return static_cast<std::uint8_t>(v & 0x3F); };
    for (DWORD i = 0; i < kStageCount; ++i) {
        const auto& st = m_states.stage[i];
        const std::uint8_t colorOp = op(st[D3DTSS_COLOROP]);
        // A disabled colour op ends the cascade; on stage 0 its alpha op still decides the
        // alpha, so that an alpha-only texture can shape a flat-coloured primitive.
        if (colorOp == D3DTOP_DISABLE && (i > 0 || op(st[D3DTSS_ALPHAOP]) == D3DTOP_DISABLE))
            break;
        auto& s = d.stages[i];
        s.colorOp = colorOp;
        s.colorArg0 = arg(st[D3DTSS_COLORARG0]);
        s.colorArg1 = arg(st[D3DTSS_COLORARG1]);
        s.colorArg2 = arg(st[D3DTSS_COLORARG2]);
        s.alphaOp = op(st[D3DTSS_ALPHAOP]);
        s.alphaArg0 = arg(st[D3DTSS_ALPHAARG0]);
        s.alphaArg1 = arg(st[D3DTSS_ALPHAARG1]);
        s.alphaArg2 = arg(st[D3DTSS_ALPHAARG2]);
        s.resultTemp = (st[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP;
        // A texture object without a GL name counts as unbound, in agreement with ApplySamplers,
        // which binds name 0 for it.
        s.textureBound = m_textures[i] != nullptr && m_textures[i]->GLName() != 0;
        // The low word is the coordinate set and the high word holds generation flags, so the mask
        // must come before the limit. A set number of 9 becomes 7.
        s.texCoord = static_cast<std::uint8_t>(std::min<DWORD>(st[D3DTSS_TEXCOORDINDEX] & 0xFFFF, 7));
        // Stages are filled without gaps from 0, so this is both the count and the end of the
        // valid entries.
        d.stageCount = static_cast<std::uint8_t>(i + 1);
        // Reached only on stage 0 with its alpha operation active. The stage is kept for its
        // alpha, but later stages are still cut off.
        if (colorOp == D3DTOP_DISABLE)
            break;
    }
    return d;
}

// Sends the whole set of states on every call rather than only what changed. The masks and the
// scissor test set here stay in force in GL after the draw and also limit glClear, so code that
// clears must set its own.
void CDevice::ApplyRenderStates()
{
    const auto& rs = m_states.render;
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glViewport(static_cast<GLint>(m_viewport.X), static_cast<GLint>(m_viewport.Y),
               static_cast<GLsizei>(m_viewport.Width), static_cast<GLsizei>(m_viewport.Height));
    glDepthRange(m_viewport.MinZ, m_viewport.MaxZ);

    // Without a depth renderbuffer there is nothing to test against, so the state alone isn't
    // enough to enable the test.
    if (rs[D3DRS_ZENABLE] != D3DZB_FALSE && m_depthRb) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
        glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    }

    // Front faces are clockwise on screen in Direct3D; with rows counted from the top,
    // those have a positive area in GL window coordinates, which GL calls counter-clockwise.
    glFrontFace(GL_CCW);
    switch (rs[D3DRS_CULLMODE]) {
    // Direct3D names the winding to remove, GL the face to remove. Clockwise triangles are the
    // front faces under the setting above, so D3DCULL_CW drops GL_FRONT and D3DCULL_CCW drops
    // GL_BACK.
    case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    case D3DCULL_CCW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    default: glDisable(GL_CULL_FACE); break;
    }

    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        GLenum src, dst, srcAlpha, dstAlpha;
        ResolveBlend(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], src, dst);
        GLenum eq = BlendEquation(rs[D3DRS_BLENDOP]);
        // Alpha follows the colour equation and factors unless the separate state is on.
        GLenum eqAlpha = eq;
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
            ResolveBlend(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], srcAlpha, dstAlpha);
            eqAlpha = BlendEquation(rs[D3DRS_BLENDOPALPHA]);
        } else {
            srcAlpha = src;
            dstAlpha = dst;
        }
        glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
        glBlendEquationSeparate(eq, eqAlpha);
        float factor[4];
        ColorToFloats(rs[D3DRS_BLENDFACTOR], factor);
        // The constant colour matters only to the D3DBLEND_BLENDFACTOR pair, but it is set
        // whenever blending is on, so no check of the factors is needed.
        glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    } else {
        glDisable(GL_BLEND);
    }

    // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha. A mask of 7 writes colour and
    // leaves the target's alpha alone.
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
                mask & 8 ? GL_TRUE : GL_FALSE);

    if (rs[D3DRS_SCISSORTESTENABLE]) {
        glEnable(GL_SCISSOR_TEST);
        const LONG w = static_cast<LONG>(m_pp.BackBufferWidth);
        const LONG h = static_cast<LONG>(m_pp.BackBufferHeight);
        const LONG x0 = std::clamp(m_scissor.left, 0, w);
        const LONG y0 = std::clamp(m_scissor.top, 0, h);
        // The right and bottom edges are clamped from x0 and y0 upwards, because glScissor rejects
        // a negative size. In a buffer 640 wide, a rectangle from 700 to 800 gives x0 = x1 = 640,
        // an empty box that draws nothing. The top edge goes in as y unflipped, since rows count
        // from the top here.
        const LONG x1 = std::clamp(m_scissor.right, x0, w);
        const LONG y1 = std::clamp(m_scissor.bottom, y0, h);
        glScissor(x0, y0, x1 - x0, y1 - y0);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }

    switch (rs[D3DRS_FILLMODE]) {
    case D3DFILL_POINT: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
    case D3DFILL_WIREFRAME: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
    default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
    }
    m_bRenderStatesDirty = false;
}

// Textures and sampler objects are bound again on every call, but the sampler parameters are
// stored in the objects themselves and are rewritten only when the dirty flag is set.
void CDevice::ApplySamplers()
{
    for (DWORD i = 0; i < kStageCount; ++i) {
        const GLuint unit = i;
        glActiveTexture(GL_TEXTURE0 + unit);
        // Stages without a texture get name 0, so a texture from an earlier draw can't stay bound
        // to the unit.
        glBindTexture(GL_TEXTURE_2D, m_textures[i] ? m_textures[i]->GLName() : 0);
        glBindSampler(unit, m_samplers[i]);
    }
    if (!m_bSamplersDirty)
        return;
    for (DWORD i = 0; i < kStageCount; ++i) {
        const auto& s = m_states.sampler[i];
        const GLuint sampler = m_samplers[i];
        // Filters above linear, such as anisotropic, are treated as linear.
        const bool magLinear = s[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
        const bool minLinear = s[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        GLint minFilter;
        // GL packs the filter within a level and the filter between levels into one enum, so both
        // states are combined here. D3DTEXF_NONE must pick an enum without MIPMAP, which keeps
        // sampling on the base level.
        switch (s[D3DSAMP_MIPFILTER]) {
        case D3DTEXF_POINT: minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
        case D3DTEXF_NONE: minFilter = minLinear ? GL_LINEAR : GL_NEAREST; break;
        default: minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
        }
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressMode(s[D3DSAMP_ADDRESSU]));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressMode(s[D3DSAMP_ADDRESSV]));
        float border[4];
        ColorToFloats(s[D3DSAMP_BORDERCOLOR], border);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
        // Direct3D's maximum mip level is the index of the largest image allowed, which makes it a
        // lower bound on GL's level of detail. A value of 2 skips the two largest levels.
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(std::min<DWORD>(s[D3DSAMP_MAXMIPLEVEL], 16)));
        // The state is a DWORD that carries the bits of a float, so a numeric cast would be wrong:
        // 0x3F800000 means a bias of 1.0, not 1,065,353,216.
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, std::bit_cast<float>(s[D3DSAMP_MIPMAPLODBIAS]));
    }
    m_bSamplersDirty = false;
}

// Rebuilds the world-view and normal matrices only after a change. Whatever alters the view, a
// world matrix or m_worldUsed has to set m_bMatricesDirty, or draws go on using the old buffers.
void CDevice::UploadMatrices()
{
    if (!m_bMatricesDirty)
        return;
    std::vector<D3DMATRIX> worldView(static_cast<std::size_t>(m_worldUsed));
    std::vector<D3DMATRIX> normals(static_cast<std::size_t>(m_worldUsed));
    for (int i = 0; i < m_worldUsed; ++i) {
        // World comes first, then view, as row vectors require. The normal matrix is taken from
        // the combined product, so normals end up in view space like the light directions in
        // SetUniforms.
        worldView[static_cast<std::size_t>(i)] = Multiply(m_world[static_cast<std::size_t>(i)], m_view);
        normals[static_cast<std::size_t>(i)] = NormalMatrix(worldView[static_cast<std::size_t>(i)]);
    }
    // Only the matrices in use are sent; the rest of each buffer keeps its earlier contents.
    const auto bytes = static_cast<GLsizeiptr>(sizeof(D3DMATRIX) * static_cast<std::size_t>(m_worldUsed));
    glBindBuffer(GL_UNIFORM_BUFFER, m_matrixUbo[0]);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, bytes, worldView.data());
    glBindBuffer(GL_UNIFORM_BUFFER, m_matrixUbo[1]);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, bytes, normals.data());
    m_bMatricesDirty = false;
}

// Writes to the program that is current, so glUseProgram must come first. GL keeps uniform values
// per program, which is why they are sent on every draw instead of being guarded by a dirty flag.
// Locations of -1 are ignored by GL.
void CDevice::SetUniforms(const CProgram& p)
{
    const auto& rs = m_states.render;
    // Rows are sent without transposing. GL reads them as columns, so a matrix times a column
    // vector in GLSL gives the same result as Direct3D's row vector times the matrix.
    glUniformMatrix4fv(p.uProj, 1, GL_FALSE, &m_proj.m[0][0]);
    glUniform4f(p.uViewport, static_cast<float>(m_viewport.X), static_cast<float>(m_viewport.Y),
                static_cast<float>(m_viewport.Width), static_cast<float>(m_viewport.Height));
    float color[4];
    ColorToFloats(rs[D3DRS_TEXTUREFACTOR], color);
    glUniform4fv(p.uTFactor, 1, color);
    float constants[kStageCount][4];
    for (DWORD i = 0; i < kStageCount; ++i)
        ColorToFloats(m_states.stage[i][D3DTSS_CONSTANT], constants[i]);
    glUniform4fv(p.uConstant, kStageCount, &constants[0][0]);
    // The reference stays on the 0 to 255 scale of the state and is not divided by 255.
    glUniform1f(p.uAlphaRef, static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF));
    // A program with neither a light count nor a material colour has no use for the lighting
    // values, so the work below is skipped.
    if (p.uLightCount < 0 && p.uMatDiffuse < 0)
        return;
    glUniform4fv(p.uMatDiffuse, 1, &m_material.Diffuse.r);
    // Each material colour is four consecutive floats starting at r, which is what lets a pointer
    // to r serve as a vec4.
    glUniform4fv(p.uMatAmbient, 1, &m_material.Ambient.r);
    glUniform4fv(p.uMatSpecular, 1, &m_material.Specular.r);
    glUniform4fv(p.uMatEmissive, 1, &m_material.Emissive.r);
    glUniform1f(p.uMatPower, m_material.Power);
    ColorToFloats(rs[D3DRS_AMBIENT], color);
    glUniform4fv(p.uGlobalAmbient, 1, color);

    float diffuse[kMaxLights][4], specular[kMaxLights][4], ambient[kMaxLights][4];
    float position[kMaxLights][4], direction[kMaxLights][4], atten[kMaxLights][4], spot[kMaxLights][4];
    int count = 0;
    const D3DMATRIX& v = m_view;
    for (const auto& [index, slot] : m_lights) {
        // Enabled lights are packed into the front of the arrays, so their slot need not match
        // their Direct3D index. Those beyond kMaxLights are dropped, which also keeps the writes
        // inside the arrays.
        if (!slot.bEnabled || count == kMaxLights)
            continue;
        const D3DLIGHT9& l = slot.light;
        std::memcpy(diffuse[count], &l.Diffuse, sizeof(float) * 4);
        std::memcpy(specular[count], &l.Specular, sizeof(float) * 4);
        std::memcpy(ambient[count], &l.Ambient, sizeof(float) * 4);
        const D3DVECTOR& p0 = l.Position;
        // The light position is taken into view space as a row vector with w = 1, so the view's
        // fourth row adds its translation.
        position[count][0] = p0.x * v._11 + p0.y * v._21 + p0.z * v._31 + v._41;
        position[count][1] = p0.x * v._12 + p0.y * v._22 + p0.z * v._32 + v._42;
        position[count][2] = p0.x * v._13 + p0.y * v._23 + p0.z * v._33 + v._43;
        // The fourth component carries the light type: 1 for point, 2 for spot, 3 for directional.
        position[count][3] = static_cast<float>(l.Type);
        const D3DVECTOR& d0 = l.Direction;
        // A direction has no position, so the translation row is left out here.
        float dx = d0.x * v._11 + d0.y * v._21 + d0.z * v._31;
        float dy = d0.x * v._12 + d0.y * v._22 + d0.z * v._32;
        float dz = d0.x * v._13 + d0.y * v._23 + d0.z * v._33;
        const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A zero direction stays zero instead of becoming NaN through the division.
        if (len > 0.0f) {
            dx /= len;
            dy /= len;
            dz /= len;
        }
        direction[count][0] = dx;
        direction[count][1] = dy;
        direction[count][2] = dz;
        direction[count][3] = 0.0f;
        atten[count][0] = l.Attenuation0;
        atten[count][1] = l.Attenuation1;
        atten[count][2] = l.Attenuation2;
        // Directional lights have no range. They send 0, which must not be read as a reach of
        // zero.
        atten[count][3] = l.Type == D3DLIGHT_DIRECTIONAL ? 0.0f : l.Range;
        // Theta and Phi are full cone angles, so half of each is compared with the axis. Cosines
        // fall as angles grow: an inner cone of 60° gives 0.866 and an outer one of 90° gives
        // 0.707.
        spot[count][0] = std::cos(l.Theta * 0.5f);
        spot[count][1] = std::cos(l.Phi * 0.5f);
        spot[count][2] = l.Falloff;
        spot[count][3] = 0.0f;
        ++count;
    }
    // Sent even when it is 0, as the program would otherwise keep the count from its previous
    // draw.
    glUniform1i(p.uLightCount, count);
    if (count > 0) {
        glUniform4fv(p.uLightDiffuse, count, &diffuse[0][0]);
        glUniform4fv(p.uLightSpecular, count, &specular[0][0]);
        glUniform4fv(p.uLightAmbient, count, &ambient[0][0]);
        glUniform4fv(p.uLightPos, count, &position[0][0]);
        glUniform4fv(p.uLightDir, count, &direction[0][0]);
        glUniform4fv(p.uLightAtten, count, &atten[0][0]);
        glUniform4fv(p.uLightSpot, count, &spot[0][0]);
    }
}

// Shared first half of every draw. It fails outside a scene, for an invalid layout, or for a
// stride too short to hold one vertex, and all of that is decided before any GL state is touched.
HRESULT CDevice::PrepareDraw(DWORD, UINT stride, const CFvfLayout& layout)
{
    if (!m_bInScene || !layout.bValid || stride < layout.size)
        return D3DERR_INVALIDCALL;
    // Must come before the program lookup and everything after it, since GL calls act on the
    // current context.
    m_gl->MakeCurrentInScene();
    const CProgram* program = m_programs.Get(BuildDesc(layout));
    if (!program)
        return D3DERR_DRIVERINTERNALERROR;
    glUseProgram(program->program);
    UploadMatrices();
    glBindBufferBase(GL_UNIFORM_BUFFER, kBlockWorldView, m_matrixUbo[0]);
    glBindBufferBase(GL_UNIFORM_BUFFER, kBlockNormal, m_matrixUbo[1]);
    SetUniforms(*program);
    ApplyRenderStates();
    ApplySamplers();
    // Bound last and left bound: the caller's attribute pointers and index buffer are recorded in
    // this object.
    glBindVertexArray(m_vao);
    return D3D_OK;
}

// Callers test HasDrawHook first and call this just before the GL draw. The record holds the raw
// pointers it is given, so they are good only as long as the memory behind them.
void CDevice::RecordDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT stride, const void* pVertices,
                         UINT vertexCount, const void* pIndices, UINT indexCount, bool b32)
{
    D3D9DrawCall call{};
    call.device = this;
    call.type = type;
    call.primitiveCount = primitiveCount;
    call.fvf = m_fvf;
    call.stride = stride;
    call.vertices = pVertices;
    call.vertexCount = vertexCount;
    call.indices = pIndices;
    call.indexCount = indexCount;
    call.indices32 = b32;
    call.texture = m_textures[0] ? m_textures[0]->GLName() : 0;
    CallDrawHook(call);
}

// Describes the layout to GL for the buffer bound to GL_ARRAY_BUFFER at that moment, so the caller
// must bind it first. base is the byte offset of vertex 0 in that buffer.
void CDevice::BindVertexLayout(const CFvfLayout& l, UINT stride, std::uintptr_t base)
{
    const auto s = static_cast<GLsizei>(stride);
    auto at = [base](UINT offset) { return reinterpret_cast<const void*>(base + offset); };
    // Both directions matter because draws share one vertex array object: an attribute left
    // enabled by an earlier layout would go on reading through its old pointer.
    auto enable = [](GLuint index, bool on) {
        if (on)
            glEnableVertexAttribArray(index);
        else
            glDisableVertexAttribArray(index);
    };
    enable(kAttribPosition, true);
    glVertexAttribPointer(kAttribPosition, static_cast<GLint>(l.positionSize), GL_FLOAT, GL_FALSE, s, at(0));
    enable(kAttribWeights, l.weightCount > 0);
    if (l.weightCount > 0)
        glVertexAttribPointer(kAttribWeights, static_cast<GLint>(std::min<UINT>(l.weightCount, 4)), GL_FLOAT, GL_FALSE,
                              s, at(l.weightsOffset));
    enable(kAttribIndices, l.bIndices);
    if (l.bIndices)
        glVertexAttribPointer(kAttribIndices, 4, GL_UNSIGNED_BYTE, GL_FALSE, s, at(l.indicesOffset));
    enable(kAttribNormal, l.bNormal);
    if (l.bNormal)
        glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, s, at(l.normalOffset));
    // D3DCOLOR is B, G, R, A in memory: GL's BGRA size reads it in that order.
    enable(kAttribDiffuse, l.bDiffuse);
    if (l.bDiffuse)
        glVertexAttribPointer(kAttribDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, at(l.diffuseOffset));
    enable(kAttribSpecular, l.bSpecular);
    if (l.bSpecular)
        glVertexAttribPointer(kAttribSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, at(l.specularOffset));
    for (UINT i = 0; i < 8; ++i) {
        enable(kAttribTex0 + i, i < l.texCount);
        if (i < l.texCount)
            glVertexAttribPointer(kAttribTex0 + i, static_cast<GLint>(l.texSize[i]), GL_FLOAT, GL_FALSE, s,
                                  at(l.texOffset[i]));
    }
}

// Draws from the caller's memory by copying it into the streaming buffer, so pData is needed only
// until the call returns.
HRESULT CDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* pData, UINT stride)
{
    const UINT count = VertexCount(type, primitiveCount);
    if (!pData || count == 0)
        return D3DERR_INVALIDCALL;
    const CFvfLayout layout = DecodeFvf(m_fvf);
    const HRESULT hr = PrepareDraw(m_fvf, stride, layout);
    if (FAILED(hr))
        return hr;
    // The last vertex needs only its own bytes, not a whole stride.
    const std::size_t bytes = static_cast<std::size_t>(count - 1) * stride + layout.size;
    glBindBuffer(GL_ARRAY_BUFFER, m_streamVbo);
    // Replacing the whole store lets GL keep the old data for draws still in progress. With 3
    // vertices, a stride of 24 and a size of 20, it reads 2 × 24 + 20 = 68 bytes.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), pData, GL_STREAM_DRAW);
    BindVertexLayout(layout, stride, 0);
    if (HasDrawHook())
        RecordDraw(type, primitiveCount, stride, pData, count, nullptr, 0, false);
    glDrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(count));
    return D3D_OK;
}

namespace {

// Largest index in a run of 16- or 32-bit indices.
UINT MaxIndex(const void* pIndices, UINT count, bool b32)
{
    UINT result = 0;
    if (b32) {
        const auto* p = static_cast<const std::uint8_t*>(pIndices);
        for (UINT i = 0; i < count; ++i) {
            std::uint32_t v;
            // Copying by bytes puts no alignment demand on the index pointer.
            std::memcpy(&v, p + i * 4u, 4);
            result = std::max<UINT>(result, v);
        }
    } else {
        const auto* p = static_cast<const std::uint8_t*>(pIndices);
        for (UINT i = 0; i < count; ++i) {
            std::uint16_t v;
            std::memcpy(&v, p + i * 2u, 2);
            result = std::max<UINT>(result, v);
        }
    }
    return result;
}

}  // namespace

// Indices count from the start of pData, not from minVertexIndex, so the upload starts at vertex
// 0. A minimum of 10 with 4 vertices uploads 14 and allows indices up to 13.
HRESULT CDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                        UINT primitiveCount, const void* pIndexData, D3DFORMAT indexFormat,
                                        const void* pData, UINT stride)
{
    const UINT count = VertexCount(type, primitiveCount);
    if (!pData || !pIndexData || count == 0 || numVertices == 0 ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    const bool b32 = indexFormat == D3DFMT_INDEX32;
    // Added in 64 bits, so that two large values can't wrap round to a small end and pass the
    // check below.
    const std::uint64_t vertexEnd = static_cast<std::uint64_t>(minVertexIndex) + numVertices;
    // Indices outside the vertices the caller declared would read beyond its array.
    if (vertexEnd > 0x01000000u || MaxIndex(pIndexData, count, b32) >= vertexEnd)
        return D3DERR_INVALIDCALL;
    const CFvfLayout layout = DecodeFvf(m_fvf);
    const HRESULT hr = PrepareDraw(m_fvf, stride, layout);
    if (FAILED(hr))
        return hr;
    const std::size_t bytes = static_cast<std::size_t>(vertexEnd - 1) * stride + layout.size;
    glBindBuffer(GL_ARRAY_BUFFER, m_streamVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), pData, GL_STREAM_DRAW);
    BindVertexLayout(layout, stride, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_streamIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * (b32 ? 4 : 2), pIndexData, GL_STREAM_DRAW);
    if (HasDrawHook())
        RecordDraw(type, primitiveCount, stride, pData, static_cast<UINT>(vertexEnd), pIndexData, count, b32);
    glDrawElements(PrimitiveMode(type), static_cast<GLsizei>(count), b32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
    return D3D_OK;
}

namespace {

// Creates the GL copy at the first draw that uses the storage and returns at once afterwards, so
// later changes to the bytes are not picked up here. A context must be current, which is why it is
// called after PrepareDraw.
void EnsureGLBuffer(CBufferStorage& storage)
{
    if (storage.glName)
        return;
    glGenBuffers(1, &storage.glName);
    // Index storage is filled through this target too. Unlike GL_ELEMENT_ARRAY_BUFFER, it is not
    // part of the vertex array object, so the fill leaves that binding alone.
    glBindBuffer(GL_ARRAY_BUFFER, storage.glName);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(storage.bytes.size()), storage.bytes.data(), GL_STATIC_DRAW);
}

}  // namespace

HRESULT CDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    const UINT count = VertexCount(type, primitiveCount);
    if (!m_pStream || count == 0 || m_streamStride == 0)
        return D3DERR_INVALIDCALL;
    const CFvfLayout layout = DecodeFvf(m_fvf);
    CBufferStorage& storage = m_pStream->Storage();
    // End of the last vertex in bytes, in 64 bits against overflow. With no offset, start 4, 6
    // vertices, a stride of 32 and a size of 28, it is 9 × 32 + 28 = 316. The check needs storage
    // of at least that size.
    const std::uint64_t end = m_streamOffset + (static_cast<std::uint64_t>(startVertex) + count - 1) * m_streamStride +
                              layout.size;
    if (!layout.bValid || end > storage.bytes.size() || storage.bLocked)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = PrepareDraw(m_fvf, m_streamStride, layout);
    if (FAILED(hr))
        return hr;
    EnsureGLBuffer(storage);
    glBindBuffer(GL_ARRAY_BUFFER, storage.glName);
    // The pointers start at the stream offset only; the start vertex is passed to glDrawArrays.
    // The hook instead gets a pointer already moved to the first vertex drawn.
    BindVertexLayout(layout, m_streamStride, m_streamOffset);
    if (HasDrawHook())
        RecordDraw(type, primitiveCount, m_streamStride,
                   storage.bytes.data() + m_streamOffset + static_cast<std::size_t>(startVertex) * m_streamStride, count,
                   nullptr, 0, false);
    glDrawArrays(PrimitiveMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
    return D3D_OK;
}

// The two unnamed parameters, the declared vertex range, are not used. The range is found by
// scanning the indices themselves, at a cost that grows with the index count of each draw.
HRESULT CDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT, UINT, UINT startIndex,
                                      UINT primCount)
{
    const UINT count = VertexCount(type, primCount);
    if (!m_pStream || !m_pIndices || count == 0 || m_streamStride == 0)
        return D3DERR_INVALIDCALL;
    const CFvfLayout layout = DecodeFvf(m_fvf);
    CBufferStorage& vertices = m_pStream->Storage();
    CBufferStorage& indices = m_pIndices->Storage();
    const bool b32 = m_pIndices->Format() == D3DFMT_INDEX32;
    const UINT indexSize = b32 ? 4 : 2;
    if (!layout.bValid || vertices.bLocked || indices.bLocked ||
        (static_cast<std::uint64_t>(startIndex) + count) * indexSize > indices.bytes.size() ||
        vertices.bytes.size() < m_streamOffset + layout.size)
        return D3DERR_INVALIDCALL;
    // Every index, moved by the base vertex, must name a vertex inside the buffer.
    const std::uint64_t vertexCount = (vertices.bytes.size() - m_streamOffset - layout.size) / m_streamStride + 1;
    const std::int64_t highest =
        static_cast<std::int64_t>(MaxIndex(indices.bytes.data() + static_cast<std::size_t>(startIndex) * indexSize, count, b32)) +
        baseVertexIndex;
    if (baseVertexIndex < 0 || highest < 0 || static_cast<std::uint64_t>(highest) >= vertexCount)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = PrepareDraw(m_fvf, m_streamStride, layout);
    if (FAILED(hr))
        return hr;
    EnsureGLBuffer(vertices);
    EnsureGLBuffer(indices);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, vertices.glName);
    BindVertexLayout(layout, m_streamStride, m_streamOffset);
    // Bound after the vertex array object, which stores this binding.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.glName);
    if (HasDrawHook())
        RecordDraw(type, primCount, m_streamStride,
                   vertices.bytes.data() + m_streamOffset + static_cast<std::size_t>(baseVertexIndex) * m_streamStride,
                   static_cast<UINT>(highest - baseVertexIndex + 1),
                   indices.bytes.data() + static_cast<std::size_t>(startIndex) * indexSize, count, b32);
    // With an index buffer bound, the pointer argument is a byte offset: start index 6 with 16-bit
    // indices gives 12. GL adds the base vertex to each index, so the stored indices stay as they
    // are.
    glDrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(count), b32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(static_cast<std::uintptr_t>(startIndex) * indexSize),
                             baseVertexIndex);
    return D3D_OK;
}

}  // namespace d3d9

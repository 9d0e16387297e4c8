// Headless previews of written content, drawn with the Direct3D 9 stand-in.
#include "tools/scenegen/Preview.h"

#include "d3d9/D3D9.h"
#include "d3dx9/D3DX9.h"
#include "tools/scenegen/CameraPath.h"
#include "tools/scenegen/Image.h"
#include "tools/scenegen/SceneFile.h"
#include "tools/scenegen/SkyBox.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace scenegen {

namespace {

// Renders a fixed set of views of the tree and the butterflies and writes each one as a PNG.
// WritePreviews runs the sequence: CPreview::Open creates the device, prepares the meshes and
// loads the sky, and the Shoot calls after it reuse all of that. A shot draws opaque materials
// first, then the sky, then transparent materials, and finally copies the back buffer into a
// CImage. The drawing helpers share the device's render state, so those that change it put it back
// for the next one. Loading errors travel as exceptions up to WritePreviews, which turns them into
// a false result.
constexpr UINT kWidth = 318;
constexpr UINT kHeight = 214;

// The field order is the one Direct3D expects for kDrawFvf: position, normal, diffuse colour,
// texture coordinate. The two must change together, since the vertices are handed over as raw
// memory.
struct DrawVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kDrawFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct SkyVertex {
    float x, y, z, u, v;
};

// A mesh ready to draw: corners split and welded the way the import does it for
// these files (a vertex's corners with equal channel-0 coordinates in faces of the
// same smoothing groups share one normal), one index list per material.
struct DrawMesh {
    std::vector<DrawVertex> vertices;
    std::vector<std::vector<std::uint16_t>> indices; // by material id
    bool colored = false;
};

// Packs the channels as alpha, red, green, blue from the high byte down. Values are clamped and
// rounded to nearest, so 0.5 becomes 128.
D3DCOLOR ToColor(const MeshColor& c)
{
    auto b = [](float v) -> DWORD { return v >= 1 ? 255u : (v <= 0 ? 0u : static_cast<DWORD>(v * 255 + 0.5f)); };
    return (b(c.a) << 24) | (b(c.r) << 16) | (b(c.g) << 8) | b(c.b);
}

// Works in three steps: weld the corners while summing face normals, normalize the sums, then sort
// the triangles into index lists by material. The vertices stay in one array that all the lists
// index.
DrawMesh PrepareMesh(const FileMesh& mesh)
{
    DrawMesh out;
    // Colours count only when there is exactly one per position; otherwise the vertices are white
    // and DrawNode takes the diffuse colour from the material.
    out.colored = mesh.colors.size() == mesh.positions.size();
    // Corners with equal keys become one vertex. The face number is filled in only for smoothing
    // 0, which keeps flat faces from sharing normals, while smoothed faces leave it 0 and can
    // merge.
    struct Key {
        std::uint32_t vertex, smoothing, face;
        float u, v;
        bool operator<(const Key& o) const
        {
            if (vertex != o.vertex) return vertex < o.vertex;
            if (smoothing != o.smoothing) return smoothing < o.smoothing;
            if (face != o.face) return face < o.face;
            if (u != o.u) return u < o.u;
            return v < o.v;
        }
    };
    std::map<Key, std::uint32_t> welded;
    std::vector<Vec3> normals;
    std::vector<std::array<std::uint32_t, 3>> corners(mesh.faces.size());
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& face = mesh.faces[f];
        // The checked access throws on a bad index, which is what allows the plain indexing of
        // positions and colours further down.
        const Vec3 a = mesh.positions.at(face[0]), b = mesh.positions.at(face[1]), c = mesh.positions.at(face[2]);
        // Normalized before it is summed, so a large triangle pulls a shared normal no harder than
        // a small one.
        const Vec3 normal = Normalize(Cross(c - a, b - a));
        // Stored reversed: c, b, a; the texture vertices follow the stored order.
        const std::uint32_t stored[3] = {face[2], face[1], face[0]};
        for (int k = 0; k < 3; ++k) {
            // A face without texture indices uses texture vertex 0, and an index past the end
            // gives the coordinate 0, 0.
            const std::uint32_t t = f < mesh.uvFaces.size() ? mesh.uvFaces[f][k] : 0;
            const Vec3 uv = t < mesh.uvs.size() ? mesh.uvs[t] : Vec3{};
            const Key key{stored[k], face[3], face[3] ? 0u : static_cast<std::uint32_t>(f), uv.x, uv.y};
            // The size before the push is the index the new vertex will get; when the key is
            // already known, the existing index comes back and nothing is added.
            auto [it, added] = welded.emplace(key, static_cast<std::uint32_t>(out.vertices.size()));
            if (added) {
                const Vec3 p = mesh.positions[stored[k]];
                const D3DCOLOR color = out.colored ? ToColor(mesh.colors[stored[k]]) : 0xFFFFFFFFu;
                out.vertices.push_back({p.x, p.y, p.z, 0, 0, 0, color, uv.x, uv.y});
                normals.push_back({});
            }
            // Runs for reused corners as well as new ones; this sum is what makes the shading
            // smooth across welded faces. The normals array grows in step with the vertices, so
            // one index serves both.
            normals[it->second] += normal;
            corners[f][k] = it->second;
        }
    }
    // The index lists hold 16-bit values, and a larger mesh would wrap around silently in the cast
    // below.
    if (out.vertices.size() > 65535)
        throw std::runtime_error("mesh " + mesh.id + " has more than 65,535 vertices after splitting");
    for (std::size_t i = 0; i < out.vertices.size(); ++i) {
        const Vec3 n = Normalize(normals[i]);
        out.vertices[i].nx = n.x;
        out.vertices[i].ny = n.y;
        out.vertices[i].nz = n.z;
    }
    for (std::size_t f = 0; f < corners.size(); ++f) {
        // Faces without an id fall to material 0. Ids that no face uses leave empty lists, so a
        // mesh using only id 2 gets three lists, the first two empty, which DrawNode skips.
        const std::uint16_t id = f < mesh.materialIds.size() ? mesh.materialIds[f] : 0;
        if (out.indices.size() <= id)
            out.indices.resize(id + 1);
        for (int k = 0; k < 3; ++k)
            out.indices[id].push_back(static_cast<std::uint16_t>(corners[f][k]));
    }
    return out;
}

// D3DX multiplies row vectors from the left, so this product scales first, then rotates, then
// translates. Swapping the factors would scale or rotate the translation too.
D3DXMATRIX NodeMatrix(const NodeTransform& t)
{
    D3DXMATRIX s, r, tr, sr, m;
    D3DXMatrixScaling(&s, t.scale.x, t.scale.y, t.scale.z);
    const D3DXQUATERNION q(t.rotation.x, t.rotation.y, t.rotation.z, t.rotation.w);
    D3DXMatrixRotationQuaternion(&r, &q);
    D3DXMatrixTranslation(&tr, t.translation.x, t.translation.y, t.translation.z);
    D3DXMatrixMultiply(&sr, &s, &r);
    D3DXMatrixMultiply(&m, &sr, &tr);
    return m;
}

// Needs at least one key, in ascending tick order. Ticks outside the range hold the first or last
// rotation instead of extrapolating.
Quat KeyAt(const std::vector<std::pair<unsigned, Quat>>& keys, unsigned tick)
{
    if (tick <= keys.front().first)
        return keys.front().second;
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (keys[i].first >= tick) {
            // The earlier key lies strictly before the tick here, so the divisor is at least 1.
            // With keys at 0 and 320, tick 80 gives 0.25.
            const float u = static_cast<float>(tick - keys[i - 1].first) / static_cast<float>(keys[i].first - keys[i - 1].first);
            const Quat& a = keys[i - 1].second;
            const Quat& b = keys[i].second;
            const D3DXQUATERNION qa(a.x, a.y, a.z, a.w), qb(b.x, b.y, b.z, b.w);
            D3DXQUATERNION q;
            D3DXQuaternionSlerp(&q, &qa, &qb, u);
            return {q.x, q.y, q.z, q.w};
        }
    return keys.back().second;
}

// The roll is in radians about the z axis; the frame is a position in the wing animation, which
// DrawNode converts to ticks.
struct ButterflyPlacement {
    Vec3 position;
    float roll;
    float frame;
};

class CPreview {
public:
    CPreview(const std::string& gfxDir) : m_gfxDir(gfxDir) {}
    ~CPreview()
    {
        // The sky pointers are the same textures as in this map, so they are not released
        // separately. Textures go before the device that made them, and the device before the
        // Direct3D object.
        for (auto& [path, texture] : m_textures)
            if (texture)
                texture->Release();
        if (m_device)
            m_device->Release();
        if (m_d3d)
            m_d3d->Release();
    }

    // The device has to exist before the sky textures can be loaded. A throw partway leaves the
    // remaining pointers null, which the destructor checks for.
    void Open()
    {
        m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (!m_d3d)
            throw std::runtime_error("Direct3DCreate9 failed");
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D16; // as the disk's device
        if (FAILED(m_d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &m_device)))
            throw std::runtime_error("CreateDevice failed");
        m_tree = ReadSceneFile(m_gfxDir + "/tree6.tkml");
        m_butterfly = ReadSceneFile(m_gfxDir + "/butterfly.tkml");
        for (const FileMesh& mesh : m_tree.meshes)
            m_meshes[mesh.id] = PrepareMesh(mesh);
        // Both files share one map keyed by mesh id, so a butterfly mesh with the id of a tree
        // mesh would replace it.
        for (const FileMesh& mesh : m_butterfly.meshes)
            m_meshes[mesh.id] = PrepareMesh(mesh);
        for (int f = 0; f < SKY_FACE_COUNT; ++f)
            m_sky[f] = Texture(std::string("/gfx/blissish/") + SkyFaceName(static_cast<SkyFace>(f)) + ".jpg");
    }

    // Draws one view and writes it as a PNG.
    void Shoot(const std::string& path, Vec3 eye, Vec3 target, const std::vector<ButterflyPlacement>& butterflies,
               bool withTree = true)
    {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        m_device->BeginScene();
        SetBaseStates();
        SetLights();
        SetCamera(eye, target);
        // Pass 0 draws the opaque materials and pass 1 the transparent ones, walking the same
        // nodes both times; DrawNode picks the materials that belong to the pass.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                m_device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
                m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                // Fragments with an alpha of 110 or less are discarded, and 111 passes. As depth
                // writes stay on, this also keeps the clear parts of a leaf from hiding what is
                // drawn behind it later.
                m_device->SetRenderState(D3DRS_ALPHAREF, 111);
                m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
                m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
            }
            D3DXMATRIX identity;
            D3DXMatrixIdentity(&identity);
            if (withTree)
                for (const FileNode& node : m_tree.nodes)
                    DrawNode(node, identity, pass, 60.0f);
            const FileNode* model = FindNode(m_butterfly.nodes, "Butterfly");
            for (const ButterflyPlacement& b : butterflies) {
                // The placement stands in for the Butterfly node's own transform: only its
                // children are drawn, with this matrix as their parent.
                NodeTransform t;
                t.scale = {0.05f, 0.05f, 0.05f};
                t.rotation = QuatAxisAngle({0, 0, 1}, b.roll);
                t.translation = b.position;
                const D3DXMATRIX m = NodeMatrix(t);
                for (const FileNode& child : model->children)
                    DrawNode(child, m, pass, b.frame);
            }
            // By now the depth buffer holds the opaque geometry, so the sky fills only the
            // uncovered pixels. It must precede pass 1, whose soft edges blend with the colour
            // already behind them.
            if (pass == 0)
                DrawSky(eye, target);
        }
        // SetBaseStates does not touch these two, so without the reset the next shot's opaque pass
        // would be blended and alpha-tested.
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        m_device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        m_device->EndScene();
        ReadBack().WritePng(path);
    }

private:
    // Loads a texture on first use and afterwards returns the cached pointer, which stays owned by
    // the map. A failed load throws before anything is stored.
    IDirect3DTexture9* Texture(const std::string& name)
    {
        auto found = m_textures.find(name);
        if (found != m_textures.end())
            return found->second;
        std::string path = name;
        // Four characters are cut so that the second slash remains: "/gfx/a.jpg" becomes the gfx
        // directory followed by "/a.jpg".
        if (path.rfind("/gfx/", 0) == 0)
            path = m_gfxDir + path.substr(4);
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        IDirect3DTexture9* texture = nullptr;
        // A file that cannot be opened reads as zero bytes and so ends in the same error as one
        // that cannot be decoded.
        if (bytes.empty() ||
            FAILED(D3DXCreateTextureFromFileInMemory(m_device, bytes.data(), static_cast<UINT>(bytes.size()), &texture)))
            throw std::runtime_error("cannot load the texture " + path);
        m_textures[name] = texture;
        return texture;
    }

    // Called at the start of a shot and again after the sky, so it covers each state DrawSky
    // changes apart from the transforms, texture and vertex format.
    void SetBaseStates()
    {
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        m_device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
        m_device->SetRenderState(D3DRS_LIGHTING, TRUE);
        m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        m_device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        m_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }

    // Looks only at the tree file's top-level nodes, so butterfly close-ups are lit by the tree's
    // lights even when the tree is not drawn. With several ambient lights, the last one counts.
    void SetLights()
    {
        DWORD index = 0;
        for (const FileNode& node : m_tree.nodes) {
            if (node.kind != "light")
                continue;
            const Vec3 c = node.lightColor * node.intensity;
            if (node.lightType == "ambient") {
                auto b = [](float v) { return static_cast<DWORD>(std::fmin(255.0f, std::fmax(0.0f, v * 255.0f))); };
                m_device->SetRenderState(D3DRS_AMBIENT, 0xFF000000u | (b(c.x) << 16) | (b(c.y) << 8) | b(c.z));
            } else if (node.lightType == "direct") {
                D3DLIGHT9 light{};
                light.Type = D3DLIGHT_DIRECTIONAL;
                light.Diffuse = {c.x, c.y, c.z, 1};
                D3DXMATRIX r;
                const Quat& q = node.transform.rotation;
                const D3DXQUATERNION dq(q.x, q.y, q.z, q.w);
                D3DXMatrixRotationQuaternion(&r, &dq);
                // An unrotated light shines down the negative z axis; the node's rotation turns
                // that into the world direction.
                const D3DXVECTOR3 down(0, 0, -1);
                D3DXVECTOR3 dir;
                D3DXVec3TransformNormal(&dir, &down, &r);
                light.Direction = {dir.x, dir.y, dir.z};
                light.Range = std::sqrt(3.402823466e38f);
                m_device->SetLight(index, &light);
                m_device->LightEnable(index, TRUE);
                ++index;
            }
        }
    }

    void SetCamera(Vec3 eye, Vec3 target)
    {
        const D3DXVECTOR3 e(eye.x, eye.y, eye.z), t(target.x, target.y, target.z), up(0, 0, 1);
        // Kept in a member because DrawSky swaps in its own view and must restore this one.
        D3DXMatrixLookAtRH(&m_view, &e, &t, &up);
        m_device->SetTransform(D3DTS_VIEW, &m_view);
        D3DXMATRIX proj{};
        // The cotangent of half the field of view scales y directly, so the angle is the vertical
        // one; x is divided by the aspect ratio.
        const float c = std::cos(kFieldOfView / 2) / std::sin(kFieldOfView / 2);
        proj.m[0][0] = c / kAspect;
        proj.m[1][1] = c;
        // With the -1 copying negated view z into w, these terms map the near plane to depth 0 and
        // the far plane to depth 1, as Direct3D expects of a right-handed view.
        proj.m[2][2] = kFarPlane / (kNearPlane - kFarPlane);
        proj.m[2][3] = -1;
        proj.m[3][2] = kNearPlane * kFarPlane / (kNearPlane - kFarPlane);
        m_device->SetTransform(D3DTS_PROJECTION, &proj);
    }

    void DrawNode(const FileNode& node, const D3DXMATRIX& parent, int pass, float frame)
    {
        NodeTransform t = node.transform;
        // Keys are timed in ticks, 160 to a frame, so frame 60 reads tick 9600. They replace only
        // the rotation; the node's scale and translation still apply.
        if (!node.rotationKeys.empty())
            t.rotation = KeyAt(node.rotationKeys, static_cast<unsigned>(frame * 160.0f));
        const D3DXMATRIX local = NodeMatrix(t);
        D3DXMATRIX world;
        D3DXMatrixMultiply(&world, &local, &parent);
        auto mesh = m_meshes.find(node.meshId);
        if (node.kind == "geomobject" && mesh != m_meshes.end()) {
            m_device->SetTransform(D3DTS_WORLD, &world);
            IDirect3DTexture9* texture = nullptr;
            // One texture serves the whole node: the last material that names one wins, and a node
            // without any is drawn with none.
            for (const FileMaterial& m : node.materials)
                if (!m.texture.empty())
                    texture = Texture(m.texture);
            m_device->SetTexture(0, texture);
            const DrawMesh& dm = mesh->second;
            m_device->SetFVF(kDrawFvf);
            // A mesh without colours has no diffuse in its vertices: the material's counts.
            m_device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, dm.colored ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
            // A material's position in the node is the material id in the mesh. Triangles whose id
            // has no material are not drawn.
            for (std::size_t i = 0; i < node.materials.size() && i < dm.indices.size(); ++i) {
                const FileMaterial& m = node.materials[i];
                if (m.transparent != (pass == 1) || dm.indices[i].empty())
                    continue;
                D3DMATERIAL9 material{};
                material.Ambient = {m.ambient.x, m.ambient.y, m.ambient.z, 1};
                material.Diffuse = {m.diffuse.x, m.diffuse.y, m.diffuse.z, 1};
                material.Emissive = {m.emissive.x, m.emissive.y, m.emissive.z, 1};
                m_device->SetMaterial(&material);
                m_device->SetRenderState(D3DRS_CULLMODE, m.twoSided ? D3DCULL_NONE : D3DCULL_CW);
                m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(dm.vertices.size()),
                                                 static_cast<UINT>(dm.indices[i].size() / 3), dm.indices[i].data(),
                                                 D3DFMT_INDEX16, dm.vertices.data(), sizeof(DrawVertex));
            }
            // Undoes a two-sided material's setting, so culling does not stay off for whatever is
            // drawn next.
            m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
            m_device->SetTexture(0, nullptr);
        }
        // Children are visited even when this node draws nothing, since group nodes still pass
        // their transform down.
        for (const FileNode& child : node.children)
            DrawNode(child, world, pass, frame);
    }

    void DrawSky(Vec3 eye, Vec3 target)
    {
        // The camera at the origin looking the same way, as the scene's sky pass does.
        const Vec3 dir = Normalize(target - eye);
        const D3DXVECTOR3 e(0, 0, 0), t(dir.x, dir.y, dir.z), up(0, 0, 1);
        D3DXMATRIX view, identity;
        D3DXMatrixLookAtRH(&view, &e, &t, &up);
        D3DXMatrixIdentity(&identity);
        m_device->SetTransform(D3DTS_VIEW, &view);
        m_device->SetTransform(D3DTS_WORLD, &identity);
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
        // The sky is tested against the depth buffer but leaves no depth of its own, so the
        // transparent pass cannot be hidden by it.
        m_device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Wrapping would let linear filtering mix in texels from the opposite border and show a
        // seam where two faces meet.
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        m_device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        const float h = (kFarPlane - kNearPlane) * 0.5f;
        // The coordinates stop just short of 0 and 1, by the same amount at both ends, which keeps
        // sampling off the outermost edge of the picture.
        const float lo = 0.0020833334f, hi = 0.99791664f;
        for (int f = 0; f < SKY_FACE_COUNT; ++f) {
            const auto face = static_cast<SkyFace>(f);
            // The face's corners from the pixel directions of its corner pixels.
            const Vec3 c00 = SkyFaceDirection(face, -0.5f, -0.5f, 1);
            const Vec3 c10 = SkyFaceDirection(face, 0.5f, -0.5f, 1);
            const Vec3 c01 = SkyFaceDirection(face, -0.5f, 0.5f, 1);
            // The fourth corner follows from the other three because the face is a parallelogram.
            // The strip order 00, 10, 01, 11 then covers it with two triangles.
            const Vec3 c11 = c10 + c01 - c00;
            const SkyVertex quad[4] = {{c00.x * h, c00.y * h, c00.z * h, lo, lo},
                                       {c10.x * h, c10.y * h, c10.z * h, hi, lo},
                                       {c01.x * h, c01.y * h, c01.z * h, lo, hi},
                                       {c11.x * h, c11.y * h, c11.z * h, hi, hi}};
            m_device->SetTexture(0, m_sky[f]);
            m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SkyVertex));
        }
        m_device->SetTexture(0, nullptr);
        m_device->SetTransform(D3DTS_VIEW, &m_view);
        SetBaseStates();
    }

    // Lets the device copy the back buffer into a system-memory surface that can be locked.
    // GetRenderTargetData needs both to have the same size and format.
    CImage ReadBack()
    {
        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* copy = nullptr;
        m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        m_device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        m_device->GetRenderTargetData(back, copy);
        D3DLOCKED_RECT lr{};
        copy->LockRect(&lr, nullptr, D3DLOCK_READONLY);
        CImage image(kWidth, kHeight);
        for (UINT y = 0; y < kHeight; ++y)
            for (UINT x = 0; x < kWidth; ++x) {
                // Rows are stepped by the pitch, which may be larger than four bytes times the
                // width. A pixel lies in memory as blue, green, red and an unused byte, hence the
                // reversed indices and the fixed alpha of 1.
                const auto* p = static_cast<const std::uint8_t*>(lr.pBits) + static_cast<std::size_t>(y) * lr.Pitch + x * 4;
                image.At(static_cast<int>(x), static_cast<int>(y)) = {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, 1};
            }
        copy->UnlockRect();
        copy->Release();
        back->Release();
        return image;
    }

    std::string m_gfxDir;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    SceneFile m_tree, m_butterfly;
    std::map<std::string, DrawMesh> m_meshes;
    std::map<std::string, IDirect3DTexture9*> m_textures;
    // Borrowed from m_textures, which does the releasing.
    IDirect3DTexture9* m_sky[SKY_FACE_COUNT] = {};
    D3DXMATRIX m_view;
};

// The eight butterflies where the disk scatters its clones: the runtime library's
// generator (0..32767, seed 1) drawn in the disk's order.
std::vector<ButterflyPlacement> DiskButterflies(float frameOffset)
{
    std::uint32_t seed = 1;
    // The state relies on unsigned 32-bit wrap-around. From seed 1 the first step gives 2745024,
    // whose bits from 16 up make 41.
    auto rnd = [&seed] {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    };
    // Spans about -0.5 to 0.5. The first draw, 41, gives -0.4987, which puts the first butterfly's
    // z at about 43 - 24.9 = 18.1.
    auto c = [&] { return static_cast<float>(rnd() - 16383) / 32767.0f; };
    auto u = [&] { return static_cast<float>(rnd()) / 32767.0f; };
    std::vector<ButterflyPlacement> out;
    for (int i = 0; i < 8; ++i) {
        ButterflyPlacement b;
        b.position = {53, 47, 43};
        // Each coordinate consumes one number, so the order z, y, x decides where the butterflies
        // land.
        b.position.z += c() * 50;
        b.position.y += c() * 250;
        b.position.x += c() * 250;
        b.roll = (static_cast<float>(rnd()) * 2 / 32767 - 1) * 2 * kPi;
        // These five results are thrown away, but the draws advance the generator. A butterfly
        // uses nine numbers in all, and leaving one out would move all the later ones.
        u();
        rnd();
        rnd();
        u();
        u();
        // Staggers the wings within frames 60 up to, but not including, 78. With no offset, the
        // fifth butterfly gets 18.8, which wraps to 0.8 and so frame 60.8.
        b.frame = 60.0f + std::fmod(frameOffset + static_cast<float>(i) * 4.7f, 18.0f);
        out.push_back(b);
    }
    return out;
}

} // namespace

// Stops at the first exception and reports it on stderr; pictures written before that stay on
// disk. The preview object lives inside the try block, so its device is released on either path.
bool WritePreviews(const std::string& gfxDir, const std::string& outDir)
{
    try {
        CPreview preview(gfxDir);
        preview.Open();
        const auto butterflies = DiskButterflies(0);
        // Frames of the camera path: target low, middle and high, from several sides.
        const struct {
            float n, a;
        } shots[] = {{0, 0}, {90, 300}, {188, 700}, {280, 1200}, {377, 1700}, {470, 2300}, {560, 2900}, {660, 3500}};
        int index = 0;
        for (const auto& s : shots) {
            const CameraPose pose = CameraOnPath(s.n, s.a);
            char name[64];
            std::snprintf(name, sizeof name, "/path_%d.png", index++);
            preview.Shoot(outDir + name, pose.eye, pose.target, butterflies);
        }
        preview.Shoot(outDir + "/overview.png", {560, -200, 120}, {0, 0, 140}, butterflies);
        // One butterfly close up at three moments of its beat.
        for (int i = 0; i < 3; ++i) {
            // Frames 60, 63 and 66, at the origin and without the tree; the sky is still drawn
            // behind.
            const std::vector<ButterflyPlacement> one{{{0, 0, 0}, 0.6f, 60.0f + static_cast<float>(i) * 3.0f}};
            preview.Shoot(outDir + "/butterfly_" + std::to_string(i) + ".png", {14, -12, 9}, {0, 0, 0}, one, false);
        }
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scenegen preview: %s\n", e.what());
        return false;
    }
}

} // namespace scenegen

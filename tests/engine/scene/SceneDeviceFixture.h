// A scene on a real device: the renderer tests' window and CDirect3D, a folder mounted at
// "/" for scene files and images, a camera, meshes made with D3DX, and a frame drawn by
// the scene's passes.
#pragma once

#include "RenderFixture.h"
#include "SceneTestSupport.h"

#include "ImageFiles.h"

#include "engine/app/FileSystem.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/CameraNode.h"
#include "engine/scene/MeshCache.h"
#include "engine/scene/MeshNode.h"
#include "engine/scene/Scene.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace scenetest {

// Position and normal: the vertex of the meshes made here.
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};

class SceneDeviceTest : public rendertest::RenderTest {
protected:
    static constexpr std::uint32_t kClearColor = 0x00FF00FF;

    void SetUp() override
    {
        RenderTest::SetUp();
        ASSERT_TRUE(CreateDirect3D());
        m_root = std::filesystem::temp_directory_path() /
                 ("scene_device_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_root / "run" / "gfx");
        auto* mount = new CDirectoryMount;
        mount->Mount((m_root / "run").string().c_str(), "/");
        m_fs.AddMount(mount);
        m_pPreviousFileSystem = g_pFileSystem;
        g_pFileSystem = &m_fs;
        g_textureCache.SetDirect3D(m_pD3D);
        // The disk's base states: clockwise faces are culled, normals renormalised.
        m_pD3D->m_renderStates.Set(D3DRS_CULLMODE, D3DCULL_CW);
        m_pD3D->m_renderStates.Set(D3DRS_NORMALIZENORMALS, TRUE);
        m_pD3D->m_renderStates.Flush();

        m_scene = std::make_unique<CScene>();
        m_scene->SetDirect3D(m_pD3D);
        m_camera = qex::CRefPtr<CCameraNode>::Adopt(new CCameraNode);
        m_camera->Load(m_scene.get(), nullptr);
        m_scene->GetRootNode()->AddChild(m_camera.Get());
        m_scene->SetCamera(m_camera.Get());
        m_camera->m_fAspect = static_cast<float>(kViewWidth) / kViewHeight;
        LookFrom(D3DXVECTOR3(0, -10, 0), D3DXVECTOR3(0, 0, 0));
    }

    void TearDown() override
    {
        m_camera.Reset();
        m_scene.reset();
        ClearMeshCache();
        g_pFileSystem = m_pPreviousFileSystem;
        std::filesystem::remove_all(m_root);
        RenderTest::TearDown();
    }

    void LookFrom(const D3DXVECTOR3& eye, const D3DXVECTOR3& target, const D3DXVECTOR3& up = {0, 0, 1})
    {
        m_camera->SetEye(eye);
        m_camera->m_vTarget = target;
        m_camera->m_vUp = up;
    }

    // A file under the mounted folder ("gfx/x.png" is "/gfx/x.png" to the engine).
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const std::filesystem::path path = m_root / "run" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::string WriteText(const std::string& name, const std::string& text)
    {
        return Write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    // A PNG of one colour (0xRRGGBB).
    void WriteSolidPng(const std::string& name, std::uint32_t rgb)
    {
        Write(name, d3dx9test::WritePng(d3dx9test::Picture{4, 4, std::vector<std::uint32_t>(16, 0xFF000000 | rgb)},
                                        false));
    }

    // Loads markup text as a scene file of the mounted folder.
    void LoadScene(const std::string& name, const std::string& markup)
    {
        ASSERT_TRUE(m_scene->Load(WriteText(name, markup).c_str()));
    }

    // A mesh of triangles (three indices each) with one attribute per face.
    ID3DXMesh* MakeMesh(const std::vector<LitVertex>& vertices, const std::vector<std::uint16_t>& indices,
                        const std::vector<DWORD>& attributes)
    {
        ID3DXMesh* mesh = nullptr;
        const auto faces = static_cast<DWORD>(indices.size() / 3);
        EXPECT_EQ(D3DXCreateMeshFVF(faces, static_cast<DWORD>(vertices.size()), D3DXMESH_SYSTEMMEM,
                                    D3DFVF_XYZ | D3DFVF_NORMAL, Device(), &mesh),
                  D3D_OK);
        if (!mesh)
            return nullptr;
        void* data = nullptr;
        mesh->LockVertexBuffer(0, &data);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(LitVertex));
        mesh->UnlockVertexBuffer();
        mesh->LockIndexBuffer(0, &data);
        std::memcpy(data, indices.data(), indices.size() * sizeof(std::uint16_t));
        mesh->UnlockIndexBuffer();
        DWORD* attributeData = nullptr;
        mesh->LockAttributeBuffer(0, &attributeData);
        for (DWORD f = 0; f < faces; ++f)
            attributeData[f] = f < attributes.size() ? attributes[f] : 0;
        mesh->UnlockAttributeBuffer();
        return mesh;
    }

    // A square of half-size s in the plane y = y0, facing -y (the camera at -y looks at it),
    // whose two triangles are counter-clockwise on screen (drawn under the disk's culling)
    // or, with `clockwise`, clockwise; both faces take attribute `attribute`.
    ID3DXMesh* MakeSquare(float s, bool clockwise = false, float y0 = 0, DWORD attribute = 0)
    {
        const std::vector<LitVertex> corners = {
            {-s, y0, s, 0, -1, 0}, {s, y0, s, 0, -1, 0}, {-s, y0, -s, 0, -1, 0}, {s, y0, -s, 0, -1, 0}};
        std::vector<std::uint16_t> indices = {0, 2, 1, 1, 2, 3};
        if (clockwise)
            indices = {0, 1, 2, 1, 3, 2};
        return MakeMesh(corners, indices, {attribute, attribute});
    }

    // Gives the loaded mesh node of that name a mesh (the reference is handed over).
    CMeshNode* Attach(const char* name, ID3DXMesh* mesh)
    {
        auto* node = dynamic_cast<CMeshNode*>(m_scene->GetRootNode()->FindByName(name, nullptr));
        EXPECT_NE(node, nullptr) << name;
        if (node)
            node->SetMesh(mesh);
        if (mesh)
            mesh->Release();
        return node;
    }

    // One frame as the disk draws it: clear, update at `ms`, view, pass 0, pass 1; the
    // back buffer as 0xRRGGBB values.
    std::vector<std::uint32_t> DrawFrame(std::uint32_t ms = 0)
    {
        Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000 | kClearColor, 1.0f, 0);
        Device()->BeginScene();
        m_pD3D->m_renderStates.Flush();
        m_pD3D->m_samplers[0].Flush();
        m_scene->Update(ms);
        m_camera->UpdateView();
        m_scene->Render(0);
        m_pD3D->m_samplers[0].Flush();
        m_pD3D->m_tss[0].Flush();
        m_scene->Render(1);
        m_pD3D->m_tss[0].Flush();
        Device()->EndScene();
        // The pops of the passes reach the device at the next frame's flush.
        m_pD3D->m_renderStates.Flush();
        m_pD3D->m_samplers[0].Flush();
        return ReadBackBuffer();
    }

    std::filesystem::path m_root;
    CFileSystem m_fs;
    CFileSystem* m_pPreviousFileSystem = nullptr;
    std::unique_ptr<CScene> m_scene;
    qex::CRefPtr<CCameraNode> m_camera;
};

} // namespace scenetest

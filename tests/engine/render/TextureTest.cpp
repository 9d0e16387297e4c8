// CTexture and g_textureCache: images read through a mounted folder and decoded by D3DX,
// hits by exact path, failed loads, registered procedural textures, the list order,
// release and restore with the device, and a lost device at Present.
#include "RenderFixture.h"

#include "ImageFiles.h"

#include "engine/app/FileSystem.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace rendertest {
namespace {

// Runs the texture cache against real image files and a real device object, then checks what comes
// back by reference counts, list order and drawn pixels. The fixture writes small pictures to a
// temporary folder, mounts part of it as the global file system and hands the Direct3D wrapper to
// the global cache. Each test takes references through Load or Register and must release them
// before TearDown, which expects an empty cache. The solid-colour texture class counts its create
// and release calls, so tests can see when device objects are built or dropped.
constexpr std::uint32_t kSky = 0x4080C0;
constexpr std::uint32_t kLeaf = 0x30A020;
constexpr std::uint32_t kBark = 0x804020;

d3dx9test::Picture Solid(std::uint32_t width, std::uint32_t height, std::uint32_t argb)
{
    // The cast widens the product before it is formed, and the parentheses pick the vector
    // constructor that takes a count and a value: 16 × 8 gives 128 pixels of argb.
    return d3dx9test::Picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, argb)};
}

// A procedural texture: a 4 × 4 texture of one colour, made on the device.
class CSolidTexture : public CTexture {
public:
    // pDestroyed, when given, must outlive the texture, because the destructor writes through it.
    explicit CSolidTexture(std::uint32_t color, bool* pDestroyed = nullptr) : m_color(color), m_pDestroyed(pDestroyed) {}
    ~CSolidTexture() override
    {
        if (m_pDestroyed)
            *m_pDestroyed = true;
    }
    bool CreateDeviceObject(CDirect3D* pDirect3D) override
    {
        // Counted before any check, so failed attempts are included.
        ++m_nCreated;
        if (m_bFail || !pDirect3D || !pDirect3D->GetDevice())
            return false;
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(pDirect3D->GetDevice()->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture,
                                                         nullptr)))
            return false;
        D3DLOCKED_RECT lr{};
        texture->LockRect(0, &lr, nullptr, 0);
        // Rows are stepped by lr.Pitch and not by 16 bytes, since the driver may pad each row.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &m_color, 4);
        texture->UnlockRect(0);
        // No Release follows, because the reference that CreateTexture returned passes to
        // m_spTexture here.
        m_spTexture.Attach(texture);
        return true;
    }
    void ReleaseDeviceObject(CDirect3D* pDirect3D) override
    {
        // Counts calls, not textures freed: a call that finds nothing to release still adds one.
        ++m_nReleased;
        CTexture::ReleaseDeviceObject(pDirect3D);
    }

    std::uint32_t m_color;
    bool* m_pDestroyed;
    bool m_bFail = false;
    int m_nCreated = 0;
    int m_nReleased = 0;
};

class TextureTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        ASSERT_TRUE(CreateDirect3D());
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        m_root = fs::temp_directory_path() / ("render_textures_" + std::to_string(::getpid()));
        fs::create_directories(m_root / "run" / "gfx");
        Write("run/gfx/sky.jpg", d3dx9test::WriteJpeg(Solid(16, 8, 0xFF000000 | kSky), 95));
        Write("run/gfx/leaf.png", d3dx9test::WritePng(Solid(8, 4, 0xFF000000 | kLeaf), true));
        Write("run/gfx/bark.bmp", d3dx9test::WriteBmp24(Solid(4, 4, 0xFF000000 | kBark)));
        // Ten bytes that stop right after the JFIF letters, so the file can be opened and read but
        // holds no picture to decode.
        Write("run/gfx/broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'});
        Write("run/gfx/empty.png", {});
        // A valid picture placed beside the mounted "run" folder, not in it. A failed load of it
        // therefore comes from the path and not from the decoder.
        Write("secret.bmp", d3dx9test::WriteBmp24(Solid(4, 4, 0xFFFFFFFF)));
        auto* mount = new CDirectoryMount;
        mount->Mount((m_root / "run").string().c_str(), "/");
        m_fs.AddMount(mount);
        m_pPreviousFileSystem = g_pFileSystem;
        g_pFileSystem = &m_fs;
        // Taken before the cache gets the wrapper, so it is the baseline for later checks: the
        // cache's own reference makes it m_nCount + 1.
        m_nCount = m_pD3D->GetRefCount();
        g_textureCache.SetDirect3D(m_pD3D);
        EXPECT_EQ(m_pD3D->GetRefCount(), m_nCount + 1);
    }
    void TearDown() override
    {
        // Every test gives back its textures; they leave the cache as they go.
        EXPECT_EQ(g_textureCache.GetCount(), 0u);
        // The cache has to let go of the wrapper before the count is compared with the baseline
        // and before the base class tears down.
        g_textureCache.SetDirect3D(nullptr);
        // TearDown also runs when an assertion in SetUp has failed, and then there may be no
        // wrapper to ask.
        if (m_pD3D) {
            EXPECT_EQ(m_pD3D->GetRefCount(), m_nCount);
        }
        g_pFileSystem = m_pPreviousFileSystem;
        fs::remove_all(m_root);
        RenderTest::TearDown();
    }
    void Write(const char* name, const d3dx9test::Bytes& bytes)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file can be loaded at once. Opening it truncates, so writing an existing name
        // replaces the whole file.
        std::ofstream(m_root / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<CTexture*> Listed() const
    {
        std::vector<CTexture*> list;
        for (std::size_t i = 0; i < g_textureCache.GetCount(); ++i)
            list.push_back(g_textureCache.GetAt(i));
        return list;
    }
    // The colour a quad over the whole view shows with the texture on stage 0.
    std::uint32_t Drawn(CTexture* texture)
    {
        // Culling and depth are turned off so that neither the winding nor old depth values can
        // hide the quad. Push and Pop keep these settings from leaking into the rest of the test.
        D3DRenderStateStack& rs = m_pD3D->m_renderStates;
        rs.Push();
        rs.Set(D3DRS_CULLMODE, D3DCULL_NONE);
        rs.Set(D3DRS_ZENABLE, D3DZB_FALSE);
        rs.Flush();
        Device()->SetTexture(0, texture ? texture->GetTexture() : nullptr);
        // Black is not a colour that the callers expect, so a quad that was not drawn shows up as
        // a mismatch.
        Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        Device()->BeginScene();
        const float w = static_cast<float>(kViewWidth), h = static_cast<float>(kViewHeight);
        EXPECT_EQ(m_pD3D->DrawQuad(D3DXVECTOR3(0, h, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(w, h, 0),
                                   D3DXVECTOR3(w, 0, 0), 0xFFFFFFFF),
                  D3D_OK);
        Device()->EndScene();
        // The device holds a reference to a bound texture; unbinding ends it, so a later release
        // can really free the texture.
        Device()->SetTexture(0, nullptr);
        rs.Pop();
        rs.Flush();
        return At(ReadBackBuffer(), kViewWidth / 2, kViewHeight / 2);
    }

    fs::path m_root;
    // g_pFileSystem points at this member during a test, so TearDown must put the previous pointer
    // back before the fixture is destroyed.
    CFileSystem m_fs;
    CFileSystem* m_pPreviousFileSystem = nullptr;
    int m_nCount = 0;
};

// The level counts are full mip chains down to 1 × 1: 16 × 8 goes 16, 8, 4, 2, 1 on its longer
// side, which is 5 levels. Only the JPEG gets a colour tolerance, as its compression is lossy.
TEST_F(TextureTest, LoadsEachImageFormatThroughTheFileSystem)
{
    struct Case {
        const char* path;
        UINT width, height, levels;
        D3DFORMAT format;
        std::uint32_t color;
        int tolerance;
    } cases[] = {
        {"/gfx/sky.jpg", 16, 8, 5, D3DFMT_X8R8G8B8, kSky, 6},
        {"/gfx/leaf.png", 8, 4, 4, D3DFMT_A8R8G8B8, kLeaf, 0},
        {"/gfx/bark.bmp", 4, 4, 3, D3DFMT_X8R8G8B8, kBark, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CTexture* texture = g_textureCache.Load(c.path);
        ASSERT_NE(texture, nullptr);
        // The single reference belongs to the caller. The cache lists the texture without counting
        // itself, and Find adds nothing either, which is why the one Release below reaches 0.
        EXPECT_EQ(texture->GetRefCount(), 1);
        EXPECT_STREQ(texture->GetPath().c_str(), c.path);
        EXPECT_EQ(g_textureCache.Find(c.path), texture);
        IDirect3DTexture9* d3dTexture = texture->GetTexture();
        ASSERT_NE(d3dTexture, nullptr);
        EXPECT_EQ(d3dTexture->GetLevelCount(), c.levels);
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(d3dTexture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Height, c.height);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        EXPECT_TRUE(ColorNear(Drawn(texture), c.color, c.tolerance));
        EXPECT_EQ(texture->Release(), 0);
    }
}

TEST_F(TextureTest, LoadsOfOnePathShareATextureAndLetterCaseCounts)
{
    CTexture* first = g_textureCache.Load("/gfx/sky.jpg");
    ASSERT_NE(first, nullptr);
    CFileData record("/gfx/sky.jpg");
    // Loading through a file record uses the same path key as loading by string, and a hit adds a
    // reference for the caller.
    CTexture* second = g_textureCache.Load(record);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->GetRefCount(), 2);
    // The folder's file names ignore case, the cache does not: a second texture.
    CTexture* other = g_textureCache.Load("/gfx/SKY.jpg");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->GetRefCount(), 1);
    EXPECT_EQ(Listed(), (std::vector<CTexture*>{first, other}));
    EXPECT_EQ(other->Release(), 0);
    EXPECT_EQ(second->Release(), 1);
    EXPECT_EQ(first->Release(), 0);
}

TEST_F(TextureTest, FailedLoadsReturnNullAndCacheNothing)
{
    // One good texture stays cached throughout, so a failed load that added, removed or moved an
    // entry would show in the list.
    CTexture* kept = g_textureCache.Load("/gfx/bark.bmp");
    ASSERT_NE(kept, nullptr);
    const char* paths[] = {"/gfx/none.jpg", "/gfx/broken.jpg", "/gfx/empty.png", "/../secret.bmp", "", "/gfx"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(g_textureCache.Load(path), nullptr);
        EXPECT_EQ(Listed(), std::vector<CTexture*>{kept});
    }
    // Without a device nothing can be built either.
    g_textureCache.SetDirect3D(nullptr);
    EXPECT_EQ(g_textureCache.Load("/gfx/sky.jpg"), nullptr);
    // A cached path is still found.
    EXPECT_EQ(g_textureCache.Load("/gfx/bark.bmp"), kept);
    g_textureCache.SetDirect3D(m_pD3D);
    // The hit without a device added a second reference, so the count goes 2, 1, 0.
    EXPECT_EQ(kept->Release(), 1);
    EXPECT_EQ(kept->Release(), 0);
}

TEST_F(TextureTest, RegisterFilesProceduralTexturesOnce)
{
    auto* gradient = new CSolidTexture(0xFF102030);
    // Register takes over the reference that came with the new object and returns it to the
    // caller, so the count stays 1. It also builds the device texture.
    EXPECT_EQ(g_textureCache.Register("radial_gradient", gradient), gradient);
    EXPECT_EQ(gradient->GetRefCount(), 1);
    EXPECT_EQ(gradient->m_nCreated, 1);
    EXPECT_STREQ(gradient->GetPath().c_str(), "radial_gradient");
    EXPECT_NE(gradient->GetTexture(), nullptr);
    EXPECT_EQ(Drawn(gradient), 0x102030u);

    // A second texture under the same name gives way to the cached one.
    bool destroyed = false;
    // The flag is needed because Register destroys this object, after which its members can't be
    // read.
    auto* late = new CSolidTexture(0xFFFFFFFF, &destroyed);
    EXPECT_EQ(g_textureCache.Register("radial_gradient", late), gradient);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(gradient->GetRefCount(), 2);
    // With a null texture Register acts as a lookup: a known name returns the cached texture with
    // one more reference, an unknown name returns null.
    EXPECT_EQ(g_textureCache.Register("radial_gradient", nullptr), gradient);
    EXPECT_EQ(gradient->GetRefCount(), 3);
    EXPECT_EQ(g_textureCache.Register("nothing", nullptr), nullptr);

    // A texture whose creation fails is kept, without a Direct3D texture.
    auto* failing = new CSolidTexture(0);
    failing->m_bFail = true;
    EXPECT_EQ(g_textureCache.Register("failing", failing), failing);
    EXPECT_EQ(failing->GetTexture(), nullptr);
    EXPECT_EQ(g_textureCache.Find("failing"), failing);

    // One that already has its texture is not built again; renaming does not list it twice.
    auto* ready = new CSolidTexture(0xFF00FF00);
    // This direct call is the one creation counted; Register finds the texture already there and
    // leaves m_nCreated at 1.
    ASSERT_TRUE(ready->CreateDeviceObject(m_pD3D));
    EXPECT_EQ(g_textureCache.Register("ready", ready), ready);
    EXPECT_EQ(ready->m_nCreated, 1);
    EXPECT_EQ(g_textureCache.Register("renamed", ready), ready);
    EXPECT_EQ(g_textureCache.Find("ready"), nullptr);
    EXPECT_EQ(Listed().size(), 3u);

    EXPECT_EQ(ready->Release(), 0);
    EXPECT_EQ(failing->Release(), 0);
    // Three references are due: from the first Register, the duplicate and the null lookup.
    gradient->Release();
    gradient->Release();
    EXPECT_EQ(gradient->Release(), 0);
}

// Removal fills the gap with the last entry: {sky, leaf, bark} without sky becomes {bark, leaf}.
// An index from GetAt is therefore not stable once a texture has been released.
TEST_F(TextureTest, ADestroyedTextureLeavesTheListAndTheLastTakesItsPlace)
{
    CTexture* sky = g_textureCache.Load("/gfx/sky.jpg");
    CTexture* leaf = g_textureCache.Load("/gfx/leaf.png");
    CTexture* bark = g_textureCache.Load("/gfx/bark.bmp");
    ASSERT_TRUE(sky && leaf && bark);
    EXPECT_EQ(Listed(), (std::vector<CTexture*>{sky, leaf, bark}));
    sky->Release();
    EXPECT_EQ(Listed(), (std::vector<CTexture*>{bark, leaf}));
    EXPECT_EQ(g_textureCache.Find("/gfx/sky.jpg"), nullptr);
    leaf->Release();
    EXPECT_EQ(Listed(), std::vector<CTexture*>{bark});
    bark->Release();
}

TEST_F(TextureTest, ReleaseAndRestoreResourcesRebuildFromTheFiles)
{
    CTexture* sky = g_textureCache.Load("/gfx/sky.jpg");
    ASSERT_NE(sky, nullptr);
    auto* gradient = new CSolidTexture(0xFF203040);
    g_textureCache.Register("radial_gradient", gradient);

    // Only the device objects go; the entries and their references stay, which is what lets
    // RestoreResources find and rebuild them.
    m_pD3D->ReleaseResources();
    EXPECT_EQ(sky->GetTexture(), nullptr);
    EXPECT_EQ(gradient->GetTexture(), nullptr);
    EXPECT_EQ(gradient->m_nReleased, 1);
    EXPECT_EQ(Listed().size(), 2u);

    // The file is read again: what it holds now is what the restored texture shows.
    Write("run/gfx/sky.jpg", d3dx9test::WriteJpeg(Solid(8, 8, 0xFFC08040), 95));
    m_pD3D->RestoreResources();
    ASSERT_NE(sky->GetTexture(), nullptr);
    EXPECT_TRUE(ColorNear(Drawn(sky), 0xC08040, 6));
    // One creation came from Register and the second from the restore.
    EXPECT_EQ(gradient->m_nCreated, 2);
    EXPECT_EQ(Drawn(gradient), 0x203040u);

    // Restoring what is already there changes nothing.
    IDirect3DTexture9* before = sky->GetTexture();
    m_pD3D->RestoreResources();
    EXPECT_EQ(sky->GetTexture(), before);

    sky->Release();
    gradient->Release();
}

// While the device is lost, each Present calls ReleaseDeviceObject on the listed textures, even if
// they are already empty, so two calls count 2. A Present that succeeds adds nothing.
TEST_F(TextureTest, PresentOnALostDeviceDropsEveryTextureOncePerCall)
{
    CTexture* sky = g_textureCache.Load("/gfx/sky.jpg");
    ASSERT_NE(sky, nullptr);
    auto* counting = new CSolidTexture(0xFF000000);
    g_textureCache.Register("counting", counting);

    D3D9TestFaults faults{};
    faults.deviceLost = true;
    D3D9SetTestFaults(&faults);
    EXPECT_EQ(m_pD3D->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(sky->GetTexture(), nullptr);
    EXPECT_EQ(counting->m_nReleased, 1);
    EXPECT_EQ(m_pD3D->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(counting->m_nReleased, 2);
    D3D9SetTestFaults(nullptr);
    EXPECT_EQ(m_pD3D->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(counting->m_nReleased, 2);
    // Nothing restores by itself.
    EXPECT_EQ(sky->GetTexture(), nullptr);

    sky->Release();
    counting->Release();
}

TEST_F(TextureTest, ACacheShutDownLeavesLiveTexturesWithoutDeviceObjects)
{
    CTexture* texture = nullptr;
    {
        CTextureCache cache;
        cache.SetDirect3D(m_pD3D);
        // Two caches now hold the wrapper, the global one and this local one, so the count is two
        // above the baseline.
        EXPECT_EQ(m_pD3D->GetRefCount(), m_nCount + 2);
        texture = cache.Load("/gfx/bark.bmp");
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(cache.GetCount(), 1u);
        EXPECT_EQ(g_textureCache.GetCount(), 0u);
        ASSERT_NE(texture->GetTexture(), nullptr);
    }
    // The local cache gave back its reference when its scope ended. The texture outlived it
    // because the test still owns the one reference, but its device object was dropped.
    EXPECT_EQ(m_pD3D->GetRefCount(), m_nCount + 1);
    EXPECT_EQ(texture->GetTexture(), nullptr);
    // The end of a local cache does not clear this flag while the global cache exists, and the
    // last Release must still work although the cache that loaded the texture is gone.
    EXPECT_TRUE(CTextureCache::IsAlive());
    EXPECT_EQ(texture->Release(), 0);
}

} // namespace
} // namespace rendertest

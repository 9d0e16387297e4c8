// Where a frame's time goes, step by step, on the disk and on a floor of plain OpenGL.
//
// BM_Steps/disk runs the whole disk (offscreen SDL, music stopped, 30 particles kept
// alive so that the trails draw) and times the sections its frame marks with
// D3DPERF_BeginEvent: an event hook finishes the GL work at each boundary (glFinish) and
// gives the time since the last boundary to the innermost open section. llvmpipe
// rasterises on threads of its own, so the time is the processor time of the whole
// process; wall time is kept beside it.
//
// BM_Steps/floor replays one frame of those draws, recorded through the device's draw
// hook, with plain OpenGL in a surfaceless EGL context of the view's size: vertices and
// indices in static buffers uploaded once, one small program per kind of material,
// state set directly, timed per step the same way. It draws the same triangles with the
// same textures, filtering, depth, blending and alpha test, so the difference per step
// is what the Direct3D stand-in and the engine's state stacks add. Its frames keep the
// disk's pace of 60 a second.
//
// Each step is a counter in milliseconds per frame; the "/opening" variants run during
// the opening iris (the disk's first 179 frames), the others after it.
#include "disk/DiskApp.h"

#include "win32/Win32.h"
#include "d3d9_hooks/D3D9Hooks.h"

#include "support/BareGL.h"
#include "support/DiskFolder.h"

#include <benchmark/benchmark.h>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <time.h>

namespace {

// The floor's framebuffer and read-back have this size, 318 * 214 * 4 = 272208 bytes of BGRA.
// ComparePictures gives no difference counters when the disk's picture has another byte count.
constexpr int kWidth = 318;
constexpr int kHeight = 214;
constexpr const char* kOther = "other";

// The steps in the frame's order, as the disk names its sections; "other" is what no
// section holds (the clear, the particles' update, EndScene).
const char* const kSteps[] = {"artwork", "scene update", "opaque", "butterflies", "sky box", "alpha",
                              "grading", "trails", "iris", "present", kOther};

// Seconds and nanoseconds are joined into one number: 2 s and 500000000 ns give 2.5. Work on
// several threads adds up, so an interval can be longer here than in WallSeconds.
double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The steady clock counts from an arbitrary point, so only the difference of two readings means
// anything; CStepClock uses nothing else.
double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Whether a context is current, asked once a frame: every EGL call costs a system call
// (libglvnd's fork check), which would land in the steps' times.
bool g_contextCurrent = false;

// Relies on the flag that StartFrame took, so a context made current or released within a frame is
// not noticed until the next StartFrame.
void FinishGL()
{
    if (g_contextCurrent)
        glFinish();
}

// Times nested sections: at each boundary the GL work so far is finished and the time
// since the last boundary goes to the innermost open section.
class CStepClock {
public:
    // The boundary comes before the push, so the time up to here goes to the enclosing section. If
    // A begins at 0, B begins inside it at 2 and ends at 5, and A ends at 6, then A gets 2 + 1 = 3
    // and B gets 3: times are exclusive, and their sum is the frame.
    void Begin(const std::string& name)
    {
        Boundary();
        m_open.push_back(name);
    }
    // The boundary comes before the pop, so the time still belongs to the section being closed. An
    // End without a Begin is harmless: its time goes to "other" and nothing is popped.
    void End()
    {
        Boundary();
        if (!m_open.empty())
            m_open.pop_back();
    }
    // Starts a frame's timing (what came before it is nobody's).
    void StartFrame()
    {
        // The only EGL query of a frame; each later FinishGL reads the flag instead.
        g_contextCurrent = eglGetCurrentContext() != EGL_NO_CONTEXT;
        FinishGL();
        // The clocks are read after the finish, so GL work left over from before the frame is not
        // charged to its first step.
        m_lastCpu = CpuSeconds();
        m_lastWall = WallSeconds();
    }
    // Charges the rest of the frame to whatever is innermost, "other" when the sections are
    // balanced. It closes no section, so one left open would go on into the next frame.
    void EndFrame() { Boundary(); }
    // Returns a reference: either to the static string, which outlives the call, or into m_open,
    // where the next Begin or End can invalidate it. A caller that keeps the name has to copy it,
    // as OnDraw does.
    const std::string& Current() const
    {
        static const std::string other = kOther;
        return m_open.empty() ? other : m_open.back();
    }
    // Clears the totals only. Open sections and the last clock readings stay, so StartFrame has to
    // run before the next boundary counts.
    void Reset()
    {
        m_cpu.clear();
        m_wall.clear();
    }
    const std::map<std::string, double>& Cpu() const { return m_cpu; }
    const std::map<std::string, double>& Wall() const { return m_wall; }

private:
    // One pair of readings both ends an interval and starts the next, so no time falls between two
    // sections. The finish comes first, which makes a section pay for the GL work it issued and
    // not only for issuing it.
    void Boundary()
    {
        FinishGL();
        const double cpu = CpuSeconds(), wall = WallSeconds();
        // The map's operator[] starts a step at 0 the first time it is charged, so steps need no
        // registration.
        m_cpu[Current()] += cpu - m_lastCpu;
        m_wall[Current()] += wall - m_lastWall;
        m_lastCpu = cpu;
        m_lastWall = wall;
    }
    // The stack of open sections, innermost last.
    std::vector<std::string> m_open;
    std::map<std::string, double> m_cpu, m_wall;
    double m_lastCpu = 0, m_lastWall = 0;
};

// Keeps the low byte of each character, which is lossless for ASCII names such as those in kSteps.
// A null name gives an empty string.
std::string Narrow(LPCWSTR name)
{
    std::string s;
    for (; name && *name; ++name)
        s.push_back(static_cast<char>(*name));
    return s;
}

// A null name stands for the end of an event, any other for its beginning. The context is the
// CStepClock handed to D3D9SetEventHook, which has to live as long as the hook is set.
void OnEvent(LPCWSTR name, int, void* context)
{
    auto* clock = static_cast<CStepClock*>(context);
    if (name)
        clock->Begin(Narrow(name));
    else
        clock->End();
}

// Per-frame milliseconds of each step as counters: CPU under the step's name, wall time
// under "<step> wall"; "frame" and "frame wall" are the sums.
void ReportSteps(benchmark::State& state, const CStepClock& clock, double frames)
{
    double cpuSum = 0, wallSum = 0;
    // Goes through kSteps and not through the clock's maps, so the counters are the same set in
    // each run. A section whose name is not in kSteps would be left out of the counters and of
    // both sums.
    for (const char* step : kSteps) {
        auto cpu = clock.Cpu().find(step);
        auto wall = clock.Wall().find(step);
        // A step that was not entered reports 0, as the iris may once the opening is over.
        const double c = cpu == clock.Cpu().end() ? 0.0 : cpu->second;
        const double w = wall == clock.Wall().end() ? 0.0 : wall->second;
        // Seconds over all frames become milliseconds per frame: 0.6 s over 300 frames gives 0.6 *
        // 1000 / 300 = 2 ms.
        state.counters[step] = c * 1e3 / frames;
        state.counters[std::string(step) + " wall"] = w * 1e3 / frames;
        cpuSum += c;
        wallSum += w;
    }
    state.counters["frame"] = cpuSum * 1e3 / frames;
    state.counters["frame wall"] = wallSum * 1e3 / frames;
}

// ---- One frame's draws, recorded --------------------------------------------------------

struct RecordedTexture {
    // The internal format goes back to glTexImage2D as it was read; format and type describe the
    // bytes kept in the levels, and have to be the same for the read-back and the upload.
    GLint internalFormat = 0;
    GLenum format = 0, type = 0;
    // Kept because a shader sees the texels through the swizzle; with the same bytes but without
    // it, the floor's colours could differ.
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    // One mip level, its rows packed without padding.
    struct Level {
        int width, height;
        std::vector<std::uint8_t> bytes;
    };
    // Indexed by mip level, with 0 the largest.
    std::vector<Level> levels;
};

// A full copy of one draw's data and state. The floor is built after the disk run that made the
// draw has been destroyed, so nothing here may point into the device.
struct RecordedDraw {
    std::string step;
    D3DPRIMITIVETYPE type{};
    UINT primitives = 0;
    DWORD fvf = 0;
    UINT stride = 0;
    std::vector<std::uint8_t> vertices;
    UINT vertexCount = 0;
    std::vector<std::uint8_t> indices;
    UINT indexCount = 0;
    bool indices32 = false;
    // Index into RecordedFrame::textures; -1 means that no texture was bound.
    int texture = -1;
    // These arrays are indexed directly by the Direct3D enum values. The sizes cover the highest
    // ones: render states end at 209, stage states at 32 and sampler states at 13.
    std::array<DWORD, 256> rs{};
    std::array<DWORD, 33> tss0{}, tss1{};
    std::array<DWORD, 14> samp0{};
    D3DMATRIX view{}, proj{};
    // One matrix without vertex blending, weights + 1 with it, or 256 when the vertices carry
    // matrix indices.
    std::vector<D3DMATRIX> world;
    D3DMATERIAL9 material{};
    // Only the enabled lights, packed together; their original light numbers are not kept.
    std::vector<D3DLIGHT9> lights;
    D3DVIEWPORT9 viewport{};
    RECT scissor{};
};

struct RecordedFrame {
    std::vector<RecordedDraw> draws;
    std::vector<RecordedTexture> textures;
    std::map<UINT, int> textureIndex;  // GL name in the device's context -> textures
    std::vector<std::uint8_t> picture; // the disk's frame as presented (BGRA, top row first)
    // Recorded fills this when the disk does not start, and BM_StepsFloor then skips with this
    // text. What CFloor refuses to draw is reported through its own Error().
    std::string unsupported;           // what the floor cannot draw, if anything
};

// Borrowed pointers for the draw hook; both targets have to outlive the hook.
struct Recorder {
    RecordedFrame* frame;
    CStepClock* clock;
};

// Reads a texture back from the device's context at the first draw that uses it, and returns its
// index. Later draws with the same GL name get that index without a second read-back, so draws
// that share a texture share it on the floor too.
int RecordTexture(RecordedFrame& frame, UINT name)
{
    if (name == 0)
        return -1;
    auto it = frame.textureIndex.find(name);
    if (it != frame.textureIndex.end())
        return it->second;
    // The device's context is current; what is bound is put back before its draw goes on.
    GLint active = 0, bound = 0, packAlignment = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // The 2D binding belongs to the active unit, so unit 0 is selected before its binding is asked
    // for and replaced.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are read without padding, to fit the buffers sized below. With an alignment of 4, a
    // one-byte format 3 pixels wide would take 4 bytes a row and run past the end of its buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    RecordedTexture texture;
    GLint maxLevel = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, texture.swizzle);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &texture.internalFormat);
    int bytesPerPixel = 4;
    // One- and two-byte formats are read in their own layout, so the bytes go back up unchanged;
    // everything else is read as four bytes of BGRA.
    switch (texture.internalFormat) {
    case GL_R8: texture.format = GL_RED; texture.type = GL_UNSIGNED_BYTE; bytesPerPixel = 1; break;
    case GL_RGB565: texture.format = GL_RGB; texture.type = GL_UNSIGNED_SHORT_5_6_5; bytesPerPixel = 2; break;
    default: texture.format = GL_BGRA; texture.type = GL_UNSIGNED_BYTE; break;
    }
    // GL's default for the maximum level is 1000, so the loop is capped at level 16 and normally
    // ends at the first level without a size.
    for (GLint level = 0; level <= std::min(maxLevel, 16); ++level) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        if (w <= 0 || h <= 0)
            break;
        // A 4 by 4 level of GL_RGB565 takes 4 * 4 * 2 = 32 bytes.
        RecordedTexture::Level l{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * bytesPerPixel)};
        glGetTexImage(GL_TEXTURE_2D, level, texture.format, texture.type, l.bytes.data());
        texture.levels.push_back(std::move(l));
    }
    // The old texture is bound again while unit 0 is still active, and only then is the old unit
    // selected; the other way round it would land on the wrong unit.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glActiveTexture(static_cast<GLenum>(active));
    frame.textures.push_back(std::move(texture));
    const int index = static_cast<int>(frame.textures.size()) - 1;
    frame.textureIndex[name] = index;
    return index;
}

// Runs inside the device's draw call and copies all that the floor needs to repeat it: the
// geometry, the texture and the fixed-function state. The state is asked back from the device, so
// it is what holds at this very draw.
void OnDraw(const D3D9DrawCall& call, void* context)
{
    auto& recorder = *static_cast<Recorder*>(context);
    RecordedFrame& frame = *recorder.frame;
    IDirect3DDevice9* device = call.device;
    RecordedDraw d;
    // The same name that the clock is charging at this moment, so the floor's steps divide the
    // frame as the disk's do.
    d.step = recorder.clock->Current();
    d.type = call.type;
    d.primitives = call.primitiveCount;
    d.fvf = call.fvf;
    d.stride = call.stride;
    const auto* v = static_cast<const std::uint8_t*>(call.vertices);
    d.vertices.assign(v, v + static_cast<std::size_t>(call.vertexCount) * call.stride);
    d.vertexCount = call.vertexCount;
    // Without indices the vector stays empty, which Prepare reads as a draw that is not indexed.
    if (call.indices) {
        const auto* i = static_cast<const std::uint8_t*>(call.indices);
        d.indices.assign(i, i + static_cast<std::size_t>(call.indexCount) * (call.indices32 ? 4 : 2));
        d.indexCount = call.indexCount;
        d.indices32 = call.indices32;
    }
    d.texture = RecordTexture(frame, call.texture);
    // Asks for each number up to the array's size, including those that name no state, and ignores
    // the result; the array starts at zero.
    for (DWORD i = 0; i < d.rs.size(); ++i)
        device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(i), &d.rs[i]);
    for (DWORD i = 0; i < d.tss0.size(); ++i) {
        device->GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(i), &d.tss0[i]);
        device->GetTextureStageState(1, static_cast<D3DTEXTURESTAGESTATETYPE>(i), &d.tss1[i]);
    }
    for (DWORD i = 0; i < d.samp0.size(); ++i)
        device->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(i), &d.samp0[i]);
    device->GetTransform(D3DTS_VIEW, &d.view);
    device->GetTransform(D3DTS_PROJECTION, &d.proj);
    const DWORD blend = d.rs[D3DRS_VERTEXBLEND];
    // D3DVBF_1WEIGHTS to D3DVBF_3WEIGHTS have the values 1 to 3, and n weights blend n + 1
    // matrices, so 2 gives 3. Disabled blending (0) and the larger special values count as one
    // matrix. Prepare makes the same test, and the two have to agree on the count.
    const unsigned matrices = blend >= D3DVBF_1WEIGHTS && blend <= D3DVBF_3WEIGHTS ? blend + 1 : 1;
    // Indexed blending needs both the render state and index bytes in the vertex. A byte can name
    // any of 256 matrices, so all of them are recorded.
    const bool indexed = d.rs[D3DRS_INDEXEDVERTEXBLENDENABLE] && (call.fvf & D3DFVF_LASTBETA_UBYTE4);
    d.world.resize(indexed ? 256 : matrices);
    for (unsigned i = 0; i < d.world.size(); ++i)
        device->GetTransform(D3DTS_WORLDMATRIX(i), &d.world[i]);
    device->GetMaterial(&d.material);
    // Eight is also the length of the light arrays in FloorDraw and in the vertex shader; raising
    // it here alone would overrun them.
    for (DWORD i = 0; i < 8; ++i) {
        BOOL on = FALSE;
        D3DLIGHT9 light{};
        if (SUCCEEDED(device->GetLightEnable(i, &on)) && on && SUCCEEDED(device->GetLight(i, &light)))
            d.lights.push_back(light);
    }
    device->GetViewport(&d.viewport);
    device->GetScissorRect(&d.scissor);
    frame.draws.push_back(std::move(d));
}

// Copies the presented frame row by row, because the source pitch may be larger than a row: at a
// width of 318 each row keeps 1272 bytes. Each present overwrites the one before, so the last
// stays.
void KeepPicture(HWND, const void* bgra, int width, int height, int pitch, void* context)
{
    auto& picture = *static_cast<std::vector<std::uint8_t>*>(context);
    picture.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.data() + static_cast<std::size_t>(y) * width * 4,
                    static_cast<const std::uint8_t*>(bgra) + static_cast<std::size_t>(y) * pitch,
                    static_cast<std::size_t>(width) * 4);
}

// Removes the thread's waiting messages without dispatching them, so that none is left for the
// next CDiskRun in this process.
void DropMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// The disk with its scene, particles fed as notes would, hooks removed at the end.
class CDiskRun {
public:
    // The folder is declared before the app, so it is there before the app starts and is destroyed
    // after it.
    CDiskRun() : m_folder(DISK_RUN_DIR, true), m_app(std::make_unique<CDiskApp>())
    {
        m_ok = m_app->InitInstance();
        if (m_ok)
            m_app->GetMainWindow().Player().Stop();
    }
    // The order matters: the hooks go first, since their contexts may already be gone and closing
    // the window could still draw. Then the window goes, then the messages left in the queue, and
    // the app object last.
    ~CDiskRun()
    {
        D3D9SetEventHook(nullptr, nullptr);
        D3D9SetDrawHook(nullptr, nullptr);
        D3D9SetPresentHook(nullptr, nullptr);
        // Only a successful InitInstance is followed by DestroyWindow.
        if (m_ok)
            m_app->GetMainWindow().DestroyWindow();
        DropMessages();
        m_app.reset();
    }
    // Has to be checked before Frame, which goes straight to the app's main window.
    bool Ok() const { return m_ok; }
    CMainWindow& Window() { return m_app->GetMainWindow(); }
    // One frame, with as many particles as the disk keeps (the trails' worst case).
    void Frame()
    {
        CMainWindow& window = Window();
        const DWORD now = timeGetTime();
        // The notes cycle through 48 to 71. m_note is kept between frames, so the next frame goes
        // on where this one stopped instead of repeating the same notes.
        for (int i = 0; i < CNoteFeed::MAX_PARTICLES; ++i)
            window.Notes().GetNoteFeed().RequestParticle(48 + (m_note++ % 24), now);
        window.RenderFrame();
    }

private:
    benchsupport::DiskFolder m_folder;
    std::unique_ptr<CDiskApp> m_app;
    bool m_ok = false;
    unsigned m_note = 0;
};

// Frames to reach the measured stretch: a few into the opening (programs compiled, the
// iris still running for the 150 frames measured), or past it.
int WarmFrames(bool opening) { return opening ? 25 : 240; }
// Equals the iteration count of the opening benchmark. After the 25 warm-up frames it ends at
// frame 175, still inside the opening's 179.
int OpeningFrames() { return 150; }

// Measures the disk itself. The benchmark's argument chooses the stretch: 0 for after the opening,
// any other value for during it.
void BM_StepsDisk(benchmark::State& state)
{
    const bool opening = state.range(0) != 0;
    CDiskRun run;
    if (!run.Ok()) {
        state.SkipWithError("the disk did not start");
        return;
    }
    // The warm-up runs before the hook is set, so programs compiled in it do not count towards a
    // step.
    for (int i = 0; i < WarmFrames(opening); ++i)
        run.Frame();
    CStepClock clock;
    D3D9SetEventHook(OnEvent, &clock);
    for (auto _ : state) {
        clock.StartFrame();
        run.Frame();
        clock.EndFrame();
    }
    // The hook holds a pointer to the local clock, which is destroyed before run, so it is taken
    // off here and not left to run's destructor.
    D3D9SetEventHook(nullptr, nullptr);
    ReportSteps(state, clock, static_cast<double>(state.iterations()));
    state.SetLabel(opening ? "disk, opening iris" : "disk");
}
// The iteration count is fixed, because the run has to stay in the stretch that the warm-up
// reached; the library would otherwise choose its own.
BENCHMARK(BM_StepsDisk)->Name("BM_Steps/disk")->Arg(0)->Iterations(300)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
// 150 iterations after 25 warm-up frames keep each measured frame within the opening.
BENCHMARK(BM_StepsDisk)->Name("BM_Steps/disk/opening")->Arg(1)->Iterations(150)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The frame the floor replays, recorded once per kind (after the opening, and during it).
const RecordedFrame& Recorded(bool opening)
{
    // Lives until the process ends. Adding the second kind does not move the first in a std::map,
    // so references already returned stay valid.
    static std::map<bool, RecordedFrame> frames;
    auto it = frames.find(opening);
    if (it != frames.end())
        return it->second;
    // The entry exists before the disk is started, so a failed start is remembered and later calls
    // do not try again.
    RecordedFrame& frame = frames[opening];
    CDiskRun run;
    if (!run.Ok()) {
        frame.unsupported = "the disk did not start";
        return frame;
    }
    // The opening's frame is taken from the middle of its measured stretch, 25 + 150 / 2 = 100
    // frames in; the other kind is taken after 240.
    for (int i = 0; i < WarmFrames(opening) + (opening ? OpeningFrames() / 2 : 0); ++i)
        run.Frame();
    CStepClock clock;
    // The clock is here for its section names, which OnDraw reads; its times are not used.
    // Recorder and clock are destroyed before run, whose destructor clears the hooks before it
    // does anything else.
    Recorder recorder{&frame, &clock};
    D3D9SetEventHook(OnEvent, &clock);
    D3D9SetDrawHook(OnDraw, &recorder);
    D3D9SetPresentHook(KeepPicture, &frame.picture);
    clock.StartFrame();
    // Exactly one frame runs with the draw hook set. On return run is destroyed, so the disk's
    // window is gone before the floor makes its own context.
    run.Frame();
    clock.EndFrame();
    return frame;
}

// ---- The floor: the recorded frame in plain OpenGL --------------------------------------

struct VertexLayout {
    // Stays invalid until Layout has gone through the whole format, so an early return means the
    // format is refused.
    bool valid = false, rhw = false, normal = false, diffuse = false, specular = false, ubyte4 = false;
    // weights counts the float weights only, not the index bytes that may follow them.
    int positionSize = 3, weights = 0, texCount = 0;
    int weightsOffset = 0, indicesOffset = 0, normalOffset = 0, diffuseOffset = 0, specularOffset = 0, texOffset = 0;
    int texSize = 2;
};

// Turns an FVF code into byte offsets by adding up the parts in the order Direct3D fixes:
// position, weights, normal, diffuse, specular, texture coordinates. XYZ with a normal and one
// texture set gives the normal at 12 and the coordinates at 24. Pre-transformed positions with a
// diffuse colour and one set give 16 and 20.
VertexLayout Layout(DWORD fvf)
{
    VertexLayout l;
    int offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW: offset = 16; l.rhw = true; l.positionSize = 4; break;
    case D3DFVF_XYZB1: case D3DFVF_XYZB2: case D3DFVF_XYZB3: case D3DFVF_XYZB4: case D3DFVF_XYZB5: {
        // The XYZBn codes are 2 apart, so XYZB3 (0x00A) gives (10 - 6) / 2 + 1 = 3 betas. With
        // LASTBETA_UBYTE4 the third holds four index bytes: 2 weights at offset 12, the indices at
        // 20, and the next part at 24.
        const int betas = static_cast<int>(((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1);
        offset = 12;
        l.weightsOffset = offset;
        l.ubyte4 = (fvf & D3DFVF_LASTBETA_UBYTE4) != 0;
        l.weights = l.ubyte4 ? betas - 1 : betas;
        offset += 4 * l.weights;
        if (l.ubyte4) {
            l.indicesOffset = offset;
            offset += 4;
        }
        break;
    }
    // Any other position kind leaves valid false, and Prepare refuses the draw.
    default: return l;
    }
    if (fvf & D3DFVF_NORMAL) {
        l.normal = true;
        l.normalOffset = offset;
        offset += 12;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = true;
        l.diffuseOffset = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specular = true;
        l.specularOffset = offset;
        offset += 4;
    }
    l.texCount = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    l.texOffset = offset;
    l.texSize = 2;
    if (l.texCount > 0) {
        // Two bits from bit 16 on give the size of the first coordinate set. Direct3D codes the
        // usual size 2 as 0, so it is the fallback here.
        const DWORD format = (fvf >> 16) & 3;
        l.texSize = format == D3DFVF_TEXTUREFORMAT1 ? 1 : format == D3DFVF_TEXTUREFORMAT3 ? 3 : format == D3DFVF_TEXTUREFORMAT4 ? 4 : 2;
    }
    // A point size would sit between the normal and the diffuse colour and shift the offsets
    // computed above; the D3DCOLOR form of the last beta is not handled either. Both are refused.
    l.valid = (fvf & (D3DFVF_PSIZE | D3DFVF_LASTBETA_D3DCOLOR)) == 0;
    return l;
}

// What one of the floor's programs is made for.
struct MaterialKey {
    // All that changes the shader text is in this key, so draws with equal keys share one program.
    bool rhw = false, lit = false, vertexDiffuse = false, normal = false, textured = false, texCoords = false;
    bool diffuseFromVertex = false;   // lit: the diffuse material is the vertex colour
    bool ambientFromVertex = false;   // ... and the ambient material
    int blendMatrices = 1;            // 1: no vertex blending
    bool blendIndexed = false;
    int weights = 0;
    // Stage 0 as a product: colour and alpha each take the texture, the diffuse, or both.
    bool colorTex = false, colorDiffuse = true, alphaTex = false, alphaDiffuse = true;
    bool alphaTest = false;
    // The ordering behind m_programIndex. A field that changes the shader text but is not listed
    // here would make different materials look equal and share the wrong program.
    auto Tie() const
    {
        return std::tie(rhw, lit, vertexDiffuse, normal, textured, texCoords, diffuseFromVertex, ambientFromVertex, blendMatrices, blendIndexed,
                        weights, colorTex, colorDiffuse, alphaTex, alphaDiffuse, alphaTest);
    }
    bool operator<(const MaterialKey& o) const { return Tie() < o.Tie(); }
};

// Stage 0's operation as which of texture and diffuse it multiplies; false when it is
// something else (the floor does not draw it).
bool StageProduct(DWORD op, DWORD arg1, DWORD arg2, bool textured, bool& tex, bool& diffuse)
{
    // The complement and alpha-replicate bits are kept in the comparison on purpose: an argument
    // that carries one matches neither case and is refused, since the shader has no code for it.
    auto take = [&](DWORD arg) {
        const DWORD a = arg & (D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE);
        if (a == D3DTA_TEXTURE) {
            // Without a bound texture the argument counts as white, a factor that changes nothing.
            tex = tex || textured;
            return true;
        }
        // At stage 0 nothing has been computed yet, so the current colour is the diffuse colour.
        if (a == D3DTA_DIFFUSE || a == D3DTA_CURRENT) {
            diffuse = true;
            return true;
        }
        return false;
    };
    // Cleared first because the key's defaults already have the diffuse flags set.
    tex = diffuse = false;
    switch (op) {
    case D3DTOP_DISABLE: diffuse = true; return true;
    case D3DTOP_SELECTARG1:
        // When the one selected argument is a missing texture the result is the diffuse colour;
        // take() would leave both flags false, and the shader would write white.
        if ((arg1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE && !textured) {
            diffuse = true;
            return true;
        }
        return take(arg1);
    case D3DTOP_SELECTARG2:
        if ((arg2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE && !textured) {
            diffuse = true;
            return true;
        }
        return take(arg2);
    // Texture times diffuse sets both flags; with no texture bound only the diffuse flag is set.
    case D3DTOP_MODULATE: return take(arg1) && take(arg2);
    default: return false;
    }
}

// Puts the vertex shader together from the key, repeating Direct3D's fixed-function vertex work.
// The attribute locations are those Prepare sets up. An attribute that a draw does not supply is
// left out of the text that uses it, or keeps GL's constant value.
std::string VertexShader(const MaterialKey& k, const VertexLayout& l)
{
    std::string s = "#version 330 core\n"
                    "layout(location = 0) in vec4 aPos;\n"
                    "layout(location = 1) in vec4 aWeights;\n"
                    "layout(location = 2) in vec4 aIndices;\n"
                    "layout(location = 3) in vec3 aNormal;\n"
                    "layout(location = 4) in vec4 aDiffuse;\n"
                    "layout(location = 6) in vec2 aTex;\n"
                    "uniform vec4 uViewport;\n"
                    "out vec4 vColor;\n"
                    "out vec2 vTex;\n";
    if (k.rhw) {
        // Pre-transformed vertices come in pixels with 1/w in the fourth component. The half pixel
        // is added because Direct3D 9 puts pixel centres on whole numbers: with a viewport 318
        // wide, x = 158.5 gives 2 * 159 / 318 - 1 = 0, the middle. Multiplying by w again keeps
        // the interpolation perspective-correct. Y is not flipped, so the top row of the picture
        // lands in GL's row 0.
        s += "void main() {\n"
             "    float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;\n"
             "    vec2 ndc = 2.0 * (aPos.xy + 0.5 - uViewport.xy) / uViewport.zw - 1.0;\n"
             "    gl_Position = vec4(ndc * w, (2.0 * aPos.z - 1.0) * w, w);\n";
        s += k.vertexDiffuse ? "    vColor = aDiffuse;\n" : "    vColor = vec4(1.0);\n";
        s += k.texCoords ? "    vTex = aTex;\n}\n" : "    vTex = vec2(0.0);\n}\n";
        return s;
    }
    // Has to match the number of matrices OnDraw recorded, since Draw uploads all of them to this
    // array.
    const int matrices = k.blendIndexed ? 256 : k.blendMatrices;
    s += "uniform mat4 uWorldView[" + std::to_string(matrices) + "];\n"
         "uniform mat4 uProj;\n";
    if (k.lit)
        s += "uniform vec4 uMatDiffuse, uMatAmbient, uMatEmissive, uAmbient;\n"
             "uniform int uLights;\n"
             "uniform vec4 uLightDiffuse[8], uLightAmbient[8], uLightPos[8], uLightDir[8], uLightAtten[8];\n";
    s += "void main() {\n"
         "    vec4 pos = vec4(aPos.xyz, 1.0);\n";
    // With a single matrix there are no weights to apply; the index byte, if there is one, still
    // chooses which matrix.
    if (k.blendMatrices <= 1) {
        s += k.blendIndexed ? "    mat4 m = uWorldView[int(aIndices.x + 0.5)];\n" : "    mat4 m = uWorldView[0];\n";
    } else {
        // Only the first weights are stored; the last matrix takes what remains of 1. With three
        // matrices and weights 0.5 and 0.3, the last gets 0.2. A weight that the vertex format
        // does not hold counts as 0.
        s += "    mat4 m = mat4(0.0);\n    float rest = 1.0;\n";
        for (int i = 0; i < k.blendMatrices; ++i) {
            const std::string index = k.blendIndexed ? "int(aIndices[" + std::to_string(i) + "] + 0.5)" : std::to_string(i);
            if (i + 1 < k.blendMatrices) {
                const std::string w = i < k.weights ? "aWeights[" + std::to_string(i) + "]" : "0.0";
                s += "    m += " + w + " * uWorldView[" + index + "];\n    rest -= " + w + ";\n";
            } else {
                s += "    m += rest * uWorldView[" + index + "];\n";
            }
        }
    }
    // Goes from Direct3D's clip space to GL's. Y is negated so that the picture is stored top row
    // first. One pixel is 2 / width in normalised units, so adding clip.w / width moves by the
    // half pixel between the two pixel-centre rules. Depth goes from 0..w to -w..w.
    s += "    vec4 viewPos = m * pos;\n"
         "    vec4 clip = uProj * viewPos;\n"
         "    gl_Position = vec4(clip.x + clip.w / uViewport.z, -clip.y + clip.w / uViewport.w, 2.0 * clip.z - clip.w, clip.w);\n"
         "    vTex = " + std::string(k.texCoords ? "aTex" : "vec2(0.0)") + ";\n";
    if (!k.lit) {
        s += k.vertexDiffuse ? "    vColor = aDiffuse;\n}\n" : "    vColor = vec4(1.0);\n}\n";
        return s;
    }
    s += std::string("    vec4 matDiffuse = ") + (k.diffuseFromVertex ? "aDiffuse" : "uMatDiffuse") + ";\n";
    s += std::string("    vec4 matAmbient = ") + (k.ambientFromVertex ? "aDiffuse" : "uMatAmbient") + ";\n";
    // A normal of zero length is left alone, because normalising it would divide by zero. Without
    // normals N is zero, so the lights give no diffuse part and only ambient and emissive light
    // remain.
    s += l.normal ? "    vec3 n = mat3(m) * aNormal;\n    vec3 N = length(n) > 0.0 ? normalize(n) : n;\n"
                  : "    vec3 N = vec3(0.0);\n";
    // The light's type is in uLightPos.w: 1 is a point light and 3 a directional one, so 2.5 parts
    // them. A point light beyond its range adds nothing, not even ambient light. With attenuation
    // 1, 0.1, 0 at a distance of 10, q is 2 and the light is halved. The alpha comes from the
    // diffuse material alone.
    s += "    vec3 ambient = vec3(0.0), diffuse = vec3(0.0);\n"
         "    for (int i = 0; i < uLights; ++i) {\n"
         "        vec3 L = -uLightDir[i].xyz;\n"
         "        float atten = 1.0;\n"
         "        if (uLightPos[i].w < 2.5) {\n"
         "            vec3 toLight = uLightPos[i].xyz - viewPos.xyz;\n"
         "            float d = length(toLight);\n"
         "            if (d > uLightAtten[i].w) continue;\n"
         "            L = d > 0.0 ? toLight / d : vec3(0.0, 0.0, -1.0);\n"
         "            float q = uLightAtten[i].x + uLightAtten[i].y * d + uLightAtten[i].z * d * d;\n"
         "            atten = q > 0.0 ? 1.0 / q : 1.0;\n"
         "        }\n"
         "        ambient += uLightAmbient[i].rgb * atten;\n"
         "        diffuse += uLightDiffuse[i].rgb * max(dot(N, L), 0.0) * atten;\n"
         "    }\n"
         "    vColor = vec4(clamp(uMatEmissive.rgb + matAmbient.rgb * (uAmbient.rgb + ambient) + matDiffuse.rgb * diffuse,"
         " 0.0, 1.0), clamp(matDiffuse.a, 0.0, 1.0));\n"
         "}\n";
    return s;
}

// Stage 0 and the alpha test as a fragment shader. With the test compiled in only where needed,
// other materials have no discard in their program.
std::string FragmentShader(const MaterialKey& k)
{
    std::string s = "#version 330 core\n"
                    "in vec4 vColor;\n"
                    "in vec2 vTex;\n"
                    "uniform sampler2D uTexture;\n"
                    "uniform float uAlphaRef;\n"
                    "out vec4 fragColor;\n"
                    "void main() {\n";
    s += k.textured ? "    vec4 t = texture(uTexture, vTex);\n" : "    vec4 t = vec4(1.0);\n";
    // Multiplies the chosen factors for one part of the colour; with neither chosen the result is
    // white, or 1 for alpha. The second character of the part tells ".a" from ".rgb".
    auto product = [](bool tex, bool diffuse, const char* part) {
        std::string e = tex && diffuse ? std::string("t") + part + " * vColor" + part
                        : tex          ? std::string("t") + part
                        : diffuse      ? std::string("vColor") + part
                                       : std::string(part[1] == 'a' ? "1.0" : "vec3(1.0)");
        return e;
    };
    s += "    vec4 c = vec4(" + product(k.colorTex, k.colorDiffuse, ".rgb") + ", " +
         product(k.alphaTex, k.alphaDiffuse, ".a") + ");\n";
    // Alpha is rounded to a whole level before the comparison, as the reference is a byte: 0.5
    // becomes floor(127.5 + 0.5) = 128 and passes a reference of 128. Greater-or-equal is the one
    // test written here; Prepare refuses the others.
    if (k.alphaTest)
        s += "    if (!(floor(c.a * 255.0 + 0.5) >= uAlphaRef)) discard;\n";
    s += "    fragColor = c;\n}\n";
    return s;
}

// A shader that does not compile is reported on stderr with its source and still returned; the
// link then fails, and Program turns that into -1.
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
        std::fprintf(stderr, "floor shader:\n%s\n%s\n", log, src);
    }
    return shader;
}

// A location of -1 means that the program does not use that uniform; Draw takes this as the sign
// to skip the upload.
struct FloorProgram {
    GLuint program = 0;
    GLint uViewport = -1, uWorldView = -1, uProj = -1, uMatDiffuse = -1, uMatAmbient = -1, uMatEmissive = -1;
    GLint uAmbient = -1, uLights = -1, uLightDiffuse = -1, uLightAmbient = -1, uLightPos = -1, uLightDir = -1;
    GLint uLightAtten = -1, uAlphaRef = -1;
};

GLenum Mode(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLE_FAN;
    }
}

// Vertices, or indices in an indexed draw, for a number of primitives: 10 triangles take 30 as a
// list and 12 as a strip or fan.
GLsizei Count(D3DPRIMITIVETYPE type, UINT primitives)
{
    switch (type) {
    case D3DPT_POINTLIST: return static_cast<GLsizei>(primitives);
    case D3DPT_LINELIST: return static_cast<GLsizei>(primitives * 2);
    case D3DPT_LINESTRIP: return static_cast<GLsizei>(primitives + 1);
    case D3DPT_TRIANGLELIST: return static_cast<GLsizei>(primitives * 3);
    default: return static_cast<GLsizei>(primitives + 2);
    }
}

GLenum Blend(DWORD b)
{
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    // The floor's colour buffer is GL_RGB8, and GL reads a missing destination alpha as 1. This
    // factor therefore acts as one, and its inverse as zero.
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

// Unlisted values, D3DBLENDOP_ADD among them, give addition.
GLenum Equation(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// The Direct3D codes run from 1 (never) to 8 (always) and index the table directly: 4, less or
// equal, gives GL_LEQUAL. Entry 0 only fills the place of the unused code.
GLenum Compare(DWORD cmp)
{
    static const GLenum table[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return cmp < 9 ? table[cmp] : GL_ALWAYS;
}

GLint Wrap(DWORD mode)
{
    switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// Direct3D multiplies row vectors from the left, so a is applied before b: Multiply(world, view)
// goes from the model to the view.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// The state one draw sets; the replay changes GL state only where it differs from the
// draw before.
struct FloorState {
    // These match a fresh GL context except for depthWrite, which GL starts as true. Frame and
    // TakeCensus set the mask and the field together before the first draw, so the two agree from
    // then on.
    bool depthTest = false, depthWrite = false, blend = false, cull = false, alphaTest = false, scissor = false;
    GLenum depthFunc = GL_LESS, cullFace = GL_BACK, src = GL_ONE, dst = GL_ZERO, equation = GL_FUNC_ADD;
    // X, y, width and height. Y counts from the top of the picture, which is GL's row 0 here.
    GLint scissorBox[4] = {};
    bool operator==(const FloorState& o) const
    {
        return depthTest == o.depthTest && depthWrite == o.depthWrite && blend == o.blend && cull == o.cull &&
               scissor == o.scissor && depthFunc == o.depthFunc && cullFace == o.cullFace && src == o.src &&
               dst == o.dst && equation == o.equation && std::memcmp(scissorBox, o.scissorBox, sizeof scissorBox) == 0;
    }
};

// One draw with its translation done in advance, so that replaying it costs little but the GL
// calls. step and program are indices into CFloor's vectors, while texture and sampler are GL
// names owned by CFloor.
struct FloorDraw {
    int step = 0;
    GLuint vao = 0, buffers[2] = {};
    GLenum mode = 0;
    GLsizei count = 0;
    bool indexed = false, indices32 = false;
    int program = 0;
    GLuint texture = 0, sampler = 0;
    FloorState state;
    GLint viewport[4] = {};
    float depthRange[2] = {0, 1};
    std::vector<float> worldView;  // matrices as Direct3D stores them
    float proj[16] = {};
    float matDiffuse[4] = {}, matAmbient[4] = {}, matEmissive[4] = {}, ambient[4] = {};
    int lights = 0;
    // Each array is contiguous groups of four floats, so the first `lights` entries go up in one
    // glUniform4fv call.
    float lightDiffuse[8][4] = {}, lightAmbient[8][4] = {}, lightPos[8][4] = {}, lightDir[8][4] = {}, lightAtten[8][4] = {};
    float alphaRef = 0;
};

// A D3DCOLOR is packed as ARGB while the output is in RGBA order: 0xFF804000 gives about 0.502,
// 0.251, 0 and 1.
void ToFloats(D3DCOLOR c, float out[4])
{
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

// Owns an EGL context and each GL object made in it, and expects that context to stay current from
// construction to destruction. The constructor does all the translation; Frame and TakeCensus then
// only replay m_draws.
class CFloor {
public:
    // Empty `Error()` when the context, the framebuffer and every draw were made.
    CFloor(const RecordedFrame& frame)
    {
        // A message means failure and null means success.
        if (const char* error = benchsupport::MakeSurfacelessContext(m_display, m_context)) {
            m_error = error;
            return;
        }
        glGenFramebuffers(1, &m_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glGenRenderbuffers(2, m_renderbuffers);
        glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, kWidth, kHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[0]);
        glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kWidth, kHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_renderbuffers[1]);
        // Keeps the order of frame.textures, so a recorded index is valid here too. This has to
        // come before the draws, because Prepare looks the names up.
        for (const RecordedTexture& t : frame.textures)
            m_textures.push_back(MakeTexture(t));
        for (const RecordedDraw& d : frame.draws) {
            // The first draw that is refused ends the construction with m_error set; what was made
            // before it is released by the destructor.
            if (!Prepare(d))
                return;
        }
        // Counter-clockwise counts as front, which the choice of cull face in Prepare relies on.
        glFrontFace(GL_CCW);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        m_pixels.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
    }
    ~CFloor()
    {
        // Without a context nothing was made, and the GL calls below would have no context to act
        // on.
        if (m_context == EGL_NO_CONTEXT)
            return;
        // GL deletes names in whichever context is current, so this one is made current before
        // anything is released.
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
        for (FloorDraw& d : m_draws) {
            glDeleteVertexArrays(1, &d.vao);
            glDeleteBuffers(2, d.buffers);
        }
        for (const FloorProgram& p : m_programs)
            glDeleteProgram(p.program);
        for (const auto& [key, sampler] : m_samplers)
            glDeleteSamplers(1, &sampler);
        glDeleteTextures(static_cast<GLsizei>(m_textures.size()), m_textures.data());
        glDeleteRenderbuffers(2, m_renderbuffers);
        glDeleteFramebuffers(1, &m_fbo);
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
    }
    const std::string& Error() const { return m_error; }

    // One frame: the depth clear, every draw, the read-back.
    void Frame(CStepClock& clock)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        // glClear obeys the depth mask and the scissor, and the last draw of the frame before may
        // have left either in the way. m_state is corrected by hand along with GL, or Apply would
        // later skip a change that is needed.
        glDepthMask(GL_TRUE);
        m_state.depthWrite = true;
        glDisable(GL_SCISSOR_TEST);
        m_state.scissor = false;
        glClear(GL_DEPTH_BUFFER_BIT);
        int step = -1;
        for (const FloorDraw& d : m_draws) {
            // Neighbouring draws of one step share a section. Steps 0, 0, 1, 0 open three
            // sections, and the clock adds the last one's time to step 0's total.
            if (d.step != step) {
                if (step >= 0)
                    clock.End();
                clock.Begin(m_stepNames[static_cast<std::size_t>(d.step)]);
                step = d.step;
            }
            Draw(d);
        }
        if (step >= 0)
            clock.End();
        clock.Begin("present");
        // The read-back takes the place of the disk's present, and leaves the picture for
        // ComparePictures.
        glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, m_pixels.data());
        clock.End();
    }
    const std::vector<std::uint8_t>& Pixels() const { return m_pixels; }

    // What each step asks of the rasteriser, from one frame: its draws and triangles,
    // the fragments shaded (GL_ARB_pipeline_statistics_query, where offered) and those
    // that passed the depth and alpha tests, both in whole views' worth of pixels.
    struct Census {
        int draws = 0;
        // A shaded value of -1 means that it could not be measured.
        double triangles = 0, shaded = -1, passed = 0;
    };
    // Draws one more frame with queries around each draw. Each query is waited for, which would
    // spoil the timings, so this is called only after the measured loop.
    std::map<std::string, Census> TakeCensus()
    {
        std::map<std::string, Census> census;
        const bool statistics = epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query");
        GLuint queries[2] = {};
        glGenQueries(2, queries);
        const double view = static_cast<double>(kWidth) * kHeight;
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glDepthMask(GL_TRUE);
        m_state.depthWrite = true;
        glDisable(GL_SCISSOR_TEST);
        m_state.scissor = false;
        glClear(GL_DEPTH_BUFFER_BIT);
        for (std::size_t i = 0; i < m_draws.size(); ++i) {
            const FloorDraw& d = m_draws[i];
            Census& c = census[m_stepNames[static_cast<std::size_t>(d.step)]];
            ++c.draws;
            // Undoes Count: a list of 30 gives 10 triangles, a strip or fan of 12 also gives 10;
            // points and lines count as none.
            c.triangles += d.mode == GL_TRIANGLES ? d.count / 3 : d.mode == GL_TRIANGLE_STRIP || d.mode == GL_TRIANGLE_FAN ? d.count - 2 : 0;
            glBeginQuery(GL_SAMPLES_PASSED, queries[0]);
            if (statistics)
                glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, queries[1]);
            Draw(d);
            glEndQuery(GL_SAMPLES_PASSED);
            GLuint64 passed = 0, shaded = 0;
            glGetQueryObjectui64v(queries[0], GL_QUERY_RESULT, &passed);
            // One view is 318 * 214 = 68052 pixels, so 136104 fragments passed read as 2.0 views.
            c.passed += static_cast<double>(passed) / view;
            if (statistics) {
                glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
                glGetQueryObjectui64v(queries[1], GL_QUERY_RESULT, &shaded);
                // The max turns the initial -1 into 0 before the first value is added.
                c.shaded = std::max(c.shaded, 0.0) + static_cast<double>(shaded) / view;
            }
        }
        glDeleteQueries(2, queries);
        return census;
    }

private:
    GLuint MakeTexture(const RecordedTexture& t)
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // The recorded rows have no padding, so the upload must not expect any, just as the
        // read-back did not.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (std::size_t level = 0; level < t.levels.size(); ++level)
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), t.internalFormat, t.levels[level].width,
                         t.levels[level].height, 0, t.format, t.type, t.levels[level].bytes.data());
        // The default maximum level is 1000, with which GL would treat a shorter chain as
        // incomplete when a mipmap filter samples it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(t.levels.size()) - 1);
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, t.swizzle);
        return name;
    }

    // One sampler object for each combination of the five states it is made from. A further state
    // taken into account has to go into the key too, or draws that differ in it would share a
    // sampler.
    GLuint Sampler(const RecordedDraw& d)
    {
        const auto& s = d.samp0;
        const auto key = std::make_tuple(s[D3DSAMP_MAGFILTER], s[D3DSAMP_MINFILTER], s[D3DSAMP_MIPFILTER],
                                         s[D3DSAMP_ADDRESSU], s[D3DSAMP_ADDRESSV]);
        auto it = m_samplers.find(key);
        if (it != m_samplers.end())
            return it->second;
        GLuint sampler = 0;
        glGenSamplers(1, &sampler);
        // D3DTEXF_LINEAR and the values above it, anisotropic among them, are all taken as linear.
        const bool minLinear = s[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        // Starts from blending between mip levels; no mip filter then means the base level only,
        // and a point filter the nearest level.
        GLint minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        if (s[D3DSAMP_MIPFILTER] == D3DTEXF_NONE)
            minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
        else if (s[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
            minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, Wrap(s[D3DSAMP_ADDRESSU]));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, Wrap(s[D3DSAMP_ADDRESSV]));
        m_samplers[key] = sampler;
        return sampler;
    }

    // Returns the index of the program for a key, building it on first use, or -1 when it does not
    // link. The layout matters to the shader text only through its normal flag, which the key
    // holds as well, so a program found by key suits the layout.
    int Program(const MaterialKey& key, const VertexLayout& layout)
    {
        auto it = m_programIndex.find(key);
        if (it != m_programIndex.end())
            return it->second;
        FloorProgram p;
        GLuint vs = Compile(GL_VERTEX_SHADER, VertexShader(key, layout));
        GLuint fs = Compile(GL_FRAGMENT_SHADER, FragmentShader(key));
        p.program = glCreateProgram();
        glAttachShader(p.program, vs);
        glAttachShader(p.program, fs);
        glLinkProgram(p.program);
        // GL keeps an attached shader alive until its program is deleted, so the two can be
        // released already.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
        if (!ok)
            return -1;
        auto loc = [&](const char* name) { return glGetUniformLocation(p.program, name); };
        p.uViewport = loc("uViewport");
        p.uWorldView = loc("uWorldView");
        p.uProj = loc("uProj");
        p.uMatDiffuse = loc("uMatDiffuse");
        p.uMatAmbient = loc("uMatAmbient");
        p.uMatEmissive = loc("uMatEmissive");
        p.uAmbient = loc("uAmbient");
        p.uLights = loc("uLights");
        p.uLightDiffuse = loc("uLightDiffuse");
        p.uLightAmbient = loc("uLightAmbient");
        p.uLightPos = loc("uLightPos");
        p.uLightDir = loc("uLightDir");
        p.uLightAtten = loc("uLightAtten");
        p.uAlphaRef = loc("uAlphaRef");
        m_programs.push_back(p);
        // An index and not a pointer, because m_programs can move its elements when it grows.
        const int index = static_cast<int>(m_programs.size()) - 1;
        m_programIndex[key] = index;
        return index;
    }

    // Returns false so that Prepare can refuse and leave in one statement.
    bool Refuse(const std::string& why)
    {
        m_error = "the floor does not draw " + why;
        return false;
    }

    // Turns a recorded draw into a FloorDraw, or refuses it when the floor could not draw it the
    // same way. Refusing matters for the comparison: a draw left out or drawn otherwise would make
    // the floor look cheaper than it is.
    bool Prepare(const RecordedDraw& r)
    {
        const VertexLayout l = Layout(r.fvf);
        if (!l.valid)
            return Refuse("FVF " + std::to_string(r.fvf));
        const auto& rs = r.rs;
        MaterialKey k;
        k.rhw = l.rhw;
        // Any value but 0 is refused, which also covers generated coordinates, since Direct3D
        // flags those in the upper bits of this state.
        if (r.texture >= 0 && r.tss0[D3DTSS_TEXCOORDINDEX] != 0)
            return Refuse("a second texture coordinate set");
        k.textured = r.texture >= 0;
        k.texCoords = l.texCount > 0;
        k.vertexDiffuse = l.diffuse;
        k.normal = l.normal;
        // Pre-transformed vertices skip transformation and lighting in Direct3D, so those states
        // are ignored and the key keeps its defaults; this also lets such draws share programs
        // whatever the states hold.
        if (!l.rhw) {
            const DWORD blend = rs[D3DRS_VERTEXBLEND];
            k.blendMatrices = blend >= D3DVBF_1WEIGHTS && blend <= D3DVBF_3WEIGHTS ? static_cast<int>(blend) + 1 : 1;
            k.blendIndexed = rs[D3DRS_INDEXEDVERTEXBLENDENABLE] && l.ubyte4;
            k.weights = l.weights;
            k.lit = rs[D3DRS_LIGHTING] != 0;
            if (k.lit) {
                if (rs[D3DRS_SPECULARENABLE])
                    return Refuse("specular light");
                // The vertex colour can replace a material colour only if the state allows it and
                // the vertex has one; otherwise the material is used, whatever the source states
                // say.
                const bool fromVertex = rs[D3DRS_COLORVERTEX] && l.diffuse;
                const bool diffuseFromVertex = fromVertex && rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
                const bool ambientFromVertex = fromVertex && rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
                if (fromVertex && rs[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1)
                    return Refuse("an emissive vertex colour");
                k.diffuseFromVertex = diffuseFromVertex;
                k.ambientFromVertex = ambientFromVertex;
            }
        }
        if (!StageProduct(r.tss0[D3DTSS_COLOROP], r.tss0[D3DTSS_COLORARG1], r.tss0[D3DTSS_COLORARG2], k.textured,
                          k.colorTex, k.colorDiffuse) ||
            !StageProduct(r.tss0[D3DTSS_ALPHAOP], r.tss0[D3DTSS_ALPHAARG1], r.tss0[D3DTSS_ALPHAARG2], k.textured,
                          k.alphaTex, k.alphaDiffuse))
            return Refuse("stage 0 operation " + std::to_string(r.tss0[D3DTSS_COLOROP]) + "/" +
                          std::to_string(r.tss0[D3DTSS_ALPHAOP]));
        // A disabled stage 0 ends the chain, so stage 1 matters only when stage 0 is on.
        if (r.tss0[D3DTSS_COLOROP] != D3DTOP_DISABLE && r.tss1[D3DTSS_COLOROP] != D3DTOP_DISABLE)
            return Refuse("a second texture stage");
        // A test that always passes is treated as no test, which spares the shader its discard.
        if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS) {
            if (rs[D3DRS_ALPHAFUNC] != D3DCMP_GREATEREQUAL)
                return Refuse("alpha test " + std::to_string(rs[D3DRS_ALPHAFUNC]));
            k.alphaTest = true;
        }
        // 0xF stands for all four channels being written.
        if (rs[D3DRS_COLORWRITEENABLE] != 0xF || rs[D3DRS_FILLMODE] != D3DFILL_SOLID || rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT)
            return Refuse("a colour mask, fill or shade mode");
        if (rs[D3DRS_ALPHABLENDENABLE] && (rs[D3DRS_SEPARATEALPHABLENDENABLE] || rs[D3DRS_SRCBLEND] >= D3DBLEND_BOTHSRCALPHA))
            return Refuse("this blend");

        FloorDraw d;
        auto step = std::find(m_stepNames.begin(), m_stepNames.end(), r.step);
        // When the name is new, the iterator is at the end and the difference is the current size,
        // just the index the name gets from the push_back below: 3 with three names present.
        d.step = static_cast<int>(step - m_stepNames.begin());
        if (step == m_stepNames.end())
            m_stepNames.push_back(r.step);
        d.program = Program(k, l);
        if (d.program < 0)
            return Refuse("a program that does not link");
        d.mode = Mode(r.type);
        d.count = Count(r.type, r.primitives);
        d.indexed = !r.indices.empty();
        d.indices32 = r.indices32;
        glGenVertexArrays(1, &d.vao);
        // The vertex array records the attribute pointers and the index buffer set up below, so
        // Draw has only to bind it.
        glBindVertexArray(d.vao);
        glGenBuffers(2, d.buffers);
        glBindBuffer(GL_ARRAY_BUFFER, d.buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.vertices.size()), r.vertices.data(), GL_STATIC_DRAW);
        const auto stride = static_cast<GLsizei>(r.stride);
        auto at = [](int offset) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset)); };
        glEnableVertexAttribArray(0);
        // With three components GL fills in w = 1; pre-transformed positions bring their fourth.
        glVertexAttribPointer(0, l.positionSize, GL_FLOAT, GL_FALSE, stride, at(0));
        if (l.weights > 0) {
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, std::min(l.weights, 4), GL_FLOAT, GL_FALSE, stride, at(l.weightsOffset));
        }
        if (l.ubyte4) {
            glEnableVertexAttribArray(2);
            // Not normalised, so an index byte of 7 reaches the shader as 7.0 and not as 7 / 255.
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, at(l.indicesOffset));
        }
        if (l.normal) {
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, at(l.normalOffset));
        }
        if (l.diffuse) {
            glEnableVertexAttribArray(4);
            // A D3DCOLOR lies in memory as blue, green, red, alpha; GL_BGRA puts the channels in
            // order, and normalising scales them to 0..1.
            glVertexAttribPointer(4, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(l.diffuseOffset));
        }
        if (l.texCount > 0) {
            glEnableVertexAttribArray(6);
            glVertexAttribPointer(6, std::min(l.texSize, 2), GL_FLOAT, GL_FALSE, stride, at(l.texOffset));
        }
        if (d.indexed) {
            // The index buffer binding is part of the vertex array, so it has to be made while
            // that array is bound.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.buffers[1]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.indices.size()), r.indices.data(), GL_STATIC_DRAW);
        }
        glBindVertexArray(0);
        // A draw without a texture keeps texture and sampler 0.
        if (k.textured) {
            d.texture = m_textures[static_cast<std::size_t>(r.texture)];
            d.sampler = Sampler(r);
        }

        FloorState& s = d.state;
        s.depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE;
        s.depthWrite = s.depthTest && rs[D3DRS_ZWRITEENABLE];
        s.depthFunc = Compare(rs[D3DRS_ZFUNC]);
        s.cull = rs[D3DRS_CULLMODE] == D3DCULL_CW || rs[D3DRS_CULLMODE] == D3DCULL_CCW;
        // The shaders store the picture upside down in GL's terms, which reverses the winding:
        // what Direct3D sees as clockwise is counter-clockwise here, and so a front face.
        s.cullFace = rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK;
        s.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
        s.src = Blend(rs[D3DRS_SRCBLEND]);
        s.dst = Blend(rs[D3DRS_DESTBLEND]);
        s.equation = Equation(rs[D3DRS_BLENDOP]);
        s.scissor = rs[D3DRS_SCISSORTESTENABLE] != 0;
        if (s.scissor) {
            // The box is cut to the view. Left -5 and right 100 give x 0 and width 100. A right
            // edge left of x0 is raised to x0, so the width becomes 0 and not negative, which
            // glScissor would reject.
            const LONG x0 = std::clamp<LONG>(r.scissor.left, 0, kWidth), y0 = std::clamp<LONG>(r.scissor.top, 0, kHeight);
            s.scissorBox[0] = x0;
            s.scissorBox[1] = y0;
            s.scissorBox[2] = std::clamp<LONG>(r.scissor.right, x0, kWidth) - x0;
            s.scissorBox[3] = std::clamp<LONG>(r.scissor.bottom, y0, kHeight) - y0;
        }
        d.viewport[0] = static_cast<GLint>(r.viewport.X);
        d.viewport[1] = static_cast<GLint>(r.viewport.Y);
        d.viewport[2] = static_cast<GLint>(r.viewport.Width);
        d.viewport[3] = static_cast<GLint>(r.viewport.Height);
        d.depthRange[0] = r.viewport.MinZ;
        d.depthRange[1] = r.viewport.MaxZ;
        // Stays on the 0 to 255 scale, like the rounded alpha it is compared with in the shader.
        d.alphaRef = static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF);
        if (!l.rhw) {
            for (const D3DMATRIX& world : r.world) {
                // World and view are joined here once, so replaying a draw has no matrix work to
                // do.
                const D3DMATRIX wv = Multiply(world, r.view);
                d.worldView.insert(d.worldView.end(), &wv.m[0][0], &wv.m[0][0] + 16);
            }
            std::memcpy(d.proj, &r.proj.m[0][0], sizeof d.proj);
        }
        if (k.lit) {
            // Direct3D's material colours are four floats in RGBA order, the layout of a vec4.
            std::memcpy(d.matDiffuse, &r.material.Diffuse, sizeof d.matDiffuse);
            std::memcpy(d.matAmbient, &r.material.Ambient, sizeof d.matAmbient);
            std::memcpy(d.matEmissive, &r.material.Emissive, sizeof d.matEmissive);
            ToFloats(rs[D3DRS_AMBIENT], d.ambient);
            const D3DMATRIX& v = r.view;
            // Lights are moved into view space, where the shader has the vertex position and the
            // normal.
            for (const D3DLIGHT9& light : r.lights) {
                if (light.Type == D3DLIGHT_SPOT)
                    return Refuse("a spot light");
                const int i = d.lights++;
                std::memcpy(d.lightDiffuse[i], &light.Diffuse, sizeof(float) * 4);
                std::memcpy(d.lightAmbient[i], &light.Ambient, sizeof(float) * 4);
                const D3DVECTOR& p = light.Position;
                // A position takes the view's translation from the fourth row; the direction below
                // must not, as it only turns.
                d.lightPos[i][0] = p.x * v._11 + p.y * v._21 + p.z * v._31 + v._41;
                d.lightPos[i][1] = p.x * v._12 + p.y * v._22 + p.z * v._32 + v._42;
                d.lightPos[i][2] = p.x * v._13 + p.y * v._23 + p.z * v._33 + v._43;
                // The type travels in w, where the shader tells directional lights from point
                // lights.
                d.lightPos[i][3] = static_cast<float>(light.Type);
                const D3DVECTOR& q = light.Direction;
                float dir[3] = {q.x * v._11 + q.y * v._21 + q.z * v._31, q.x * v._12 + q.y * v._22 + q.z * v._32,
                                q.x * v._13 + q.y * v._23 + q.z * v._33};
                const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
                for (int c = 0; c < 3; ++c)
                    d.lightDir[i][c] = len > 0 ? dir[c] / len : 0.0f;
                d.lightAtten[i][0] = light.Attenuation0;
                d.lightAtten[i][1] = light.Attenuation1;
                d.lightAtten[i][2] = light.Attenuation2;
                d.lightAtten[i][3] = light.Type == D3DLIGHT_DIRECTIONAL ? 0.0f : light.Range;
            }
        }
        m_draws.push_back(std::move(d));
        return true;
    }

    // Changes only what differs from m_state, so m_state has to mirror GL: state set anywhere else
    // has to be written there too.
    void Apply(const FloorState& s)
    {
        auto enable = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
        if (s.depthTest != m_state.depthTest)
            enable(GL_DEPTH_TEST, s.depthTest);
        if (s.depthWrite != m_state.depthWrite)
            glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
        if (s.depthFunc != m_state.depthFunc)
            glDepthFunc(s.depthFunc);
        if (s.cull != m_state.cull)
            enable(GL_CULL_FACE, s.cull);
        if (s.cullFace != m_state.cullFace)
            glCullFace(s.cullFace);
        if (s.blend != m_state.blend)
            enable(GL_BLEND, s.blend);
        if (s.src != m_state.src || s.dst != m_state.dst)
            glBlendFunc(s.src, s.dst);
        if (s.equation != m_state.equation)
            glBlendEquation(s.equation);
        if (s.scissor != m_state.scissor)
            enable(GL_SCISSOR_TEST, s.scissor);
        if (s.scissor && std::memcmp(s.scissorBox, m_state.scissorBox, sizeof s.scissorBox) != 0)
            glScissor(s.scissorBox[0], s.scissorBox[1], s.scissorBox[2], s.scissorBox[3]);
        m_state = s;
    }

    // Replays one draw. Program, texture, sampler and viewport are compared with what the last
    // draw left, while the uniforms are set each time, since draws that share a program can have
    // different values.
    void Draw(const FloorDraw& d)
    {
        Apply(d.state);
        if (std::memcmp(d.viewport, m_viewport, sizeof m_viewport) != 0) {
            glViewport(d.viewport[0], d.viewport[1], d.viewport[2], d.viewport[3]);
            glDepthRange(d.depthRange[0], d.depthRange[1]);
            std::memcpy(m_viewport, d.viewport, sizeof m_viewport);
        }
        const FloorProgram& p = m_programs[static_cast<std::size_t>(d.program)];
        if (d.program != m_program) {
            glUseProgram(p.program);
            m_program = d.program;
        }
        glUniform4f(p.uViewport, static_cast<float>(d.viewport[0]), static_cast<float>(d.viewport[1]),
                    static_cast<float>(d.viewport[2]), static_cast<float>(d.viewport[3]));
        // Programs for pre-transformed vertices have no such uniform. The matrices are stored by
        // rows for row vectors; uploaded without transposing, GL takes the rows as columns, just
        // what the shader's matrix * vector needs. Three matrices are 48 floats.
        if (p.uWorldView >= 0)
            glUniformMatrix4fv(p.uWorldView, static_cast<GLsizei>(d.worldView.size() / 16), GL_FALSE, d.worldView.data());
        if (p.uProj >= 0)
            glUniformMatrix4fv(p.uProj, 1, GL_FALSE, d.proj);
        // uLights stands for the whole lighting block: a program without it has no material
        // uniforms to set either.
        if (p.uLights >= 0) {
            glUniform4fv(p.uMatDiffuse, 1, d.matDiffuse);
            glUniform4fv(p.uMatAmbient, 1, d.matAmbient);
            glUniform4fv(p.uMatEmissive, 1, d.matEmissive);
            glUniform4fv(p.uAmbient, 1, d.ambient);
            glUniform1i(p.uLights, d.lights);
            if (d.lights > 0) {
                glUniform4fv(p.uLightDiffuse, d.lights, &d.lightDiffuse[0][0]);
                glUniform4fv(p.uLightAmbient, d.lights, &d.lightAmbient[0][0]);
                glUniform4fv(p.uLightPos, d.lights, &d.lightPos[0][0]);
                glUniform4fv(p.uLightDir, d.lights, &d.lightDir[0][0]);
                glUniform4fv(p.uLightAtten, d.lights, &d.lightAtten[0][0]);
            }
        }
        if (p.uAlphaRef >= 0)
            glUniform1f(p.uAlphaRef, d.alphaRef);
        // Unit 0 is the active one in a fresh context, and the uTexture uniform starts at 0, so
        // neither has to be set.
        if (d.texture != m_texture) {
            glBindTexture(GL_TEXTURE_2D, d.texture);
            m_texture = d.texture;
        }
        if (d.sampler != m_sampler) {
            glBindSampler(0, d.sampler);
            m_sampler = d.sampler;
        }
        glBindVertexArray(d.vao);
        // The null pointer is an offset of 0 into the index buffer that the vertex array holds.
        if (d.indexed)
            glDrawElements(d.mode, d.count, d.indices32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
        else
            glDrawArrays(d.mode, 0, d.count);
    }

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    GLuint m_fbo = 0, m_renderbuffers[2] = {};
    std::vector<GLuint> m_textures;
    std::map<std::tuple<DWORD, DWORD, DWORD, DWORD, DWORD>, GLuint> m_samplers;
    std::vector<FloorProgram> m_programs;
    std::map<MaterialKey, int> m_programIndex;
    std::vector<FloorDraw> m_draws;
    std::vector<std::string> m_stepNames;
    std::vector<std::uint8_t> m_pixels;
    std::string m_error;
    // What the last draw left set (GL's defaults to begin with).
    FloorState m_state;
    // Not a viewport a draw would have, so the first draw sets it; m_program starts at -1 for the
    // same reason.
    GLint m_viewport[4] = {-1, -1, -1, -1};
    int m_program = -1;
    GLuint m_texture = 0, m_sampler = 0;
};

// How far the floor's picture is from the disk's: the mean and largest difference of a
// colour channel, in levels of 255.
void ComparePictures(benchmark::State& state, const std::vector<std::uint8_t>& disk, const std::vector<std::uint8_t>& floor)
{
    // No picture, or one of another size, leaves the two counters out instead of comparing pixels
    // that do not belong together.
    if (disk.size() != floor.size() || disk.empty())
        return;
    double sum = 0;
    int largest = 0;
    std::size_t samples = 0;
    for (std::size_t i = 0; i < disk.size(); ++i) {
        // Each fourth byte is alpha, which the floor's colour buffer does not even store.
        if (i % 4 == 3)
            continue;
        const int d = std::abs(static_cast<int>(disk[i]) - static_cast<int>(floor[i]));
        sum += d;
        largest = std::max(largest, d);
        ++samples;
    }
    state.counters["picture mean diff"] = sum / static_cast<double>(samples);
    state.counters["picture max diff"] = largest;
}

// Replays the recorded frame and reports the same step counters as BM_StepsDisk, then adds how
// close the picture came and what each step asked for.
void BM_StepsFloor(benchmark::State& state)
{
    const bool opening = state.range(0) != 0;
    // The disk runs in here the first time and is gone again before the floor makes its context.
    const RecordedFrame& frame = Recorded(opening);
    if (!frame.unsupported.empty()) {
        state.SkipWithError(frame.unsupported.c_str());
        return;
    }
    CFloor floor(frame);
    if (!floor.Error().empty()) {
        state.SkipWithError(floor.Error().c_str());
        return;
    }
    CStepClock clock;
    // These frames warm up programs and caches. They run without StartFrame, so their times mean
    // nothing, and the Reset drops them.
    for (int i = 0; i < 5; ++i)
        floor.Frame(clock);
    clock.Reset();
    // At the disk's pace: its Present waits for the display's 60 Hz, and a frame that
    // starts after a rest finds colder caches and sleeping rasteriser threads (about 8 %
    // more processor time than frames drawn back to back).
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        clock.StartFrame();
        floor.Frame(clock);
        clock.EndFrame();
        // 1000000 / 60 is 16666 in whole microseconds. Each deadline is counted from the one
        // before and not from now, so a late wake-up does not add up; after a slow frame the sleep
        // returns at once until the pace is caught up. The sleep lies after EndFrame, so no step
        // is charged for it.
        next += std::chrono::microseconds(1000000 / 60);
        std::this_thread::sleep_until(next);
    }
    ReportSteps(state, clock, static_cast<double>(state.iterations()));
    // Compares with the last timed frame, which replays the same draws as the others.
    ComparePictures(state, frame.picture, floor.Pixels());
    state.counters["draws"] = static_cast<double>(frame.draws.size());
    for (const auto& [step, c] : floor.TakeCensus()) {
        state.counters[step + " draws"] = c.draws;
        state.counters[step + " triangles"] = c.triangles;
        // Shows -1 where the statistics query is not offered.
        state.counters[step + " shaded views"] = c.shaded;
        state.counters[step + " passed views"] = c.passed;
    }
    state.SetLabel(opening ? "plain OpenGL, opening iris" : "plain OpenGL");
}
// At the 60 Hz pace these 300 frames take about 5 seconds of wall time, most of it sleep if the
// frames are quick; the step counters leave that out.
BENCHMARK(BM_StepsFloor)->Name("BM_Steps/floor")->Arg(0)->Iterations(300)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepsFloor)->Name("BM_Steps/floor/opening")->Arg(1)->Iterations(150)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

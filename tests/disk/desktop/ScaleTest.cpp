// The disk shown at twice its size on a real X server (Xvfb of its own, openbox where a
// window manager matters): the scale chosen by --scale and by the display's resolution,
// sharp pixels, the shape, and clicks and drags at the display's size.
#include "disk/skin/SkinLayout.h"
#include "tests/support/XDesktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using namespace xdesktop;

constexpr const char* kTitle = "thornwick - velmor";

// A server of 1600 x 1000 at the given resolution; each input event is given time to
// arrive before the next.
bool StartServer(XServer& server, int dpi, bool windowManager)
{
    server.inputPause = 100ms;
    return server.Start(ServerSetup{.width = 1600, .height = 1000, .dpi = dpi, .windowManager = windowManager});
}

// The disk with the given options and its scene; waits for its window on the server.
class Disk {
public:
    Disk(XServer& server, const std::vector<std::string>& options)
        : m_server(server), m_process(server, "disk-scale-", options, true)
    {
    }
    // True once the window is on screen and drawing its frames (the scroller moves).
    bool Shown()
    {
        if (m_process.Pid() <= 0 ||
            !WaitFor([&] { return (m_window = m_server.Find(kTitle)) && m_server.Viewable(m_window); }, 60s))
            return false;
        return WaitFor(
            [&] {
                const auto before = Grab();
                std::this_thread::sleep_for(150ms);
                return !before.empty() && before != Grab();
            },
            10s);
    }
    Window Handle() const { return m_window; }
    XRectangle Geometry() { return m_server.Geometry(m_window); }
    std::vector<unsigned long> Grab()
    {
        const XRectangle at = Geometry();
        return m_server.Grab(at.x, at.y, at.width, at.height);
    }
    // The exit code once the disk has ended within `limit`.
    std::optional<int> WaitEnd(std::chrono::milliseconds limit)
    {
        const std::optional<int> status = m_process.WaitEnd(limit);
        if (!status)
            return std::nullopt;
        return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }
    std::string Output() const { return m_process.Output(); }

private:
    XServer& m_server;
    DiskProcess m_process;
    Window m_window = 0;
};

// The scale the display's resolution and the options choose, seen as the window's size.
struct ScaleCase {
    int dpi;                  // the X server's resolution (Xvfb -dpi)
    const char* resources;    // the desktop's resources on the root window, or null
    std::vector<std::string> options;
    int scale;
};

class ChosenScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ChosenScaleTest, TheWindowHasTheSkinsSizeTimesTheScale)
{
    const ScaleCase& c = GetParam();
    XServer server;
    if (!StartServer(server, c.dpi, false))
        GTEST_SKIP() << "Xvfb cannot be started";
    if (c.resources) {
        // What a desktop's settings daemon (or xrdb) leaves on the root window.
        const std::string text = c.resources;
        XChangeProperty(server.Dpy(), DefaultRootWindow(server.Dpy()), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
        XSync(server.Dpy(), False);
    }
    Disk disk(server, c.options);
    ASSERT_TRUE(disk.Shown()) << disk.Output();
    const XRectangle size = disk.Geometry();
    EXPECT_EQ(size.width, skin::SKIN_WIDTH * c.scale);
    EXPECT_EQ(size.height, skin::SKIN_HEIGHT * c.scale);
}

std::string CaseName(const ::testing::TestParamInfo<ScaleCase>& info)
{
    std::string name = std::to_string(info.param.dpi) + "dpi";
    if (info.param.resources)
        name += "Xft" + std::to_string(info.index);
    for (const std::string& option : info.param.options)
        name += option == "--scale" ? "Scale" : option;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Displays, ChosenScaleTest,
                         ::testing::Values(ScaleCase{96, nullptr, {}, 1}, ScaleCase{143, nullptr, {}, 1},
                                           ScaleCase{144, nullptr, {}, 2}, ScaleCase{192, nullptr, {}, 2},
                                           ScaleCase{192, nullptr, {"--scale", "1"}, 1},
                                           ScaleCase{96, nullptr, {"--scale", "2"}, 2},
                                           // The desktop's Xft.dpi goes before the server's claim.
                                           ScaleCase{96, "Xft.antialias:\t1\nXft.dpi:\t192\n", {}, 2},
                                           ScaleCase{192, "Xft.dpi: 96\n", {}, 1},
                                           ScaleCase{96, "Xft.dpi:\t144", {"--scale", "1"}, 1}),
                         CaseName);

// At scale 2 under a window manager: every pixel of the disk (artwork and 3D view) a
// 2 x 2 block, the shape the scale-1 shape doubled, a drag moving the window by the
// pointer's travel, and buttons answering at twice their coordinates.
TEST(Scale, TwiceTheSizeIsTheSameDiskWithEveryPixelDoubled)
{
    XServer server;
    if (!StartServer(server, 96, true))
        GTEST_SKIP() << "Xvfb or openbox cannot be started";
    std::vector<bool> single;
    {
        Disk disk(server, {"--scale", "1"});
        ASSERT_TRUE(disk.Shown()) << disk.Output();
        single = server.Shape(disk.Handle(), skin::SKIN_WIDTH, skin::SKIN_HEIGHT);
    }
    Disk disk(server, {"--scale", "2"});
    ASSERT_TRUE(disk.Shown()) << disk.Output();
    const int w = skin::SKIN_WIDTH * 2, h = skin::SKIN_HEIGHT * 2;
    ASSERT_EQ(disk.Geometry().width, w);
    ASSERT_EQ(disk.Geometry().height, h);

    const std::vector<bool> shape = server.Shape(disk.Handle(), w, h);
    int outside = 0, mismatches = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool in = shape[static_cast<std::size_t>(y) * w + x];
            outside += in ? 0 : 1;
            mismatches += in == single[static_cast<std::size_t>(y / 2) * skin::SKIN_WIDTH + x / 2] ? 0 : 1;
        }
    EXPECT_GT(outside, 0) << "the window is shaped";
    EXPECT_EQ(mismatches, 0) << "the shape is the scale-1 shape doubled";

    // Each 2 x 2 block of the window's pixels is one colour, and the 3D view shows more
    // than one colour.
    const std::vector<unsigned long> pixels = disk.Grab();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(w) * h);
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * w + x]; };
    int blurred = 0;
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2)
            if (at(x + 1, y) != at(x, y) || at(x, y + 1) != at(x, y) || at(x + 1, y + 1) != at(x, y))
                ++blurred;
    EXPECT_EQ(blurred, 0) << "blocks of more than one colour";
    const unsigned long viewCentre = at((skin::VIEW_LEFT + skin::VIEW_WIDTH / 2) * 2, (skin::VIEW_TOP + 60) * 2);
    bool varied = false;
    for (int y = skin::VIEW_TOP * 2; y < (skin::VIEW_TOP + skin::VIEW_MASK_HEIGHT) * 2 && !varied; ++y)
        for (int x = skin::VIEW_LEFT * 2; x < (skin::VIEW_LEFT + skin::VIEW_WIDTH) * 2 && !varied; ++x)
            varied = at(x, y) != viewCentre;
    EXPECT_TRUE(varied) << "the 3D view is drawn";

    // Dragged by the bark (one pixel past the previous button) with even and odd travels.
    const int barkX = (skin::kButtons[skin::BUTTON_PREV].left - 1) * 2, barkY = skin::kButtons[skin::BUTTON_PREV].bottom * 2;
    for (const auto& [dx, dy] : {std::pair{100, 60}, std::pair{-41, 37}}) {
        SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
        const XRectangle before = disk.Geometry();
        server.MoveTo(before.x + barkX, before.y + barkY);
        server.Button(true);
        server.MoveTo(before.x + barkX + dx / 2, before.y + barkY + dy / 2);
        server.MoveTo(before.x + barkX + dx, before.y + barkY + dy);
        server.Button(false);
        // The window keeps its own pixel grid: it moves by the travel rounded to whole
        // window pixels, never more than one display pixel off.
        EXPECT_TRUE(WaitFor(
            [&] {
                const XRectangle now = disk.Geometry();
                return std::abs(now.x - (before.x + dx)) <= 1 && std::abs(now.y - (before.y + dy)) <= 1;
            },
            5s))
            << "now at " << disk.Geometry().x << "," << disk.Geometry().y << " from " << before.x << "," << before.y;
    }

    // Buttons at twice their coordinates: minimise, then close.
    const auto click = [&](int button) {
        const XRectangle now = disk.Geometry();
        const skin::CBox& r = skin::kButtons[button];
        server.MoveTo(now.x + (r.left + r.right), now.y + (r.top + r.bottom));
        server.Button(true);
        server.Button(false);
    };
    click(skin::BUTTON_MINIMISE);
    EXPECT_TRUE(WaitFor([&] { return server.Iconic(disk.Handle()); }, 5s)) << "minimised";
    server.Activate(disk.Handle());
    ASSERT_TRUE(WaitFor([&] { return server.Viewable(disk.Handle()) && !server.Iconic(disk.Handle()); }, 5s));
    std::this_thread::sleep_for(300ms);
    click(skin::BUTTON_CLOSE);
    EXPECT_EQ(disk.WaitEnd(20s), 1) << "closed its normal way: " << disk.Output();
}

} // namespace

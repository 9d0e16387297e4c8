// The disk under compositing desktops: weston's headless compositor with XWayland, as a
// session of GNOME, KDE or weston runs X programs (the compositor draws the window
// without its X shape; what it shows comes from its own screenshots), and mutter with the
// disk as a native Wayland program.
#include "tests/support/Mutter.h"
#include "tests/support/Weston.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace xdesktop;

const char* const kTitle = "thornwick - velmor";

int Channel(std::uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// The desktop's own pixel, perhaps under the compositor's shadow (weston puts one of at
// most 45 % black behind every undecorated window): never lighter, at most half darker.
bool DesktopShowsThrough(std::uint32_t shown, std::uint32_t desktop)
{
    for (int shift : {0, 8, 16}) {
        const int s = Channel(shown, shift), d = Channel(desktop, shift);
        if (s > d + 6 || s < d / 2 - 6)
            return false;
    }
    return true;
}

bool Differs(std::uint32_t a, std::uint32_t b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > 24)
            return true;
    return false;
}

TEST(UnderWestonXWayland, TheDesktopShowsWhereTheArtworkIsNotAndTheArtworkWhereItIs)
{
    Weston weston;
    if (!weston.Start(true))
        GTEST_SKIP() << "weston with XWayland cannot be started\n" << weston.LogText();
    // The shell fades its background in after the compositor starts: the desktop is the
    // same in two screenshots a moment apart.
    std::optional<Screenshot> desktop, before;
    ASSERT_TRUE(WaitFor(
        [&] {
            before = std::move(desktop);
            std::this_thread::sleep_for(300ms);
            desktop = weston.Shoot();
            return desktop && before && desktop->pixels == before->pixels &&
                   desktop->At(desktop->width / 2, desktop->height / 2) != 0xFF000000u;
        },
        30s))
        << "no screenshot of the desktop";
    XServer server;
    ASSERT_TRUE(server.Attach(weston.XDisplay()));
    DiskProcess disk(weston.Environment(), "disk-compositor-", {}, false, {});
    ASSERT_GT(disk.Pid(), 0);
    const Window window = server.WaitForViewable(kTitle, 60s);
    ASSERT_NE(window, 0u) << disk.Output();
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(server.Dpy(), window, &attributes));
    EXPECT_EQ(attributes.depth, 32) << "a visual with alpha";
    // Past the opening iris, frames drawn.
    std::this_thread::sleep_for(3s);
    const std::optional<Screenshot> shot = weston.Shoot();
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(shot->width, desktop->width);
    const XRectangle at = server.Geometry(window);
    const std::vector<bool> mask = server.Shape(window, at.width, at.height);
    long outside = 0, throughOutside = 0, inside = 0, artworkInside = 0;
    for (int y = 0; y < at.height; ++y) {
        for (int x = 0; x < at.width; ++x) {
            const int sx = at.x + x, sy = at.y + y;
            if (sx < 0 || sy < 0 || sx >= shot->width || sy >= shot->height)
                continue;
            if (!mask[static_cast<std::size_t>(y) * at.width + x]) {
                ++outside;
                throughOutside += DesktopShowsThrough(shot->At(sx, sy), desktop->At(sx, sy)) ? 1 : 0;
            } else {
                ++inside;
                artworkInside += Differs(shot->At(sx, sy), desktop->At(sx, sy)) ? 1 : 0;
            }
        }
    }
    ASSERT_GT(outside, 1000) << "the window at " << at.x << "," << at.y << " has its shape";
    EXPECT_GE(throughOutside, outside * 99 / 100) << "of " << outside << " pixels outside the artwork";
    EXPECT_GE(artworkInside, inside * 9 / 10) << "of " << inside << " pixels of the artwork";
}

// What differs from the desktop in a screen grab: the window, as far as it shows.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < left; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

Box Changed(const std::vector<unsigned long>& shot, const std::vector<unsigned long>& desktop, int width)
{
    Box box;
    for (std::size_t i = 0; i < shot.size() && i < desktop.size(); ++i) {
        if (!Differs(static_cast<std::uint32_t>(shot[i]), static_cast<std::uint32_t>(desktop[i])))
            continue;
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
    }
    return box;
}

// The disk's own words in its output, without the protocol trace.
std::string Said(const std::string& output)
{
    std::istringstream in(output);
    std::string said, line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] != '[')
            said += line + "\n";
    }
    return said;
}

std::size_t Count(const std::string& text, const std::regex& pattern)
{
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

// The disk as a native Wayland program (no X display) under mutter; the protocol trace
// (WAYLAND_DEBUG=client) says what it asked of the compositor.
TEST(UnderMutterNatively, TheWindowIsUndecoratedShapedForInputTransparentOutsideItsArtworkMovedByTheCompositorAndEndsWithIt)
{
    XServer server;
    if (!server.Start(ServerSetup{}))
        GTEST_SKIP() << "Xvfb cannot be started";
    Mutter mutter;
    if (!mutter.Start(server.Name()))
        GTEST_SKIP() << "mutter cannot be started\n" << mutter.LogText();
    // Its output: the one large window on the server.
    Window output = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(server.Dpy(), DefaultRootWindow(server.Dpy()), &root, &parent, &children, &count))
                return false;
            for (unsigned i = 0; i < count && !output; ++i) {
                if (server.Viewable(children[i]) && server.Geometry(children[i]).width >= 640)
                    output = children[i];
            }
            if (children)
                XFree(children);
            return output != 0;
        },
        30s))
        << mutter.LogText();
    const XRectangle area = server.Geometry(output);
    auto grab = [&] { return server.Grab(area.x, area.y, area.width, area.height); };
    std::vector<unsigned long> desktop, before;
    ASSERT_TRUE(WaitFor(
        [&] {
            before = std::move(desktop);
            std::this_thread::sleep_for(300ms);
            desktop = grab();
            return !desktop.empty() && desktop == before;
        },
        30s))
        << "the compositor's desktop does not settle";

    DiskProcess disk(mutter.Environment(), "disk-native-", {}, false, {"WAYLAND_DEBUG=client"});
    ASSERT_GT(disk.Pid(), 0);
    // Past the opening iris, frames drawn.
    ASSERT_TRUE(WaitFor([&] { return !Changed(grab(), desktop, area.width).Empty(); }, 60s))
        << Said(disk.Output()) << mutter.LogText();
    std::this_thread::sleep_for(3s);
    const std::vector<unsigned long> shot = grab();
    const Box box = Changed(shot, desktop, area.width);
    // The artwork reaches nearly to every edge of its 530 x 356 window; a toolkit's frame
    // (title bar, shadow) would make it larger.
    EXPECT_LE(box.Width(), 530);
    EXPECT_LE(box.Height(), 356);
    EXPECT_GE(box.Width(), 480);
    EXPECT_GE(box.Height(), 320);
    long through = 0, artwork = 0, all = 0;
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * area.width + x;
            const auto shown = static_cast<std::uint32_t>(shot[i]), under = static_cast<std::uint32_t>(desktop[i]);
            ++all;
            through += DesktopShowsThrough(shown, under) && !Differs(shown, under) ? 1 : 0;
            artwork += Differs(shown, under) ? 1 : 0;
        }
    }
    // Opaque, the corners and the gaps around the sign would be black.
    EXPECT_GE(through, all / 10) << "of " << all << " pixels around the artwork";
    EXPECT_GE(artwork, all * 6 / 10) << "of " << all;

    const std::string trace = disk.Output();
    // The window's buffers carry alpha: shared-memory buffers of format 0 (ARGB8888), none
    // without it; no part of the window is declared opaque, and nothing is drawn around it.
    EXPECT_GT(Count(trace, std::regex(R"(create_buffer\(new id wl_buffer@\d+, \d+, 530, 356, \d+, 0\))")), 0u);
    EXPECT_EQ(Count(trace, std::regex(R"(create_buffer\(new id wl_buffer@\d+, \d+, \d+, \d+, \d+, [1-9]\d*\))")), 0u);
    EXPECT_EQ(Count(trace, std::regex(R"(set_opaque_region\(wl_region@)")), 0u);
    EXPECT_EQ(Count(trace, std::regex(R"(get_subsurface\()")), 0u) << "a toolkit's frame";
    // Pointer input only where the artwork is: the window's region as the input region.
    EXPECT_GT(Count(trace, std::regex(R"(set_input_region\(wl_region@)")), 0u);
    EXPECT_GT(Count(trace, std::regex(R"(wl_region@\d+\.add\()")), 100u);

    // A press on the artwork (the sign with the disk's name, at the top of it) hands the
    // move to the compositor, which moves the window by the pointer's travel.
    const ScreenPoint press{area.x + (box.left + box.right) / 2, area.y + box.top + 12};
    const ScreenPoint travel{-90, 70};
    server.Drag(press, travel, 200ms);
    // The artwork's pixels (the frame is still; the view and the scroller move) are
    // found again shifted by the travel.
    auto sameShifted = [&](const std::vector<unsigned long>& after) {
        long artworkPixels = 0, found = 0;
        for (int y = box.top; y <= box.bottom; ++y) {
            for (int x = box.left; x <= box.right; ++x) {
                const int tx = x + travel.x, ty = y + travel.y;
                const std::size_t i = static_cast<std::size_t>(y) * area.width + x;
                if (!Differs(static_cast<std::uint32_t>(shot[i]), static_cast<std::uint32_t>(desktop[i])) || tx < 0 ||
                    ty < 0 || tx >= area.width || ty >= area.height)
                    continue;
                ++artworkPixels;
                const std::size_t j = static_cast<std::size_t>(ty) * area.width + tx;
                found += Differs(static_cast<std::uint32_t>(after[j]), static_cast<std::uint32_t>(shot[i])) ? 0 : 1;
            }
        }
        return artworkPixels > 0 && found >= artworkPixels * 8 / 10;
    };
    EXPECT_TRUE(WaitFor([&] { return sameShifted(grab()); }, 5s)) << "the window did not move by the travel";
    EXPECT_EQ(Count(disk.Output(), std::regex(R"(xdg_toplevel@\d+\.move\(wl_seat@)")), 1u);

    // The compositor gone: the disk ends its own way, at once.
    mutter.Kill();
    const auto killed = std::chrono::steady_clock::now();
    const std::optional<int> status = disk.WaitEnd(10s);
    ASSERT_TRUE(status.has_value()) << "the disk outlived its compositor";
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 2s);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
}

// The compositor killed while the disk starts (connecting, making and showing its
// window, the opening iris) and while it plays: every round ends at once, never waiting
// for an answer that cannot come. SDL 2.26 itself can fault when the connection breaks
// inside its video start-up; the disk then ends with its crash report (255).
TEST(UnderMutterNatively, TheCompositorKilledAtAnyMomentEndsTheDisk)
{
    XServer server;
    if (!server.Start(ServerSetup{}))
        GTEST_SKIP() << "Xvfb cannot be started";
    for (const auto after : {100ms, 300ms, 600ms, 1500ms, 4000ms}) {
        SCOPED_TRACE(std::to_string(after.count()) + " ms");
        Mutter mutter;
        if (!mutter.Start(server.Name()))
            GTEST_SKIP() << "mutter cannot be started\n" << mutter.LogText();
        DiskProcess disk(mutter.Environment(), "disk-native-", {}, false, {});
        ASSERT_GT(disk.Pid(), 0);
        std::this_thread::sleep_for(after);
        mutter.Kill();
        const std::optional<int> status = disk.WaitEnd(3s);
        ASSERT_TRUE(status.has_value()) << "the disk outlived its compositor\n" << disk.Output();
        ASSERT_TRUE(WIFEXITED(*status)) << disk.Output();
        EXPECT_TRUE(WEXITSTATUS(*status) == 1 || WEXITSTATUS(*status) == 255) << disk.Output();
    }
}

} // namespace

// The disk under a compositing desktop: weston's headless compositor with XWayland, as a
// session of GNOME, KDE or weston runs X programs. The compositor draws the window
// without its X shape; what it shows comes from its own screenshots.
#include "tests/support/Weston.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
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

} // namespace

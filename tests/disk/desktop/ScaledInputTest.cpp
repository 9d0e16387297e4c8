// The disk at scale 2 in the test's process (offscreen driver): what the window shows is
// its image with every pixel doubled, and a click lands on the button drawn under it, at
// twice the button's coordinates. Its own program: the scale is fixed when the display
// opens, once a process.
#include "tests/support/DiskSession.h"

#include "disk/skin/SkinLayout.h"
#include "win32/DisplayScale.h"
#include "win32/Present.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace {

// The three player values a button can change, compared as one, so a single EXPECT_EQ catches a
// wrong song as well as a wrong flag.
struct Played {
    int song;
    bool stopped;
    bool paused;
    bool operator==(const Played&) const = default;
};

// Lets a failed comparison print as {song 1, stopped, paused} instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Played& p)
{
    return out << "{song " << p.song << (p.stopped ? ", stopped" : "") << (p.paused ? ", paused" : "") << "}";
}

TEST(ScaledInput, ClicksAtTwiceAButtonsCoordinatesRunThatButtonAndPixelsAreDoubled)
{
    Win32SetDisplayScale(2);
    disktest::DiskSession disk("disk_scaled_");
    const auto state = [&] {
        return disk.Read<Played>([](CMainWindow& w) { return Played{w.Player().GetSong(), w.Player().IsStopped(), w.Player().IsPaused()}; });
    };
    // Starting each click from song 1, playing, makes the rows independent of their order. Song 1
    // also has a neighbour on both sides, 0 and 2, so no row depends on the playlist wrapping.
    const auto prepare = [&] {
        disk.OnUi([&] {
            disk.Window().Player().LoadSong(1);
            disk.Window().Player().Play();
        });
    };
    const int result = disk.Run([&] {
        EXPECT_EQ(Win32DisplayScale(), 2);
        struct Row {
            int button;
            Played expected;
        };
        // Stop is expected to set the paused flag too, while previous and next leave the new song
        // playing.
        const Row rows[] = {
            {skin::BUTTON_PREV, {0, false, false}},
            {skin::BUTTON_PAUSE, {1, false, true}},
            {skin::BUTTON_STOP, {1, true, true}},
            {skin::BUTTON_NEXT, {2, false, false}},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.button);
            const skin::CBox& box = skin::kButtons[row.button];
            // The edges are added and not halved: a box from 10 to 30 has its centre at 20 in the
            // image and at 40 in the window.
            const int x = box.left + box.right, y = box.top + box.bottom; // twice the centre
            prepare();
            // This click must leave the state alone. If it reached Pause, the second click would
            // undo it.
            ASSERT_TRUE(disk.Click(x / 2, y / 2));
            EXPECT_EQ(state(), (Played{1, false, false})) << "a click at the unscaled centre misses";
            ASSERT_TRUE(disk.Click(x, y));
            EXPECT_EQ(state(), row.expected);
        }

        constexpr int W = skin::SKIN_WIDTH, H = skin::SKIN_HEIGHT;
        std::vector<std::uint32_t> image(W * H), shown(4 * W * H);
        BOOL read = FALSE, readShown = FALSE;
        // Both images are taken in one call, since a frame drawn between the two reads would make
        // them differ. The last argument is the row pitch in bytes, four a pixel.
        ASSERT_TRUE(disk.OnUi([&] {
            read = Win32ReadWindowImage(disk.Hwnd(), image.data(), W, H, W * 4);
            readShown = Win32ReadShownImage(disk.Hwnd(), shown.data(), 2 * W, 2 * H, 2 * W * 4);
        }));
        ASSERT_TRUE(read && readShown);
        // Mismatches are counted so that a broken picture fails once, not once a pixel. Halving
        // the coordinates as integers sends shown pixel (5, 3) to image pixel (2, 1), so each
        // image pixel is compared with its whole 2 by 2 block; the mask leaves out the top byte.
        int differing = 0;
        for (int y = 0; y < 2 * H; ++y)
            for (int x = 0; x < 2 * W; ++x)
                differing += (shown[static_cast<std::size_t>(y) * 2 * W + x] & 0xFFFFFF) !=
                             (image[static_cast<std::size_t>(y / 2) * W + x / 2] & 0xFFFFFF);
        EXPECT_EQ(differing, 0);
    });
    EXPECT_EQ(result, 1);
}

} // namespace

// The disk's keys through the real input path (SDL key events, the window stand-in's
// WM_KEYDOWN, the main window's OnKeyDown), each against the button it stands for.
#include "tests/support/DiskSession.h"

#include "bass/Bass.h"
#include "disk/skin/SkinLayout.h"
#include "win32/Present.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// A snapshot of what the keys can change. The tests bring the disk into a known state, send a key,
// take a snapshot and compare it with a table, with the snapshot a mouse click leaves, or with the
// one taken before.
struct DiskState {
    int song;
    bool stopped;
    bool paused;
    bool remaining;
    float volume;
    // Compares the volume exactly too, so two states are equal only if both hold the very same
    // float.
    bool operator==(const DiskState&) const = default;
};

// GoogleTest finds this through the type's namespace and prints readable states when a comparison
// fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const DiskState& s)
{
    return out << "{song " << s.song << (s.stopped ? ", stopped" : "") << (s.paused ? ", paused" : "")
               << (s.remaining ? ", remaining" : "") << ", volume " << s.volume << "}";
}

// The order matters: the values 0, 1 and 2 index Row::expected.
enum class Start { Playing, Paused, Stopped };

const char* Name(Start start)
{
    return start == Start::Playing ? "playing" : start == Start::Paused ? "paused" : "stopped";
}

class KeysTest : public ::testing::Test {
protected:
    // Reads all five fields in one call on the window and returns them by value, so the result
    // stays as it was while later input changes the disk.
    DiskState State()
    {
        return disk.Read<DiskState>([](CMainWindow& w) {
            return DiskState{w.Player().GetSong(), w.Player().IsStopped(), w.Player().IsPaused(), w.Skin().IsShowingRemaining(), w.Player().GetVolume()};
        });
    }
    // Song 1 in the given state, elapsed time shown, volume 0.75 with its knob.
    void Prepare(Start start)
    {
        // Pause and Stop are both applied to a song that is already playing, so each start state
        // is reached the same way whatever the previous case left behind.
        disk.OnUi([&] {
            CMainWindow& w = disk.Window();
            w.Player().LoadSong(1);
            w.Player().Play();
            if (start == Start::Paused)
                w.Player().Pause();
            if (start == Start::Stopped)
                w.Player().Stop();
            // The command only toggles, so it runs just when remaining time is showing; run every
            // time, it would flip the display from one case to the next.
            if (w.Skin().IsShowingRemaining())
                w.RunDiskCommand(DiskCommand::ToggleTime);
            w.RunDiskCommand(DiskCommand::SetVolume, 0.75f);
        });
    }
    // What the slider's rectangle shows on screen.
    std::vector<std::uint32_t> SliderImage()
    {
        // One 32-bit value per pixel, hence the pitch of four bytes times the width.
        std::vector<std::uint32_t> window(skin::SKIN_WIDTH * skin::SKIN_HEIGHT);
        disk.OnUi([&] { Win32ReadWindowImage(disk.Hwnd(), window.data(), skin::SKIN_WIDTH, skin::SKIN_HEIGHT, skin::SKIN_WIDTH * 4); });
        std::vector<std::uint32_t> slider;
        const skin::CBox& box = skin::kVolumeSlider;
        // The box's right and bottom edges are outside it. Pixels are gathered row by row, so two
        // images can be compared as plain vectors.
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                slider.push_back(window[static_cast<std::size_t>(y) * skin::SKIN_WIDTH + x]);
        return slider;
    }

    // A member of the fixture, so each test gets a session of its own.
    disktest::DiskSession disk{"disk_keys_"};
};

TEST_F(KeysTest, EachKeyLeavesTheStateItsButtonLeaves)
{
    struct Row {
        int key;
        int button; // -1: a click on the time display
        // From song 1 in each start: song, stopped, paused, remaining (volume stays 0.75).
        DiskState expected[3];
    };
    const DiskState playing1{1, false, false, false, 0.75f};
    const DiskState paused1{1, false, true, false, 0.75f};
    // The player reports a stopped song as paused as well, so both flags are set.
    const DiskState stopped1{1, true, true, false, 0.75f};
    const DiskState playing0{0, false, false, false, 0.75f};
    const DiskState playing2{2, false, false, false, 0.75f};
    // The time key changes only the display: each start state stays as it is apart from the
    // remaining flag.
    DiskState remaining[3] = {playing1, paused1, stopped1};
    for (DiskState& s : remaining)
        s.remaining = true;
    const Row rows[] = {
        {VK_SPACE, skin::BUTTON_PAUSE, {paused1, playing1, playing1}},
        {VK_MEDIA_PLAY_PAUSE, skin::BUTTON_PAUSE, {paused1, playing1, playing1}},
        {VK_LEFT, skin::BUTTON_PREV, {playing0, playing0, playing0}},
        {VK_MEDIA_PREV_TRACK, skin::BUTTON_PREV, {playing0, playing0, playing0}},
        {VK_RIGHT, skin::BUTTON_NEXT, {playing2, playing2, playing2}},
        {VK_MEDIA_NEXT_TRACK, skin::BUTTON_NEXT, {playing2, playing2, playing2}},
        {'S', skin::BUTTON_STOP, {stopped1, stopped1, stopped1}},
        {VK_MEDIA_STOP, skin::BUTTON_STOP, {stopped1, stopped1, stopped1}},
        {'T', -1, {remaining[0], remaining[1], remaining[2]}},
    };
    const int result = disk.Run([&] {
        for (const Row& row : rows) {
            for (Start start : {Start::Playing, Start::Paused, Start::Stopped}) {
                SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << row.key << " from " << Name(start));
                Prepare(start);
                // Inside the lambda a failed ASSERT leaves only the lambda; the check of Run's
                // result after it is still made.
                ASSERT_TRUE(disk.Key(row.key));
                const DiskState byKey = State();
                EXPECT_EQ(byKey, row.expected[static_cast<int>(start)]);

                // Prepared again so that the click starts where the key did. Without it, the pause
                // button after Space would act on a paused song and start it.
                Prepare(start);
                // The click goes to the middle of the button, or of the time display for the row
                // with -1.
                const skin::CBox& box = row.button >= 0 ? skin::kButtons[row.button] : skin::kTimeText;
                ASSERT_TRUE(disk.Click((box.left + box.right) / 2, (box.top + box.bottom) / 2));
                // Compared with the key's result, not the table, so a difference between key and
                // button shows on its own.
                EXPECT_EQ(State(), byKey) << "the button";
            }
        }
    });
    EXPECT_EQ(result, 1);
}

TEST_F(KeysTest, VolumeKeysMoveTheVolumeByFiveAndTheKnobWithIt)
{
    disk.Run([&] {
        Prepare(Start::Playing);
        ASSERT_TRUE(disk.Key(VK_UP));
        // One step up from 75 gives level 80, which must reach both the player's volume and the
        // sound library's setting.
        EXPECT_EQ(State().volume, SteppedVolume(0.75f, 1));
        EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_GVOL_MUSIC), 80u);
        const std::vector<std::uint32_t> byKey = SliderImage();

        // The slider dragged to the same volume (x = 441 + 0.8 x 60) draws the same knob.
        Prepare(Start::Playing);
        const int y = skin::kVolumeSlider.top + 4;
        // The press at 450 is only 9 pixels along, which would be 0.15; the move to 489 with the
        // button held is 48 pixels and gives 0.8.
        ASSERT_TRUE(disk.Input([&] {
            Win32PushMouseMove(disk.Hwnd(), 450, y);
            Win32PushMouseButton(disk.Hwnd(), 450, y, 0, TRUE, 1);
            Win32PushMouseMove(disk.Hwnd(), 489, y);
            Win32PushMouseButton(disk.Hwnd(), 489, y, 0, FALSE, 1);
        }));
        ASSERT_EQ(State().volume, 0.8f);
        EXPECT_EQ(SliderImage(), byKey);
        // Back at 0.75 the image must differ, which shows that the comparison above can tell two
        // knob positions apart.
        Prepare(Start::Playing);
        EXPECT_NE(SliderImage(), byKey) << "the knob moved";

        // Fifteen steps take 75 to 0; the sixteenth must change nothing.
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(disk.Key(VK_DOWN));
        EXPECT_EQ(State().volume, 0.0f);
        EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_GVOL_MUSIC), 0u);
        // Twenty steps take 0 to 100, and one more tries the upper end.
        for (int i = 0; i < 21; ++i)
            ASSERT_TRUE(disk.Key(VK_UP));
        EXPECT_EQ(State().volume, 1.0f);
        EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_GVOL_MUSIC), 100u);
    });
}

TEST_F(KeysTest, AHeldKeyRepeatsOnlyTheVolume)
{
    disk.Run([&] {
        Prepare(Start::Playing);
        // The order counts: Right comes after Space and starts the next song, so the pause is gone
        // at the end. If repeats of Right counted, its four key-down events would lead to song 5
        // instead of 2. Down's four all count: 75 to 55.
        for (int key : {VK_SPACE, VK_RIGHT, VK_DOWN}) {
            ASSERT_TRUE(disk.Input([&] {
                Win32PushKey(disk.Hwnd(), key, TRUE);
                for (int i = 0; i < 3; ++i)
                    Win32PushKey(disk.Hwnd(), key, TRUE, TRUE);
                Win32PushKey(disk.Hwnd(), key, FALSE);
            }));
        }
        // Space paused once, Right moved one song on (and plays), Down four steps.
        EXPECT_EQ(State(), (DiskState{2, false, false, false, SteppedVolume(0.75f, -4)}));
    });
}

// Starts from a paused song, so a key that wrongly resumed playback would show in the snapshot.
TEST_F(KeysTest, OtherKeysChangeNothing)
{
    disk.Run([&] {
        Prepare(Start::Paused);
        const DiskState before = State();
        for (int key : {VK_RETURN, VK_ESCAPE, int{'Q'}, VK_F1, VK_TAB, VK_DELETE})
            ASSERT_TRUE(disk.Key(key));
        EXPECT_EQ(State(), before);
        // The snapshot does not tell whether the window still exists, so this checks separately
        // that no key, Escape among them, closed it.
        EXPECT_TRUE(disk.Read<bool>([](CMainWindow& w) { return w.IsAlive(); }));
    });
}

} // namespace

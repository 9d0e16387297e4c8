// Tests of the BASS stand-in: the library opened for a test, and syncs recorded.
#pragma once

#include "bass/Bass.h"
#include "bass/LastError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace basstest {

using OrderRow = std::pair<int, int>;

// What a sync callback saw: every call's data and thread, in the order of the calls.
struct SyncLog {
    std::mutex lock;
    std::vector<DWORD> data;
    std::vector<std::thread::id> threads;

    static void Record(HSYNC, DWORD, DWORD value, void* user)
    {
        auto* log = static_cast<SyncLog*>(user);
        std::lock_guard<std::mutex> guard(log->lock);
        log->data.push_back(value);
        log->threads.push_back(std::this_thread::get_id());
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return data.size();
    }
    std::vector<OrderRow> Rows()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<OrderRow> rows;
        for (DWORD value : data)
            rows.emplace_back(LOWORD(value), HIWORD(value));
        return rows;
    }
};

// The library on BASS's no-sound device: musics advance only through BassMixOffline.
class OfflineBass : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(BASS_Init(0, 48000, 0, nullptr, nullptr)) << BassLastErrorText(); }
    void TearDown() override { BASS_Free(); }

    static HMUSIC LoadMemory(const std::vector<std::uint8_t>& bytes, DWORD flags = BASS_MUSIC_CALCLEN)
    {
        return BASS_MusicLoad(TRUE, bytes.data(), 0, static_cast<DWORD>(bytes.size()), flags, 0);
    }
};

// The library on SDL's dummy audio driver: real time, a real mixing thread, no sound.
// Whatever a callback writes to must outlive the mixing thread, which only BASS_Free in
// TearDown ends (a test may stop early on a failed assertion with a song still playing),
// so callback data is made with Make and owned by the fixture.
class DeviceBass : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(BASS_Init(1, 48000, 0, nullptr, nullptr)) << BassLastErrorText();
    }
    void TearDown() override { BASS_Free(); }

    template <class T>
    T& Make()
    {
        auto object = std::make_shared<T>();
        kept_.push_back(object);
        return *object;
    }

private:
    std::vector<std::shared_ptr<void>> kept_;
};

} // namespace basstest

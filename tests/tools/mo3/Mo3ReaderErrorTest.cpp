// Truncated, hostile and unsupported modules give clear errors, never a crash.
#include "support/ModuleBuilder.h"
#include "support/Songs.h"

#include "tools/mo3/ModuleError.h"
#include "tools/mo3/ModuleReader.h"
#include "tools/mo3/Mo3Writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Modules are built in memory, cut short or altered, and sent through both the reader and the
// writer, so a refusal by either is seen. ErrorOf turns the outcome into text: the message of a
// CModuleError, or an empty string when the conversion succeeds. The tests look for a part of the
// expected message in it. Any other exception type is not caught there and fails the test.
std::string ErrorOf(std::vector<std::uint8_t> bytes)
{
    try {
        mo3::WriteMo3(mo3::ReadModule(bytes.data(), bytes.size()));
    } catch (const mo3::CModuleError& error) {
        return error.what();
    }
    return {};
}

// Every prefix of a valid file either converts or fails with CModuleError (the
// sanitizer build checks that no read leaves the buffer).
TEST(Mo3ReaderErrorTest, EveryTruncationFailsCleanly)
{
    for (const std::vector<std::uint8_t>& whole :
         {testmodules::XmFile(testmodules::SampleSong(false)), testmodules::ItFile(testmodules::SampleSong(true))}) {
        std::size_t failures = 0;
        // The cuts fall at 0, 7, 14 and so on; as 7 is odd, they hit odd and even offsets alike.
        // The full length is left out and checked after the loop.
        for (std::size_t length = 0; length < whole.size(); length += 7) {
            std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            if (!ErrorOf(cut).empty())
                ++failures;
        }
        // Only some cuts have to fail, since a shortened file may still convert.
        EXPECT_GT(failures, 0u);
        EXPECT_EQ(ErrorOf(whole), "");
    }
}

// One byte at an offset from the start of the file is replaced in an otherwise valid module; "it"
// selects the IT song instead of the XM one.
struct Damage {
    const char* name;
    bool it;
    std::size_t offset;
    std::uint8_t value;
    const char* message; // part of the expected message
};

const Damage kDamages[] = {
    {"xm_signature", false, 0, 'X', "not an XM or IT module"},
    {"xm_no_channels", false, 68, 0, "channel count 0"},
    {"xm_pattern_beyond_end", false, 336 + 8, 0xFF, "ends inside"},
    {"it_signature", true, 1, 'X', "not an XM or IT module"},
    {"it_tempo_31", true, 0x33, 31, "tempo of 31"},
};

class DamagedModuleTest : public testing::TestWithParam<Damage> {};

TEST_P(DamagedModuleTest, NamesTheProblem)
{
    const Damage& damage = GetParam();
    std::vector<std::uint8_t> bytes =
        damage.it ? testmodules::ItFile(testmodules::SampleSong(true)) : testmodules::XmFile(testmodules::SampleSong(false));
    // This must stop the test, because the next line would otherwise write past the end of the
    // vector.
    ASSERT_LT(damage.offset, bytes.size());
    bytes[damage.offset] = damage.value;
    // A conversion that succeeds gives an empty string, in which no message is found, so it fails
    // here too.
    EXPECT_NE(ErrorOf(bytes).find(damage.message), std::string::npos) << ErrorOf(bytes);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedModuleTest, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) { return info.param.name; });

// What the writer still refuses, it refuses by name.
TEST(Mo3ReaderErrorTest, RefusalsNameTheFeature)
{
    struct Refusal {
        const char* feature;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Refusal> refusals;

    // Each case starts from a fresh song or file, so that one refusal cannot hide another.
    testmodules::Module mptm = testmodules::SampleSong(true);
    mptm.itTrackerVersion = 0x0890;
    refusals.push_back({"MPTM", testmodules::ItFile(mptm)});

    testmodules::Module mutedVolume = testmodules::SampleSong(true);
    mutedVolume.itMutedChannel = 1;
    // Effects are stored as letter numbers, so 'M' becomes 13. The cell is in channel 1, the same
    // one that is muted above, as the refusal needs both together.
    mutedVolume.patterns[0].At(0, 1).effect = 'M' - 64;
    mutedVolume.patterns[0].At(0, 1).param = 0x20;
    refusals.push_back({"muted and sets its volume", testmodules::ItFile(mutedVolume)});

    std::vector<std::uint8_t> opl = testmodules::ItFile(testmodules::SampleSong(true));
    // The finished file is patched here: byte 46 of the first sample header is its conversion
    // byte.
    std::search(opl.begin(), opl.end(), "IMPS", "IMPS" + 4)[46] = 0x40;
    refusals.push_back({"OPL", opl});

    for (const Refusal& refusal : refusals) {
        // All cases share one test, so the trace tells which feature a failure belongs to.
        SCOPED_TRACE(refusal.feature);
        EXPECT_NE(ErrorOf(refusal.bytes).find(refusal.feature), std::string::npos) << ErrorOf(refusal.bytes);
    }
}

} // namespace

// Tests of the BASS stand-in's step planner: row starts found to the frame where rows
// can be predicted, never two starts in a step, and a fallback where they cannot.
#include "bass/RowStepper.h"
#include "bass/SampleConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using bass::RowStepper;

// A song as the planner sees it: rows of given lengths (frames), each predicted as
// `predicted` (0: not predictable). Runs the planner over it as the decoder would and
// records every step and where it placed each row start.
struct Row {
    std::uint64_t length;
    std::uint64_t predicted;
};

struct Planned {
    std::vector<std::size_t> steps;
    std::vector<std::uint64_t> foundEarliest; // per row after the first
    std::vector<std::uint64_t> foundLatest;
    bool twoStartsInAStep = false;
};

Planned Simulate(const std::vector<Row>& rows, std::size_t maxFrames = 1u << 20, std::size_t safeStep = 256)
{
    std::vector<std::uint64_t> starts;
    std::uint64_t at = 0;
    for (const Row& row : rows) {
        starts.push_back(at);
        at += row.length;
    }
    const std::uint64_t end = at;
    RowStepper stepper;
    stepper.Restart();
    Planned run;
    std::uint64_t frame = 0;
    std::size_t next = 0; // index of the next row start not yet reached
    while (frame < end) {
        const std::size_t step = std::min<std::uint64_t>(stepper.NextStep(maxFrames), end - frame);
        run.steps.push_back(step);
        std::size_t started = 0;
        while (next < starts.size() && starts[next] < frame + step) {
            ++started;
            ++next;
        }
        run.twoStartsInAStep |= started > 1;
        const Row& row = rows[next ? next - 1 : 0];
        stepper.Rendered(step, started > 0, started ? row.predicted : 0, safeStep);
        if (started && next > 1) {
            run.foundEarliest.push_back(stepper.RowStartEarliest());
            run.foundLatest.push_back(stepper.RowStartLatest());
        }
        frame += step;
    }
    return run;
}

std::vector<std::uint64_t> StartsAfterTheFirst(const std::vector<Row>& rows)
{
    std::vector<std::uint64_t> starts;
    std::uint64_t at = 0;
    for (const Row& row : rows) {
        if (at)
            starts.push_back(at);
        at += row.length;
    }
    return starts;
}

TEST(RowStepper, PredictedRowsAreFoundToTheFrameInFewSteps)
{
    // Speed 6 at 125 BPM, 48 kHz: 5760 frames a row.
    const std::vector<Row> rows(40, Row{5760, 5760});
    const Planned run = Simulate(rows);
    EXPECT_FALSE(run.twoStartsInAStep);
    EXPECT_EQ(run.foundEarliest, StartsAfterTheFirst(rows));
    EXPECT_EQ(run.foundLatest, StartsAfterTheFirst(rows));
    // A one-frame probe at each start, then steps of the largest size.
    EXPECT_LE(run.steps.size(), rows.size() * (1 + (5760 + RowStepper::kMaxStep - 1) / RowStepper::kMaxStep));
}

TEST(RowStepper, RowsLongerThanPredictedFallBackToSafeStepsAndNarrowAgain)
{
    // Row 3 carries a delay the prediction did not know: it is twice as long.
    std::vector<Row> rows(12, Row{4000, 4000});
    rows[3].length = 8000;
    const Planned run = Simulate(rows);
    EXPECT_FALSE(run.twoStartsInAStep);
    const std::vector<std::uint64_t> starts = StartsAfterTheFirst(rows);
    ASSERT_EQ(run.foundEarliest.size(), starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_LE(run.foundEarliest[i], starts[i]);
        EXPECT_GE(run.foundLatest[i], starts[i]);
        EXPECT_LT(run.foundLatest[i] - run.foundEarliest[i], 256u);
    }
    // The row after the long one is found within a safe step, the next within a
    // sixteenth of that, and the rest to the frame.
    EXPECT_EQ(run.foundLatest[3] - run.foundEarliest[3], 255u);
    EXPECT_EQ(run.foundLatest[4] - run.foundEarliest[4], 15u);
    for (std::size_t i = 5; i < starts.size(); ++i)
        EXPECT_EQ(run.foundEarliest[i], run.foundLatest[i]) << i;
}

TEST(RowStepper, UnpredictableRowsAreMixedInSafeSteps)
{
    std::vector<Row> rows(10, Row{3000, 0});
    const Planned run = Simulate(rows, 1u << 20, 200);
    EXPECT_FALSE(run.twoStartsInAStep);
    for (std::size_t step : run.steps)
        EXPECT_LE(step, 200u);
}

TEST(RowStepper, StartsBeforeTheirWindowMakeItKeepToSafeSteps)
{
    // Rows predicted twice as long as they are (another tempo mode).
    const std::vector<Row> rows(30, Row{3000, 6000});
    const Planned run = Simulate(rows);
    EXPECT_FALSE(run.twoStartsInAStep);
    const std::vector<std::uint64_t> starts = StartsAfterTheFirst(rows);
    ASSERT_EQ(run.foundEarliest.size(), starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_LE(run.foundEarliest[i], starts[i]);
        EXPECT_GE(run.foundLatest[i], starts[i]);
    }
    // After the second surprise, never more than a safe step.
    std::size_t late = 0;
    for (std::size_t i = run.steps.size() / 2; i < run.steps.size(); ++i)
        late = std::max(late, run.steps[i]);
    EXPECT_LE(late, 256u);
}

TEST(RowStepper, StepsKeepWithinWhatTheCallerAllows)
{
    const std::vector<Row> rows(5, Row{5760, 5760});
    const Planned run = Simulate(rows, 100);
    EXPECT_FALSE(run.twoStartsInAStep);
    for (std::size_t step : run.steps) {
        EXPECT_GE(step, 1u);
        EXPECT_LE(step, 100u);
    }
    EXPECT_EQ(run.foundEarliest, StartsAfterTheFirst(rows));
}

// The conversion to 16 bits: BASS's clipping and rounding (half away from zero).
TEST(SampleConvert, ClipsAndRoundsHalfAwayFromZero)
{
    std::vector<float> in;
    for (int i = -70000; i <= 70000; ++i)
        in.push_back(static_cast<float>(i) / 2.0f / 32768.0f); // every half step
    for (float v : {1.5f, -1.5f, 0.0f, -0.0f, 0.99999f, -1.0f})
        in.push_back(v);
    std::vector<std::int16_t> out(in.size());
    bass::ConvertToInt16(in.data(), in.size(), 1.0f, out.data());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const float v = std::clamp(in[i] * 32768.0f, -32768.0f, 32767.0f);
        const auto expected = static_cast<std::int16_t>(v < 0 ? v - 0.5f : v + 0.5f);
        ASSERT_EQ(out[i], expected) << in[i];
    }
}

} // namespace

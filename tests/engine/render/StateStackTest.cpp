// CStateMap and the state stacks on a real device: filtering, restoring on Pop, the three
// kinds writing their own stage, capture of the device's values, trace lines.
#include "RenderFixture.h"

#include "engine/render/StateMap.h"
#include "engine/render/StateStack.h"

#include <string>
#include <utility>
#include <vector>

namespace rendertest {
namespace {

using Writes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Checks the id-to-value map alone, then the stacks built on it against a real device. A stack
// takes its base values from the device with Capture; Set and Pop only queue differences, and
// Flush sends them. The tests therefore compare three things: what is pending, what Apply was
// asked to write, and what the device reports. Pushes and pops must balance, since the base level
// cannot be popped.
TEST(CStateMap, KeepsIdsInStoringOrderAndMovesTheLastIntoARemovedPlace)
{
    CErrorLog log;
    CStateMap map;
    map.Store(22, 3);
    map.Store(7, 1);
    map.Store(300, 9);  // grows the entry array
    map.Store(137, 0);
    map.Store(7, 5);    // a present id keeps its place
    EXPECT_EQ(map.GetIds(), (std::vector<std::uint32_t>{22, 7, 300, 137}));
    EXPECT_TRUE(map.HasValue(7, 5));
    EXPECT_FALSE(map.HasValue(7, 1));
    map.Remove(22);
    // Removing 22 from {22, 7, 300, 137} puts the last id, 137, into the first place, so removal
    // does not keep the storing order.
    EXPECT_EQ(map.GetIds(), (std::vector<std::uint32_t>{137, 7, 300}));
    EXPECT_FALSE(map.Has(22));
    map.Remove(22);  // absent: nothing happens
    // An id beyond anything stored is as harmless to remove as an absent one; the count stays 3.
    map.Remove(5000);
    EXPECT_EQ(map.GetCount(), 3u);
    std::uint32_t value = 0;
    EXPECT_TRUE(map.Find(300, value));
    EXPECT_EQ(value, 9u);
    map.Clear();
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_FALSE(map.Has(300));
    // Storing after Clear starts a new id list, so 300 comes first although it stood third before.
    map.Store(300, 1);
    EXPECT_EQ(map.GetIds(), std::vector<std::uint32_t>{300});
    // An id no Direct3D state has is refused instead of growing the array without bound.
    EXPECT_THROW(map.Store(0xFFFFFFF0u, 1), qex::CErrorData);
}

// A render-state stack that records every value it applies.
class RecordingRenderStack : public D3DRenderStateStack {
public:
    // Records before forwarding, so m_writes holds the writes in the order they were made while
    // the device still receives them.
    void Apply(std::uint32_t id, std::uint32_t value) override
    {
        m_writes.emplace_back(id, value);
        D3DRenderStateStack::Apply(id, value);
    }
    Writes m_writes;
};

class StateStackTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        ASSERT_TRUE(CreateDirect3D());
    }
};

// Runs each script on a new stack and compares the exact order of its writes. Every script pops
// what it pushed and ends with a flush, so the device is back at its defaults for the next case.
// The exception is id 300: it has no base value to return to, so only its first write appears.
TEST_F(StateStackTest, ScriptsWriteOnlyWhatChangesAndRestoreTheBase)
{
    // Device defaults: CULLMODE (22) CCW = 3, ZENABLE (7) TRUE, LIGHTING (137) TRUE;
    // SCISSORTESTENABLE (174) FALSE lies beyond the captured range; 300 is no state.
    struct Op {
        char kind;  // u push, o pop, s set, f flush
        std::uint32_t id = 0;
        std::uint32_t value = 0;
    };
    const Op push{'u'}, pop{'o'}, flush{'f'};
    auto set = [](std::uint32_t id, std::uint32_t value) { return Op{'s', id, value}; };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        // In "a pop between flushes", the pop queues 22=3, but the next set asks for 1, which the
        // device still holds, so the queue empties and the second flush writes nothing. In "pop
        // restores every id that differs", 137=1 is missing because the device already has it.
        Writes writes;
    } cases[] = {
        {"the same value twice queues once", {push, set(22, 1), set(22, 1), flush, pop, flush}, {{22, 1}, {22, 3}}},
        {"a value the device has costs nothing", {push, set(22, 3), flush, pop, flush}, {}},
        {"pop and flush give the base value back", {push, set(22, 1), flush, pop, flush}, {{22, 1}, {22, 3}}},
        {"setting back before a flush cancels", {push, set(22, 1), set(22, 3), flush, pop, flush}, {}},
        {"pop before any flush cancels", {push, set(22, 1), pop, flush}, {}},
        {"pop restores every id that differs",
         {push, set(22, 1), set(7, 0), set(137, 1), flush, pop, flush},
         {{22, 1}, {7, 0}, {22, 3}, {7, 1}}},
        {"nested levels restore the level below",
         {push, set(22, 1), flush, push, set(22, 2), set(7, 0), flush, pop, flush, pop, flush},
         {{22, 1}, {22, 2}, {7, 0}, {22, 1}, {7, 1}, {22, 3}}},
        {"a pop between flushes writes once", {push, set(22, 1), flush, pop, push, set(22, 1), flush, pop, flush},
         {{22, 1}, {22, 3}}},
        {"a state beyond the captured range", {push, set(174, 1), flush, pop, flush}, {{174, 1}, {174, 0}}},
        {"a state the device does not report", {push, set(300, 5), flush, pop, flush}, {{300, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderStack stack;
        stack.Capture(m_pD3D);
        // Drops anything recorded during Capture, so that only the script's own writes are
        // compared.
        stack.m_writes.clear();
        for (const Op& op : c.ops) {
            switch (op.kind) {
            case 'u': stack.Push(); break;
            case 'o': stack.Pop(); break;
            case 's': stack.Set(op.id, op.value); break;
            case 'f': stack.Flush(); break;
            }
        }
        EXPECT_EQ(stack.m_writes, c.writes);
        // One level is the base, which remains after every push has been popped.
        EXPECT_EQ(stack.GetLevelCount(), 1u);
        EXPECT_EQ(stack.GetPending().GetCount(), 0u);
        // The device itself is back at its defaults.
        EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
        EXPECT_EQ(RenderState(D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_TRUE));
        EXPECT_EQ(RenderState(D3DRS_SCISSORTESTENABLE), static_cast<DWORD>(FALSE));
    }
}

TEST_F(StateStackTest, FlushAloneReachesTheDevice)
{
    // The object's own stack is usable without a Capture here, because creating the device has
    // already given it its base values.
    D3DRenderStateStack& rs = m_pD3D->m_renderStates;
    rs.Push();
    rs.Set(D3DRS_CULLMODE, D3DCULL_NONE);
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    rs.Flush();
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    rs.Pop();
    // Pop has only queued the old value; the device keeps the new one until the next Flush.
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_TRUE(rs.GetPending().HasValue(D3DRS_CULLMODE, D3DCULL_CCW));
    rs.Flush();
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
}

TEST_F(StateStackTest, SamplerAndStageStacksDriveTheirOwnIndex)
{
    // Two different indices, neither of them 0, so a stack that ignored its index or used the
    // other's would be noticed.
    D3DTextureStageStateStack& stage2 = m_pD3D->m_tss[2];
    D3DSamplerStateStack& sampler3 = m_pD3D->m_samplers[3];
    auto stageState = [&](DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
        // 0 is no valid texture operation, so a failed read cannot match an expected one.
        DWORD v = 0;
        EXPECT_EQ(Device()->GetTextureStageState(stage, type, &v), D3D_OK);
        return v;
    };
    auto samplerState = [&](DWORD sampler, D3DSAMPLERSTATETYPE type) {
        DWORD v = 0;
        EXPECT_EQ(Device()->GetSamplerState(sampler, type, &v), D3D_OK);
        return v;
    };
    stage2.Push();
    stage2.Set(D3DTSS_COLOROP, D3DTOP_MODULATE);
    stage2.Flush();
    sampler3.Push();
    sampler3.Set(D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    sampler3.Flush();
    EXPECT_EQ(stageState(2, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    // The neighbours must keep their default. Stage 0 is left out because its default is already
    // MODULATE, the value set here, and could not reveal a stray write.
    EXPECT_EQ(stageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(stageState(3, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(samplerState(3, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP));
    EXPECT_EQ(samplerState(0, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(samplerState(4, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_WRAP));
    stage2.Pop();
    stage2.Flush();
    sampler3.Pop();
    sampler3.Flush();
    EXPECT_EQ(stageState(2, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(samplerState(3, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_WRAP));
}

TEST_F(StateStackTest, CaptureReadsWhatTheDeviceHolds)
{
    // These three writes go straight to the device, past the stacks, so the stacks can learn of
    // them only through Capture. Each value differs from the device's default, which shows that
    // Capture really read it.
    ASSERT_EQ(Device()->SetRenderState(D3DRS_AMBIENT, 0x00123456), D3D_OK);
    ASSERT_EQ(Device()->SetSamplerState(3, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR), D3D_OK);
    ASSERT_EQ(Device()->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    m_pD3D->m_renderStates.Capture(m_pD3D);
    m_pD3D->m_samplers[3].Capture(3, m_pD3D);
    m_pD3D->m_tss[2].Capture(2, m_pD3D);
    std::uint32_t value = 0;
    EXPECT_TRUE(m_pD3D->m_renderStates.Find(D3DRS_AMBIENT, value));
    EXPECT_EQ(value, 0x00123456u);
    EXPECT_TRUE(m_pD3D->m_samplers[3].Find(D3DSAMP_ADDRESSV, value));
    EXPECT_EQ(value, static_cast<std::uint32_t>(D3DTADDRESS_MIRROR));
    EXPECT_TRUE(m_pD3D->m_tss[2].Find(D3DTSS_COLOROP, value));
    EXPECT_EQ(value, static_cast<std::uint32_t>(D3DTOP_SELECTARG1));
    // Captured values are on the device already: nothing is pending.
    EXPECT_EQ(m_pD3D->m_renderStates.GetPending().GetCount(), 0u);

    // A pop now restores the captured value, not the device's default.
    m_pD3D->m_tss[2].Push();
    m_pD3D->m_tss[2].Set(D3DTSS_COLOROP, D3DTOP_ADD);
    m_pD3D->m_tss[2].Flush();
    m_pD3D->m_tss[2].Pop();
    m_pD3D->m_tss[2].Flush();
    // Starts at 0, which is no texture operation, so the comparison below fails if the read does,
    // although its result is not checked.
    DWORD op = 0;
    Device()->GetTextureStageState(2, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, static_cast<DWORD>(D3DTOP_SELECTARG1));
}

TEST_F(StateStackTest, SetAndPushWriteTraceLines)
{
    D3DRenderStateStack& rs = m_pD3D->m_renderStates;
    ::testing::internal::CaptureStdout();
    rs.Push();
    // Set prints on each call, even when the value is the same and nothing new is queued; Flush
    // and Pop print nothing. Ids and values appear in decimal, hence 22=1.
    rs.Set(D3DRS_CULLMODE, D3DCULL_NONE);
    rs.Set(D3DRS_CULLMODE, D3DCULL_NONE);
    rs.Flush();
    rs.Pop();
    rs.Flush();
    // Pushes buffered output out while the capture is still active, before the text is fetched.
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Push\nSet: 22=1\nSet: 22=1\n");

    // A tool may silence them; the states behave the same.
    CSmartStack::s_bTrace = false;
    ::testing::internal::CaptureStdout();
    rs.Push();
    rs.Set(D3DRS_CULLMODE, D3DCULL_NONE);
    rs.Flush();
    rs.Pop();
    rs.Flush();
    std::fflush(stdout);
    // The flag is static and so shared by all stacks; left false, it would silence the tests that
    // run later in this process.
    CSmartStack::s_bTrace = true;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
}

// Covers two misuses: popping the base level, and setting a state on a stack that never captured
// from a device. Both raise, and after the refused Pop the level count and the base values are
// intact.
TEST_F(StateStackTest, UnbalancedUseRaisesInsteadOfLosingTheBase)
{
    D3DRenderStateStack& rs = m_pD3D->m_renderStates;
    EXPECT_THROW(rs.Pop(), qex::CErrorData);
    EXPECT_EQ(rs.GetLevelCount(), 1u);
    std::uint32_t value = 0;
    EXPECT_TRUE(rs.Find(D3DRS_CULLMODE, value));

    D3DRenderStateStack unbound;
    EXPECT_THROW(unbound.Set(D3DRS_CULLMODE, D3DCULL_NONE), qex::CErrorData);
    // Find returns a position, so 0 means that the logged message begins with this text. The error
    // is thus both thrown and written to the log.
    EXPECT_EQ(m_log.GetErrors().back().m_strMessage.Find("VERIFY("), 0);
}

// The inner scope makes the destructor run before the device is read. The first level's 22=1 was
// flushed and therefore stays on the device; the second level's change to ZENABLE was only queued
// and is dropped. Code that wants its states restored must pop and flush before the stack goes.
TEST_F(StateStackTest, DestroyingAStackWithOpenLevelsWritesNothing)
{
    {
        D3DRenderStateStack stack;
        stack.Capture(m_pD3D);
        stack.Push();
        stack.Set(D3DRS_CULLMODE, D3DCULL_NONE);
        stack.Flush();
        stack.Push();
        stack.Set(D3DRS_ZENABLE, D3DZB_FALSE);
    }
    // Neither the restoration of the first level nor the pending write of the second
    // reached the device.
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_TRUE));
}

} // namespace
} // namespace rendertest

// base::CComObject: one reference at birth, deletion at the last Release, no interfaces.
#include "base/ComObject.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// CComObject takes the interface as a template argument, so these small types are enough to test
// it without any platform headers.
struct Guid {
    std::uint32_t a;
};
using Result = std::int32_t;

struct IThing {
    virtual Result QueryInterface(const Guid& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;
    virtual ~IThing() = default;
};

int g_destroyed = 0;

class CThing final : public base::CComObject<IThing> {
public:
    ~CThing() override { ++g_destroyed; }
};

TEST(ComObject, CountsAndDeletesAtZero)
{
    // The counter is global and other tests destroy objects too.
    g_destroyed = 0;
    IThing* thing = new CThing;
    EXPECT_EQ(thing->AddRef(), 2u);
    EXPECT_EQ(thing->Release(), 1u);
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(thing->Release(), 0u);
    EXPECT_EQ(g_destroyed, 1);
}

TEST(ComObject, QueryInterfaceHandsOutNothing)
{
    IThing* thing = new CThing;
    // Starts as a non-null pointer, so the null found later must have been written by the call.
    void* out = &out;
    // 0x80004002 is COM's E_NOINTERFACE.
    EXPECT_EQ(static_cast<std::uint32_t>(thing->QueryInterface(Guid{1}, &out)), 0x80004002u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(static_cast<std::uint32_t>(thing->QueryInterface(Guid{1}, nullptr)), 0x80004002u);
    // Drops the only reference, which deletes the object.
    thing->Release();
}

} // namespace

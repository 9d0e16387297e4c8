// qex::CRefCount and its holder: creation count, release, destruction while referenced.
#include "engine/app/RefCount.h"
#include "engine/error/ErrorLog.h"

#include <gtest/gtest.h>

namespace {

// Follows a reference-counted object from creation to destruction. A new object starts with a
// count of 1 that belongs to its creator; CRefPtr adds its own reference on construction and
// copying, while Adopt takes over the creator's. Counted sets a flag outside itself when
// destroyed, so the flag can be read once the object is gone.
struct Counted : qex::CRefCount {
    explicit Counted(bool* destroyed) : m_destroyed(destroyed) {}
    ~Counted() override { *m_destroyed = true; }
    bool* m_destroyed;
};

TEST(CRefCount, LastReleaseDestroys)
{
    bool destroyed = false;
    auto* object = new Counted(&destroyed);
    EXPECT_EQ(object->GetRefCount(), 1);
    {
        qex::CRefPtr<Counted> holder(object);
        EXPECT_EQ(object->GetRefCount(), 2);
        qex::CRefPtr<Counted> copy = holder;
        EXPECT_EQ(object->GetRefCount(), 3);
        copy = nullptr;
        EXPECT_EQ(object->GetRefCount(), 2);
    }
    EXPECT_FALSE(destroyed);
    // The holder's reference ended with the block, so this gives up the creator's, the last one.
    EXPECT_EQ(object->Release(), 0);
    EXPECT_TRUE(destroyed);
}

TEST(CRefCount, AdoptTakesTheCreatorsReference)
{
    bool destroyed = false;
    {
        auto holder = qex::CRefPtr<Counted>::Adopt(new Counted(&destroyed));
        EXPECT_EQ(holder->GetRefCount(), 1);
    }
    EXPECT_TRUE(destroyed);
}

TEST(CRefCount, DestroyingAReferencedObjectRaises)
{
    CErrorLog log;
    bool destroyed = false;
    auto* object = new Counted(&destroyed);
    try {
        // Deleting directly skips Release, so the count is still 1 when the base destructor runs.
        delete object;
        FAIL() << "no error raised";
    } catch (const qex::CCommonError& error) {
        EXPECT_STREQ(error.m_strMessage.c_str(), "Reference count did not reach 0");
    }
    // The derived destructor runs before the base one raises the error, so the flag is set even on
    // this path.
    EXPECT_TRUE(destroyed);
    ASSERT_EQ(log.GetErrors().size(), 1u);
}

} // namespace

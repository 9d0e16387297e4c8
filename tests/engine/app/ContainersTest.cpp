// CPtrArray and CCellGrid: ownership, compaction, growth.
#include "engine/app/CellGrid.h"
#include "engine/app/PtrArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks CPtrArray and CCellGrid through their public calls. A Tracked element appends its value
// to a vector owned by the test when it is deleted, so what the array deletes, and when, can be
// compared as plain numbers. Values flattens an array into the same kind of list, with -1 for an
// empty slot. The vector must be declared before the array, because the array's destructor still
// writes to it.
struct Tracked {
    explicit Tracked(int v, std::vector<int>* deleted) : value(v), log(deleted) {}
    ~Tracked() { log->push_back(value); }
    int value;
    std::vector<int>* log;
};

std::vector<int> Values(const CPtrArray<Tracked>& array)
{
    std::vector<int> values;
    for (int i = 0; i < array.GetCount(); ++i)
        values.push_back(array.Get(i) ? array.Get(i)->value : -1);
    return values;
}

TEST(CPtrArray, SetGrowsAndReplaces)
{
    std::vector<int> deleted;
    {
        CPtrArray<Tracked> array;
        array.Set(3, new Tracked(3, &deleted));
        EXPECT_EQ(Values(array), (std::vector<int>{-1, -1, -1, 3}));
        array.Set(3, new Tracked(30, &deleted));
        EXPECT_EQ(deleted, std::vector<int>{3});
        EXPECT_EQ(array.Get(7), nullptr);
        EXPECT_EQ(array.Get(-1), nullptr);
    }
    EXPECT_EQ(deleted, (std::vector<int>{3, 30}));
}

TEST(CPtrArray, RemoveByFlags)
{
    struct Case {
        std::uint32_t flags;
        std::vector<int> afterRemove;
    } cases[] = {
        {0, {0, 4, 2, 3}},
        {CPtrArray<Tracked>::KEEP_ORDER_ON_REMOVE, {0, 2, 3, 4}},
        {CPtrArray<Tracked>::COMPACT_AFTER_CHANGE, {0, 4, 2, 3}},
        {CPtrArray<Tracked>::COMPACT_AFTER_CHANGE | CPtrArray<Tracked>::KEEP_ORDER_ON_REMOVE, {0, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        std::vector<int> deleted;
        CPtrArray<Tracked> array(c.flags);
        for (int i = 0; i < 5; ++i)
            array.Add(new Tracked(i, &deleted));
        // Removing index 1 from 0 1 2 3 4 without the order flag moves the last element into the
        // gap, giving 0 4 2 3. With the flag the tail shifts down, giving 0 2 3 4.
        array.RemoveAt(1);
        EXPECT_EQ(Values(array), c.afterRemove) << "flags " << c.flags;
        EXPECT_EQ(deleted, std::vector<int>{1});
    }
}

TEST(CPtrArray, CompactAfterChangeSqueezesEmptySlots)
{
    std::vector<int> deleted;
    CPtrArray<Tracked> array(CPtrArray<Tracked>::COMPACT_AFTER_CHANGE);
    array.Set(2, new Tracked(2, &deleted));
    EXPECT_EQ(Values(array), std::vector<int>{2});
    // One element is left after the first squeeze, so index 5 is past the end again. The gap
    // closes and 5 lands at index 1.
    array.Set(5, new Tracked(5, &deleted));
    EXPECT_EQ(Values(array), (std::vector<int>{2, 5}));
    array.Set(0, nullptr);
    EXPECT_EQ(Values(array), std::vector<int>{5});
}

TEST(CCellGrid, GrowsKeepingPositions)
{
    struct Cell {
        unsigned char a, b, c;
    };
    CCellGrid<Cell> grid(2, 2);
    grid.Set(1, 1, Cell{1, 2, 3});
    EXPECT_EQ(grid.Get(5, 0), nullptr); // reading never grows
    EXPECT_EQ(grid.GetWidth(), 2);
    // Column 3 and row 4 need 4 columns and 5 rows. The old cell must still answer at (1, 1), and
    // the added cells read as zero.
    grid.Set(3, 4, Cell{4, 5, 6});
    EXPECT_EQ(grid.GetWidth(), 4);
    EXPECT_EQ(grid.GetHeight(), 5);
    EXPECT_EQ(grid.Get(1, 1)->a, 1);
    EXPECT_EQ(grid.Get(1, 1)->c, 3);
    EXPECT_EQ(grid.Get(3, 4)->b, 5);
    EXPECT_EQ(grid.Get(0, 0)->a, 0);
    EXPECT_EQ(grid.Get(2, 1)->a, 0);
    grid.Set(-1, 0, Cell{9, 9, 9});
    EXPECT_EQ(grid.GetWidth(), 4);
    EXPECT_EQ(grid.GetRow(5), nullptr);
    EXPECT_EQ(grid.GetRow(4)[3].a, 4);
}

} // namespace

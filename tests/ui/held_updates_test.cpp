// Updates held for the window: what a worker hands over must come out whole and in order per
// unit, a failure on the window's side must reach the worker, and showings keep their pace.

#include "ui/held_updates.h"
#include "ui/showing_pace.h"

#include <gtest/gtest.h>

#include <new>
#include <thread>

namespace {

using rr::ui::HeldUpdate;
using rr::ui::HeldUpdates;
using rr::ui::Row;
using rr::ui::ShowingPace;
using rr::ui::UnitId;

std::vector<Row> rows(int first, int count) {
    std::vector<Row> made;
    for (int i = first; i < first + count; ++i) {
        made.push_back({std::to_string(i), "path" + std::to_string(i)});
    }
    return made;
}

const HeldUpdate* updateOf(const std::vector<HeldUpdate>& taken, UnitId unit) {
    for (const HeldUpdate& update : taken) {
        if (update.unit == unit) {
            return &update;
        }
    }
    return nullptr;
}

TEST(HeldUpdatesTest, KeepsTheNewestTextAndEveryRowInOrder) {
    HeldUpdates held;
    EXPECT_TRUE(held.holdText(UnitId::标签3, "正在修改第1个文件"));
    EXPECT_FALSE(held.holdRows(UnitId::超级列表框2, rows(1, 2)));
    EXPECT_FALSE(held.holdText(UnitId::标签3, "正在修改第2个文件"));
    EXPECT_FALSE(held.holdRows(UnitId::超级列表框2, rows(3, 1)));
    EXPECT_TRUE(held.holdsFor(UnitId::标签3));
    EXPECT_FALSE(held.holdsFor(UnitId::超级列表框1));

    std::vector<HeldUpdate> taken = held.takeAll();
    ASSERT_EQ(taken.size(), 2u);
    ASSERT_NE(updateOf(taken, UnitId::标签3), nullptr);
    EXPECT_EQ(updateOf(taken, UnitId::标签3)->text, "正在修改第2个文件");
    ASSERT_NE(updateOf(taken, UnitId::超级列表框2), nullptr);
    const std::vector<Row>& got = updateOf(taken, UnitId::超级列表框2)->rows;
    ASSERT_EQ(got.size(), 3u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].number, std::to_string(i + 1));
    }
    EXPECT_FALSE(updateOf(taken, UnitId::超级列表框2)->text.has_value());

    // Taken means gone: the next update tells the window again.
    EXPECT_FALSE(held.holdsAny());
    EXPECT_TRUE(held.takeAll().empty());
    EXPECT_TRUE(held.holdText(UnitId::标签3, "x"));
}

TEST(HeldUpdatesTest, RowsFromAWorkerArriveWholeWhileTheWindowTakesThem) {
    HeldUpdates held;
    constexpr int kBatches = 2000;
    std::thread worker([&] {
        for (int b = 0; b < kBatches; ++b) {
            held.holdRows(UnitId::超级列表框1, rows(b * 3, 3));
        }
    });
    std::vector<Row> shown;
    while (shown.size() < static_cast<std::size_t>(kBatches * 3)) {
        for (HeldUpdate& update : held.takeAll()) {
            shown.insert(shown.end(), update.rows.begin(), update.rows.end());
        }
    }
    worker.join();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        ASSERT_EQ(shown[i].number, std::to_string(i)) << "row " << i;
    }
}

TEST(HeldUpdatesTest, AFailureOnTheWindowsSideIsThrownOnceToTheHolder) {
    HeldUpdates held;
    EXPECT_NO_THROW(held.rethrowFailure());
    held.keepFailure(std::make_exception_ptr(std::bad_alloc()));
    EXPECT_THROW(held.rethrowFailure(), std::bad_alloc);
    EXPECT_NO_THROW(held.rethrowFailure());
}

// The pace of showings: ten a second while they are quick, then ten times what the last one
// cost, never slower than one a second; a wait counts from the last showing's start.
TEST(ShowingPaceTest, WaitsTenTimesWhatTheLastShowingCostWithinItsBounds) {
    struct {
        unsigned long long costMs, expectedIntervalMs;
    } cases[] = {{0, 100}, {5, 100}, {10, 100}, {25, 250}, {60, 600}, {100, 1000}, {200, 1000}};
    for (const auto& c : cases) {
        ShowingPace pace;
        constexpr unsigned long long kStart = 50000;
        pace.shown(kStart, kStart + c.costMs);
        EXPECT_EQ(pace.waitAt(kStart + c.costMs), c.expectedIntervalMs - c.costMs) << c.costMs;
        EXPECT_EQ(pace.waitAt(kStart + c.expectedIntervalMs - 1), 1u) << c.costMs;
        EXPECT_EQ(pace.waitAt(kStart + c.expectedIntervalMs), 0u) << c.costMs;
    }
    EXPECT_EQ(ShowingPace().waitAt(100), 0u) << "the first showing waits for nothing";
}

} // namespace

/*
 * Compares RowSorter, which sorts row numbers by their texts in steps of limited work, with an
 * order built by the standard library's stable algorithms. Each order and text length is run with
 * several step sizes, and the result must not depend on them.
 */
#include "rows/RowOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

// Enough rows for several merge passes, many of them equal, some empty; short texts, and long
// ones whose keys fill several of the sorter's key blocks.
TEST(RowSorter, StepByStepGivesTheStableOrderOfTheCollationWithEmptyTextsLast)
{
    const int rows = 5000;
    for (const int tail : {0, 400})
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        const QString padding(tail, u'é');
        const auto textOf = [&](int row) {
            // Only 97 different names exist, so ties are plentiful; every thirteenth row is empty.
            return row % 13 == 0 ? QString() : QString::fromUtf8(u8"név %1").arg((row * 7919) % 97) + padding;
        };
        std::vector<int> expected(rows);
        std::iota(expected.begin(), expected.end(), 0);
        // Empty texts are set aside before sorting, so they stay last in descending order too.
        const auto empty = std::stable_partition(expected.begin(), expected.end(),
                                                 [&](int row) { return !textOf(row).isEmpty(); });
        std::stable_sort(expected.begin(), empty, [&](int a, int b) {
            const int c = std::strcoll(textOf(a).toUtf8().constData(), textOf(b).toUtf8().constData());
            // Swapping the comparison, rather than reversing the result, keeps equal texts in row
            // order.
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        for (const int work : {1, 333, 1 << 20}) {
            SCOPED_TRACE(testing::Message() << "tail " << tail << ", order " << order << ", work " << work);
            RowSorter sorter(rows, textOf, order);
            int steps = 1;
            while (!sorter.step(work))
                ++steps;
            EXPECT_EQ(sorter.takeRows(), expected);
            if (work == 1 << 20) {
                EXPECT_EQ(steps, 1);
            }
        }
    }
}

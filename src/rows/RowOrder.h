// Sorting a list's rows by one field's typed values, in steps; only row numbers move.
#pragma once

#include <QString>
#include <QtGlobal>
#include <Qt>
#include <functional>
#include <memory>
#include <vector>

class TField;

// Sorts rows 0..rows-1 stably: integers as numbers, dates and times as such, text by the
// user's collation; NULLs (a computed text: empty ones) come last in either direction, in
// the order they came. The work is done a little at a time, so that a million rows never
// hold the window: first each row's key (for text its collation key, which compares byte
// by byte as the collation compares the texts), then a merge sort of the keys. The keys
// live only as long as the sorter: kept, they would cost more than the rows' numbers.
class RowSorter {
public:
    RowSorter(int rows, const TField& field, Qt::SortOrder order);
    RowSorter(int rows, std::function<QString(int row)> textOf, Qt::SortOrder order);
    RowSorter(const RowSorter&) = delete; // its steps refer to it
    RowSorter& operator=(const RowSorter&) = delete;

    // Does about `work` rows' worth of the sort; true once the rows are in order.
    bool step(int work);
    // The rows in order, once step() returned true.
    std::vector<int> takeRows();

private:
    struct Keyed {
        qint64 key; // the value, or the address of the text's collation key
        int row;
    };
    enum class Phase { Keys, Blocks, Merge, Done };

    // Calls `visit` with the order's comparison of two keys, chosen once for a whole run of
    // comparisons.
    template <class Visit>
    void withLess(Visit visit) const;
    // Where `size` bytes of key fit, in the last block or a new one.
    char* keyRoom(size_t size);
    qint64 textKey(const char* text);
    void keyRows(size_t& work);
    void sortBlocks(size_t& work);
    void merge(size_t& work);

    int m_rows;
    bool m_text;
    bool m_descending;
    // Adds row's key to m_keyed, or the row to m_nulls.
    std::function<void(int row)> m_addKey;
    // The collation keys, in blocks that stay where they are: one buffer grown as the keys
    // come would copy every key made so far, a million rows' worth in one step.
    std::vector<std::unique_ptr<char[]>> m_keyBlocks;
    size_t m_blockUsed = 0, m_blockSize = 0;
    std::vector<Keyed> m_keyed, m_spare;
    std::vector<int> m_nulls;
    Phase m_phase = Phase::Keys;
    size_t m_next = 0;
    // The merge pass under way: runs of m_width merged in pairs from m_keyed into m_spare.
    size_t m_width = 0, m_mid = 0, m_hi = 0, m_i = 0, m_j = 0, m_out = 0;
};

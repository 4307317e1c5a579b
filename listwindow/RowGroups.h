// RowGroups, the order of the list window's rows: the rows (numbers, a row's index in the list)
// in groups shown one after the other, each group in the list's order. A row that gets its verdict
// moves from one group to another, and a tick of the window moves the rows whose verdicts came
// since the last, which for a list of ten million is a few hundred thousand at most.
//
// Each group is kept in chunks of about ChunkRows sorted rows, with the count of rows before each
// chunk, so that a move costs the chunks it touches (rows finish mostly in runs of the list's
// order, so few), a row's place and the row at a place cost a binary search, and no step walks
// every row. The groups of ten million rows take 40 MB, as a flat order would.

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class RowGroups {
public:
    struct Move {
        std::uint32_t Row;
        std::uint8_t From, To; // groups
    };

    // Group is the group of each row, from 0 to GroupCount - 1, a row per entry. ChunkRows is
    // for the tests, which want chunks of a few rows to split and join them often.
    RowGroups(std::size_t GroupCount, const std::vector<std::uint8_t> &Group,
              std::size_t ChunkRows = 4096);

    std::size_t size() const { return m_size; }
    // at is the row shown at Place (below size()).
    std::uint32_t at(std::size_t Place) const;
    // placeOf is where Row, which is in Group, is shown.
    std::size_t placeOf(std::uint32_t Row, std::uint8_t Group) const;
    // move moves every row of Moves from its group to its new one; a row moves at most once.
    void move(std::vector<Move> Moves);

private:
    struct Chunks {
        std::vector<std::vector<std::uint32_t>> Each; // sorted, none empty, in the rows' order
        std::vector<std::size_t> Before;              // the rows of the group before each chunk
        std::size_t Size = 0;
    };
    std::size_t chunkOf(const Chunks &Group, std::uint32_t Row) const;
    // Rows in the list's order.
    void remove(Chunks &Group, const std::vector<std::uint32_t> &Rows);
    void insert(Chunks &Group, const std::vector<std::uint32_t> &Rows);
    void recount();

    std::size_t m_chunkRows;
    std::vector<Chunks> m_groups;
    std::vector<std::size_t> m_start; // the place of each group's first row
    std::size_t m_size = 0;
};

#include "listwindow/RowGroups.h"

#include <algorithm>
#include <iterator>

RowGroups::RowGroups(std::size_t GroupCount, const std::vector<std::uint8_t> &Group,
                     std::size_t ChunkRows)
    : m_chunkRows(std::max<std::size_t>(ChunkRows, 1)), m_groups(GroupCount),
      m_start(GroupCount + 1, 0)
{
    for (std::uint32_t Row = 0; Row < Group.size(); ++Row) {
        Chunks &Into = m_groups[Group[Row]];
        if (Into.Each.empty() || Into.Each.back().size() >= m_chunkRows) {
            Into.Each.emplace_back();
            Into.Each.back().reserve(m_chunkRows);
        }
        Into.Each.back().push_back(Row);
    }
    recount();
}

void RowGroups::recount()
{
    m_size = 0;
    for (std::size_t Index = 0; Index < m_groups.size(); ++Index) {
        Chunks &Group = m_groups[Index];
        Group.Before.resize(Group.Each.size());
        Group.Size = 0;
        for (std::size_t Chunk = 0; Chunk < Group.Each.size(); ++Chunk) {
            Group.Before[Chunk] = Group.Size;
            Group.Size += Group.Each[Chunk].size();
        }
        m_start[Index] = m_size;
        m_size += Group.Size;
    }
    m_start.back() = m_size;
}

std::uint32_t RowGroups::at(std::size_t Place) const
{
    // The last group that starts at or before Place, of those that have rows.
    const auto Start = std::upper_bound(m_start.begin(), m_start.end() - 1, Place) - 1;
    const Chunks &Group = m_groups[std::size_t(Start - m_start.begin())];
    const std::size_t Within = Place - *Start;
    const auto Before = std::upper_bound(Group.Before.begin(), Group.Before.end(), Within) - 1;
    const std::size_t Chunk = std::size_t(Before - Group.Before.begin());
    return Group.Each[Chunk][Within - *Before];
}

std::size_t RowGroups::chunkOf(const Chunks &Group, std::uint32_t Row) const
{
    // The first chunk whose last row is not before Row; the last chunk for a row after them all.
    const auto Found = std::partition_point(
        Group.Each.begin(), Group.Each.end(),
        [Row](const std::vector<std::uint32_t> &Chunk) { return Chunk.back() < Row; });
    return std::min(std::size_t(Found - Group.Each.begin()), Group.Each.size() - 1);
}

std::size_t RowGroups::placeOf(std::uint32_t Row, std::uint8_t Group) const
{
    const Chunks &In = m_groups[Group];
    const std::size_t Chunk = chunkOf(In, Row);
    const std::vector<std::uint32_t> &Rows = In.Each[Chunk];
    return m_start[Group] + In.Before[Chunk] +
           std::size_t(std::lower_bound(Rows.begin(), Rows.end(), Row) - Rows.begin());
}

void RowGroups::remove(Chunks &Group, const std::vector<std::uint32_t> &Rows)
{
    // Chunk by chunk, each chunk touched once: the rows of Rows that fall in it go in one pass.
    // The walk goes forward from the first chunk and searches no chunk again, since a chunk that
    // this pass emptied has no last row to search by; the empty ones go at the end.
    auto Next = Rows.begin();
    for (std::size_t Index = Rows.empty() ? Group.Each.size() : chunkOf(Group, *Next);
         Next != Rows.end() && Index < Group.Each.size(); ++Index) {
        std::vector<std::uint32_t> &Chunk = Group.Each[Index];
        const auto End = Index + 1 == Group.Each.size()
                             ? Rows.end()
                             : std::upper_bound(Next, Rows.end(), Chunk.back());
        if (Next == End)
            continue;
        std::vector<std::uint32_t> Kept;
        Kept.reserve(Chunk.size());
        std::set_difference(Chunk.begin(), Chunk.end(), Next, End, std::back_inserter(Kept));
        Chunk.swap(Kept);
        Next = End;
    }
    std::erase_if(Group.Each,
                  [](const std::vector<std::uint32_t> &Chunk) { return Chunk.empty(); });
}

void RowGroups::insert(Chunks &Group, const std::vector<std::uint32_t> &Rows)
{
    if (Group.Each.empty())
        Group.Each.emplace_back();
    std::vector<std::vector<std::uint32_t>> Each;
    Each.reserve(Group.Each.size());
    auto Next = Rows.begin();
    for (std::size_t Index = 0; Index < Group.Each.size(); ++Index) {
        std::vector<std::uint32_t> &Chunk = Group.Each[Index];
        // Rows up to this chunk's last go in it; the last chunk takes the rest.
        const auto End = Index + 1 == Group.Each.size()
                             ? Rows.end()
                             : std::upper_bound(Next, Rows.end(), Chunk.back());
        if (Next == End) {
            Each.push_back(std::move(Chunk));
            continue;
        }
        std::vector<std::uint32_t> Merged;
        Merged.reserve(Chunk.size() + std::size_t(End - Next));
        std::merge(Chunk.begin(), Chunk.end(), Next, End, std::back_inserter(Merged));
        Next = End;
        if (Merged.size() <= 2 * m_chunkRows) {
            Each.push_back(std::move(Merged));
            continue;
        }
        // A chunk grown past twice its size is cut into chunks of ChunkRows.
        for (std::size_t From = 0; From < Merged.size(); From += m_chunkRows)
            Each.emplace_back(Merged.begin() + std::ptrdiff_t(From),
                              Merged.begin() +
                                  std::ptrdiff_t(std::min(Merged.size(), From + m_chunkRows)));
    }
    Group.Each.swap(Each);
}

void RowGroups::move(std::vector<Move> Moves)
{
    // One sort of the moves, and every group's rows in and out come in order.
    std::sort(Moves.begin(), Moves.end(),
              [](const Move &A, const Move &B) { return A.Row < B.Row; });
    std::vector<std::vector<std::uint32_t>> Out(m_groups.size()), In(m_groups.size());
    for (const Move &Each : Moves) {
        Out[Each.From].push_back(Each.Row);
        In[Each.To].push_back(Each.Row);
    }
    for (std::size_t Group = 0; Group < m_groups.size(); ++Group) {
        if (!Out[Group].empty())
            remove(m_groups[Group], Out[Group]);
        if (!In[Group].empty())
            insert(m_groups[Group], In[Group]);
    }
    recount();
}

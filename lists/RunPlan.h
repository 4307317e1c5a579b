// The order in which a list run reads its files, and which of its rows name one file. The run
// ends when its last file does, so the long files go first, each to a thread of its own, and the
// short ones fill the threads up behind them: no core is left alone with a long file at the end.
// A file that several rows name (hard links, or links inside the folder: /usr names many of its
// libraries three times) is read once, by the first of them, which hands its digest on.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// PlanFacts is what the run knows of one row before it reads anything.
struct PlanFacts {
    bool ToRead = false;    // false for rows that have their verdict already
    bool SizeKnown = false; // a status query found a regular file of Size bytes
    std::uint64_t Size = 0;
    std::uint64_t Device = 0; // with Inode, the file; Inode 0 when not known
    std::uint64_t Inode = 0;
    std::uint32_t Request = 0; // rows share a read only when they ask the same of it
    // The time its first read takes per byte against SHA-256's, as 100 (AlgorithmInfo::Cost):
    // a long file of a slow algorithm starts before one as long of a fast one.
    std::uint32_t Cost = 100;
};

// RunPlan: Order holds the rows to read, one per file, in the order to start them; Next gives for
// each row the next row of the same file (kNoRow after the last), the rows of a file following
// the one in Order in the order of the list.
struct RunPlan {
    static constexpr std::size_t kNoRow = ~std::size_t(0);
    std::vector<std::size_t> Order;
    std::vector<std::size_t> Next;
};

// kLongFile is the size from which files are started in the order of the time they take (their
// sizes weighed by their algorithms' cost), the longest first; shorter ones follow in the order of
// the list, which keeps a folder's files together.
// A file below it takes a fraction of a millisecond, too short to hold up the end of a run.
inline constexpr std::uint64_t kLongFile = std::uint64_t(1) << 20;

// PlanRun plans the rows of Rows. Costs one pass over them with a table of the files and a sort
// of the long files alone, about a millisecond for 100,000 rows, on the one thread that plans
// while the others wait.
RunPlan PlanRun(std::span<const PlanFacts> Rows);

#include "lists/RunPlan.h"

#include <algorithm>
#include <bit>

namespace {

bool SameFile(const PlanFacts &A, const PlanFacts &B)
{
    return A.Device == B.Device && A.Inode == B.Inode && A.Request == B.Request;
}

std::uint64_t FileHash(const PlanFacts &Facts)
{
    std::uint64_t Hash = Facts.Inode * 0x9e3779b97f4a7c15;
    Hash ^= (Facts.Device + (std::uint64_t(Facts.Request) << 40)) * 0xc2b2ae3d27d4eb4f;
    return Hash ^ (Hash >> 29);
}

// LinkSameFiles links the rows of each file in Plan.Next, in the order of the list, and marks all
// but the first of them in Later, so that only the first is read. One pass over the rows with a
// table of open addressing that holds, for each file, its last row so far: a sort of the rows by
// file cost ten times as much, on the one thread that plans while the others wait.
void LinkSameFiles(std::span<const PlanFacts> Rows, RunPlan &Plan, std::vector<bool> &Later)
{
    constexpr std::size_t kEmpty = RunPlan::kNoRow;
    // At most half full, so that a probe finds its place within a few slots.
    const std::size_t Slots = std::bit_ceil(std::max<std::size_t>(2 * Rows.size(), 16));
    const int Shift = 64 - std::countr_zero(Slots);
    std::vector<std::size_t> Last(Slots, kEmpty);
    for (std::size_t Row = 0; Row < Rows.size(); ++Row) {
        const PlanFacts &Facts = Rows[Row];
        if (!Facts.ToRead || !Facts.SizeKnown || Facts.Inode == 0)
            continue;
        std::size_t Slot = std::size_t(FileHash(Facts) >> Shift);
        while (Last[Slot] != kEmpty && !SameFile(Rows[Last[Slot]], Facts))
            Slot = (Slot + 1) & (Slots - 1);
        if (Last[Slot] != kEmpty) {
            Plan.Next[Last[Slot]] = Row;
            Later[Row] = true;
        }
        Last[Slot] = Row;
    }
}

} // namespace

RunPlan PlanRun(std::span<const PlanFacts> Rows)
{
    RunPlan Plan;
    Plan.Next.assign(Rows.size(), RunPlan::kNoRow);
    std::vector<bool> Later(Rows.size(), false);
    LinkSameFiles(Rows, Plan, Later);
    // The long files first, then the rest in the order of the list, in one pass each.
    const auto Long = [&](std::size_t Row) {
        return Rows[Row].SizeKnown && Rows[Row].Size >= kLongFile;
    };
    Plan.Order.reserve(Rows.size());
    for (std::size_t Row = 0; Row < Rows.size(); ++Row)
        if (Rows[Row].ToRead && !Later[Row] && Long(Row))
            Plan.Order.push_back(Row);
    const auto Time = [&](std::size_t Row) {
        return Rows[Row].Size * Rows[Row].Cost;
    };
    std::stable_sort(Plan.Order.begin(), Plan.Order.end(),
                     [&](std::size_t A, std::size_t B) { return Time(A) > Time(B); });
    for (std::size_t Row = 0; Row < Rows.size(); ++Row)
        if (Rows[Row].ToRead && !Later[Row] && !Long(Row))
            Plan.Order.push_back(Row);
    return Plan;
}

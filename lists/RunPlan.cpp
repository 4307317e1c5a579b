#include "lists/RunPlan.h"

#include <algorithm>
#include <tuple>

namespace {

struct Named {
    std::uint64_t Device, Inode;
    std::uint32_t Request;
    std::size_t Row;

    bool operator<(const Named &Other) const
    {
        return std::tie(Device, Inode, Request, Row) <
               std::tie(Other.Device, Other.Inode, Other.Request, Other.Row);
    }
    bool sameFile(const Named &Other) const
    {
        return Device == Other.Device && Inode == Other.Inode && Request == Other.Request;
    }
};

// LinkSameFiles links the rows of each file in Plan.Next, and marks all but the first of them in
// Later, so that only the first is read.
void LinkSameFiles(std::span<const PlanFacts> Rows, RunPlan &Plan, std::vector<bool> &Later)
{
    std::vector<Named> Files;
    for (std::size_t Row = 0; Row < Rows.size(); ++Row)
        if (Rows[Row].ToRead && Rows[Row].SizeKnown && Rows[Row].Inode != 0)
            Files.push_back({Rows[Row].Device, Rows[Row].Inode, Rows[Row].Request, Row});
    std::sort(Files.begin(), Files.end());
    for (std::size_t I = 1; I < Files.size(); ++I)
        if (Files[I].sameFile(Files[I - 1])) {
            Plan.Next[Files[I - 1].Row] = Files[I].Row;
            Later[Files[I].Row] = true;
        }
}

} // namespace

RunPlan PlanRun(std::span<const PlanFacts> Rows)
{
    RunPlan Plan;
    Plan.Next.assign(Rows.size(), RunPlan::kNoRow);
    std::vector<bool> Later(Rows.size(), false);
    LinkSameFiles(Rows, Plan, Later);
    for (std::size_t Row = 0; Row < Rows.size(); ++Row)
        if (Rows[Row].ToRead && !Later[Row])
            Plan.Order.push_back(Row);
    const auto Long = [&](std::size_t Row) {
        return Rows[Row].SizeKnown && Rows[Row].Size >= kLongFile;
    };
    const auto Short = std::stable_partition(Plan.Order.begin(), Plan.Order.end(), Long);
    const auto Time = [&](std::size_t Row) {
        return Rows[Row].Size * Rows[Row].Cost;
    };
    std::stable_sort(Plan.Order.begin(), Short,
                     [&](std::size_t A, std::size_t B) { return Time(A) > Time(B); });
    return Plan;
}

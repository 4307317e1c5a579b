// The collision detector's filter on any blocks: every lane width that this build and CPU have,
// and the bulk entry point that the file digest calls, against the filter of one expanded block at
// a time. A lane that read another lane's words, or a batch that left its tail unfiltered, gives a
// mask that differs from the one-block answer for some block.

#include "digest/internal/CollisionDetect.h"
#include "fuzz/FuzzInput.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    using namespace kvsha1::internal;
    FuzzInput Input(Data, Size);
    // Up to 600 blocks (a sliced batch of the widest lanes, 512 blocks, and word batches of 16
    // besides) from an address of any alignment; the input's tail fills them over and over, so
    // short inputs give whole batches.
    const std::size_t Blocks = Input.number(600);
    const std::size_t Offset = Input.number(63);
    const std::string_view Tail = Input.rest();
    std::vector<std::uint8_t> Buffer(Offset + Blocks * 64);
    for (std::size_t I = 0; !Tail.empty() && I < Blocks * 64; ++I)
        Buffer[Offset + I] = std::uint8_t(Tail[I % Tail.size()]);
    const std::uint8_t *Bytes = Buffer.data() + Offset;

    std::vector<std::uint32_t> Want(Blocks);
    for (std::size_t B = 0; B < Blocks; ++B) {
        std::uint32_t W[80];
        ExpandBlock(Bytes + B * 64, W);
        Want[B] = CollisionFilter(W);
    }

    for (const CollisionWidth &Width : CollisionWidths()) {
        if (!Width.usable())
            continue;
        std::vector<std::uint32_t> Masks(Blocks, 0xA5A5A5A5u);
        const std::size_t Done = Width.FilterBatches(Bytes, Blocks, Masks.data());
        FUZZ_CHECK(Done <= Blocks, std::string(Width.Name) + " claims more blocks than it had");
        for (std::size_t B = 0; B < Done; ++B)
            FUZZ_CHECK(Masks[B] == Want[B], std::string(Width.Name) + ", block " +
                                                std::to_string(B) + " of " +
                                                std::to_string(Blocks));
        for (std::size_t B = Done; B < Blocks; ++B)
            FUZZ_CHECK(Masks[B] == 0xA5A5A5A5u, std::string(Width.Name) +
                                                    " wrote past its batches, block " +
                                                    std::to_string(B));
    }

    std::vector<std::uint32_t> Masks(Blocks);
    CollisionFilterBlocks(Bytes, Blocks, Masks.data());
    for (std::size_t B = 0; B < Blocks; ++B)
        FUZZ_CHECK(Masks[B] == Want[B], "the bulk filter, block " + std::to_string(B));
    return 0;
}

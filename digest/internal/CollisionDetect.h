// Recognising the blocks of a SHA-1 collision attack in the data being digested.
//
// Every practical collision attack on SHA-1 ends in a near-collision block built along one of a
// small set of disturbance vectors (32 are covered here, types I(K,b) and II(K,b)). Along its
// vector such a block differs from its sister block by a known XOR difference in all 80 expanded
// message words, and the two compressions have equal working states at one step in the middle.
// So a block can be tested on its own: undo the compression of the sister block from that step
// back to its chaining input, run it forward to its output, and see whether the pair collides.
//
// Doing that for 32 vectors on every block would cost far more than digesting, so there are two
// stages:
//  - the filter looks only at the block's expanded words: each vector forces some bits of W[35]
//    … W[64] into fixed relations (7 to 15 of them) that any block of an attack along it must
//    meet. A random block meets all of them for some vector about once in 21 blocks, almost
//    always for one of the four vectors with only 7. The filter needs the block's bytes and
//    nothing else, so it may run on any thread, ahead of the digest.
//  - the full check needs the chaining value that goes into the block, which only the thread
//    that compresses knows; given that value it may run anywhere. It runs only for the vectors
//    the filter let through, and costs about two compressions in software per candidate.
// A pair is reported when the recomputed sister block reaches the very output of the block
// itself: that is the last block of an attack, where the two files meet. Earlier near-collision
// blocks of an attack have different outputs from their sisters and are not reported on their
// own; a file that ends after them has no twin.
//
// Bit i of a vector mask stands for DisturbanceVectors()[i].
//
// Where the parts live: the vectors and their message differences in DisturbanceVectors.h, the
// filter's relations in CollisionRelations.h (both here in internal/); the filter in
// CollisionFilter.cpp around the body in CollisionFilterLanes.inc; the full check in
// CollisionCheck.cpp around the body in CollisionCheckLanes.inc; one build of both bodies per lane
// width in CollisionLanes_*.cpp; and the choice of width in CpuDispatch.cpp, with the choice of
// compression variant.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kvsha1::internal {

inline constexpr int kDisturbanceVectorCount = 32;

// DisturbanceVector names one vector: Type 1 or 2, K the first of the sixteen consecutive words
// that define it, B its rotation; TestStep is the step at which an attack along it leaves the two
// compressions with equal working states; Difference is the XOR difference of the 80 expanded
// message words between a block and its sister.
struct DisturbanceVector {
    int Type;
    int K;
    int B;
    int TestStep;
    const std::uint32_t *Difference;
};

// DisturbanceVectors lists the vectors in the order of the mask bits.
std::span<const DisturbanceVector> DisturbanceVectors();

// ExpandBlock turns one 64-byte block (big-endian words) into its 80 message words.
void ExpandBlock(const std::uint8_t *Block, std::uint32_t W[80]);

// CollisionFilter returns the mask of vectors whose conditions the expanded block W meets. Zero
// for about twenty random blocks in twenty-one.
std::uint32_t CollisionFilter(const std::uint32_t W[80]);

// CollisionFilterBlocks writes the filter's mask for each of Blocks consecutive 64-byte blocks of
// Data to Masks[0 … Blocks-1]. Same answer as ExpandBlock and CollisionFilter block by block, but
// works on several blocks at once; this is the form to call on bulk data.
void CollisionFilterBlocks(const std::uint8_t *Data, std::size_t Blocks, std::uint32_t *Masks);

// CollisionCandidate is a block that passed the filter: its index among the blocks handed to
// FindCollisionCandidates, and the vectors it passed for.
struct CollisionCandidate {
    std::size_t Block;
    std::uint32_t Vectors;
};

// FindCollisionCandidates runs the filter over Blocks consecutive 64-byte blocks of Data and
// appends a CollisionCandidate to Out for each block with a non-zero mask, in block order.
// Nothing is cleared from Out first; it keeps what it held.
void FindCollisionCandidates(const std::uint8_t *Data, std::size_t Blocks,
                             std::vector<CollisionCandidate> &Out);

// IsCollisionBlock runs the full check for the vectors in Candidates: whether the block with
// expanded words W, compressed from chaining value ChainIn, is the closing block of a collision
// along any of them. Costs about one compression for the block and one for each candidate.
bool IsCollisionBlock(const std::uint32_t ChainIn[5], const std::uint32_t W[80],
                      std::uint32_t Candidates);

// CollisionCheckJob is a block that passed the filter, with all that its full check needs: the
// chaining values into and out of its compression, and the vectors it passed for. The thread that
// compresses fills it in; the check itself may run later, anywhere.
struct CollisionCheckJob {
    std::uint32_t ChainIn[5];
    std::uint32_t ChainOut[5];
    std::uint32_t Vectors;
    std::uint8_t Block[64];
};

// CheckCollisionJobs runs the full check of every job and says whether any of them closes a
// collision: the same answer as IsCollisionBlock job by job. It starts from the block's output,
// so it reaches the test step in 15 or 22 steps back instead of 58 or 65 forward, and it runs as
// many checks side by side as the chosen lane width holds: the steps of one check depend on each
// other, those of different checks do not. A batch that is not full is padded with copies of one
// of its checks, so a single job costs as much as a whole batch (still only a few microseconds).
bool CheckCollisionJobs(std::span<const CollisionCheckJob> Jobs);

// ScanForCollision compresses Blocks consecutive 64-byte blocks of Data into Chain, as
// SHA1Blocks does, and says whether any of them closes a collision. Chain carries over between
// calls, so a message fed in pieces of whole blocks gets the same answer as fed at once.
bool ScanForCollision(std::uint32_t Chain[5], const std::uint8_t *Data, std::size_t Blocks);

// ---- The lane widths -------------------------------------------------------------------------

// The filter and the batched check each exist in one build per lane width, the number of blocks
// or checks that one instruction handles. Each Function has the contract of the entry point
// above it: CollisionFilterBatches_* fill Masks for as many leading blocks as make whole batches
// of its width and return how many that was (CollisionFilterBlocks does the rest one by one);
// CollisionCheckJobs_* give CheckCollisionJobs' answer for Jobs[0 … Count-1]. _Portable is
// always present; _Avx2 and _Avx512 exist only when the build includes them (see
// CollisionWidths) and may be called only on a CPU that has them.
using FilterBatchesFunction = std::size_t (*)(const std::uint8_t *Data, std::size_t Blocks,
                                              std::uint32_t *Masks);
using CheckJobsFunction = bool (*)(const CollisionCheckJob *Jobs, std::size_t Count);

std::size_t CollisionFilterBatches_Portable(const std::uint8_t *Data, std::size_t Blocks,
                                            std::uint32_t *Masks);
std::size_t CollisionFilterBatches_Avx2(const std::uint8_t *Data, std::size_t Blocks,
                                        std::uint32_t *Masks);
std::size_t CollisionFilterBatches_Avx512(const std::uint8_t *Data, std::size_t Blocks,
                                          std::uint32_t *Masks);
bool CollisionCheckJobs_Portable(const CollisionCheckJob *Jobs, std::size_t Count);
bool CollisionCheckJobs_Avx2(const CollisionCheckJob *Jobs, std::size_t Count);
bool CollisionCheckJobs_Avx512(const CollisionCheckJob *Jobs, std::size_t Count);

// CollisionWidth describes one lane width for the dispatcher, the tests and the benchmark.
struct CollisionWidth {
    const char *Name;                    // "Avx512", "Avx2", "Portable"
    const char *Needs;                   // the CPU features it needs, for messages
    FilterBatchesFunction FilterBatches; // nullptr when this build leaves the width out
    CheckJobsFunction CheckJobs;         // likewise
    bool CpuHasIt;                       // the running CPU has every feature it needs

    bool usable() const { return FilterBatches != nullptr && CpuHasIt; }
};

// CollisionWidths lists every width, widest first; the last one is the portable one, which is
// always usable.
std::span<const CollisionWidth> CollisionWidths();

// CollisionChosenWidth is the width that CollisionFilterBlocks and CheckCollisionJobs use: the
// first usable one of CollisionWidths, or the usable one that the environment variable
// KVSHA1_FILTER_WIDTH names. Filter and check share it, as they share the CPU's registers.
const CollisionWidth &CollisionChosenWidth();

} // namespace kvsha1::internal

// The collision filter's relation table held against the published unavoidable conditions, in
// the notation they are published in: a second form of the same data, written apart from the
// table, so that a wrong word, bit, XOR value or vector in any row of any vector fails here. The
// public collisions check the relations of II(52,0) only, the one vector both attacks use; without
// this a typo in another vector's rows would switch detection along that vector off unnoticed.

#include "digest/internal/CollisionDetect.h"
#include "digest/internal/CollisionRelations.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace kvsha1::internal;

namespace {

// Each vector's published conditions: bit b of W[t] is written Wt[b].
struct PublishedVector {
    // The spelling has to match what NameOf builds, such as "II(52,0)" with no space after the
    // comma, because the test looks a vector's rows up under this string.
    const char *Name;
    // Adjacent literals join with nothing between them, so a source line that is continued ends in
    // "; " with the space inside the quotes. Without that space two conditions would run together
    // into one piece, which Parse reports as unreadable.
    const char *Conditions; // separated by "; "
};

// clang-format off
const PublishedVector kPublished[] = {
    {"I(43,0)",
     "W37[4] ^ W39[4] = 1; W37[4] ^ W40[29] = 0; W37[4] ^ W41[4] = 0; W37[4] ^ W42[29] = 1; "
     "W37[4] ^ W43[4] = 1; W37[4] ^ W44[29] = 0; W37[4] ^ W46[29] = 1; W37[4] ^ W47[29] = 1; "
     "W61[1] ^ W62[6] = 1; W59[5] ^ W63[30] = 0; W58[0] ^ W63[30] = 1"},
    {"I(44,0)",
     "W38[4] ^ W40[4] = 1; W38[4] ^ W40[29] = 0; W38[4] ^ W41[29] = 0; W38[4] ^ W42[4] = 0; "
     "W38[4] ^ W43[29] = 1; W38[4] ^ W44[4] = 1; W38[4] ^ W45[29] = 0; W38[4] ^ W47[29] = 1; "
     "W38[4] ^ W48[29] = 1; W62[1] ^ W63[6] = 1; W60[5] ^ W64[30] = 0; W59[0] ^ W64[30] = 1"},
    {"I(45,0)",
     "W35[4] ^ W39[29] = 0; W39[4] ^ W41[4] = 1; W39[4] ^ W41[29] = 0; W39[4] ^ W42[29] = 0; "
     "W39[4] ^ W43[4] = 0; W39[4] ^ W44[29] = 1; W39[4] ^ W45[4] = 1; W39[4] ^ W46[29] = 0; "
     "W39[4] ^ W48[29] = 1; W39[4] ^ W49[29] = 1; W63[1] ^ W64[6] = 1; W60[0] ^ W61[5] = 1"},
    {"I(46,0)",
     "W36[4] ^ W40[29] = 0; W40[4] ^ W42[4] = 1; W40[4] ^ W42[29] = 0; W40[4] ^ W43[29] = 0; "
     "W40[4] ^ W44[4] = 0; W40[4] ^ W45[29] = 1; W40[4] ^ W46[4] = 1; W40[4] ^ W47[29] = 0; "
     "W40[4] ^ W49[29] = 1; W40[4] ^ W50[29] = 1; W61[0] ^ W62[5] = 1"},
    {"I(46,2)",
     "W35[1] ^ W36[6] = 1; W39[1] ^ W40[6] = 1; W39[1] ^ W42[6] = 1; W39[1] ^ W44[6] = 1; "
     "W39[1] ^ W46[6] = 1; W39[1] ^ W47[1] = 1; W61[2] ^ W62[7] = 1"},
    {"I(47,0)",
     "W37[4] ^ W40[29] = 0; W37[4] ^ W41[29] = 0; W41[4] ^ W43[4] = 1; W41[4] ^ W43[29] = 0; "
     "W41[4] ^ W44[29] = 0; W41[4] ^ W45[4] = 0; W41[4] ^ W46[29] = 1; W41[4] ^ W47[4] = 1; "
     "W41[4] ^ W48[29] = 0; W41[4] ^ W50[29] = 1; W41[4] ^ W51[29] = 1; W62[0] ^ W63[5] = 1"},
    {"I(47,2)",
     "W36[1] ^ W37[6] = 1; W40[1] ^ W41[6] = 1; W40[1] ^ W43[6] = 1; W40[1] ^ W45[6] = 1; "
     "W40[1] ^ W47[6] = 1; W40[1] ^ W48[1] = 1; W62[2] ^ W63[7] = 1"},
    {"I(48,0)",
     "W35[4] ^ W39[29] = 0; W38[4] ^ W40[29] = 0; W38[4] ^ W41[29] = 0; W38[4] ^ W42[29] = 0; "
     "W42[4] ^ W44[4] = 1; W42[4] ^ W44[29] = 0; W42[4] ^ W45[29] = 0; W42[4] ^ W46[4] = 0; "
     "W42[4] ^ W47[29] = 1; W42[4] ^ W48[4] = 1; W42[4] ^ W49[29] = 0; W42[4] ^ W51[29] = 1; "
     "W42[4] ^ W52[29] = 1; W63[0] ^ W64[5] = 1"},
    {"I(48,2)",
     "W37[1] ^ W38[6] = 1; W41[1] ^ W42[6] = 1; W41[1] ^ W44[6] = 1; W41[1] ^ W46[6] = 1; "
     "W41[1] ^ W48[6] = 1; W41[1] ^ W49[1] = 1; W63[2] ^ W64[7] = 1"},
    {"I(49,0)",
     "W36[4] ^ W40[29] = 0; W39[4] ^ W41[29] = 0; W39[4] ^ W42[29] = 0; W39[4] ^ W43[29] = 0; "
     "W43[4] ^ W45[4] = 1; W43[4] ^ W45[29] = 0; W43[4] ^ W46[29] = 0; W43[4] ^ W47[4] = 0; "
     "W43[4] ^ W48[29] = 1; W43[4] ^ W49[4] = 1; W43[4] ^ W50[29] = 0; W43[4] ^ W52[29] = 1; "
     "W43[4] ^ W53[29] = 1"},
    {"I(49,2)",
     "W35[1] ^ W36[6] = 1; W38[1] ^ W39[6] = 1; W38[1] ^ W40[1] = 1; W42[1] ^ W43[6] = 1; "
     "W42[1] ^ W45[6] = 1; W42[1] ^ W47[6] = 1; W42[1] ^ W49[6] = 1; W42[1] ^ W50[1] = 1"},
    {"I(50,0)",
     "W36[4] ^ W37[4] = 1; W36[4] ^ W41[29] = 1; W40[4] ^ W42[29] = 0; W40[4] ^ W43[29] = 0; "
     "W40[4] ^ W44[29] = 0; W44[4] ^ W46[4] = 1; W44[4] ^ W46[29] = 0; W44[4] ^ W47[29] = 0; "
     "W44[4] ^ W48[4] = 0; W44[4] ^ W49[29] = 1; W44[4] ^ W50[4] = 1; W44[4] ^ W51[29] = 0; "
     "W44[4] ^ W53[29] = 1; W44[4] ^ W54[29] = 1"},
    {"I(50,2)",
     "W36[1] ^ W37[6] = 1; W39[1] ^ W40[6] = 1; W39[1] ^ W41[1] = 1; W43[1] ^ W44[6] = 1; "
     "W43[1] ^ W46[6] = 1; W43[1] ^ W48[6] = 1; W43[1] ^ W50[6] = 1; W43[1] ^ W51[1] = 1"},
    {"I(51,0)",
     "W37[4] ^ W38[4] = 1; W35[3] ^ W39[28] = 0; W37[4] ^ W42[29] = 1; W41[4] ^ W43[29] = 0; "
     "W41[4] ^ W44[29] = 0; W41[4] ^ W45[29] = 0; W45[4] ^ W47[4] = 1; W45[4] ^ W47[29] = 0; "
     "W45[4] ^ W48[29] = 0; W45[4] ^ W49[4] = 0; W45[4] ^ W50[29] = 1; W45[4] ^ W51[4] = 1; "
     "W45[4] ^ W52[29] = 0; W45[4] ^ W54[29] = 1; W45[4] ^ W55[29] = 1"},
    {"I(51,2)",
     "W37[1] ^ W37[6] = 0; W37[1] ^ W38[6] = 1; W35[5] ^ W39[30] = 0; W40[1] ^ W41[6] = 1; "
     "W40[1] ^ W42[1] = 1; W44[1] ^ W45[6] = 1; W44[1] ^ W47[6] = 1; W44[1] ^ W49[6] = 1; "
     "W44[1] ^ W51[6] = 1; W44[1] ^ W52[1] = 1"},
    {"I(52,0)",
     "W38[4] ^ W39[4] = 1; W38[4] ^ W43[29] = 1; W42[4] ^ W44[29] = 0; W42[4] ^ W45[29] = 0; "
     "W42[4] ^ W46[29] = 0; W46[4] ^ W48[4] = 1; W46[4] ^ W48[29] = 0; W46[4] ^ W49[29] = 0; "
     "W46[4] ^ W50[4] = 0; W46[4] ^ W51[29] = 1; W46[4] ^ W52[4] = 1; W46[4] ^ W53[29] = 0; "
     "W46[4] ^ W55[29] = 1; W46[4] ^ W56[29] = 1"},
    {"II(45,0)",
     "W36[4] ^ W40[29] = 0; W41[4] ^ W43[29] = 0; W41[4] ^ W44[29] = 0; W41[4] ^ W45[29] = 0; "
     "W52[29] ^ W53[29] = 0; W50[29] ^ W53[29] = 1; W49[4] ^ W53[29] = 0; W49[29] ^ W53[29] = 1; "
     "W47[4] ^ W53[29] = 1; W63[1] ^ W64[6] = 1; W60[0] ^ W61[5] = 1"},
    {"II(46,0)",
     "W37[4] ^ W40[29] = 0; W37[4] ^ W41[29] = 0; W42[4] ^ W44[29] = 0; W42[4] ^ W45[29] = 0; "
     "W42[4] ^ W46[29] = 0; W53[29] ^ W54[29] = 0; W51[29] ^ W54[29] = 1; W50[4] ^ W54[29] = 0; "
     "W50[29] ^ W54[29] = 1; W48[4] ^ W54[29] = 1; W61[0] ^ W62[5] = 1"},
    {"II(46,2)",
     "W36[1] ^ W37[6] = 1; W41[1] ^ W42[6] = 1; W41[1] ^ W43[1] = 1; W50[6] ^ W51[1] = 0; "
     "W48[6] ^ W51[1] = 0; W47[1] ^ W51[1] = 1; W61[2] ^ W62[7] = 1"},
    {"II(47,0)",
     "W35[3] ^ W39[28] = 0; W35[4] ^ W39[29] = 0; W38[4] ^ W40[29] = 0; W38[4] ^ W41[29] = 0; "
     "W38[4] ^ W42[29] = 0; W43[4] ^ W45[29] = 0; W43[4] ^ W46[29] = 0; W43[4] ^ W47[29] = 0; "
     "W54[29] ^ W55[29] = 0; W52[29] ^ W55[29] = 1; W51[4] ^ W55[29] = 0; W51[29] ^ W55[29] = 1; "
     "W49[4] ^ W55[29] = 1; W62[0] ^ W63[5] = 1"},
    {"II(48,0)",
     "W35[30] ^ W36[3] = 1; W35[30] ^ W40[28] = 1; W36[4] ^ W40[29] = 0; W39[4] ^ W41[29] = 0; "
     "W39[4] ^ W42[29] = 0; W39[4] ^ W43[29] = 0; W44[4] ^ W46[29] = 0; W44[4] ^ W47[29] = 0; "
     "W44[4] ^ W48[29] = 0; W55[29] ^ W56[29] = 0; W53[29] ^ W56[29] = 1; W52[4] ^ W56[29] = 0; "
     "W52[29] ^ W56[29] = 1; W50[4] ^ W56[29] = 1; W63[0] ^ W64[5] = 1"},
    {"II(49,0)",
     "W36[30] ^ W37[3] = 1; W36[30] ^ W41[28] = 1; W37[4] ^ W41[29] = 0; W40[4] ^ W42[29] = 0; "
     "W40[4] ^ W43[29] = 0; W40[4] ^ W44[29] = 0; W45[4] ^ W47[29] = 0; W45[4] ^ W48[29] = 0; "
     "W45[4] ^ W49[29] = 0; W56[29] ^ W57[29] = 0; W54[29] ^ W57[29] = 1; W53[4] ^ W57[29] = 0; "
     "W53[29] ^ W57[29] = 1; W51[4] ^ W57[29] = 1"},
    {"II(49,2)",
     "W36[0] ^ W37[5] = 1; W39[1] ^ W40[6] = 1; W39[1] ^ W41[1] = 1; W36[0] ^ W41[30] = 1; "
     "W44[1] ^ W45[6] = 1; W44[1] ^ W46[1] = 1; W53[6] ^ W54[1] = 0; W51[6] ^ W54[1] = 0; "
     "W50[1] ^ W54[1] = 1"},
    {"II(50,0)",
     "W37[30] ^ W38[3] = 1; W37[30] ^ W42[28] = 1; W38[4] ^ W42[29] = 0; W41[4] ^ W43[29] = 0; "
     "W41[4] ^ W44[29] = 0; W41[4] ^ W45[29] = 0; W46[4] ^ W48[29] = 0; W46[4] ^ W49[29] = 0; "
     "W46[4] ^ W50[29] = 0; W57[29] ^ W58[29] = 0; W55[29] ^ W58[29] = 1; W54[4] ^ W58[29] = 0; "
     "W54[29] ^ W58[29] = 1; W52[4] ^ W58[29] = 1"},
    {"II(50,2)",
     "W37[0] ^ W38[5] = 1; W40[1] ^ W41[6] = 1; W40[1] ^ W42[1] = 1; W37[0] ^ W42[30] = 1; "
     "W45[1] ^ W46[6] = 1; W45[1] ^ W47[1] = 1; W54[6] ^ W55[1] = 0; W52[6] ^ W55[1] = 0; "
     "W51[1] ^ W55[1] = 1"},
    {"II(51,0)",
     "W38[30] ^ W39[3] = 1; W38[30] ^ W43[28] = 1; W39[4] ^ W43[29] = 0; W42[4] ^ W44[29] = 0; "
     "W42[4] ^ W45[29] = 0; W42[4] ^ W46[29] = 0; W47[4] ^ W49[29] = 0; W47[4] ^ W50[29] = 0; "
     "W47[4] ^ W51[29] = 0; W58[29] ^ W59[29] = 0; W56[29] ^ W59[29] = 1; W55[4] ^ W59[29] = 0; "
     "W55[29] ^ W59[29] = 1; W53[4] ^ W59[29] = 1"},
    {"II(51,2)",
     "W38[0] ^ W39[5] = 1; W41[1] ^ W42[6] = 1; W41[1] ^ W43[1] = 1; W38[0] ^ W43[30] = 1; "
     "W46[1] ^ W47[6] = 1; W46[1] ^ W48[1] = 1; W55[6] ^ W56[1] = 0; W53[6] ^ W56[1] = 0; "
     "W52[1] ^ W56[1] = 1"},
    {"II(52,0)",
     "W36[4] ^ W38[4] = 1; W39[30] ^ W40[3] = 1; W39[30] ^ W44[28] = 1; W40[4] ^ W44[29] = 0; "
     "W43[4] ^ W45[29] = 0; W43[4] ^ W46[29] = 0; W43[4] ^ W47[29] = 0; W48[4] ^ W50[29] = 0; "
     "W48[4] ^ W51[29] = 0; W48[4] ^ W52[29] = 0; W59[29] ^ W60[29] = 0; W57[29] ^ W60[29] = 1; "
     "W56[4] ^ W60[29] = 0; W56[29] ^ W60[29] = 1; W54[4] ^ W60[29] = 1"},
    {"II(53,0)",
     "W37[4] ^ W39[4] = 1; W37[4] ^ W40[29] = 0; W41[3] ^ W45[28] = 0; W41[4] ^ W45[29] = 0; "
     "W44[4] ^ W46[29] = 0; W44[4] ^ W47[29] = 0; W44[4] ^ W48[29] = 0; W49[4] ^ W51[29] = 0; "
     "W49[4] ^ W52[29] = 0; W49[4] ^ W53[29] = 0; W58[29] ^ W61[29] = 1; W57[4] ^ W61[29] = 0; "
     "W57[29] ^ W61[29] = 1; W55[4] ^ W61[29] = 1"},
    {"II(54,0)",
     "W53[29] ^ W54[29] = 0; W52[29] ^ W54[29] = 0; W50[4] ^ W54[29] = 0; W48[29] ^ W49[29] = 0; "
     "W47[29] ^ W49[29] = 0; W45[4] ^ W49[29] = 0; W42[3] ^ W46[28] = 0; W42[4] ^ W46[29] = 0; "
     "W40[4] ^ W41[29] = 1; W38[4] ^ W41[29] = 0; W36[4] ^ W41[29] = 1; W58[4] ^ W62[29] = 0; "
     "W58[29] ^ W59[29] = 0; W56[4] ^ W59[29] = 0"},
    {"II(55,0)",
     "W37[4] ^ W39[4] = 1; W37[4] ^ W40[29] = 0; W37[4] ^ W41[4] = 0; W37[4] ^ W42[29] = 1; "
     "W43[3] ^ W47[28] = 0; W43[4] ^ W47[29] = 0; W46[4] ^ W48[29] = 0; W46[4] ^ W49[29] = 0; "
     "W46[4] ^ W50[29] = 0; W51[4] ^ W53[29] = 0; W51[4] ^ W54[29] = 0; W51[4] ^ W55[29] = 0; "
     "W59[4] ^ W63[29] = 0; W57[4] ^ W59[29] = 0"},
    {"II(56,0)",
     "W38[4] ^ W40[4] = 1; W38[4] ^ W40[29] = 0; W38[4] ^ W41[29] = 0; W38[4] ^ W42[4] = 0; "
     "W38[4] ^ W43[29] = 1; W44[3] ^ W48[28] = 0; W44[4] ^ W48[29] = 0; W47[4] ^ W49[29] = 0; "
     "W47[4] ^ W50[29] = 0; W47[4] ^ W51[29] = 0; W52[4] ^ W54[29] = 0; W52[4] ^ W55[29] = 0; "
     "W52[4] ^ W56[29] = 0; W60[4] ^ W64[29] = 0"},
};
// clang-format on

// Condition is one relation, its two bits in ascending order, so that the order in which a row
// names them does not matter.
struct Condition {
    // The words are the t of W[t], the bits the b of Wt[b], and Xor is the value the two bits must
    // give when XORed. Ordered fills the fields by position in a braced list, so their sequence
    // here must stay in step with the lists there.
    int WordA, BitA, WordB, BitB, Xor;

    // The tuple holds references to this object's fields rather than copies, which is enough for a
    // comparison made at once but must not outlive the condition. Xor is part of the key, so two
    // conditions on the same bits with opposite values count as different.
    auto key() const { return std::tie(WordA, BitA, WordB, BitB, Xor); }
    // Compares as numbers from left to right: first word, its bit, second word, its bit, then the
    // XOR value. Both std::sort and std::set_difference rely on this one order, and the lists they
    // share must be sorted by it.
    bool operator<(const Condition &Other) const { return key() < Other.key(); }
    bool operator==(const Condition &Other) const { return key() == Other.key(); }
};

// Swapping the two bits leaves the condition the same, since a ^ b equals b ^ a, so Xor is passed
// on untouched. Published conditions and table rows both go through here and can then be compared
// field by field: a row given as 37, 5, 36, 0, 1 becomes W36[0] ^ W37[5] = 1.
Condition Ordered(int WordA, int BitA, int WordB, int BitB, int Xor)
{
    // The word decides first and the bit matters just when both words are equal, as in W37[1] ^
    // W37[6] = 0 of I(51,2).
    if (std::tie(WordB, BitB) < std::tie(WordA, BitA))
        return {WordB, BitB, WordA, BitA, Xor};
    return {WordA, BitA, WordB, BitB, Xor};
}

// Writes a condition back in the published notation for the failure messages. The bits appear in
// ascending order, so a row that names them the other way round in the table is printed swapped;
// search the table for both forms.
std::string Text(const Condition &C)
{
    return "W" + std::to_string(C.WordA) + "[" + std::to_string(C.BitA) + "] ^ W" +
           std::to_string(C.WordB) + "[" + std::to_string(C.BitB) + "] = " + std::to_string(C.Xor);
}

// Builds the key that ties a table row's vector to its entry in kPublished. Type 1 gives "I" and
// any other value gives "II", so type 2 with K 52 and B 0 becomes "II(52,0)".
std::string NameOf(const DisturbanceVector &V)
{
    return std::string(V.Type == 1 ? "I(" : "II(") + std::to_string(V.K) + "," +
           std::to_string(V.B) + ")";
}

// Parse reads a published list; a condition it cannot read fails the test.
std::vector<Condition> Parse(const std::string &Conditions)
{
    std::vector<Condition> List;
    // An empty string skips the loop and yields an empty list without a failure here; the
    // comparison in the test would then report the vector's table rows as not published.
    for (std::size_t At = 0; At < Conditions.size();) {
        // After the last condition find returns npos, the largest std::size_t, and min turns that
        // into the end of the string, so the final condition needs no separator behind it.
        const std::size_t End = std::min(Conditions.find("; ", At), Conditions.size());
        const std::string One = Conditions.substr(At, End - At);
        int WordA, BitA, WordB, BitB, Xor, Length = 0;
        // sscanf does not count %n in its result, so 5 means that all five numbers were read.
        // Length then holds the characters used, and comparing it with the size rejects trailing
        // text: "W37[4] ^ W39[4] = 1" uses all 19 of its characters, while the same text with a
        // stray ";" has 20 and fails.
        if (std::sscanf(One.c_str(), "W%d[%d] ^ W%d[%d] = %d%n", &WordA, &BitA, &WordB, &BitB, &Xor,
                        &Length) == 5 &&
            std::size_t(Length) == One.size())
            List.push_back(Ordered(WordA, BitA, WordB, BitB, Xor));
        else
            ADD_FAILURE() << "cannot read \"" << One << "\"";
        // Steps over the two characters of "; ". After the last condition At lands two past the
        // end, which is why the loop tests with < and not with !=.
        At = End + 2;
    }
    // Missing needs sorted input, so the list leaves here ready for it, whatever order the
    // conditions were published in.
    std::sort(List.begin(), List.end());
    return List;
}

// Missing lists what the sorted list Wanted holds and the sorted list Have lacks, each as often
// as it is missing.
std::vector<Condition> Missing(const std::vector<Condition> &Wanted,
                               const std::vector<Condition> &Have)
{
    std::vector<Condition> Out;
    // Duplicates are counted, not merged: a condition held twice in Wanted and once in Have comes
    // out once. A row entered twice in the table is therefore reported even though its condition
    // is published.
    std::set_difference(Wanted.begin(), Wanted.end(), Have.begin(), Have.end(),
                        std::back_inserter(Out));
    return Out;
}

} // namespace

// Compares table and publication in both directions, vector by vector, so neither a lost row nor
// an extra one passes. A row with a wrong field usually shows up twice: as a published condition
// the table lacks and as a row that is not published.
TEST(CollisionRelations, EveryRowIsAPublishedCondition)
{
    std::map<std::string, std::vector<Condition>> Rows;
    // Grouping by name instead of by index keeps the test independent of the order of
    // DisturbanceVectors(). A row whose Vector index points to the wrong entry lands under another
    // name and is reported there as unpublished.
    for (const BitRelation &R : kRelations)
        Rows[NameOf(DisturbanceVectors()[R.Vector])].push_back(
            Ordered(R.WordA, R.BitA, R.WordB, R.BitB, R.Xor));
    // The two counts and the lookup by name in the loop belong together: with as many names on
    // both sides and every published one found, no vector of the table is left uncompared.
    ASSERT_EQ(std::size(kPublished), std::size_t(kDisturbanceVectorCount));
    // A name enters the map when a first row is filed under it, so a vector without any rows makes
    // this count fall short.
    ASSERT_EQ(Rows.size(), std::size_t(kDisturbanceVectorCount));

    std::size_t Published = 0;
    for (const PublishedVector &Vector : kPublished) {
        const std::vector<Condition> Expected = Parse(Vector.Conditions);
        Published += Expected.size();
        // This has to come before the subscript below, which would quietly insert an empty list
        // for an unknown name. The assertion ends the test, whereas the mismatches further down
        // are added as failures and let the loop go on, so that one run lists them all.
        ASSERT_EQ(Rows.count(Vector.Name), 1u) << Vector.Name << " has no rows in the table";
        std::vector<Condition> &Actual = Rows[Vector.Name];
        // The rows were collected in table order, but Missing needs them sorted like the list from
        // Parse. Actual is a reference, so this sorts the list inside the map.
        std::sort(Actual.begin(), Actual.end());
        for (const Condition &C : Missing(Expected, Actual))
            ADD_FAILURE() << Vector.Name << ": the table lacks the published " << Text(C);
        // The same call with its arguments exchanged finds the opposite fault: rows that the
        // publication does not have, including surplus copies of one it does.
        for (const Condition &C : Missing(Actual, Expected))
            ADD_FAILURE() << Vector.Name << ": the table's row " << Text(C) << " is not published";
    }
    // Ties the table's declared size to the number of conditions read from the text. A condition
    // that Parse could not read is not counted, so it can make this fail as well as its own
    // message.
    EXPECT_EQ(Published, kRelationCount);
}

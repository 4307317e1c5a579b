// The list format on any bytes, as a list arrives from a download, and on lists that it wrote
// itself. The invariants:
//
// - rows come in the order of their lines, each with a number within the list; a malformed row
//   holds a piece of the list, and a digest row a name without NUL and no bytes past its digest;
// - the list is a list (None) exactly when some row gives a digest; with a NUL byte it is not text
//   and has no rows;
// - CR LF line ends read as LF ones;
// - every digest row, written again by FormatListLine, reads back alone as the same row;
// - a list written by FormatListLine for any names reads back as exactly those rows.

#include "fuzz/FuzzInput.h"
#include "lists/ListFormat.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string Describe(const ListLine &Row)
{
    return "row " + std::to_string(Row.LineNumber) + " kind " + std::to_string(int(Row.Kind)) +
           " name " + ShowBytes(Row.Name);
}

bool SameRow(const ListLine &A, const ListLine &B)
{
    return A.LineNumber == B.LineNumber && A.Kind == B.Kind && A.Algorithm == B.Algorithm &&
           A.Candidates == B.Candidates && A.Expected == B.Expected && A.Name == B.Name &&
           A.AlgorithmName == B.AlgorithmName;
}

void CheckRows(std::string_view Bytes, ListProblem Problem, const ParsedChecksumList &List)
{
    const std::string Context = "list: " + ShowBytes(Bytes);
    const std::uint64_t Lines = std::uint64_t(std::count(Bytes.begin(), Bytes.end(), '\n')) + 1;
    std::uint32_t Previous = 0;
    bool AnyDigest = false;
    for (const ListLine &Row : List.Lines) {
        FUZZ_CHECK(Row.LineNumber > Previous && Row.LineNumber <= Lines,
                   Context + "\n" + Describe(Row));
        Previous = Row.LineNumber;
        FUZZ_CHECK(Row.Name.find('\0') == std::string::npos, Context + "\n" + Describe(Row));
        switch (Row.Kind) {
        case ListLineKind::Malformed:
            FUZZ_CHECK(Bytes.find(Row.Name) != std::string_view::npos,
                       Context + "\n" + Describe(Row));
            break;
        case ListLineKind::Digest:
            FUZZ_CHECK(!Row.Name.empty() && Row.AlgorithmName.empty(),
                       Context + "\n" + Describe(Row));
            FUZZ_CHECK(std::all_of(Row.Expected.begin() + DigestLength(Row.Algorithm),
                                   Row.Expected.end(), [](std::uint8_t B) { return B == 0; }),
                       Context + "\n" + Describe(Row));
            AnyDigest = true;
            break;
        case ListLineKind::OtherAlgorithm:
            FUZZ_CHECK(!Row.Name.empty(), Context + "\n" + Describe(Row));
            AnyDigest = true;
            break;
        }
    }
    FUZZ_CHECK((Problem == ListProblem::None) == AnyDigest, Context);
    if (Bytes.find('\0') != std::string_view::npos)
        FUZZ_CHECK(Problem == ListProblem::NotText, Context);
    if (Problem == ListProblem::NotText)
        FUZZ_CHECK(List.Lines.empty() && !List.Signed, Context);
}

// CheckWrittenAgain writes every digest row again and reads the line back alone.
void CheckWrittenAgain(const ParsedChecksumList &List)
{
    for (const ListLine &Row : List.Lines) {
        if (Row.Kind != ListLineKind::Digest)
            continue;
        const std::string Line = FormatListLine(Row.Algorithm, Row.Expected.data(), Row.Name);
        ParsedChecksumList Back;
        const ListProblem Problem = ParseChecksumList(Line, Back);
        // Written without a tag, the line no longer says which algorithm of its length it is of.
        ListLine Want = Row;
        Want.LineNumber = 1;
        Want.Candidates = DigestSet::OfLength(DigestLength(Row.Algorithm));
        Want.Algorithm = Want.Candidates.first();
        const std::string Context = Describe(Row) + "\nwritten: " + ShowBytes(Line);
        FUZZ_CHECK(Problem == ListProblem::None && Back.Lines.size() == 1, Context);
        FUZZ_CHECK(SameRow(Back.Lines[0], Want), Context + "\nread: " + Describe(Back.Lines[0]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    FuzzInput Input(Data, Size);
    const std::uint8_t Form = Input.byte();
    if (Form & 1) {
        // Any bytes as a list.
        const std::string Bytes(Input.rest());
        ParsedChecksumList List;
        const ListProblem Problem = ParseChecksumList(Bytes, List);
        CheckRows(Bytes, Problem, List);
        CheckWrittenAgain(List);

        if (Bytes.find('\r') == std::string::npos) {
            std::string CrLf;
            for (const char C : Bytes)
                CrLf += C == '\n' ? std::string("\r\n") : std::string(1, C);
            ParsedChecksumList Again;
            FUZZ_CHECK(ParseChecksumList(CrLf, Again) == Problem, ShowBytes(Bytes));
            FUZZ_CHECK(Again.Signed == List.Signed && Again.Lines.size() == List.Lines.size(),
                       ShowBytes(Bytes));
            for (std::size_t I = 0; I < List.Lines.size(); ++I)
                FUZZ_CHECK(SameRow(Again.Lines[I], List.Lines[I]),
                           ShowBytes(Bytes) + "\n" + Describe(List.Lines[I]) +
                               "\nwith CR LF: " + Describe(Again.Lines[I]));
        }
        return 0;
    }

    // A list written for names and digests that the input chooses.
    std::string Written;
    std::vector<ListLine> Rows;
    while (!Input.empty() && Rows.size() < 64) {
        ListLine Row;
        Row.Kind = ListLineKind::Digest;
        Row.LineNumber = std::uint32_t(Rows.size() + 1);
        // Any algorithm of the table; untagged, its line reads back as the first of its length.
        const auto Chosen = DigestAlgorithm(Input.byte() % kAlgorithmCount);
        Row.Candidates = DigestSet::OfLength(DigestLength(Chosen));
        Row.Algorithm = Row.Candidates.first();
        const std::string_view Digest = Input.bytes(DigestLength(Row.Algorithm));
        std::copy(Digest.begin(), Digest.end(), Row.Expected.begin());
        Row.Name = Input.bytes(1 + Input.number(60));
        std::replace(Row.Name.begin(), Row.Name.end(), '\0', '/');
        if (Row.Name.empty())
            Row.Name = "a";
        Written += FormatListLine(Row.Algorithm, Row.Expected.data(), Row.Name);
        Rows.push_back(std::move(Row));
    }
    ParsedChecksumList Back;
    const ListProblem Problem = ParseChecksumList(Written, Back);
    FUZZ_CHECK(Problem == (Rows.empty() ? ListProblem::NoChecksumLines : ListProblem::None),
               ShowBytes(Written));
    FUZZ_CHECK(Back.Lines.size() == Rows.size(), ShowBytes(Written));
    for (std::size_t I = 0; I < Rows.size(); ++I)
        FUZZ_CHECK(SameRow(Back.Lines[I], Rows[I]), ShowBytes(Written) +
                                                        "\nwrote: " + Describe(Rows[I]) +
                                                        "\nread: " + Describe(Back.Lines[I]));
    return 0;
}

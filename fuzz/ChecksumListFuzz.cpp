// The main window's checksum-list lookup on any bytes, as a list arrives from a download, under
// a list name that names an algorithm or none. The invariants:
//
// - a digest found is hexadecimal digits of an algorithm's length, and a contradiction carries
//   none;
// - a line that is taken names one file: the file, and neither a longer nor a shorter name, unless
//   it is the only line of the file's own digest file, which speaks for the file whatever it names;
// - the lookup answers what the list window's reader reads: nothing when no row of the table's
//   algorithms names the file, a contradiction when two rows of one algorithm disagree, and else
//   the first row's digest of the strongest algorithm, in the letters written;
// - CR LF line ends read as LF ones, and a byte order mark before the list changes nothing;
// - a line written for any name as sha1sum, shasum and openssl write it (GNU text and binary mode,
//   BSD, OpenSSL, blanks before it, escaped when the name holds a line break, with or without
//   "./") is read back for that name, unless the list contradicts it.

#include "fuzz/FuzzInput.h"
#include "lists/ListFormat.h"
#include "mainwindow/ChecksumList.h"

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

namespace {

bool IsDigest(std::string_view Text)
{
    bool Length = false;
    for (const AlgorithmInfo &Row : AlgorithmInfos())
        Length = Length || Text.size() == 2u * Row.Length;
    if (!Length)
        return false;
    for (const char C : Text)
        if (!((C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F')))
            return false;
    return true;
}

// What a list should answer, from the digests of its lines that name the file, in order.
struct Expected {
    std::optional<std::string> Digest;
    bool Conflicting = false;
};

void CheckAnswer(const ListedDigest &Got, const Expected &Want, std::string_view List,
                 std::string_view Name)
{
    const std::string Context = "list: " + ShowBytes(List) + "\nname: " + ShowBytes(Name);
    FUZZ_CHECK(Got.Conflicting == Want.Conflicting, Context);
    FUZZ_CHECK(Got.Digest == Want.Digest, Context);
}

// FromRows is the answer from the rows that the list window reads in List, named ListName: its
// rows that name Name (or "./" and Name), their digests compared as bytes within each algorithm. A
// line with a NUL byte, which names no file, is left out first, as the lookup leaves it out.
Expected FromRows(std::string_view List, std::string_view Name, std::string_view ListName)
{
    std::string Text;
    for (std::size_t At = 0; At <= List.size();) {
        const std::size_t End = std::min(List.find('\n', At), List.size());
        const std::string_view Line = List.substr(At, End - At);
        if (!std::memchr(Line.data(), 0, Line.size()))
            Text.append(Line).append(End < List.size() ? "\n" : "");
        At = End + 1;
    }
    ParsedChecksumList Parsed;
    ParseChecksumList(Text, Parsed, ListName);
    Expected Answer;
    const ListLine *First = nullptr;
    std::vector<const ListLine *> Taken;
    for (const ListLine &Row : Parsed.Lines) {
        if (Row.Kind != ListLineKind::Digest ||
            (Row.Name != Name && Row.Name != "./" + std::string(Name)))
            continue;
        for (const ListLine *Earlier : Taken)
            if (Earlier->Algorithm == Row.Algorithm &&
                std::memcmp(Earlier->Expected.data(), Row.Expected.data(),
                            DigestLength(Row.Algorithm)) != 0) {
                Answer.Conflicting = true;
                return Answer;
            }
        Taken.push_back(&Row);
        if (!First || Info(Row.Algorithm).Strength > Info(First->Algorithm).Strength)
            First = &Row;
    }
    if (First) {
        static constexpr char kHex[] = "0123456789abcdef0123456789ABCDEF";
        std::string Digest;
        for (std::size_t I = 0; I < 2 * DigestLength(First->Algorithm); ++I) {
            const std::uint8_t Byte = First->Expected[I / 2];
            const unsigned Case = First->UpperCaseDigits.test(I) ? 16 : 0;
            Digest += kHex[Case + (I % 2 == 0 ? Byte >> 4 : Byte & 15)];
        }
        Answer.Digest = Digest;
    }
    return Answer;
}

// CheckLines reads each line of List on its own for Name.
void CheckLines(std::string_view List, std::string_view Name)
{
    while (!List.empty()) {
        const std::size_t End = List.find('\n');
        const std::string_view Line = List.substr(0, End);
        List = End == std::string_view::npos ? std::string_view() : List.substr(End + 1);
        const ListedDigest One = ChecksumListDigest(Line, Name);
        const std::string Context = "line: " + ShowBytes(Line) + "\nname: " + ShowBytes(Name);
        FUZZ_CHECK(!One.Conflicting, Context);
        if (!One.Digest)
            continue;
        FUZZ_CHECK(IsDigest(*One.Digest), Context);
        FUZZ_CHECK(Line.find(*One.Digest) != std::string_view::npos, Context);
        // One file: a name one byte longer or shorter is not the same file.
        FUZZ_CHECK(!ChecksumListDigest(Line, std::string(Name) + Name.back()).Digest, Context);
        FUZZ_CHECK(!ChecksumListDigest(Line, Name.substr(1)).Digest, Context);
        // The file's own digest file of one line speaks for it under any name.
        FUZZ_CHECK(ChecksumListDigest(Line, std::string(Name) + Name.back(), {}, true).Digest ==
                       One.Digest,
                   Context);
    }
}

// GnuEscaped writes Name as sha1sum does for a name with a line break: backslash, LF and CR as
// \\, \n and \r.
std::string GnuEscaped(std::string_view Name)
{
    std::string Escaped;
    for (const char C : Name) {
        if (C == '\\')
            Escaped += "\\\\";
        else if (C == '\n')
            Escaped += "\\n";
        else if (C == '\r')
            Escaped += "\\r";
        else
            Escaped += C;
    }
    return Escaped;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    FuzzInput Input(Data, Size);
    const std::uint8_t Form = Input.byte();
    // A file's own name: at least one byte, never a slash nor a NUL.
    std::string Name(Input.bytes(1 + Input.number(40)));
    if (Name.empty())
        Name = "a";
    for (char &C : Name)
        if (C == '/' || C == '\0')
            C = '.';
    std::string Digest;
    for (const char C : Input.bytes(20)) {
        static constexpr char kHex[] = "0123456789abcdef0123456789ABCDEF";
        const unsigned Case = (Form & 0x40) ? 16 : 0;
        Digest += kHex[Case + (std::uint8_t(C) >> 4)];
        Digest += kHex[Case + (std::uint8_t(C) & 15)];
    }
    Digest.resize(40, '0');
    static constexpr const char *kListNames[] = {"",       "SHA512SUMS", "x.iso.sha256",
                                                 "B2SUMS", "B3SUMS",     "CHECKSUM.SHA256-FreeBSD"};
    const std::string_view ListName = kListNames[Input.number(std::size(kListNames) - 1)];
    const std::string List(Input.rest());

    // Each line alone, and the whole list against the list window's reading of it.
    CheckLines(List, Name);
    const ListedDigest Whole = ChecksumListDigest(List, Name, ListName);
    CheckAnswer(Whole, FromRows(List, Name, ListName), List, Name);
    if (Whole.Digest)
        FUZZ_CHECK(IsDigest(*Whole.Digest), ShowBytes(List));
    // One byte order mark is skipped; a second would be the first line's own.
    if (!List.starts_with("\xEF\xBB\xBF")) {
        const ListedDigest Marked = ChecksumListDigest("\xEF\xBB\xBF" + List, Name, ListName);
        FUZZ_CHECK(Marked.Digest == Whole.Digest && Marked.Conflicting == Whole.Conflicting,
                   ShowBytes(List));
    }

    if (List.find('\r') == std::string::npos) {
        std::string CrLf;
        for (const char C : List)
            CrLf += C == '\n' ? std::string("\r\n") : std::string(1, C);
        const ListedDigest Again = ChecksumListDigest(CrLf, Name, ListName);
        FUZZ_CHECK(Again.Digest == Whole.Digest && Again.Conflicting == Whole.Conflicting,
                   ShowBytes(List));
    }

    // A line written for Name, put before the list: read back, unless the list contradicts it.
    const bool MustEscape = Name.find_first_of("\r\n") != std::string::npos;
    const bool Escape = MustEscape || (Form & 0x08);
    const std::string Listed = ((Form & 0x10) ? "./" : "") + (Escape ? GnuEscaped(Name) : Name);
    std::string Line = (Form & 0x80) ? " \t" : "";
    Line += Escape ? "\\" : "";
    switch (Form % 4) {
    case 0:
        Line += Digest + "  " + Listed;
        break;
    case 1:
        Line += Digest + " *" + Listed;
        break;
    case 2:
        Line += "SHA1 (" + Listed + ") = " + Digest;
        break;
    default:
        Line += "SHA1(" + Listed + ")= " + Digest;
        break;
    }
    CheckAnswer(ChecksumListDigest(Line, Name), Expected{Digest, false}, Line, Name);
    const std::string Written = Line + ((Form & 0x20) ? "\r\n" : "\n") + List;
    const ListedDigest Answer = ChecksumListDigest(Written, Name, ListName);
    CheckAnswer(Answer, FromRows(Written, Name, ListName), Written, Name);
    // Only a stronger algorithm's line for the file or a contradiction stands before it; in a
    // list named for an algorithm outside the table, an untagged line is that algorithm's.
    const bool Foreign = ListNameAlgorithm(ListName).Foreign.size() && Form % 4 < 2;
    FUZZ_CHECK(Foreign || Answer.Conflicting ||
                   (Answer.Algorithm == DigestAlgorithm::SHA1
                        ? Answer.Digest == Digest
                        : Info(Answer.Algorithm).Strength > Info(DigestAlgorithm::SHA1).Strength),
               ShowBytes(Written));
    return 0;
}

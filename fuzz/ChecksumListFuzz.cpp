// The checksum-list parser on any bytes, as a list arrives from a download. The invariants:
//
// - a digest found is 40 hexadecimal digits, and a contradiction carries none;
// - a line that is taken names one file: the file, and neither a longer nor a shorter name;
// - the whole list answers what its lines say one by one: nothing when none names the file, the
//   first line's digest when all that do agree (letter case aside), a contradiction otherwise;
// - CR LF line ends read as LF ones;
// - a line written for any name as sha1sum and shasum write it (GNU text and binary mode, BSD,
//   escaped when the name holds a line break, with or without "./") is read back for that name.

#include "fuzz/FuzzInput.h"
#include "mainwindow/ChecksumList.h"

#include <string>
#include <vector>

namespace {

char Lower(char C)
{
    return C >= 'A' && C <= 'F' ? char(C - 'A' + 'a') : C;
}

bool SameDigest(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I)
        if (Lower(A[I]) != Lower(B[I]))
            return false;
    return true;
}

bool IsDigest(std::string_view Text)
{
    if (Text.size() != 40)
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

Expected FromLines(const std::vector<std::string> &Digests)
{
    Expected Answer;
    for (const std::string &Digest : Digests) {
        if (!Answer.Digest)
            Answer.Digest = Digest;
        else if (!SameDigest(*Answer.Digest, Digest))
            return Expected{std::nullopt, true};
    }
    return Answer;
}

void CheckAnswer(const ListedDigest &Got, const Expected &Want, std::string_view List,
                 std::string_view Name)
{
    const std::string Context = "list: " + ShowBytes(List) + "\nname: " + ShowBytes(Name);
    FUZZ_CHECK(Got.Conflicting == Want.Conflicting, Context);
    FUZZ_CHECK(Got.Digest == Want.Digest, Context);
}

// The digests of List's lines that name Name, each line read on its own.
std::vector<std::string> LineDigests(std::string_view List, std::string_view Name)
{
    std::vector<std::string> Digests;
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
        Digests.push_back(*One.Digest);
    }
    return Digests;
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
    // A file's own name: at least one byte, never a slash.
    std::string Name(Input.bytes(1 + Input.number(40)));
    if (Name.empty())
        Name = "a";
    for (char &C : Name)
        if (C == '/')
            C = '.';
    std::string Digest;
    for (const char C : Input.bytes(20)) {
        static constexpr char kHex[] = "0123456789abcdef0123456789ABCDEF";
        const unsigned Case = (Form & 0x40) ? 16 : 0;
        Digest += kHex[Case + (std::uint8_t(C) >> 4)];
        Digest += kHex[Case + (std::uint8_t(C) & 15)];
    }
    Digest.resize(40, '0');
    const std::string List(Input.rest());

    // The whole list against its lines.
    const std::vector<std::string> Digests = LineDigests(List, Name);
    const ListedDigest Whole = ChecksumListDigest(List, Name);
    CheckAnswer(Whole, FromLines(Digests), List, Name);
    if (Whole.Digest)
        FUZZ_CHECK(IsDigest(*Whole.Digest), ShowBytes(List));

    if (List.find('\r') == std::string::npos) {
        std::string CrLf;
        for (const char C : List)
            CrLf += C == '\n' ? std::string("\r\n") : std::string(1, C);
        const ListedDigest Again = ChecksumListDigest(CrLf, Name);
        FUZZ_CHECK(Again.Digest == Whole.Digest && Again.Conflicting == Whole.Conflicting,
                   ShowBytes(List));
    }

    // A line written for Name, put before the list: read back, unless the list contradicts it.
    const bool MustEscape = Name.find_first_of("\r\n") != std::string::npos;
    const bool Escape = MustEscape || (Form & 0x08);
    const std::string Listed = ((Form & 0x10) ? "./" : "") + (Escape ? GnuEscaped(Name) : Name);
    std::string Line = Escape ? "\\" : "";
    switch (Form % 3) {
    case 0:
        Line += Digest + "  " + Listed;
        break;
    case 1:
        Line += Digest + " *" + Listed;
        break;
    default:
        Line += "SHA1 (" + Listed + ") = " + Digest;
        break;
    }
    const std::string Written = Line + ((Form & 0x20) ? "\r\n" : "\n") + List;
    std::vector<std::string> WithLine{Digest};
    WithLine.insert(WithLine.end(), Digests.begin(), Digests.end());
    CheckAnswer(ChecksumListDigest(Written, Name), FromLines(WithLine), Written, Name);
    return 0;
}

#include "lists/ListFormat.h"

#include "digest/HexText.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr std::string_view kSignedBegin = "-----BEGIN PGP SIGNED MESSAGE-----";
constexpr std::string_view kSignatureBegin = "-----BEGIN PGP SIGNATURE-----";
constexpr std::string_view kSignatureEnd = "-----END PGP SIGNATURE-----";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The shortest digest taken for one of an unknown algorithm: 32 bits, the size of the shortest
// checksums that tools print in hex (xxh32sum). Shorter runs of hex letters are words.
constexpr std::size_t kShortestOtherDigits = 8;

bool IsBlank(char C)
{
    return C == ' ' || C == '\t';
}

// kHexValue maps a byte to its value as a hex digit, or to 0xFF.
constexpr std::array<std::uint8_t, 256> kHexValue = [] {
    std::array<std::uint8_t, 256> Table{};
    Table.fill(0xFF);
    for (int D = 0; D < 10; ++D)
        Table[std::size_t('0' + D)] = std::uint8_t(D);
    for (int D = 0; D < 6; ++D) {
        Table[std::size_t('a' + D)] = std::uint8_t(10 + D);
        Table[std::size_t('A' + D)] = std::uint8_t(10 + D);
    }
    return Table;
}();

std::size_t HexRun(std::string_view Text)
{
    std::size_t N = 0;
    while (N < Text.size() && kHexValue[std::uint8_t(Text[N])] != 0xFF)
        ++N;
    return N;
}

bool IsUpperHex(char C)
{
    return C >= 'A' && C <= 'F';
}

bool IsTagCharacter(char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' ||
           C == '_';
}

// Algorithm is what a digest line is of, from its BSD tag or, without one, its length alone.
struct Algorithm {
    std::string_view Tag;  // a BSD line's tag, for lines with one
    std::size_t Digits;    // the digest's length that the tag requires, 0 for any
    ListLineKind Kind;     // Digest or OtherAlgorithm
    DigestAlgorithm Which; // for Digest
    std::string_view Name; // for OtherAlgorithm
};

// The tags of the BSD form that GNU's tools and the BSDs write for the algorithms we can name, and
// the digests' lengths. A tag missing here is still a digest line, of an algorithm of that name.
// GNU's cksum writes the SHA-2 family either way ("SHA256" or "SHA2-256").
constexpr Algorithm kAlgorithms[] = {
    {"SHA1", 40, ListLineKind::Digest, DigestAlgorithm::SHA1, {}},
    {"SHA256", 64, ListLineKind::Digest, DigestAlgorithm::SHA256, {}},
    {"SHA2-256", 64, ListLineKind::Digest, DigestAlgorithm::SHA256, {}},
    {"SHA512", 128, ListLineKind::OtherAlgorithm, {}, "SHA-512"},
    {"SHA2-512", 128, ListLineKind::OtherAlgorithm, {}, "SHA-512"},
    {"SHA384", 96, ListLineKind::OtherAlgorithm, {}, "SHA-384"},
    {"SHA2-384", 96, ListLineKind::OtherAlgorithm, {}, "SHA-384"},
    {"SHA224", 56, ListLineKind::OtherAlgorithm, {}, "SHA-224"},
    {"SHA2-224", 56, ListLineKind::OtherAlgorithm, {}, "SHA-224"},
    {"MD5", 32, ListLineKind::OtherAlgorithm, {}, "MD5"},
};

static_assert(kAlgorithms[0].Digits == 2 * DigestLength(DigestAlgorithm::SHA1));
static_assert(kAlgorithms[1].Digits == 2 * DigestLength(DigestAlgorithm::SHA256));

// ByLength names the algorithm of a digest line without a tag: SHA-1 and SHA-256 by their own
// lengths, and the common others by theirs. MD5 is the one of 32 digits that lists hold (other
// 128-bit hashes come with tags or tools of their own).
const Algorithm *ByLength(std::size_t Digits)
{
    for (const char *Tag : {"SHA1", "SHA256", "SHA512", "SHA384", "SHA224", "MD5"})
        for (const Algorithm &A : kAlgorithms)
            if (A.Tag == Tag && A.Digits == Digits)
                return &A;
    return nullptr;
}

const Algorithm *ByTag(std::string_view Tag)
{
    for (const Algorithm &A : kAlgorithms)
        if (A.Tag == Tag)
            return &A;
    return nullptr;
}

// Unescape undoes GNU's escapes in Name into Out; false for a backslash before anything else or
// at the end, which GNU never writes and rejects when it reads.
bool Unescape(std::string_view Name, std::string &Out)
{
    Out.clear();
    Out.reserve(Name.size());
    for (std::size_t I = 0; I < Name.size(); ++I) {
        if (Name[I] != '\\') {
            Out += Name[I];
            continue;
        }
        if (++I == Name.size())
            return false;
        switch (Name[I]) {
        case '\\':
            Out += '\\';
            break;
        case 'n':
            Out += '\n';
            break;
        case 'r':
            Out += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

// The GNU form's space after the digest, and the mode character after it, are read as GNU reads
// them. A line "<hex> <name>" (one blank, as `md5 -r` writes) is only told from "<hex>  <name>"
// by the character after the blank, so GNU takes the first digest line of a list to decide which
// of the two forms the list uses and holds the rest to it: a name that starts with a blank is read
// the same in every line, and a renamed file cannot slip in as another.
enum class GnuForm : std::uint8_t { Undecided, WithMode, WithoutMode };

// GnuForms holds the form for each length of digest apart, as GNU's sha1sum reads only the lines
// of its own length and so is decided by the first of those: an MD5 line as `md5 -r` writes it
// does not change how a SHA-1 line reads. Lengths past SHA-512's share one form.
class GnuForms {
public:
    GnuForm &operator[](std::size_t Digits)
    {
        return m_Forms[std::min(Digits, m_Forms.size() - 1)];
    }

private:
    std::array<GnuForm, 2 * 64 + 2> m_Forms{};
};

// SplitLine is a checksum line taken apart, its name still escaped.
struct SplitLine {
    std::string_view Digest;
    std::string_view Name;
    std::string_view Tag;              // empty for the GNU form
    GnuForm Form = GnuForm::Undecided; // for the GNU form: the form the line is read in
};

// SplitBsd reads "<tag> (<name>) = <hex>" and "<tag>(<name>)= <hex>", with any blanks around the
// '='. The digest holds no ')', so the last one ends the name, whatever the name holds. Digits is
// the run of hex digits at the start of Line: a tag of hex digits alone is a GNU line's digest.
std::optional<SplitLine> SplitBsd(std::string_view Line, std::size_t Digits)
{
    std::size_t TagEnd = Digits;
    while (TagEnd < Line.size() && IsTagCharacter(Line[TagEnd]))
        ++TagEnd;
    std::size_t Open = TagEnd;
    if (Open < Line.size() && Line[Open] == ' ')
        ++Open;
    if (TagEnd == Digits || Open >= Line.size() || Line[Open] != '(')
        return std::nullopt;
    const std::size_t Close = Line.rfind(')');
    if (Close <= Open)
        return std::nullopt;
    std::size_t I = Close + 1;
    while (I < Line.size() && IsBlank(Line[I]))
        ++I;
    if (I == Line.size() || Line[I] != '=')
        return std::nullopt;
    ++I;
    while (I < Line.size() && IsBlank(Line[I]))
        ++I;
    const std::string_view Digest = Line.substr(I);
    if (HexRun(Digest) != Digest.size())
        return std::nullopt;
    return SplitLine{Digest, Line.substr(Open + 1, Close - Open - 1), Line.substr(0, TagEnd)};
}

// SplitGnu reads the GNU forms, whose Digits hex digits are followed by a blank, in the list's
// Form so far. The line's own form (SplitLine::Form) becomes the list's only once the line turns
// out to be a digest line: a line of words that starts with a hex word ("add", "a list of") is no
// checksum line and must not decide how the real ones read.
std::optional<SplitLine> SplitGnu(std::string_view Line, std::size_t Digits, GnuForm Form)
{
    std::string_view Rest = Line.substr(Digits + 1);
    // A name of one character is a name, even a blank or '*'.
    const bool ModeGiven = Rest.size() > 1 && (Rest[0] == ' ' || Rest[0] == '*');
    if (!ModeGiven) {
        if (Form == GnuForm::WithMode)
            return std::nullopt;
        Form = GnuForm::WithoutMode;
    } else if (Form != GnuForm::WithoutMode) {
        Form = GnuForm::WithMode;
        Rest.remove_prefix(1);
    }
    return SplitLine{Line.substr(0, Digits), Rest, {}, Form};
}

// ParseRow reads one line of the list, without its line end, into Row, a row fresh from its
// constructor; false when the line is blank or a comment and gives no row.
bool ParseRow(std::string_view Line, GnuForms &Forms, ListLine &Row)
{
    std::size_t Start = 0;
    while (Start < Line.size() && IsBlank(Line[Start]))
        ++Start;
    if (Start == Line.size() || Line[Start] == '#')
        return false;

    const auto Malformed = [&] {
        Row.Kind = ListLineKind::Malformed;
        Row.Name.assign(Line);
        return true;
    };
    std::string_view Text = Line.substr(Start);
    const bool Escaped = Text.front() == '\\';
    if (Escaped)
        Text.remove_prefix(1);
    const std::size_t Run = HexRun(Text);
    const std::optional<SplitLine> Split = Run != 0 && Run < Text.size() && IsBlank(Text[Run])
                                               ? SplitGnu(Text, Run, Forms[Run])
                                               : SplitBsd(Text, Run);
    if (!Split || Split->Name.empty())
        return Malformed();

    const std::size_t Digits = Split->Digest.size();
    const Algorithm *Known = Split->Tag.empty() ? ByLength(Digits) : ByTag(Split->Tag);
    if (Known && Known->Digits != Digits)
        return Malformed();
    if (!Known && (Digits % 2 != 0 || Digits < kShortestOtherDigits))
        return Malformed();
    if (Split->Tag.empty())
        Forms[Digits] = Split->Form;
    if (Escaped) {
        if (!Unescape(Split->Name, Row.Name))
            return Malformed();
    } else {
        Row.Name.assign(Split->Name);
    }

    if (Known && Known->Kind == ListLineKind::Digest) {
        Row.Kind = ListLineKind::Digest;
        Row.Algorithm = Known->Which;
        const char *Hex = Split->Digest.data();
        std::uint64_t Upper = 0;
        for (std::size_t B = 0; B < Digits / 2; ++B) {
            const char High = Hex[2 * B];
            const char Low = Hex[2 * B + 1];
            Row.Expected[B] =
                std::uint8_t(kHexValue[std::uint8_t(High)] << 4 | kHexValue[std::uint8_t(Low)]);
            Upper |= std::uint64_t(IsUpperHex(High)) << (2 * B) | std::uint64_t(IsUpperHex(Low))
                                                                      << (2 * B + 1);
        }
        Row.UpperCaseDigits = Upper;
    } else {
        Row.Kind = ListLineKind::OtherAlgorithm;
        Row.AlgorithmName.assign(Known ? Known->Name : Split->Tag);
    }
    return true;
}

// Armour is where a line stands in a list signed inline with OpenPGP.
enum class Armour : std::uint8_t {
    Outside,   // not signed, or after the signature: lines are rows
    Header,    // "Hash: ..." lines up to the first blank line
    Body,      // the signed text, dash-escaped
    Signature, // up to its end line
};

// IsArmourLine compares a line with an armour line: OpenPGP ignores blanks at the end of it.
bool IsArmourLine(std::string_view Line, std::string_view Armour)
{
    while (!Line.empty() && IsBlank(Line.back()))
        Line.remove_suffix(1);
    return Line == Armour;
}

// IsArmourHeader tells whether Line is one of the "Key: value" lines ("Hash: SHA256") that follow
// the armour's first line.
bool IsArmourHeader(std::string_view Line)
{
    std::size_t Key = 0;
    while (Key < Line.size() && (IsTagCharacter(Line[Key]) && Line[Key] != '_'))
        ++Key;
    return Key != 0 && Key < Line.size() && Line[Key] == ':';
}

// HasControlBytes tells whether Bytes hold control characters that no text file has between its
// lines (beyond tab, line ends, form feed and escape). A list may hold them within names, which
// GNU writes as they are.
bool HasControlBytes(std::string_view Bytes)
{
    return std::any_of(Bytes.begin(), Bytes.end(), [](char C) {
        const auto B = std::uint8_t(C);
        return (B < 0x20 && B != '\t' && B != '\n' && B != '\r' && B != '\f' && B != 0x1b) ||
               B == 0x7f;
    });
}

} // namespace

ListProblem ParseChecksumList(std::string_view Bytes, ParsedChecksumList &List)
{
    List.Lines.clear();
    List.Signed = false;
    if (std::memchr(Bytes.data(), 0, Bytes.size()))
        return ListProblem::NotText;
    // Lists written on Windows may open with the UTF-8 byte order mark.
    if (Bytes.starts_with(kByteOrderMark))
        Bytes.remove_prefix(kByteOrderMark.size());
    // One count of the line ends spares the vector's doublings, each of which would hold the old
    // and the new array at once: for a million lines that peak alone is over 150 MB.
    List.Lines.reserve(std::size_t(std::count(Bytes.begin(), Bytes.end(), '\n')) + 1);

    GnuForms Forms;
    Armour Where = Armour::Outside;
    bool AnyDigest = false;
    std::uint32_t Number = 0;
    for (std::size_t At = 0; At < Bytes.size();) {
        const char *End =
            static_cast<const char *>(std::memchr(Bytes.data() + At, '\n', Bytes.size() - At));
        const std::size_t Length = End ? std::size_t(End - Bytes.data()) - At : Bytes.size() - At;
        std::string_view Line = Bytes.substr(At, Length);
        At += Length + 1;
        ++Number;
        // Like GNU, one CR before the LF is part of the line end, and a CR before that is the
        // name's own.
        if (Line.ends_with('\r'))
            Line.remove_suffix(1);

        switch (Where) {
        case Armour::Outside:
            if (IsArmourLine(Line, kSignedBegin)) {
                Where = Armour::Header;
                List.Signed = true;
                continue;
            }
            break;
        case Armour::Header:
            if (Line.find_first_not_of(" \t") == std::string_view::npos) {
                Where = Armour::Body;
                continue;
            }
            if (IsArmourHeader(Line))
                continue;
            // A signer that left out the blank line: the signed text has begun.
            Where = Armour::Body;
            [[fallthrough]];
        case Armour::Body:
            if (IsArmourLine(Line, kSignatureBegin)) {
                Where = Armour::Signature;
                continue;
            }
            if (Line.starts_with("- "))
                Line.remove_prefix(2);
            break;
        case Armour::Signature:
            if (IsArmourLine(Line, kSignatureEnd))
                Where = Armour::Outside;
            continue;
        }

        // Parsed in place: a row moved into the list would cost as much again as its parse.
        ListLine &Row = List.Lines.emplace_back();
        if (!ParseRow(Line, Forms, Row)) {
            List.Lines.pop_back();
            continue;
        }
        Row.LineNumber = Number;
        AnyDigest = AnyDigest || Row.Kind != ListLineKind::Malformed;
    }
    if (AnyDigest)
        return ListProblem::None;
    if (HasControlBytes(Bytes)) {
        List = ParsedChecksumList();
        return ListProblem::NotText;
    }
    return ListProblem::NoChecksumLines;
}

const char *ListFileName(DigestAlgorithm Algorithm)
{
    return Algorithm == DigestAlgorithm::SHA1 ? "SHA1SUMS" : "SHA256SUMS";
}

std::string FormatListLine(DigestAlgorithm Algorithm, const std::uint8_t *Digest,
                           std::string_view Name)
{
    const bool Escape = Name.find_first_of("\\\n\r") != std::string_view::npos;
    std::string Line;
    Line.reserve(2 * DigestLength(Algorithm) + Name.size() + 4);
    if (Escape)
        Line += '\\';
    Line += BytesToHex(
        std::string_view(reinterpret_cast<const char *>(Digest), DigestLength(Algorithm)),
        "0123456789abcdef", true);
    Line += "  ";
    if (!Escape) {
        Line += Name;
    } else {
        for (const char C : Name) {
            if (C == '\\')
                Line += "\\\\";
            else if (C == '\n')
                Line += "\\n";
            else if (C == '\r')
                Line += "\\r";
            else
                Line += C;
        }
    }
    Line += '\n';
    return Line;
}

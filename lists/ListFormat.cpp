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
constexpr std::size_t kWatchEvery = 64 * 1024; // bytes parsed between looks at a ListParseWatch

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
           C == '_' || C == '/';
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

// SplitBsd reads "<tag> (<name>) = <hex>" and "<tag>(<name>)= <hex>", with any blanks before the
// '(' and around the '='. The digest holds no ')', so the last one ends the name, whatever the
// name holds. Digits is the run of hex digits at the start of Line: a tag of hex digits alone is a
// GNU line's digest.
std::optional<SplitLine> SplitBsd(std::string_view Line, std::size_t Digits)
{
    std::size_t TagEnd = Digits;
    while (TagEnd < Line.size() && IsTagCharacter(Line[TagEnd]))
        ++TagEnd;
    // One blank as the BSDs write, none as OpenSSL does, two as rhash does.
    std::size_t Open = TagEnd;
    while (Open < Line.size() && Line[Open] == ' ')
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

// SetDigest makes Row a Digest row of Hex, whose length Candidates all have.
void SetDigest(ListLine &Row, DigestSet Candidates, bool Certain, std::string_view Hex)
{
    Row.Kind = ListLineKind::Digest;
    Row.Candidates = Candidates;
    Row.Certain = Certain;
    Row.Algorithm = Candidates.first();
    for (std::size_t B = 0; B < Hex.size() / 2; ++B) {
        const char High = Hex[2 * B];
        const char Low = Hex[2 * B + 1];
        Row.Expected[B] =
            std::uint8_t(kHexValue[std::uint8_t(High)] << 4 | kHexValue[std::uint8_t(Low)]);
        Row.UpperCaseDigits[2 * B] = IsUpperHex(High);
        Row.UpperCaseDigits[2 * B + 1] = IsUpperHex(Low);
    }
}

// ParseRow reads one line of the list, without its line end, into Row, a row fresh from its
// constructor; false when the line is blank or a comment and gives no row.
bool ParseRow(std::string_view Line, GnuForms &Forms, ListLine &Row)
{
    std::size_t Start = 0;
    while (Start < Line.size() && IsBlank(Line[Start]))
        ++Start;
    // '#' starts a comment, as in GNU's lists; ';' as in the lists of Windows tools (HashCheck,
    // SFV), which a row of its own would count among the files.
    if (Start == Line.size() || Line[Start] == '#' || Line[Start] == ';')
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
    std::optional<DigestAlgorithm> Tagged;
    if (!Split->Tag.empty())
        Tagged = AlgorithmByTag(Split->Tag);
    if (Tagged && 2 * DigestLength(*Tagged) != Digits)
        return Malformed();
    const DigestSet Candidates = Tagged ? DigestSet{*Tagged}
                                 : Split->Tag.empty() && Digits % 2 == 0
                                     ? DigestSet::OfLength(Digits / 2)
                                     : DigestSet();
    if (Candidates.empty() && (Digits % 2 != 0 || Digits < kShortestOtherDigits))
        return Malformed();
    if (Split->Tag.empty())
        Forms[Digits] = Split->Form;
    if (Escaped) {
        if (!Unescape(Split->Name, Row.Name))
            return Malformed();
    } else {
        Row.Name.assign(Split->Name);
    }
    if (Candidates.empty()) {
        Row.Kind = ListLineKind::OtherAlgorithm;
        Row.AlgorithmName.assign(Split->Tag);
        return true;
    }
    SetDigest(Row, Candidates, Tagged.has_value(), Split->Digest);
    return true;
}

// GpgForm reads what `gpg --print-md` writes, into Row, fresh from its constructor: "<name>: " and
// the digest in upper-case groups of hex digits, which go on over the lines that follow (Rest, the
// list after Line) when they are long, each of those holding groups alone; a long name puts all
// groups on the lines after it. Consumed gets how many bytes of Rest and Lines how many lines the
// continuation took. Lower-case lines are never taken for it, so a GNU line whose name is all hex
// digits stays what it is.
bool GpgForm(std::string_view Line, std::string_view Rest, ListLine &Row, std::size_t &Consumed,
             std::uint32_t &Lines)
{
    const auto IsGroups = [](std::string_view Text) {
        return !Text.empty() &&
               Text.find_first_not_of("0123456789ABCDEF \t\r") == std::string_view::npos;
    };
    if (Line.empty() || Line.front() == '#' || IsBlank(Line.front()))
        return false;
    const std::size_t Colon = Line.find(':');
    if (Colon == 0 || Colon == std::string_view::npos ||
        Line.find(':', Colon + 1) != std::string_view::npos)
        return false;
    std::string_view Groups = Line.substr(Colon + 1);
    if (!Groups.empty() && !IsGroups(Groups))
        return false;
    std::string Digest;
    const auto Take = [&Digest](std::string_view Text) {
        for (const char C : Text)
            if (C != ' ' && C != '\t' && C != '\r')
                Digest += C;
    };
    Take(Groups);
    Consumed = 0;
    Lines = 0;
    while (Digest.size() < 2 * kMaxDigestLength && Consumed < Rest.size()) {
        const std::size_t End = Rest.find('\n', Consumed);
        const std::string_view Next = Rest.substr(
            Consumed, End == std::string_view::npos ? Rest.size() - Consumed : End - Consumed);
        if (!IsGroups(Next) || Next.find_first_not_of(" \t\r") == std::string_view::npos)
            break;
        Take(Next);
        Consumed = End == std::string_view::npos ? Rest.size() : End + 1;
        ++Lines;
    }
    const DigestSet Candidates =
        Digest.size() % 2 == 0 ? DigestSet::OfLength(Digest.size() / 2) : DigestSet();
    if (Candidates.empty() || (!Groups.empty() && Groups.front() != ' '))
        return false;
    Row.Name.assign(Line.substr(0, Colon));
    SetDigest(Row, Candidates, false, Digest);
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

// NameAlgorithm takes what the list's name says for its untagged lines: the algorithm, for those
// of its length, or an algorithm outside the table, for all of them.
void NameAlgorithm(ParsedChecksumList &List, const ListNameMeaning &Meaning)
{
    if (!Meaning.Algorithm && Meaning.Foreign.empty())
        return;
    for (ListLine &Row : List.Lines) {
        if (Row.Kind != ListLineKind::Digest || Row.Certain)
            continue;
        if (!Meaning.Foreign.empty()) {
            Row.Kind = ListLineKind::OtherAlgorithm;
            Row.AlgorithmName.assign(Meaning.Foreign);
        } else if (Row.Candidates.contains(*Meaning.Algorithm)) {
            Row.Candidates = {*Meaning.Algorithm};
            Row.Algorithm = *Meaning.Algorithm;
            Row.Certain = true;
        }
    }
}

// FollowArmour moves Where along the armour of a list signed inline, for one Line: false when the
// line is the armour's own (its begin and end lines, the header, the signature), which gives no
// row; else the line as signed, its dash-escape undone. Signed turns true at the armour's start.
bool FollowArmour(Armour &Where, std::string_view &Line, bool &Signed)
{
    switch (Where) {
    case Armour::Outside:
        if (IsArmourLine(Line, kSignedBegin)) {
            Where = Armour::Header;
            Signed = true;
            return false;
        }
        return true;
    case Armour::Header:
        if (Line.find_first_not_of(" \t") == std::string_view::npos) {
            Where = Armour::Body;
            return false;
        }
        if (IsArmourHeader(Line))
            return false;
        // A signer that left out the blank line: the signed text has begun.
        Where = Armour::Body;
        [[fallthrough]];
    case Armour::Body:
        if (IsArmourLine(Line, kSignatureBegin)) {
            Where = Armour::Signature;
            return false;
        }
        if (Line.starts_with("- "))
            Line.remove_prefix(2);
        return true;
    case Armour::Signature:
        if (IsArmourLine(Line, kSignatureEnd))
            Where = Armour::Outside;
        return false;
    }
    return false;
}

} // namespace

ListProblem ParseChecksumList(std::string_view Bytes, ParsedChecksumList &List,
                              std::string_view ListName, const ListParseWatch &Watch)
{
    List.Lines.clear();
    List.Signed = false;
    // One count of the line ends spares the vector's doublings (for a million lines their peak is
    // over 150 MB); counted by stretches, so that a Stop is heard during the count too.
    std::size_t LineEnds = 0;
    for (std::size_t At = 0; At < Bytes.size() && !Watch.stopAt(0); At += kWatchEvery * 256) {
        const std::string_view Stretch = Bytes.substr(At, kWatchEvery * 256);
        if (std::memchr(Stretch.data(), 0, Stretch.size()))
            return ListProblem::NotText;
        LineEnds += std::size_t(std::count(Stretch.begin(), Stretch.end(), '\n'));
    }
    // Lists written on Windows may open with the UTF-8 byte order mark.
    if (Bytes.starts_with(kByteOrderMark))
        Bytes.remove_prefix(kByteOrderMark.size());
    List.Lines.reserve(LineEnds + 1);

    GnuForms Forms;
    Armour Where = Armour::Outside;
    bool AnyDigest = false;
    std::uint32_t Number = 0;
    std::size_t NextWatch = 0;
    for (std::size_t At = 0; At < Bytes.size();) {
        if (At >= NextWatch) {
            if (Watch.stopAt(At)) {
                List = ParsedChecksumList();
                return ListProblem::Stopped;
            }
            NextWatch = At + kWatchEvery;
        }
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

        if (!FollowArmour(Where, Line, List.Signed))
            continue;

        // Parsed in place: a row moved into the list would cost as much again as its parse.
        ListLine &Row = List.Lines.emplace_back();
        if (!ParseRow(Line, Forms, Row)) {
            List.Lines.pop_back();
            continue;
        }
        Row.LineNumber = Number;
        // gpg's form is tried only on what no other form reads, so that it never takes a line
        // of theirs.
        std::size_t Consumed = 0;
        std::uint32_t More = 0;
        if (Row.Kind == ListLineKind::Malformed && Where == Armour::Outside) {
            ListLine Gpg;
            if (GpgForm(Line, Bytes.substr(std::min(At, Bytes.size())), Gpg, Consumed, More)) {
                Gpg.LineNumber = Number;
                Row = std::move(Gpg);
                At += Consumed;
                Number += More;
            }
        }
        AnyDigest = AnyDigest || Row.Kind != ListLineKind::Malformed;
    }
    if (AnyDigest) {
        NameAlgorithm(List, ListNameAlgorithm(ListName));
        return ListProblem::None;
    }
    if (HasControlBytes(Bytes)) {
        List = ParsedChecksumList();
        return ListProblem::NotText;
    }
    return ListProblem::NoChecksumLines;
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

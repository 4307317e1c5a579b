#include "mainwindow/ChecksumList.h"

#include "mainwindow/TextFile.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t kDigestDigits = 40;
constexpr std::string_view kBsdTag = "SHA1 (";
constexpr std::string_view kBsdSeparator = ") = ";

bool IsHexDigits(std::string_view Text)
{
    for (const char C : Text) {
        const bool Digit =
            (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
        if (!Digit)
            return false;
    }
    return true;
}

// Unescape undoes GNU's escapes in a name; std::nullopt for a backslash before anything else, or
// at the end, which GNU never writes.
std::optional<std::string> Unescape(std::string_view Name)
{
    std::string Result;
    Result.reserve(Name.size());
    for (std::size_t I = 0; I < Name.size(); ++I) {
        if (Name[I] != '\\') {
            Result += Name[I];
            continue;
        }
        if (++I == Name.size())
            return std::nullopt;
        switch (Name[I]) {
        case '\\':
            Result += '\\';
            break;
        case 'n':
            Result += '\n';
            break;
        case 'r':
            Result += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return Result;
}

// ParsedLine is a line's digest and name as they stand in the line, the name still escaped.
struct ParsedLine {
    std::string_view Digest;
    std::string_view Name;
};

std::optional<ParsedLine> ParseLine(std::string_view Line)
{
    if (Line.substr(0, kBsdTag.size()) == kBsdTag) {
        // The digest cannot hold the separator, so its last occurrence ends the name, whatever
        // the name itself holds.
        const std::size_t Separator = Line.rfind(kBsdSeparator);
        if (Separator == std::string_view::npos || Separator < kBsdTag.size())
            return std::nullopt;
        return ParsedLine{Line.substr(Separator + kBsdSeparator.size()),
                          Line.substr(kBsdTag.size(), Separator - kBsdTag.size())};
    }
    // The mode character follows one blank; a name may itself begin with blanks.
    if (Line.size() < kDigestDigits + 2 || Line[kDigestDigits] != ' ' ||
        (Line[kDigestDigits + 1] != ' ' && Line[kDigestDigits + 1] != '*'))
        return std::nullopt;
    return ParsedLine{Line.substr(0, kDigestDigits), Line.substr(kDigestDigits + 2)};
}

// SameDigest compares two digests of hexadecimal digits, blind to letter case as sha1sum -c is.
bool SameDigest(std::string_view A, std::string_view B)
{
    const auto Lower = [](char C) {
        return C >= 'A' && C <= 'F' ? char(C - 'A' + 'a') : C;
    };
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(),
                                              [&](char X, char Y) { return Lower(X) == Lower(Y); });
}

bool NamesFile(std::string_view Listed, std::string_view Name)
{
    if (Listed.substr(0, 2) == "./")
        Listed.remove_prefix(2);
    return Listed == Name;
}

} // namespace

ListedDigest ChecksumListDigest(std::string_view List, std::string_view Name)
{
    ListedDigest Found;
    if (Name.empty())
        return Found;
    while (!List.empty()) {
        const std::size_t End = List.find('\n');
        std::string_view Line = List.substr(0, End);
        List = End == std::string_view::npos ? std::string_view() : List.substr(End + 1);
        if (!Line.empty() && Line.back() == '\r')
            Line.remove_suffix(1);

        const bool Escaped = !Line.empty() && Line.front() == '\\';
        if (Escaped)
            Line.remove_prefix(1);
        const std::optional<ParsedLine> Parsed = ParseLine(Line);
        if (!Parsed || Parsed->Digest.size() != kDigestDigits || !IsHexDigits(Parsed->Digest))
            continue;
        if (Escaped) {
            const std::optional<std::string> Unescaped = Unescape(Parsed->Name);
            if (!Unescaped || !NamesFile(*Unescaped, Name))
                continue;
        } else if (!NamesFile(Parsed->Name, Name)) {
            continue;
        }
        if (!Found.Digest)
            Found.Digest = std::string(Parsed->Digest);
        else if (!SameDigest(*Found.Digest, Parsed->Digest))
            return ListedDigest{std::nullopt, true};
    }
    return Found;
}

QList<QByteArray> ChecksumListNames(const QByteArray &FileName)
{
    static constexpr std::array<const char *, 5> kFolderLists = {
        "SHA1SUMS", "SHA1SUMS.txt", "sha1sums.txt", "sha1sum.txt", "CHECKSUMS"};
    const QByteArray Folder = FileName.left(FileName.lastIndexOf('/') + 1);
    QList<QByteArray> Names{FileName + ".sha1"};
    for (const char *List : kFolderLists)
        Names << Folder + List;
    return Names;
}

ChecksumListSearch FindListedDigest(const QByteArray &FileName)
{
    const QByteArray OwnName = FileName.mid(FileName.lastIndexOf('/') + 1);
    const std::string_view Own(OwnName.constData(), std::size_t(OwnName.size()));
    ChecksumListSearch Search;
    for (const QByteArray &List : ChecksumListNames(FileName)) {
        // A missing list reads as an empty one.
        QString Text;
        const FileResult Read = ReadTextFile(List, QString(), Text, kMaximumChecksumListSize);
        if (!Read.Succeeded()) {
            if (Search.FailedList.isEmpty()) {
                Search.FailedList = List;
                Search.Failure = Read;
            }
            continue;
        }
        // One character per byte: Latin-1 gives the bytes back exactly.
        const QByteArray Bytes = Text.toLatin1();
        const ListedDigest Listed =
            ChecksumListDigest(std::string_view(Bytes.constData(), std::size_t(Bytes.size())), Own);
        if (!Listed.Digest && !Listed.Conflicting)
            continue;
        Search.FailedList.clear();
        Search.Failure = FileResult();
        if (Listed.Conflicting)
            Search.ConflictingList = List;
        else
            Search.Digest = QString::fromStdString(*Listed.Digest);
        return Search;
    }
    return Search;
}

#include "mainwindow/ChecksumList.h"

#include "digest/HexText.h"
#include "fileio/WholeFile.h"
#include "lists/ListFormat.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

const std::size_t kSha1Length = DigestLength(DigestAlgorithm::SHA1);

bool NamesFile(std::string_view Listed, std::string_view Name)
{
    if (Listed.substr(0, 2) == "./")
        Listed.remove_prefix(2);
    return Listed == Name;
}

bool IsSha1For(const ListLine &Line, std::string_view Name)
{
    return Line.Kind == ListLineKind::Digest && Line.Algorithm == DigestAlgorithm::SHA1 &&
           NamesFile(Line.Name, Name);
}

// WrittenDigest gives a line's digest back in the letters it was written in.
std::string WrittenDigest(const ListLine &Line)
{
    std::string Hex = BytesToHex(
        std::string_view(reinterpret_cast<const char *>(Line.Expected.data()), kSha1Length),
        "0123456789abcdef", true);
    for (std::size_t I = 0; I < Hex.size(); ++I)
        if (Line.UpperCaseDigits.test(I))
            Hex[I] = char(Hex[I] - 'a' + 'A');
    return Hex;
}

// WithoutNulLines is List without its lines that hold a NUL byte. The list reader takes a file
// with one for binary data and reads none of its lines; such a line names no file (no name holds
// a NUL), so a list that has one beside its real lines still answers for them.
std::string WithoutNulLines(std::string_view List)
{
    std::string Kept;
    Kept.reserve(List.size());
    while (!List.empty()) {
        const std::size_t End = std::min(List.find('\n'), List.size());
        const std::string_view Line = List.substr(0, End);
        if (Line.find('\0') == std::string_view::npos) {
            Kept += Line;
            Kept += '\n';
        }
        List.remove_prefix(std::min(End + 1, List.size()));
    }
    return Kept;
}

// ReadList reads the list Name whole into Bytes; a list that does not exist reads as an empty one.
FileResult ReadList(const std::string &Name, std::string &Bytes)
{
    Bytes.clear();
    if (!IsExistingFile(Name))
        return {};
    LockedReadFile File;
    if (const FileResult Opened = File.Open(Name); !Opened.Succeeded())
        return Opened;
    WholeFile Read = ReadWholeFile(File, kMaximumChecksumListSize);
    // The window words the limit as a failure with EFBIG, as it does for a signature file.
    if (Read.Result.Status == FileStatus::TooLarge)
        return FileResult::Fail(EFBIG);
    Bytes = std::move(Read.Bytes);
    return Read.Result;
}

} // namespace

ListedDigest ChecksumListDigest(std::string_view List, std::string_view Name)
{
    ListedDigest Found;
    if (Name.empty())
        return Found;
    std::string Kept;
    if (std::memchr(List.data(), 0, List.size())) {
        Kept = WithoutNulLines(List);
        List = Kept;
    }
    ParsedChecksumList Parsed;
    ParseChecksumList(List, Parsed);
    const ListLine *First = nullptr;
    for (const ListLine &Line : Parsed.Lines) {
        if (!IsSha1For(Line, Name))
            continue;
        if (!First)
            First = &Line;
        else if (!std::equal(Line.Expected.begin(), Line.Expected.begin() + kSha1Length,
                             First->Expected.begin()))
            return ListedDigest{std::nullopt, true};
    }
    if (First)
        Found.Digest = WrittenDigest(*First);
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
    std::string Bytes;
    for (const QByteArray &List : ChecksumListNames(FileName)) {
        if (const FileResult Read = ReadList(List.toStdString(), Bytes); !Read.Succeeded()) {
            if (Search.FailedList.isEmpty()) {
                Search.FailedList = List;
                Search.Failure = Read;
            }
            continue;
        }
        const ListedDigest Listed = ChecksumListDigest(Bytes, Own);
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

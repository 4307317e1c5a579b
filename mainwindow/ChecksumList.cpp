// The main window's lookup of a file's expected digest in the digest files and lists beside it.

#include "mainwindow/ChecksumList.h"

#include "digest/HexText.h"
#include "fileio/WholeFile.h"
#include "lists/ListFormat.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>

namespace {

// The extensions of a file's own digest files, in the order in which they are consulted.
constexpr std::array<const char *, 5> kOwnExtensions = {"sha256", "sha512", "sha1", "md5", "b2"};

bool NamesFile(std::string_view Listed, std::string_view Name)
{
    if (Listed.substr(0, 2) == "./")
        Listed.remove_prefix(2);
    return Listed == Name;
}

// WrittenDigest gives a line's digest back in the letters it was written in.
std::string WrittenDigest(const ListLine &Line)
{
    std::string Hex =
        BytesToHex(std::string_view(reinterpret_cast<const char *>(Line.Expected.data()),
                                    DigestLength(Line.Algorithm)),
                   "0123456789abcdef", true);
    for (std::size_t I = 0; I < Hex.size(); ++I)
        if (Line.UpperCaseDigits.test(I))
            Hex[I] = char(Hex[I] - 'a' + 'A');
    return Hex;
}

bool IsHexText(std::string_view Text)
{
    return !Text.empty() && std::all_of(Text.begin(), Text.end(), [](char C) {
        return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
    });
}

// BareDigest is the digest that Row, the only row of a digest file named ListName, gives on its
// own, blanks around it aside: digits of the length of the algorithm the name names.
std::optional<std::string> BareDigest(const ListLine &Row, std::string_view ListName)
{
    const std::optional<DigestAlgorithm> Algorithm = ListNameAlgorithm(ListName).Algorithm;
    std::string_view Text = Row.Name;
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
        Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t'))
        Text.remove_suffix(1);
    if (Row.Kind == ListLineKind::Digest || !Algorithm ||
        Text.size() != 2 * DigestLength(*Algorithm) || !IsHexText(Text))
        return std::nullopt;
    return std::string(Text);
}

// IsFolderList tells whether the lower-case Name is that of a list for a folder's files.
bool IsFolderList(const std::string &Name)
{
    for (const char *Signature : {".asc", ".sig", ".sign", ".gpg"})
        if (Name.ends_with(Signature))
            return false;
    if (Name.find("checksum") != std::string::npos)
        return true;
    for (const AlgorithmInfo &Row : AlgorithmInfos())
        for (const char *List : Row.ListNames)
            if (List && (Name == LowerAscii(List) || Name == LowerAscii(List) + ".txt"))
                return true;
    return false;
}

// FolderNames gives the names in Folder ("" for the current one) in byte order, or nothing when
// it cannot be read.
std::optional<std::vector<std::string>> FolderNames(const QByteArray &Folder)
{
    const std::unique_ptr<DIR, int (*)(DIR *)> Dir(
        ::opendir(Folder.isEmpty() ? "." : Folder.constData()), ::closedir);
    if (!Dir)
        return std::nullopt;
    std::vector<std::string> Names;
    while (const dirent *Entry = ::readdir(Dir.get()))
        Names.emplace_back(Entry->d_name);
    std::sort(Names.begin(), Names.end());
    return Names;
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

ListedDigest ChecksumListDigest(std::string_view List, std::string_view Name,
                                std::string_view ListName, bool OwnFile)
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
    ParseChecksumList(List, Parsed, ListName);
    // The first line for the file in each algorithm.
    std::array<const ListLine *, kAlgorithmCount> First{};
    for (const ListLine &Line : Parsed.Lines) {
        if (Line.Kind != ListLineKind::Digest || !NamesFile(Line.Name, Name))
            continue;
        const ListLine *&Earlier = First[std::size_t(Line.Algorithm)];
        if (!Earlier)
            Earlier = &Line;
        else if (!std::equal(Line.Expected.begin(),
                             Line.Expected.begin() + DigestLength(Line.Algorithm),
                             Earlier->Expected.begin()))
            return ListedDigest{std::nullopt, Line.Algorithm, true};
    }
    const ListLine *Best = nullptr;
    for (const ListLine *Line : First)
        if (Line && (!Best || Info(Line->Algorithm).Strength > Info(Best->Algorithm).Strength))
            Best = Line;
    if (!Best && OwnFile && Parsed.Lines.size() == 1) {
        const ListLine &Only = Parsed.Lines.front();
        if (Only.Kind == ListLineKind::Digest) {
            Best = &Only;
        } else if (const std::optional<std::string> Bare = BareDigest(Only, ListName)) {
            Found.Digest = *Bare;
            Found.Algorithm = *ListNameAlgorithm(ListName).Algorithm;
            return Found;
        }
    }
    if (Best) {
        Found.Digest = WrittenDigest(*Best);
        Found.Algorithm = Best->Algorithm;
    }
    return Found;
}

QList<QByteArray> ChecksumListNames(const QByteArray &FileName)
{
    const QByteArray Folder = FileName.left(FileName.lastIndexOf('/') + 1);
    const std::string Own = FileName.mid(Folder.size()).toStdString();
    QList<QByteArray> Names;
    const std::optional<std::vector<std::string>> Entries = FolderNames(Folder);
    if (!Entries) {
        // An unreadable folder may still let a file be opened by its name.
        for (const char *Extension : kOwnExtensions)
            Names << FileName + '.' + Extension;
        return Names;
    }
    for (const char *Extension : kOwnExtensions)
        for (const std::string &Entry : *Entries)
            if (Entry.size() == Own.size() + 1 + std::strlen(Extension) && Entry.starts_with(Own) &&
                Entry[Own.size()] == '.' && LowerAscii(Entry.substr(Own.size() + 1)) == Extension)
                Names << Folder + QByteArray::fromStdString(Entry);
    // Lists whose name names their algorithm come before those that leave it to the lines.
    for (const bool Named : {true, false})
        for (const std::string &Entry : *Entries) {
            const QByteArray Path = Folder + QByteArray::fromStdString(Entry);
            if (Entry != Own && IsFolderList(LowerAscii(Entry)) && !Names.contains(Path) &&
                ListNameAlgorithm(Entry).Algorithm.has_value() == Named)
                Names << Path;
        }
    return Names;
}

bool IsOwnDigestFile(const QByteArray &List, const QByteArray &FileName)
{
    const QByteArray Own = FileName.mid(FileName.lastIndexOf('/') + 1);
    const QByteArray Name = List.mid(List.lastIndexOf('/') + 1);
    if (!Name.startsWith(Own + '.'))
        return false;
    const std::string Extension = LowerAscii(Name.mid(Own.size() + 1).toStdString());
    return std::find(kOwnExtensions.begin(), kOwnExtensions.end(), Extension) !=
           kOwnExtensions.end();
}

ChecksumListSearch FindListedDigest(const QByteArray &FileName)
{
    const QByteArray OwnName = FileName.mid(FileName.lastIndexOf('/') + 1);
    const std::string_view Own(OwnName.constData(), std::size_t(OwnName.size()));
    ChecksumListSearch Search;
    std::optional<DigestAlgorithm> Chosen;
    std::string Bytes;
    for (const QByteArray &List : ChecksumListNames(FileName)) {
        if (const FileResult Read = ReadList(List.toStdString(), Bytes); !Read.Succeeded()) {
            if (Search.FailedList.isEmpty()) {
                Search.FailedList = List;
                Search.Failure = Read;
            }
            continue;
        }
        const QByteArray ListName = List.mid(List.lastIndexOf('/') + 1);
        const ListedDigest Listed =
            ChecksumListDigest(Bytes, Own, std::string_view(ListName.constData(), ListName.size()),
                               IsOwnDigestFile(List, FileName));
        if (Listed.Conflicting) {
            ChecksumListSearch Conflict;
            Conflict.ConflictingList = List;
            return Conflict;
        }
        if (Listed.Digest &&
            (!Chosen || Info(Listed.Algorithm).Strength > Info(*Chosen).Strength)) {
            Chosen = Listed.Algorithm;
            Search.Digest = QString::fromStdString(*Listed.Digest);
        }
    }
    if (Search.Digest) {
        Search.FailedList.clear();
        Search.Failure = FileResult();
    }
    return Search;
}

#include "cli/PrintMode.h"

#include "cli/Failure.h"
#include "cli/Output.h"
#include "digest/HexText.h"
#include "digest/StreamDigest.h"
#include "lists/FolderFiles.h"
#include "lists/ListFormat.h"
#include "lists/ListRun.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Item is one line to come, or one message in its place.
struct Item {
    enum class Kind { File, Stream, Problem };
    Kind What = Kind::File;
    std::string Name;
    std::size_t Row = 0; // File: the row of the list run
    int Error = 0;       // Problem: errno
};

std::string JoinName(const std::string &Folder, std::string_view Name)
{
    std::string Joined = Folder;
    if (Joined.empty() || Joined.back() != '/')
        Joined += '/';
    Joined += Name;
    return Joined;
}

// Items lays out every line to come, and the files of the list run in Listing.
std::vector<Item> Items(const CliOptions &Options, FolderListing &Listing)
{
    std::vector<Item> Out;
    const auto AddFile = [&](std::string Name, std::uint64_t Size) {
        Out.push_back({Item::Kind::File, Name, Listing.Files.size(), 0});
        Listing.Files.push_back({std::move(Name), Size});
    };
    for (const std::string &Name : Options.Files) {
        struct stat Status {};
        if (Name == "-") {
            Out.push_back({Item::Kind::Stream, Name});
        } else if (::stat(Name.c_str(), &Status) != 0 || S_ISREG(Status.st_mode)) {
            // The run says what became of it.
            AddFile(Name, std::uint64_t(Status.st_size));
        } else if (S_ISDIR(Status.st_mode)) {
            if (!Options.Recursive) {
                AddFile(Name, 0);
                continue;
            }
            const FolderListing Below = ListFolderFiles(Name, {});
            for (const FolderProblem &Problem : Below.Problems)
                Out.push_back({Item::Kind::Problem,
                               Problem.Name.empty() ? Name : JoinName(Name, Problem.Name), 0,
                               Problem.Error});
            for (const FolderFile &File : Below.Files)
                AddFile(JoinName(Name, File.Name), File.Size);
        } else {
            Out.push_back({Item::Kind::Stream, Name});
        }
    }
    return Out;
}

// PrintStream digests the stream Name ("-" for standard input) and writes its line; false when
// it gave none, or held a collision attack.
bool PrintStream(const CliOptions &Options, const std::string &Name, Output &Out)
{
    Out.flush();
    const bool Own = Name != "-";
    const int Descriptor = Own ? ::open(Name.c_str(), O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
    if (Descriptor < 0) {
        Out.nameMessage(Name, ReasonText(errno));
        return false;
    }
    const DigestAlgorithm Algorithm = Options.Algorithm->Algorithm;
    const FileDigestResult Result =
        DigestStream(Descriptor, Algorithm, Algorithm == DigestAlgorithm::SHA1);
    if (Own)
        ::close(Descriptor);
    if (!Result.Outcome.Succeeded()) {
        Out.nameMessage(Name, ResultFailureText(Result.Outcome));
        return false;
    }
    Out.write(DigestLine(Options, Algorithm, Result.digest().bytes().data(), Name));
    if (Result.AttackFound)
        Out.nameMessage(Name, "holds a SHA-1 collision attack");
    return !Result.AttackFound;
}

// PrintRow writes the line of a row of the run, or why there is none; false when there is none,
// or the file holds a collision attack.
bool PrintRow(const CliOptions &Options, const ListRun &Run, const Item &Next, Output &Out)
{
    ListRow Row = Run.row(Next.Row);
    if (Row.Verdict == ListVerdict::Pending) {
        // Whatever is ready is shown before the wait.
        Out.flush();
        Row = Run.waitRow(Next.Row);
    }
    if (Row.Verdict != ListVerdict::OK && Row.Verdict != ListVerdict::AttackFound) {
        Out.nameMessage(Next.Name, FailureText(Row));
        return false;
    }
    Out.write(DigestLine(Options, Run.algorithm(), Run.digest(Next.Row).bytes().data(), Next.Name));
    if (Row.Verdict == ListVerdict::AttackFound) {
        Out.nameMessage(Next.Name, "holds a SHA-1 collision attack");
        return false;
    }
    return true;
}

} // namespace

std::string DigestLine(const CliOptions &Options, DigestAlgorithm Algorithm,
                       const std::uint8_t *Digest, std::string_view Name)
{
    const std::size_t HexLength = 2 * DigestLength(Algorithm);
    const char *const Tag = CliAlgorithmOf(Algorithm).Tag;
    if (Options.Zero) {
        const std::string Hex =
            BytesToHex({reinterpret_cast<const char *>(Digest), DigestLength(Algorithm)},
                       "0123456789abcdef", true);
        std::string Line = Options.Tag ? std::string(Tag) + " (" + std::string(Name) + ") = " + Hex
                                       : Hex + (Options.Binary ? " *" : "  ") + std::string(Name);
        Line += '\0';
        return Line;
    }
    // The text-mode line of the list format has the name escaped as GNU escapes it; the other
    // layouts are cut from it, so that there is one rule for escaping.
    std::string Line = FormatListLine(Algorithm, Digest, Name);
    const std::size_t Prefix = Line.front() == '\\' ? 1 : 0;
    if (Options.Binary)
        Line[Prefix + HexLength + 1] = '*';
    if (!Options.Tag)
        return Line;
    const std::size_t NameAt = Prefix + HexLength + 2;
    return Line.substr(0, Prefix) + Tag + " (" + Line.substr(NameAt, Line.size() - NameAt - 1) +
           ") = " + Line.substr(Prefix, HexLength) + "\n";
}

int PrintDigests(const CliOptions &Options, Output &Out)
{
    FolderListing Listing;
    const std::vector<Item> Lines = Items(Options, Listing);
    ListRun Run;
    Run.setThreads(Options.Jobs);
    if (!Listing.Files.empty())
        Run.startCreate({}, std::move(Listing), Options.Algorithm->Algorithm);
    bool Ok = true;
    for (const Item &Next : Lines) {
        switch (Next.What) {
        case Item::Kind::File:
            Ok = PrintRow(Options, Run, Next, Out) && Ok;
            break;
        case Item::Kind::Stream:
            Ok = PrintStream(Options, Next.Name, Out) && Ok;
            break;
        case Item::Kind::Problem:
            Out.nameMessage(Next.Name, ReasonText(Next.Error));
            Ok = false;
            break;
        }
        if (Out.failed())
            break;
    }
    return Ok ? 0 : 1;
}

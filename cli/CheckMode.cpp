#include "cli/CheckMode.h"

#include "cli/Failure.h"
#include "cli/Output.h"
#include "cli/Quote.h"
#include "cli/SignatureCheck.h"
#include "fileio/Descriptor.h"
#include "fileio/WholeFile.h"
#include "lists/ListFormat.h"
#include "lists/ListRun.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <unistd.h>

namespace {

// Tally counts what GNU's summary counts, and the lines left unchecked beside.
struct Tally {
    std::size_t Improper = 0;
    std::size_t Unchecked = 0;
    std::size_t Unreadable = 0;
    std::size_t Mismatched = 0;
    std::size_t Matched = 0;
};

// ReadWhole reads Descriptor to its end; nothing when a read fails.
std::optional<std::string> ReadWhole(int Descriptor)
{
    WholeFile Whole = ReadWholeStream(Descriptor, std::numeric_limits<std::uint64_t>::max());
    if (!Whole.Result.Succeeded())
        return std::nullopt;
    return std::move(Whole.Bytes);
}

// ReadList reads the list Name ("-" for standard input), or says why it could not.
std::optional<std::string> ReadList(const std::string &Name, Output &Out)
{
    if (Name == "-") {
        std::optional<std::string> Bytes = ReadWhole(STDIN_FILENO);
        if (!Bytes)
            Out.nameMessage("standard input", "read error");
        return Bytes;
    }
    const Descriptor File = Descriptor::Open(Name.c_str(), O_RDONLY | O_CLOEXEC);
    if (!File.Valid()) {
        Out.nameMessage(Name, ReasonText(errno));
        return std::nullopt;
    }
    std::optional<std::string> Bytes = ReadWhole(File.Get());
    if (!Bytes)
        Out.nameMessage(Name, "read error");
    return Bytes;
}

// ShownName is a listed name as GNU writes it before its verdict: a name with a line break is
// escaped, with a backslash before the line.
std::string ShownName(const std::string &Name)
{
    if (Name.find('\n') == std::string::npos)
        return Name;
    std::string Shown = "\\";
    for (const char C : Name) {
        if (C == '\\')
            Shown += "\\\\";
        else if (C == '\n')
            Shown += "\\n";
        else
            Shown += C;
    }
    return Shown;
}

// Restrict holds the digest lines to -a's algorithm, as GNU's tools read a list of theirs: a line
// of its length is of it, every other is not checked. Without -a, as sha1sum and sha256sum side
// by side, the lines of SHA-1's and SHA-256's lengths are of those, and the rest are not checked.
void Restrict(const CliOptions &Options, ParsedChecksumList &List)
{
    for (ListLine &Line : List.Lines) {
        if (Line.Kind != ListLineKind::Digest)
            continue;
        DigestAlgorithm Taken = Line.Algorithm;
        if (Options.AlgorithmGiven && Line.Candidates.contains(Options.Algorithm->Algorithm))
            Taken = Options.Algorithm->Algorithm;
        const bool Checked = Options.AlgorithmGiven ? Taken == Options.Algorithm->Algorithm
                                                    : Taken == DigestAlgorithm::SHA1 ||
                                                          Taken == DigestAlgorithm::SHA256;
        if (!Checked) {
            Line.Kind = ListLineKind::OtherAlgorithm;
            Line.AlgorithmName = Options.AlgorithmGiven ? Info(Taken).Tag : Info(Taken).Name;
            continue;
        }
        Line.Algorithm = Taken;
        Line.Candidates = {Taken};
        Line.Certain = true;
    }
}

std::string Counted(std::size_t Count, const char *One, const char *Many)
{
    return "WARNING: " + std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

// Report writes the verdict of one row of the run and counts it.
void Report(const CliOptions &Options, const std::string &ListName, const ListRun &Run,
            std::size_t Index, Tally &Count, Output &Out)
{
    ListRow Row = Run.row(Index);
    if (Row.Verdict == ListVerdict::Pending) {
        Out.flush();
        Row = Run.waitRow(Index);
    }
    const ListLine &Line = Run.list().Lines[Index];
    const std::string Prefix = ListName + ": " + std::to_string(Line.LineNumber) + ": ";
    const bool Shown = !Options.Status;
    switch (Row.Verdict) {
    case ListVerdict::NotChecked:
        if (Line.Kind == ListLineKind::Malformed) {
            ++Count.Improper;
            if (Options.Warn)
                Out.message(Prefix + "improperly formatted " + Options.Algorithm->Tag +
                            " checksum line");
        } else {
            ++Count.Unchecked;
            if (Options.Warn)
                Out.message(Prefix + (Line.AlgorithmName.empty() ? "a" : Line.AlgorithmName) +
                            " checksum line, of an algorithm that is not checked");
        }
        return;
    case ListVerdict::OK:
        ++Count.Matched;
        if (Shown && !Options.Quiet)
            Out.write(ShownName(Line.Name) + ": OK\n");
        return;
    case ListVerdict::Failed:
    case ListVerdict::AttackFound:
        ++Count.Mismatched;
        if (Shown)
            Out.write(ShownName(Line.Name) + (Row.Verdict == ListVerdict::Failed
                                                  ? ": FAILED\n"
                                                  : ": FAILED (SHA-1 collision attack)\n"));
        return;
    case ListVerdict::Missing:
        if (Options.IgnoreMissing)
            return;
        [[fallthrough]];
    default:
        ++Count.Unreadable;
        Out.nameMessage(Line.Name, FailureText(Row));
        if (Shown)
            Out.write(ShownName(Line.Name) + ": FAILED open or read\n");
        return;
    }
}

// Summarise writes GNU's warnings after a list, and says whether the list passed.
bool Summarise(const CliOptions &Options, const std::string &ListName, const Tally &Count,
               Output &Out)
{
    if (!Options.Status) {
        if (Count.Improper != 0)
            Out.message(Counted(Count.Improper, "line is improperly formatted",
                                "lines are improperly formatted"));
        if (Count.Unchecked != 0)
            Out.message(Counted(Count.Unchecked, "line uses an algorithm that is not checked",
                                "lines use an algorithm that is not checked"));
        if (Count.Unreadable != 0)
            Out.message(Counted(Count.Unreadable, "listed file could not be read",
                                "listed files could not be read"));
        if (Count.Mismatched != 0)
            Out.message(Counted(Count.Mismatched, "computed checksum did NOT match",
                                "computed checksums did NOT match"));
        if (Options.IgnoreMissing && Count.Matched == 0)
            Out.message(ListName + ": no file was verified");
    }
    return Count.Mismatched == 0 && Count.Unreadable == 0 &&
           (!Options.Strict || Count.Improper + Count.Unchecked == 0) &&
           (!Options.IgnoreMissing || Count.Matched != 0);
}

bool CheckList(const CliOptions &Options, const std::vector<OpenPgpKey> *Keys,
               const std::string &Name, Output &Out)
{
    const std::optional<std::string> Bytes = ReadList(Name, Out);
    if (!Bytes)
        return false;
    const std::string ListName = QuoteName(Name == "-" ? "standard input" : Name);
    ParsedChecksumList List;
    ParseChecksumList(*Bytes, List);
    std::size_t Unsigned = 0;
    if (Keys) {
        const std::optional<std::size_t> Outside = VerifyCliList(Name, *Bytes, *Keys, List, Out);
        if (!Outside)
            return false;
        Unsigned = *Outside;
    }
    Restrict(Options, List);
    bool AnyDigest = false;
    for (const ListLine &Line : List.Lines)
        AnyDigest = AnyDigest || Line.Kind == ListLineKind::Digest;

    ListRun Run;
    Run.setThreads(Options.Jobs);
    Run.setSlashNames(false);
    // The names are opened as they stand, from the working folder.
    Run.startCheck(".", std::move(List));
    Tally Count;
    for (std::size_t Index = 0; Index < Run.rowCount() && !Out.failed(); ++Index)
        if (AnyDigest || Options.Warn)
            Report(Options, ListName, Run, Index, Count, Out);
    if (!AnyDigest) {
        Out.message(ListName + ": no properly formatted checksum lines found");
        return false;
    }
    return Summarise(Options, ListName, Count, Out) && Unsigned == 0;
}

} // namespace

int CheckLists(const CliOptions &Options, Output &Out)
{
    std::optional<std::vector<OpenPgpKey>> Keys;
    if (!Options.Keyrings.empty()) {
        Keys = LoadCliKeyrings(Options.Keyrings, Out);
        if (!Keys)
            return 1;
    }
    bool Ok = true;
    for (const std::string &Name : Options.Files) {
        Ok = CheckList(Options, Keys ? &*Keys : nullptr, Name, Out) && Ok;
        if (Out.failed())
            break;
    }
    return Ok ? 0 : 1;
}

// Section 13 of the benchmark: checksum lists checked by the list window's engine on every core,
// against the limit that the cores and the engine in memory set, and against sha1sum -c,
// sha256sum -c and rhash -c on the same lists (wall time).

#include "bench/Sections.h"
#include "digest/SHA256.h"
#include "digest/SHAKitbox.h"
#include "gui/Application.h"
#include "lists/ListRun.h"
#include "lists/Processors.h"
#include "lists/Storage.h"
#include "listwindow/ListOpen.h"
#include "listwindow/ListWindow.h"

#include <QApplication>
#include <QByteArray>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bench {

namespace {

// ListFolder is a folder of pseudo-random files that exists for the lifetime of the object, with
// a SHA1SUMS and a SHA256SUMS of them, written by the engine's own create run. Every file is
// written through the page cache and stays there.
class ListFolder {
public:
    ListFolder(const std::string &Dir,
               const std::vector<std::pair<std::size_t, std::size_t>> &Sizes)
    {
        std::string Pattern = (Dir.starts_with('/') ? Dir : "./" + Dir) + "/kvsha1-lists-XXXXXX";
        if (!mkdtemp(Pattern.data()))
            return;
        m_Path = Pattern;
        FolderListing Listing;
        std::vector<std::uint8_t> Chunk(1 << 20);
        std::size_t Number = 0;
        for (const auto &[Count, Size] : Sizes)
            for (std::size_t File = 0; File < Count; ++File, ++Number) {
                char Name[32];
                std::snprintf(Name, sizeof Name, "f%06zu.bin", Number);
                if (!WritePseudoRandomFile(m_Path + '/' + Name, Size, Number, Chunk)) {
                    clear();
                    return;
                }
                Listing.Files.push_back({Name, Size});
                m_Bytes += double(Size);
            }
        std::sort(Listing.Files.begin(), Listing.Files.end(),
                  [](const FolderFile &A, const FolderFile &B) { return A.Name < B.Name; });
        m_Files = Listing.Files.size();
        for (const DigestAlgorithm Algorithm : {DigestAlgorithm::SHA1, DigestAlgorithm::SHA256}) {
            ListRun Run;
            Run.startCreate(m_Path, Listing, Algorithm);
            Run.wait();
            std::size_t LeftOut = 0;
            const std::string Bytes = Run.createdList(&LeftOut);
            std::ofstream Out(list(Algorithm), std::ios::binary);
            if (LeftOut != 0 || !(Out << Bytes) || !Out.flush()) {
                clear();
                return;
            }
        }
    }
    ~ListFolder() { clear(); }
    ListFolder(const ListFolder &) = delete;
    ListFolder &operator=(const ListFolder &) = delete;

    bool ok() const { return !m_Path.empty(); }
    const std::string &path() const { return m_Path; }
    std::string list(DigestAlgorithm Algorithm) const
    {
        return m_Path + '/' + ListFileName(Algorithm);
    }
    double bytes() const { return m_Bytes; }
    double files() const { return double(m_Files); }

private:
    void clear()
    {
        if (!m_Path.empty()) {
            std::error_code Ignored;
            std::filesystem::remove_all(m_Path, Ignored);
        }
        m_Path.clear();
    }

    std::string m_Path;
    double m_Bytes = 0;
    std::size_t m_Files = 0;
};

// ShowsOutcome tells whether Window shows the outcome of its run: its Stop button has become
// Close, which it does only once the run has ended.
bool ShowsOutcome(const TfrmList &Window)
{
    const QString Text = Window.btnStop->text();
    return Text == QStringLiteral("&Close") || Text == QStringLiteral("&Stäng");
}

// WindowCheck times the list window checking List on the offscreen platform, as a user opens it:
// from reading the list to the window showing its outcome; a negative time unless every row is
// OK.
std::function<double()> WindowCheck(std::string List)
{
    return [List = std::move(List)] {
        bool Ok = false;
        const double Time = WallSeconds([&] {
            TfrmList *Window = OpenCheckWindow(nullptr, QByteArray::fromStdString(List));
            if (!Window)
                return;
            Window->show();
            while (!ShowsOutcome(*Window))
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // Rows that are not OK come first (listwindow/ListRows.h): a first row that is OK
            // means that every row is.
            const QAbstractItemModel &Rows = *Window->tblRows->model();
            Ok = Rows.rowCount() > 0 &&
                 Rows.index(0, ListRowModel::ResultColumn).data() == QStringLiteral("OK");
            delete Window;
        });
        return Ok ? Time : -1.0;
    };
}

// ToolCheck runs Tool -c on the list in its folder, where the GNU tools look for the names it
// holds; the names come to the shell as arguments, never as part of its script.
std::function<double()> ToolCheck(const char *Tool, const ListFolder &Folder,
                                  DigestAlgorithm Algorithm)
{
    return CommandRun({"sh", "-c", "cd \"$1\" && exec \"$2\" -c \"$3\"", "sh", Folder.path(), Tool,
                       ListFileName(Algorithm)},
                      TimeKind::Wall);
}

} // namespace

double CheckSeconds(const std::string &List, unsigned *Readers)
{
    bool Ok = false;
    const double Time = WallSeconds([&] {
        std::ifstream In(List, std::ios::binary);
        const std::string Bytes{std::istreambuf_iterator<char>(In), {}};
        ParsedChecksumList Parsed;
        if (ParseChecksumList(Bytes, Parsed, List) != ListProblem::None)
            return;
        ListRun Run;
        Run.startCheck(List, std::move(Parsed));
        Run.wait();
        Ok = Run.counts().of(ListVerdict::OK) == Run.rowCount();
        if (Readers)
            *Readers = Run.readers();
    });
    return Ok ? Time : -1.0;
}

std::function<double()> CheckRun(std::string List)
{
    return [List = std::move(List)] {
        return CheckSeconds(List);
    };
}

std::function<double()> Sha256EngineRun(const std::vector<std::uint8_t> &Buffer, std::size_t Bytes)
{
    return [&Buffer, Bytes] {
        return WallSeconds([&] {
            TSHA256Context C;
            SHA256Init(C);
            for (std::size_t Done = 0; Done < Bytes; Done += kBuffer)
                SHA256Update(C, Buffer.data(), kBuffer);
            TSHA256Digest D;
            SHA256Final(C, D);
            g_Sink = D[0];
        });
    };
}

namespace {

// RhashChecks tells whether rhash is there and reads the folder's SHA1SUMS as the others do.
bool RhashChecks(const ListFolder &Folder)
{
    return RunCommand({"sh", "-c", "command -v rhash"}) &&
           ToolCheck("rhash", Folder, DigestAlgorithm::SHA1)() > 0;
}

// AgainstLimit prints the engine's check (contestant 0) against the limit that Cores cores of the
// engine in memory (contestant Engine) set, and every other contestant's speed beside it.
void AgainstLimit(const Standings &S, std::size_t Engine, unsigned Cores)
{
    std::printf("   %-28s %10s %12s\n", "", "MB/s", "vs limit");
    const double Limit = S.megabytesPerSecond(Engine) * Cores;
    std::printf("   %-28s %10.0f %12s   (%u x the engine in memory)\n", "limit", Limit, "", Cores);
    for (std::size_t I = 0; I < S.Contestants.size(); ++I) {
        if (I == Engine)
            continue;
        const double Ratio = S.faster(I, Engine) / Cores;
        std::printf("   %-28s %10.0f %11.2fx", S.Contestants[I].Name.c_str(),
                    S.megabytesPerSecond(I), Ratio);
        if (I == 0)
            std::printf("   target >= 0.85x: %s", Verdict(Ratio, 0.85));
        std::printf("\n");
    }
}

// FloorRun opens, reads to the end and closes every file of Folder on this one thread, without
// hashing: what one core needs per small file, which bounds the engine's rate on every core.
std::function<double()> FloorRun(const ListFolder &Folder)
{
    return [&Folder] {
        return WallSeconds([&] {
            std::vector<char> Buffer(64 << 10);
            for (std::size_t Number = 0; Number < std::size_t(Folder.files()); ++Number) {
                char Name[32];
                std::snprintf(Name, sizeof Name, "/f%06zu.bin", Number);
                const int Fd = ::open((Folder.path() + Name).c_str(), O_RDONLY | O_CLOEXEC);
                if (Fd < 0)
                    continue;
                while (::read(Fd, Buffer.data(), Buffer.size()) > 0) {
                }
                ::close(Fd);
            }
        });
    };
}

// OnEveryCore times Work, run on Cores threads at once, by the wall clock from before the first
// starts to after the last ends; Work gets the number of its thread.
double OnEveryCore(unsigned Cores, const std::function<void(unsigned)> &Work)
{
    return WallSeconds([&] {
        std::vector<std::thread> Threads;
        Threads.reserve(Cores);
        for (unsigned Core = 0; Core < Cores; ++Core)
            Threads.emplace_back(Work, Core);
        for (std::thread &Thread : Threads)
            Thread.join();
    });
}

// CopyRun reads every file of Folder on Cores threads at once, each thread taking the next file
// and reading it to the end in reads of 64 KiB (as the file digest reads for itself) into a buffer
// of its own, without hashing: what the copy out of the page cache alone costs every core.
std::function<double()> CopyRun(const ListFolder &Folder, unsigned Cores)
{
    return [&Folder, Cores] {
        std::atomic<std::size_t> Next{0};
        const auto Files = std::size_t(Folder.files());
        return OnEveryCore(Cores, [&](unsigned) {
            std::vector<char> Buffer(64 << 10);
            for (std::size_t Number = Next++; Number < Files; Number = Next++) {
                char Name[32];
                std::snprintf(Name, sizeof Name, "/f%06zu.bin", Number);
                const int Fd = ::open((Folder.path() + Name).c_str(), O_RDONLY | O_CLOEXEC);
                if (Fd < 0)
                    continue;
                while (::read(Fd, Buffer.data(), Buffer.size()) > 0) {
                }
                ::close(Fd);
            }
        });
    };
}

// SharedEngineRun hashes Bytes in memory as EngineRun (or Sha256EngineRun) does, split over
// Cores threads at once: what the machine gives the engine on every core at that moment, which
// the one thread of the limit does not see while other programs share the machine.
std::function<double()> SharedEngineRun(DigestAlgorithm Algorithm,
                                        const std::vector<std::uint8_t> &Buffer, std::size_t Bytes,
                                        unsigned Cores)
{
    return [Algorithm, &Buffer, Bytes, Cores] {
        std::atomic<std::uint32_t> Sink{0};
        const double Time = OnEveryCore(Cores, [&](unsigned) {
            const std::size_t Share = Bytes / Cores;
            if (Algorithm == DigestAlgorithm::SHA256) {
                TSHA256Context C;
                SHA256Init(C);
                for (std::size_t Done = 0; Done < Share; Done += kBuffer)
                    SHA256Update(C, Buffer.data(), kBuffer);
                TSHA256Digest D;
                SHA256Final(C, D);
                Sink += D[0];
            } else {
                TSHA1Context C;
                SHA1Init(C);
                for (std::size_t Done = 0; Done < Share; Done += kBuffer)
                    SHA1Update(C, Buffer.data(), kBuffer);
                TSHA1Digest D;
                SHA1Final(C, D);
                Sink += D[0];
            }
        });
        g_Sink = Sink.load();
        return Time;
    };
}

// AgainstCopy prints the engine's check (contestant 0) against the limit of cores that copy each
// piece out of the page cache before they digest it: the copy on every core (contestant Copy),
// then the cores sharing the engine's time in memory (contestant Engine), one after the other,
// round by round. The copy is processor time of the core that digests: a read ahead on another
// core only takes that core from a digest. Then the same with the engine on every core at once
// (contestant Shared) in place of the cores sharing one thread's time: the machine as other
// programs leave it to the run, which tells the engine's own losses from theirs.
void AgainstCopy(const Standings &S, std::size_t Engine, std::size_t Copy, std::size_t Shared,
                 unsigned Cores)
{
    const auto Print = [&](const char *Name, const auto &Compute, const char *What) {
        std::vector<double> Limits, Ratios;
        for (std::size_t R = 0; R < S.Times[0].size(); ++R) {
            Limits.push_back(S.Times[Copy][R] + Compute(R));
            Ratios.push_back(Limits.back() / S.Times[0][R]);
        }
        std::printf("   %-28s %10.0f %12s   (%s)\n", Name,
                    S.Contestants[0].Bytes / Median(Limits) / 1e6, "", What);
        std::printf("   %-28s %10s %11.2fx   of it\n", "list engine", "", Median(Ratios));
    };
    char What[96];
    std::snprintf(What, sizeof What, "the copy on every core, then %u x the engine", Cores);
    Print(
        "limit with the copy", [&](std::size_t R) { return S.Times[Engine][R] / Cores; }, What);
    Print(
        "the machine as shared", [&](std::size_t R) { return S.Times[Shared][R]; },
        "the copy, then the engine, on every core at once");
}

// ManyFiles checks a folder of 60 files of 32 MiB, cached, with SHA-1 (the collision check on)
// and SHA-256, against Cores times the engine in memory, and against the limit that copying the
// files out of the page cache on the same cores leaves.
void ManyFiles(const Options &O, const std::vector<std::uint8_t> &Buffer, unsigned Cores)
{
    const ListFolder Folder(O.Dir, {{60, std::size_t(32) << 20}});
    if (!Folder.ok()) {
        std::printf("   cannot write the folder in %s; skipped\n", O.Dir.c_str());
        return;
    }
    const auto Bytes = std::size_t(Folder.bytes());
    std::printf("   60 files of 32 MiB, cached; SHA1SUMS\n");
    const Contestant Copy{"copy out of the page cache", Folder.bytes(), CopyRun(Folder, Cores)};
    const Standings S1 =
        Contest({{"list engine", Folder.bytes(), CheckRun(Folder.list(DigestAlgorithm::SHA1))},
                 {"SHA1Update in memory", Folder.bytes(), EngineRun(Buffer, Bytes)},
                 Copy,
                 {"SHA1Update on every core", Folder.bytes(),
                  SharedEngineRun(DigestAlgorithm::SHA1, Buffer, Bytes, Cores)}},
                O.Runs);
    if (S1.Ok) {
        AgainstLimit(S1, 1, Cores);
        AgainstCopy(S1, 1, 2, 3, Cores);
    }
    std::printf("   the same folder; SHA256SUMS\n");
    const Standings S256 =
        Contest({{"list engine", Folder.bytes(), CheckRun(Folder.list(DigestAlgorithm::SHA256))},
                 {"SHA256Update in memory", Folder.bytes(), Sha256EngineRun(Buffer, Bytes)},
                 Copy,
                 {"SHA256Update on every core", Folder.bytes(),
                  SharedEngineRun(DigestAlgorithm::SHA256, Buffer, Bytes, Cores)}},
                O.Runs);
    if (S256.Ok) {
        AgainstLimit(S256, 1, Cores);
        AgainstCopy(S256, 1, 2, 3, Cores);
    }
    if (!S1.Ok || !S256.Ok)
        std::printf("   a contestant failed; skipped\n");
}

} // namespace

// Wall time throughout: the engine reads on every core at once, and the tools are timed from
// start to exit. The lists are checked as a user checks them, from their own folder.
void ListsSection(const Options &O)
{
    // The processors this process may use: under `taskset -c 0,1` the limit is two cores'.
    const unsigned Cores = UsableProcessors();
    std::printf("\n13. Checksum lists checked by the list engine on %u cores, wall time\n", Cores);
    // The list window runs on Qt's offscreen platform, so that no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int Argc = 1;
    static char Name[] = "kvsha1_bench";
    static char *Argv[] = {Name, nullptr};
    TApplication Application(Argc, Argv);
    const std::vector<std::uint8_t> Buffer = MakeBuffer();
    {
        const ListFolder Folder(O.Dir, {{2, std::size_t(512) << 20}, {2000, 16 << 10}});
        if (!Folder.ok()) {
            std::printf("   cannot write the folder in %s; skipped\n", O.Dir.c_str());
            return;
        }
        const auto Bytes = std::size_t(Folder.bytes());
        // Where the folder's disk takes one stream at a time, the engine still reads these files
        // on every core, since the page cache holds them; say which case this is.
        const StorageKind Storage = StorageOf(Folder.path());
        std::printf("   the folder's storage: %s\n",
                    Storage == StorageKind::Parallel ? "read in parallel"
                    : Storage == StorageKind::Rotating
                        ? "a rotating disk (cached files still in parallel)"
                        : "a network file system (cached files still in parallel)");
        std::printf("   2 files of 512 MiB and 2,000 of 16 KiB, cached; SHA1SUMS\n");
        const bool Rhash = RhashChecks(Folder);
        if (!Rhash)
            std::printf("   rhash -c did not run (scripts/install-deps installs it); left out\n");
        std::vector<Contestant> Sha1 = {
            {"list engine", Folder.bytes(), CheckRun(Folder.list(DigestAlgorithm::SHA1))},
            {"SHA1Update in memory", Folder.bytes(), EngineRun(Buffer, Bytes)},
            {"sha1sum -c", Folder.bytes(), ToolCheck("sha1sum", Folder, DigestAlgorithm::SHA1)},
            {"list window (offscreen)", Folder.bytes(),
             WindowCheck(Folder.list(DigestAlgorithm::SHA1))}};
        if (Rhash)
            Sha1.push_back(
                {"rhash -c", Folder.bytes(), ToolCheck("rhash", Folder, DigestAlgorithm::SHA1)});
        const Standings S1 = Contest(std::move(Sha1), O.Runs);
        if (S1.Ok) {
            AgainstLimit(S1, 1, Cores);
            // The window's time over the engine's: the window may add at most 5 %.
            const double Added = S1.faster(0, 3);
            std::printf("   %-28s %10.3fx the engine's time   target <= 1.05x: %s\n",
                        "the window takes", Added, Added <= 1.05 ? "met" : "NOT MET");
        } else {
            std::printf("   a contestant failed; skipped\n");
        }

        std::printf("   the same folder; SHA256SUMS\n");
        const Standings S256 = Contest(
            {{"list engine", Folder.bytes(), CheckRun(Folder.list(DigestAlgorithm::SHA256))},
             {"SHA256Update in memory", Folder.bytes(), Sha256EngineRun(Buffer, Bytes)},
             {"sha256sum -c", Folder.bytes(),
              ToolCheck("sha256sum", Folder, DigestAlgorithm::SHA256)}},
            O.Runs);
        if (S256.Ok)
            AgainstLimit(S256, 1, Cores);
        else
            std::printf("   a contestant failed; skipped\n");
    }
    {
        const ListFolder Folder(O.Dir, {{20000, 4 << 10}});
        if (!Folder.ok()) {
            std::printf("   cannot write the folder in %s; skipped\n", O.Dir.c_str());
            return;
        }
        std::printf("   20,000 files of 4 KiB, cached; SHA1SUMS\n");
        const Standings S = Contest(
            {{"list engine", Folder.files(), CheckRun(Folder.list(DigestAlgorithm::SHA1))},
             {"sha1sum -c", Folder.files(), ToolCheck("sha1sum", Folder, DigestAlgorithm::SHA1)},
             {"open, read, close; 1 core", Folder.files(), FloorRun(Folder)}},
            O.Runs);
        if (!S.Ok) {
            std::printf("   a contestant failed; skipped\n");
            return;
        }
        std::printf("   %-28s %10s %12s\n", "", "files/s", "vs sha1sum");
        for (std::size_t I = 0; I < S.Contestants.size(); ++I)
            std::printf("   %-28s %10.0f %11.2fx%s%s\n", S.Contestants[I].Name.c_str(),
                        S.Contestants[I].Bytes / Median(S.Times[I]), S.faster(I, 1),
                        I == 0 ? "   target >= 2.00x: " : "",
                        I == 0 ? Verdict(S.faster(0, 1), 2.00) : "");
        // Each core can do no better than the plain loop of the calls that a small file needs.
        const double Floor = S.faster(0, 2) / Cores;
        std::printf("   %-28s %10.2fx %u x the plain loop   target >= 0.50x: %s\n", "list engine",
                    Floor, Cores, Verdict(Floor, 0.50));
    }
    ManyFiles(O, Buffer, Cores);
}

} // namespace bench

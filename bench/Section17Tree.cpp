// Section 17 of the benchmark: a cached tree shaped like a system's /usr checked by the list engine
// and by kvsha1sum -c, against the limit that the cores, SHA-256 in memory, the cost of a small
// file and the largest file set, and against find | xargs -P<cores> openssl dgst (wall time).

#include "bench/Sections.h"
#include "digest/SHA256.h"
#include "lists/FolderFiles.h"
#include "lists/ListRun.h"
#include "lists/Processors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

namespace {

constexpr std::size_t kTreeFiles = 100000;
// The sizes of a system's files: log-normal about a median of 3 KiB, a long tail up to 32 MiB
// (an e^1.9 spread puts one file in twenty above 64 KiB and one in a thousand above 1 MiB).
constexpr double kMedianBytes = 3072;
constexpr double kSpread = 1.9;
constexpr std::size_t kTailCap = std::size_t(32) << 20;
// The few large files, the size of a compiler's or a browser's libraries.
constexpr std::size_t kLargeMiB[] = {64, 128, 256, 512};
// A file below this is a small one: the floor is measured over them (lists/RunPlan.h's long file).
constexpr std::size_t kSmallFile = std::size_t(1) << 20;

// SplitMix is a small seeded generator: the tree is the same in every run and on every machine.
class SplitMix {
public:
    explicit SplitMix(std::uint64_t Seed) : m_State(Seed) {}
    std::uint64_t next()
    {
        std::uint64_t Z = (m_State += 0x9e3779b97f4a7c15);
        Z = (Z ^ (Z >> 30)) * 0xbf58476d1ce4e5b9;
        Z = (Z ^ (Z >> 27)) * 0x94d049bb133111eb;
        return Z ^ (Z >> 31);
    }
    // uniform is in (0, 1], never 0, so that its logarithm is finite.
    double uniform() { return (double(next() >> 11) + 1.0) / 9007199254740992.0; }
    // size draws a file's size from the log-normal law (Box and Muller's normal deviate).
    std::size_t size()
    {
        const double Normal =
            std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * std::numbers::pi * uniform());
        return std::min(kTailCap, std::size_t(kMedianBytes * std::exp(kSpread * Normal)));
    }

private:
    std::uint64_t m_State;
};

// SystemTree is a tree shaped like /usr for the lifetime of the object: kTreeFiles files in 40
// folders of 50 folders of 50, the large files last in their folder by name and in the order of
// their sizes, a symbolic link to every 50th small file beside it and a hard link to every 100th
// in a folder of links, with the SHA256SUMS of it all at its top written by the engine's create
// run. Written through the page cache, where it stays.
class SystemTree {
public:
    explicit SystemTree(const std::string &Dir)
    {
        std::string Pattern = (Dir.starts_with('/') ? Dir : "./" + Dir) + "/kvsha1-tree-XXXXXX";
        if (!mkdtemp(Pattern.data()))
            return;
        m_Path = Pattern;
        if (!writeFiles() || !writeList())
            clear();
    }
    ~SystemTree() { clear(); }
    SystemTree(const SystemTree &) = delete;
    SystemTree &operator=(const SystemTree &) = delete;

    bool ok() const { return !m_Path.empty(); }
    const std::string &path() const { return m_Path; }
    std::string list() const { return m_Path + "/SHA256SUMS"; }
    double bytes() const { return m_Bytes; }
    double files() const { return double(m_Files); }
    double largest() const { return m_Largest; }
    std::size_t rows() const { return m_Rows; }
    const std::vector<std::string> &smallFiles() const { return m_Small; }

private:
    bool writeFiles()
    {
        SplitMix Random(17);
        std::vector<std::uint8_t> Chunk(1 << 20);
        std::error_code Error;
        std::filesystem::create_directories(m_Path + "/links", Error);
        for (std::size_t Number = 0; Number < kTreeFiles; ++Number) {
            char Folder[16];
            std::snprintf(Folder, sizeof Folder, "/d%02zu/e%02zu", Number / 2500, Number / 50 % 50);
            const std::string Dir = m_Path + Folder;
            if (Number % 50 == 0 && !std::filesystem::create_directories(Dir, Error))
                return false;
            const std::string Name = "f" + std::to_string(Number);
            const std::size_t Size = Random.size();
            if (!add(Dir + '/' + Name, Size, Number, Chunk))
                return false;
            if (Size < kSmallFile)
                m_Small.push_back(Dir + '/' + Name);
            if (Number % 50 == 7 && ::symlink(Name.c_str(), (Dir + "/l" + Name).c_str()) != 0)
                return false;
            if (Number % 100 == 3 &&
                ::link((Dir + '/' + Name).c_str(), (m_Path + "/links/h" + Name).c_str()) != 0)
                return false;
        }
        std::filesystem::create_directories(m_Path + "/zz", Error);
        std::size_t Seed = kTreeFiles;
        for (const std::size_t MiB : kLargeMiB) {
            char Name[32];
            std::snprintf(Name, sizeof Name, "/zz/large-%03zu.so", MiB);
            if (!add(m_Path + Name, MiB << 20, Seed++, Chunk))
                return false;
            m_Largest = std::max(m_Largest, double(MiB << 20));
        }
        return true;
    }

    bool add(const std::string &Name, std::size_t Size, std::size_t Seed,
             std::vector<std::uint8_t> &Chunk)
    {
        m_Bytes += double(Size);
        ++m_Files;
        return WritePseudoRandomFile(Name, Size, Seed, Chunk);
    }

    bool writeList()
    {
        FolderListing Listing = ListFolderFiles(m_Path, "SHA256SUMS");
        m_Rows = Listing.Files.size();
        ListRun Run;
        Run.startCreate(m_Path, std::move(Listing), DigestAlgorithm::SHA256);
        Run.wait();
        std::size_t LeftOut = 0;
        std::ofstream Out(list(), std::ios::binary);
        return (Out << Run.createdList(&LeftOut)) && Out.flush() && LeftOut == 0;
    }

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
    std::size_t m_Rows = 0;
    double m_Largest = 0;
    std::vector<std::string> m_Small;
};

// SmallFloor opens, reads and closes every small file of the tree on this one thread without
// hashing, one read each (a read that ends short is the end, as the file digest takes it): what
// one core needs per small file at the least.
std::function<double()> SmallFloor(const SystemTree &Tree)
{
    return [&Tree] {
        std::vector<char> Buffer(kSmallFile);
        return WallSeconds([&] {
            for (const std::string &Name : Tree.smallFiles()) {
                const int Fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
                if (Fd < 0)
                    continue;
                g_Sink = std::uint32_t(::read(Fd, Buffer.data(), Buffer.size()));
                ::close(Fd);
            }
        });
    };
}

// Sha256InMemory is SHA256Update over the cached buffer, 256 MiB: the engine's speed.
std::function<double()> Sha256InMemory(const std::vector<std::uint8_t> &Buffer)
{
    return [&Buffer] {
        return WallSeconds([&] {
            TSHA256Context C;
            SHA256Init(C);
            for (std::size_t Done = 0; Done < (std::size_t(256) << 20); Done += kBuffer)
                SHA256Update(C, Buffer.data(), kBuffer);
            TSHA256Digest D;
            SHA256Final(C, D);
            g_Sink = D[0];
        });
    };
}

enum Contender : std::size_t { kEngine, kCli, kXargs, kInMemory, kFloor };

// LimitSeconds is round Round's limit: the larger of the bytes spread over the cores at the
// engine's speed plus the small files' floor spread over them, and the largest file at the
// engine's speed, which one core must digest alone.
double LimitSeconds(const Standings &S, const SystemTree &Tree, unsigned Cores, std::size_t Round)
{
    const double Engine = S.Contestants[kInMemory].Bytes / S.Times[kInMemory][Round];
    const double Floor = S.Times[kFloor][Round] / S.Contestants[kFloor].Bytes;
    return std::max(Tree.bytes() / (Cores * Engine) + Tree.files() * Floor / Cores,
                    Tree.largest() / Engine);
}

void PrintTree(const Standings &S, const SystemTree &Tree, unsigned Cores)
{
    std::vector<double> Limits;
    for (std::size_t Round = 0; Round < S.Times[kEngine].size(); ++Round)
        Limits.push_back(LimitSeconds(S, Tree, Cores, Round));
    std::printf("   %-30s %10s %10s\n", "", "seconds", "MB/s");
    for (const std::size_t I : {kEngine, kCli, kXargs})
        std::printf("   %-30s %10.3f %10.0f\n", S.Contestants[I].Name.c_str(), Median(S.Times[I]),
                    S.megabytesPerSecond(I));
    std::printf("   %-30s %10.3f %10.0f   (SHA-256 in memory %.0f MB/s, %.2f us a small file)\n",
                "limit", Median(Limits), Tree.bytes() / Median(Limits) / 1e6,
                S.megabytesPerSecond(kInMemory),
                Median(S.Times[kFloor]) / S.Contestants[kFloor].Bytes * 1e6);
    for (const std::size_t I : {kEngine, kCli}) {
        std::vector<double> Ratios;
        for (std::size_t Round = 0; Round < Limits.size(); ++Round)
            Ratios.push_back(Limits[Round] / S.Times[I][Round]);
        const double ToLimit = Median(Ratios);
        const double ToXargs = S.faster(I, kXargs);
        std::printf("   %-30s %9.2fx the limit   target >= 0.85x: %s\n",
                    S.Contestants[I].Name.c_str(), ToLimit, Verdict(ToLimit, 0.85));
        std::printf("   %-30s %9.2fx xargs openssl   target >= 2.00x: %s\n", "", ToXargs,
                    Verdict(ToXargs, 2.00));
    }
}

} // namespace

void TreeSection(const Options &O)
{
    const unsigned Cores = UsableProcessors();
    std::printf("\n17. A tree shaped like /usr checked on %u processors, wall time\n", Cores);
    const SystemTree Tree(O.Dir);
    if (!Tree.ok()) {
        std::printf("   cannot write the tree in %s; skipped\n", O.Dir.c_str());
        return;
    }
    std::printf("   %.0f files, %.0f MB, the largest %.0f MiB, %zu rows with the links; cached; "
                "SHA256SUMS\n",
                Tree.files(), Tree.bytes() / 1e6, Tree.largest() / (1 << 20), Tree.rows());
    const std::vector<std::uint8_t> Buffer = MakeBuffer();
    const std::string Xargs = "find . -type f ! -name SHA256SUMS -print0 | xargs -0 -P \"$2\" "
                              "-n 500 openssl dgst -sha256 > /dev/null";
    const Standings S = Contest(
        {{"list engine (in process)", Tree.bytes(), CheckRun(Tree.list())},
         {"kvsha1sum -c", Tree.bytes(),
          InFolder(Tree.path(), "exec \"$2\" -c SHA256SUMS > /dev/null", {KVSHA1SUM_PROGRAM})},
         {"find | xargs -P openssl dgst", Tree.bytes(),
          InFolder(Tree.path(), Xargs, {std::to_string(Cores)})},
         {"SHA256Update in memory", double(std::size_t(256) << 20), Sha256InMemory(Buffer)},
         {"open, read, close; 1 core", double(Tree.smallFiles().size()), SmallFloor(Tree)}},
        O.Runs);
    if (S.Ok)
        PrintTree(S, Tree, Cores);
    else
        std::printf("   a contestant failed; skipped\n");
}

} // namespace bench

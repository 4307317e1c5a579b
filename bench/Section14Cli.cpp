// Section 14 of the benchmark: kvsha1sum, the command line, against the list engine that it runs
// on, called in this process, and against sha256sum -c, rhash -c and find | xargs -P<cores>
// openssl dgst on the same cached tree (wall time): checking a SHA256SUMS, and printing the
// digests of the tree with -r. kvsha1sum may add at most 5 % to the engine's time.

#include "bench/Sections.h"
#include "lists/FolderFiles.h"
#include "lists/ListRun.h"
#include "lists/Processors.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

namespace {

// CliTree is a tree of pseudo-random files in folders of 100, with a SHA256SUMS of them at its
// top written by the engine's create run, for the lifetime of the object. Written through the
// page cache, where it stays.
class CliTree {
public:
    CliTree(const std::string &Dir, std::size_t Files)
    {
        std::string Pattern = (Dir.starts_with('/') ? Dir : "./" + Dir) + "/kvsha1sum-XXXXXX";
        if (!mkdtemp(Pattern.data()))
            return;
        m_Path = Pattern;
        std::vector<std::uint8_t> Chunk(1 << 20);
        for (std::size_t Number = 0; Number < Files; ++Number) {
            const std::string Folder = m_Path + "/d" + std::to_string(Number / 100);
            std::filesystem::create_directories(Folder);
            // Mostly small files, one in fifty of 4 MiB: a tree of sources and a few archives.
            const std::size_t Size =
                Number % 50 == 0 ? std::size_t(4) << 20 : 1024 + Number * 97 % 60000;
            if (!WritePseudoRandomFile(Folder + "/f" + std::to_string(Number), Size, Number,
                                       Chunk)) {
                clear();
                return;
            }
            m_Bytes += double(Size);
        }
        FolderListing Listing = ListFolderFiles(m_Path, "SHA256SUMS");
        ListRun Run;
        Run.startCreate(m_Path, std::move(Listing), DigestAlgorithm::SHA256);
        Run.wait();
        std::size_t LeftOut = 0;
        std::ofstream Out(list(), std::ios::binary);
        if (!(Out << Run.createdList(&LeftOut)) || !Out.flush() || LeftOut != 0)
            clear();
    }
    ~CliTree() { clear(); }
    CliTree(const CliTree &) = delete;
    CliTree &operator=(const CliTree &) = delete;

    bool ok() const { return !m_Path.empty(); }
    const std::string &path() const { return m_Path; }
    std::string list() const { return m_Path + "/SHA256SUMS"; }
    double bytes() const { return m_Bytes; }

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
};

// EngineCreate is the list engine walking the tree and digesting every file in this process.
std::function<double()> EngineCreate(std::string Folder)
{
    return [Folder = std::move(Folder)] {
        return WallSeconds([&] {
            ListRun Run;
            Run.startCreate(Folder, ListFolderFiles(Folder, {}), DigestAlgorithm::SHA256);
            Run.wait();
        });
    };
}

// Against prints every contestant's speed and its time against kvsha1sum's (contestant 0), and
// kvsha1sum's time against the engine's (contestant 1) with its target.
void Against(const Standings &S)
{
    std::printf("   %-34s %10s %14s\n", "", "MB/s", "kvsha1sum is");
    for (std::size_t I = 0; I < S.Contestants.size(); ++I)
        std::printf("   %-34s %10.0f %13.2fx\n", S.Contestants[I].Name.c_str(),
                    S.megabytesPerSecond(I), S.faster(0, I));
    const double Added = S.faster(1, 0);
    std::printf("   %-34s %10.3fx the engine's time   target <= 1.05x: %s\n", "kvsha1sum takes",
                Added, Added <= 1.05 ? "met" : "NOT MET");
}

} // namespace

std::function<double()> InFolder(const std::string &Folder, const std::string &Script,
                                 std::vector<std::string> Words)
{
    std::vector<std::string> Arguments = {"sh", "-c", "cd \"$1\" && " + Script, "sh", Folder};
    Arguments.insert(Arguments.end(), Words.begin(), Words.end());
    return CommandRun(std::move(Arguments), TimeKind::Wall);
}

void CliSection(const Options &O)
{
    const unsigned Cores = UsableProcessors();
    const std::string Cli = KVSHA1SUM_PROGRAM;
    std::printf("\n14. kvsha1sum against the list engine and the tools, %u processors, wall time\n",
                Cores);
    const CliTree Tree(O.Dir, 6000);
    if (!Tree.ok()) {
        std::printf("   cannot write the tree in %s; skipped\n", O.Dir.c_str());
        return;
    }
    const bool Rhash = RunCommand({"sh", "-c", "command -v rhash"}).has_value();
    const std::string Find = "find . -type f ! -name SHA256SUMS -print0 | xargs -0 -P \"$2\" -n 64 "
                             "openssl dgst -sha256 > /dev/null";
    std::printf("   6,000 files (120 of 4 MiB, the rest 1 to 60 KiB) in 60 folders, cached; "
                "SHA256SUMS\n");
    std::vector<Contestant> Check = {
        {"kvsha1sum -c", Tree.bytes(),
         InFolder(Tree.path(), "exec \"$2\" -c SHA256SUMS > /dev/null", {Cli})},
        {"list engine (in process)", Tree.bytes(), CheckRun(Tree.list())},
        {"sha256sum -c", Tree.bytes(), InFolder(Tree.path(), "exec sha256sum -c SHA256SUMS", {})},
        {"find | xargs -P openssl dgst", Tree.bytes(),
         InFolder(Tree.path(), Find, {std::to_string(Cores)})}};
    if (Rhash)
        Check.push_back({"rhash --sha256 -c", Tree.bytes(),
                         InFolder(Tree.path(), "exec rhash --sha256 -c SHA256SUMS", {})});
    else
        std::printf("   rhash did not run (scripts/install-deps installs it); left out\n");
    const Standings S = Contest(std::move(Check), O.Runs);
    if (S.Ok)
        Against(S);
    else
        std::printf("   a contestant failed; skipped\n");

    std::printf(
        "   the same tree printed: kvsha1sum -a sha256 -r against the engine's create run\n");
    const Standings P =
        Contest({{"kvsha1sum -a sha256 -r", Tree.bytes(),
                  InFolder(Tree.path(), "exec \"$2\" -a sha256 -r . > /dev/null", {Cli})},
                 {"list engine (in process)", Tree.bytes(), EngineCreate(Tree.path())},
                 {"find | xargs -P openssl dgst", Tree.bytes(),
                  InFolder(Tree.path(), Find, {std::to_string(Cores)})}},
                O.Runs);
    if (P.Ok)
        Against(P);
    else
        std::printf("   a contestant failed; skipped\n");
}

} // namespace bench

// Section 16 of the benchmark: checksum lists of files dropped from the page cache before every
// run, checked by the list engine on every core, against the same files read in parallel alone
// (xargs -P cat) and hashed by xargs -P openssl dgst (wall time).

#include "bench/Sections.h"
#include "lists/ListRun.h"
#include "lists/Processors.h"
#include "lists/Storage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

namespace {

constexpr std::size_t kFiles = 60;
constexpr std::size_t kFileBytes = std::size_t(32) << 20;

// ColdFolder is a folder of kFiles pseudo-random files of kFileBytes that exists for the lifetime
// of the object, with a SHA1SUMS and a SHA256SUMS of them written by the engine's create run.
class ColdFolder {
public:
    explicit ColdFolder(const std::string &Dir)
    {
        std::string Pattern = (Dir.starts_with('/') ? Dir : "./" + Dir) + "/kvsha1-cold-XXXXXX";
        if (!mkdtemp(Pattern.data()))
            return;
        m_Path = Pattern;
        FolderListing Listing;
        std::vector<std::uint8_t> Chunk(1 << 20);
        for (std::size_t Number = 0; Number < kFiles; ++Number) {
            char Name[32];
            std::snprintf(Name, sizeof Name, "f%06zu.bin", Number);
            if (!WritePseudoRandomFile(m_Path + '/' + Name, kFileBytes, 1600 + Number, Chunk)) {
                clear();
                return;
            }
            Listing.Files.push_back({Name, kFileBytes});
        }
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
        m_Listing = std::move(Listing);
    }
    ~ColdFolder() { clear(); }
    ColdFolder(const ColdFolder &) = delete;
    ColdFolder &operator=(const ColdFolder &) = delete;

    bool ok() const { return !m_Path.empty(); }
    const std::string &path() const { return m_Path; }
    std::string list(DigestAlgorithm Algorithm) const
    {
        return m_Path + '/' + ListFileName(Algorithm);
    }
    double bytes() const { return double(kFiles * kFileBytes); }

    // drop drops every file from the page cache, and tells whether the system did.
    bool drop() const
    {
        return std::all_of(
            m_Listing.Files.begin(), m_Listing.Files.end(),
            [this](const FolderFile &File) { return DropFromCache(m_Path + '/' + File.Name); });
    }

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
    FolderListing m_Listing;
};

// ColdCheck times the engine checking the folder's list of Algorithm, the files dropped from the
// cache just before (not timed), from reading the list to the last verdict; a negative time
// unless every row is OK. Streams gets the count of streams that each run ended with.
std::function<double()> ColdCheck(const ColdFolder &Folder, DigestAlgorithm Algorithm,
                                  std::vector<unsigned> &Streams)
{
    return [&Folder, Algorithm, &Streams] {
        if (!Folder.drop())
            return -1.0;
        unsigned Readers = 0;
        const double Time = CheckSeconds(Folder.list(Algorithm), &Readers);
        Streams.push_back(Readers);
        return Time;
    };
}

// ColdXargs runs Tool on every file of the folder, one file a process and Cores processes at
// once, as `printf '%s\0' f*.bin | xargs -0 -P Cores -n 1 Tool` in the folder, the files dropped
// from the cache just before (not timed).
std::function<double()> ColdXargs(const ColdFolder &Folder, unsigned Cores,
                                  std::vector<std::string> Tool)
{
    std::vector<std::string> Arguments = {
        "sh",
        "-c",
        "cd \"$1\" && P=$2 && shift 2 && printf '%s\\0' f*.bin | xargs -0 -P \"$P\" -n 1 \"$@\"",
        "sh",
        Folder.path(),
        std::to_string(Cores)};
    Arguments.insert(Arguments.end(), Tool.begin(), Tool.end());
    return [&Folder, Run = CommandRun(std::move(Arguments), TimeKind::Wall)] {
        return Folder.drop() ? Run() : -1.0;
    };
}

// Report prints every contestant's speed, then the engine's (contestant 0) against the limit,
// round by round the slower of the parallel read alone (1) and Cores times the engine in memory
// (3), and against xargs openssl dgst (2).
void Report(const Standings &S, unsigned Cores, const std::vector<unsigned> &Streams)
{
    std::printf("   %-34s %10s\n", "", "MB/s");
    for (std::size_t I = 0; I < S.Contestants.size(); ++I)
        std::printf("   %-34s %10.0f\n", S.Contestants[I].Name.c_str(), S.megabytesPerSecond(I));
    std::vector<double> Limits, Ratios;
    for (std::size_t R = 0; R < S.Times[0].size(); ++R) {
        Limits.push_back(std::max(S.Times[1][R], S.Times[3][R] / Cores));
        Ratios.push_back(Limits.back() / S.Times[0][R]);
    }
    std::printf("   %-34s %10.0f   (the slower of the parallel read and %u x the engine)\n",
                "limit", S.Contestants[0].Bytes / Median(Limits) / 1e6, Cores);
    const double Ratio = Median(Ratios);
    std::printf("   %-34s %10.2fx the limit   target >= 0.85x: %s\n", "list engine", Ratio,
                Verdict(Ratio, 0.85));
    const double Openssl = S.faster(0, 2);
    std::printf("   %-34s %10.2fx xargs openssl's speed   target >= 1.00x: %s\n", "list engine",
                Openssl, Verdict(Openssl, 1.00));
    std::printf("   streams at the end of each run:");
    for (const unsigned Count : Streams)
        std::printf(" %u", Count);
    std::printf("\n");
}

} // namespace

void ColdListsSection(const Options &O)
{
    const unsigned Cores = UsableProcessors();
    std::printf(
        "\n16. Checksum lists of files dropped from the page cache, on %u cores, wall time\n",
        Cores);
    const ColdFolder Folder(O.Dir);
    if (!Folder.ok()) {
        std::printf("   cannot write the folder in %s; skipped\n", O.Dir.c_str());
        return;
    }
    if (!Folder.drop()) {
        std::printf("   the system keeps the files in its cache here; skipped\n");
        return;
    }
    const StorageKind Storage = StorageOf(Folder.path());
    std::printf("   the folder's storage says: %s\n",
                Storage == StorageKind::Parallel   ? "parallel reads"
                : Storage == StorageKind::Rotating ? "a rotating disk"
                                                   : "a network file system");
    const std::vector<std::uint8_t> Buffer = MakeBuffer();
    const auto Bytes = std::size_t(Folder.bytes());
    const std::string P = "xargs -P" + std::to_string(Cores);
    for (const DigestAlgorithm Algorithm : {DigestAlgorithm::SHA256, DigestAlgorithm::SHA1}) {
        const bool Sha1 = Algorithm == DigestAlgorithm::SHA1;
        std::printf("   60 files of 32 MiB, dropped from the cache before each run; %s%s\n",
                    ListFileName(Algorithm), Sha1 ? " (with the collision check)" : "");
        std::vector<unsigned> Streams;
        const Standings S =
            Contest({{"list engine", Folder.bytes(), ColdCheck(Folder, Algorithm, Streams)},
                     {P + " cat", Folder.bytes(), ColdXargs(Folder, Cores, {"cat"})},
                     {P + " openssl dgst " + (Sha1 ? "-sha1" : "-sha256"), Folder.bytes(),
                      ColdXargs(Folder, Cores, {"openssl", "dgst", Sha1 ? "-sha1" : "-sha256"})},
                     {Sha1 ? "SHA1Update in memory" : "SHA256Update in memory", Folder.bytes(),
                      Sha1 ? EngineRun(Buffer, Bytes) : Sha256EngineRun(Buffer, Bytes)}},
                    O.Runs);
        if (!S.Ok) {
            std::printf("   a contestant failed (are xargs and openssl installed?); skipped\n");
            continue;
        }
        // The warm-up round's count goes too: the figures are of the rounds after it.
        Streams.erase(Streams.begin());
        Report(S, Cores, Streams);
    }
}

} // namespace bench

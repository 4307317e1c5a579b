// Section 5 of the benchmark: the file digest on a file dropped from the page cache before every
// timed read, against the disk read through and past the cache, the engine and openssl dgst
// (wall time).

#include "bench/Sections.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace bench {

bool DropFromCache(const std::string &Path)
{
    const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    const off_t Size = lseek(Fd, 0, SEEK_END);
    bool Dropped =
        Size > 0 && fdatasync(Fd) == 0 && posix_fadvise(Fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    if (Dropped) {
        void *const Map = mmap(nullptr, std::size_t(Size), PROT_READ, MAP_SHARED, Fd, 0);
        const std::size_t Page = std::size_t(sysconf(_SC_PAGESIZE));
        std::vector<unsigned char> Resident((std::size_t(Size) + Page - 1) / Page);
        Dropped = Map != MAP_FAILED && mincore(Map, std::size_t(Size), Resident.data()) == 0 &&
                  std::count_if(Resident.begin(), Resident.end(), [](unsigned char R) {
                      return R & 1;
                  }) <= std::ptrdiff_t(Resident.size() / 100);
        if (Map != MAP_FAILED)
            munmap(Map, std::size_t(Size));
    }
    close(Fd);
    return Dropped;
}

namespace {

// ColdRun runs Work on the file just dropped from the page cache; the drop is not timed.
std::function<double()> ColdRun(const std::string &Path, std::function<double()> Work)
{
    return [Path, Work = std::move(Work)] {
        if (!DropFromCache(Path))
            return -1.0;
        return Work();
    };
}

// ReadRun reads the file from start to end in blocks of BlockSize bytes: through the page cache in
// 4 MiB blocks, as dd bs=4M does, or in 1 MiB blocks past it (O_DIRECT), as dd iflag=direct does.
// The faster of the two is how fast the device delivers the file.
std::function<double()> ReadRun(const std::string &Path, std::size_t BlockSize, bool PastCache)
{
    return [Path, BlockSize, PastCache] {
        const std::unique_ptr<std::uint8_t, decltype(&std::free)> Block(
            static_cast<std::uint8_t *>(std::aligned_alloc(4096, BlockSize)), &std::free);
        bool Ok = Block != nullptr;
        const double T = WallSeconds([&] {
            const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | (PastCache ? O_DIRECT : 0));
            Ok = Ok && Fd >= 0;
            ssize_t N = 0;
            while (Ok && (N = read(Fd, Block.get(), BlockSize)) > 0)
                g_Sink = Block.get()[0];
            Ok = Ok && N == 0;
            if (Fd >= 0)
                close(Fd);
        });
        return Ok ? T : -1.0;
    };
}

} // namespace

void ColdSection(const Options &O)
{
    std::printf("\n5. File digest on a %zu MiB file dropped from the page cache, wall time\n",
                kLargeFileMiB);
    const ScratchFile File(O.Dir, kLargeFileMiB << 20);
    if (!File.ok()) {
        std::printf("   cannot write a scratch file in %s; skipped\n", O.Dir.c_str());
        return;
    }
    if (!DropFromCache(File.path())) {
        std::printf("   the system keeps the file in its cache here; skipped\n");
        return;
    }
    const std::vector<std::uint8_t> Buffer = MakeBuffer();
    const double Bytes = double(File.size());
    const std::string &P = File.path();
    // As in the cached section, the targets are the digest's own, without the check, which
    // follows it.
    const Standings S = Contest(
        {{"SHA1File, no check", Bytes, ColdRun(P, FileDigestRun(P, false))},
         {"SHA1File, collision check", Bytes, ColdRun(P, FileDigestRun(P))},
         {"read, 4 MiB blocks", Bytes, ColdRun(P, ReadRun(P, std::size_t(4) << 20, false))},
         {"read past the cache, 1 MiB", Bytes, ColdRun(P, ReadRun(P, std::size_t(1) << 20, true))},
         {"SHA1Update in memory", Bytes, EngineRun(Buffer, File.size())},
         {"openssl dgst -sha1", Bytes,
          ColdRun(P, CommandRun({"openssl", "dgst", "-sha1", P}, TimeKind::Wall))}},
        O.Runs);
    if (!S.Ok) {
        std::printf("   a contestant failed (is openssl installed? O_DIRECT allowed in %s?); "
                    "skipped\n",
                    O.Dir.c_str());
        return;
    }
    PrintStandings(S);
    // The limit is the slower of the disk (the faster of its two reads) and the engine, round by
    // round.
    const auto AgainstLimit = [&S](std::size_t Digest) {
        std::vector<double> Ratios;
        for (std::size_t R = 0; R < S.Times[0].size(); ++R)
            Ratios.push_back(std::max(std::min(S.Times[2][R], S.Times[3][R]), S.Times[4][R]) /
                             S.Times[Digest][R]);
        return Median(Ratios);
    };
    const double Ratio = AgainstLimit(0);
    std::printf("   %-28s %10s %10s %13.2fx   target >= 0.95x: %s\n", "slower of disk and engine",
                "", "", Ratio, Verdict(Ratio, 0.95));
    const double Kept = S.faster(1, 0);
    std::printf("   %-28s %10.2fx of the speed without\n", "the collision check keeps", Kept);
    // The checked digest, as the window runs it, against the same limit and against openssl.
    const double Checked = AgainstLimit(1), Openssl = S.faster(1, 5);
    std::printf("   %-28s %10.2fx of the slower of disk and engine   target >= 0.90x: %s\n",
                "SHA1File with the check", Checked, Verdict(Checked, 0.90));
    std::printf("   %-28s %10.2fx of openssl dgst's speed   target >= 1.30x: %s\n",
                "SHA1File with the check", Openssl, Verdict(Openssl, 1.30));
}

} // namespace bench

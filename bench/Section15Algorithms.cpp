// Section 15 of the benchmark: every algorithm of the table. In memory, the program's digest
// (AnyDigest: its own engines, OpenSSL's for the rest) against OpenSSL's EVP for the same
// algorithm, processor time; the file digest of a cached file against that digest in memory, wall
// time; and a list that mixes five algorithms checked on every core against the SHA-256 list of
// the same files, whose time the slower algorithms may stretch only by their own cost.

#include "bench/Sections.h"
#include "digest/AnyDigest.h"
#include "digest/FileDigest.h"
#include "lists/ListFormat.h"
#include "lists/ListRun.h"
#include "lists/Processors.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <openssl/evp.h>
#include <string>

namespace bench {

namespace {

// Every algorithm's in-memory run: the same cached buffer, passes making 256 MiB.
constexpr int kPasses = 1024;

std::function<double()> ProgramRun(const std::vector<std::uint8_t> &Buffer, DigestAlgorithm A)
{
    return [&Buffer, A] {
        return Seconds([&] {
            AnyDigest D(A);
            for (int P = 0; P < kPasses; ++P)
                D.update(Buffer.data(), kBuffer);
            g_Sink = D.finish().bytes()[0];
        });
    };
}

// OpenSslNamedRun is OpenSSL's own digest of the algorithm, found by the name OpenSSL gives it
// (the program's own engines stand in the table without one: SHA1 and SHA256 there).
std::function<double()> OpenSslNamedRun(const std::vector<std::uint8_t> &Buffer, const char *Name)
{
    if (const EVP_MD *Md = EVP_get_digestbyname(Name))
        return OpenSslRun(Buffer, Md, kPasses);
    return [] {
        return -1.0;
    };
}

const char *OpenSslName(const AlgorithmInfo &Row)
{
    if (Row.OpenSSLName)
        return Row.OpenSSLName;
    return Row.Algorithm == DigestAlgorithm::SHA1 ? "SHA1" : "SHA256";
}

// FileRun digests Path with A as the list window does. SHA-1 without its collision check here, to
// set beside its engine alone: section 4 weighs the check.
std::function<double()> FileRun(const std::string &Path, DigestAlgorithm A)
{
    return [Path, A] {
        FileDigestRequest Request;
        Request.Algorithms = DigestSet{A};
        bool Ok = false;
        const double T = WallSeconds([&] { Ok = DigestFile(Path, Request).Outcome.Succeeded(); });
        return Ok ? T : -1.0;
    };
}

// InMemoryWall is the program's digest of Bytes bytes in memory by the wall clock, to be set
// beside the file digest's.
std::function<double()> InMemoryWall(const std::vector<std::uint8_t> &Buffer, DigestAlgorithm A,
                                     std::size_t Bytes)
{
    return [&Buffer, A, Bytes] {
        return WallSeconds([&] {
            AnyDigest D(A);
            for (std::size_t Done = 0; Done < Bytes; Done += kBuffer)
                D.update(Buffer.data(), kBuffer);
            g_Sink = D.finish().bytes()[0];
        });
    };
}

// The mixed list's algorithms, a file each in turn.
constexpr DigestAlgorithm kMixed[] = {DigestAlgorithm::SHA256, DigestAlgorithm::SHA512,
                                      DigestAlgorithm::BLAKE2b512, DigestAlgorithm::MD5,
                                      DigestAlgorithm::SHA1};

// MixedLists writes Files files of Size bytes into Folder and two lists of them: every file in
// SHA-256 (SHA256SUMS) and each in one of kMixed in turn, in BSD lines (MIXED). False when they
// cannot be written.
bool MixedLists(const std::string &Folder, int Files, std::size_t Size)
{
    std::vector<std::uint8_t> Bytes(Size);
    std::ofstream Sha256(Folder + "/SHA256SUMS", std::ios::binary);
    std::ofstream Mixed(Folder + "/MIXED", std::ios::binary);
    for (int F = 0; F < Files; ++F) {
        FillPseudoRandom(Bytes.data(), Bytes.size(), std::uint64_t(F) * 7919 + 1);
        const std::string Name = "f" + std::to_string(F);
        std::ofstream Out(Folder + '/' + Name, std::ios::binary);
        if (!Out.write(reinterpret_cast<const char *>(Bytes.data()), std::streamsize(Size)))
            return false;
        const DigestAlgorithm A = kMixed[std::size_t(F) % std::size(kMixed)];
        Sha256 << DigestBuffer(DigestAlgorithm::SHA256, Bytes.data(), Size).hex() << "  " << Name
               << '\n';
        Mixed << Info(A).Tag << " (" << Name << ") = " << DigestBuffer(A, Bytes.data(), Size).hex()
              << '\n';
    }
    return bool(Sha256.flush()) && bool(Mixed.flush());
}

} // namespace

void AlgorithmsSection(const Options &O)
{
    const std::vector<std::uint8_t> Buffer = MakeBuffer();
    const double MemoryBytes = double(kBuffer) * kPasses;
    std::printf("\n15. Every algorithm of the table (%d runs)\n", O.Runs);
    std::printf("   in memory, processor time        MB/s   OpenSSL MB/s   ours/OpenSSL\n");
    std::map<DigestAlgorithm, double> Speed; // in memory, bytes per second
    for (const AlgorithmInfo &Row : AlgorithmInfos()) {
        const Standings S =
            Contest({{Row.Name, MemoryBytes, ProgramRun(Buffer, Row.Algorithm)},
                     {"OpenSSL", MemoryBytes, OpenSslNamedRun(Buffer, OpenSslName(Row))}},
                    O.Runs);
        if (!S.Ok) {
            std::printf("   %-28s could not run\n", Row.Name);
            continue;
        }
        Speed[Row.Algorithm] = S.megabytesPerSecond(0) * 1e6;
        const double Ratio = S.faster(0, 1);
        std::printf("   %-28s %8.0f %14.0f %13.2fx   target >= 0.95x: %s\n", Row.Name,
                    S.megabytesPerSecond(0), S.megabytesPerSecond(1), Ratio, Verdict(Ratio, 0.95));
    }

    const std::size_t FileBytes = std::size_t(kLargeFileMiB) << 20;
    const ScratchFile File(O.Dir, FileBytes);
    if (!File.ok()) {
        std::printf("   cannot write a scratch file in %s; the rest skipped\n", O.Dir.c_str());
        return;
    }
    std::printf("   file digest of a cached %zu MiB file, wall time   MB/s   vs in memory\n",
                kLargeFileMiB);
    for (const AlgorithmInfo &Row : AlgorithmInfos()) {
        const Standings S = Contest(
            {{Row.Name, double(FileBytes), FileRun(File.path(), Row.Algorithm)},
             {"in memory", double(FileBytes), InMemoryWall(Buffer, Row.Algorithm, FileBytes)}},
            O.Runs);
        if (!S.Ok) {
            std::printf("   %-28s could not run\n", Row.Name);
            continue;
        }
        const double Ratio = S.faster(0, 1);
        std::printf("   %-28s %8.0f %13.2fx   target >= 0.90x: %s\n", Row.Name,
                    S.megabytesPerSecond(0), Ratio, Verdict(Ratio, 0.90));
    }

    // 60 files of 16 MiB: each core gets files of its own, so the list's time is the bytes over
    // the cores' speed, which the mixed list's slower algorithms stretch by their own cost.
    std::string Folder = (O.Dir.starts_with('/') ? O.Dir : "./" + O.Dir) + "/mixed-XXXXXX";
    if (!mkdtemp(Folder.data()))
        return;
    constexpr int kFiles = 60;
    constexpr std::size_t kFileSize = std::size_t(16) << 20;
    if (MixedLists(Folder, kFiles, kFileSize) && Speed.count(DigestAlgorithm::SHA256)) {
        const double Bytes = double(kFiles) * double(kFileSize);
        const Standings S =
            Contest({{"mixed list (5 algorithms)", Bytes, CheckRun(Folder + "/MIXED")},
                     {"SHA256SUMS", Bytes, CheckRun(Folder + "/SHA256SUMS")}},
                    O.Runs);
        if (S.Ok) {
            // The mixed list's own cost: its files' time in memory against SHA-256's for them.
            double Mixed = 0, Sha256 = 0;
            for (int F = 0; F < kFiles; ++F) {
                Mixed += double(kFileSize) / Speed[kMixed[std::size_t(F) % std::size(kMixed)]];
                Sha256 += double(kFileSize) / Speed[DigestAlgorithm::SHA256];
            }
            const double Allowed = Mixed / Sha256;
            const double Took = S.faster(1, 0);
            std::printf("   on %u processors: mixed list %0.f MB/s, SHA256SUMS %0.f MB/s\n",
                        UsableProcessors(), S.megabytesPerSecond(0), S.megabytesPerSecond(1));
            std::printf(
                "   the mixed list takes %.2fx the SHA-256 list's time, its algorithms' own "
                "cost %.2fx   target <= %.2fx: %s\n",
                Took, Allowed, Allowed * 1.05, Took <= Allowed * 1.05 ? "met" : "NOT MET");
        } else {
            std::printf("   a list did not check; skipped\n");
        }
    }
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
}

} // namespace bench

// The file digest: its report sequences, its digest against the engine and OpenSSL, names that are
// no regular file, and files that cannot be read whole or change while they are read. The changes
// are made from inside a report, which is where the GUI lets other code run.

#include "digest/SHA1File.h"
#include "digest/ScaledRatio.h"

#include "digest/FileDigest.h"
#include "digest/internal/ReadAhead.h"

#include "digest/tests/CollisionFixtures.h"
#include "testsupport/ExclusivelyLockable.h"
#include "testsupport/OpenSSLOneShot.h"
#include "testsupport/SlowDisk.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <openssl/evp.h>
#include <optional>
#include <random>
#include <stdexcept>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kProcessed = -1; // marks a ProcessPendingMessages call in a recording

// Recorder keeps every report and every ProcessPendingMessages call in order, and runs OnPause,
// when set, inside the pause that follows a report.
class Recorder final : public HashProgressReceiver {
public:
    void PostProgress(int Percent) override
    {
        Events.push_back(Percent);
        Last = Percent;
    }
    void ProcessPendingMessages() override
    {
        Events.push_back(kProcessed);
        if (OnPause)
            OnPause(Last);
    }

    std::vector<int> Events;
    std::function<void(int Percent)> OnPause;

private:
    int Last = -1;
};

// Paused gives the recording that the reports produce when each is followed by its pause.
std::vector<int> Paused(const std::vector<int> &Reports)
{
    std::vector<int> Events;
    for (int Percent : Reports) {
        Events.push_back(Percent);
        Events.push_back(kProcessed);
    }
    return Events;
}

std::vector<std::uint8_t> RandomBytes(std::size_t Length)
{
    std::vector<std::uint8_t> Bytes(Length);
    std::mt19937 Rng(std::uint32_t(Length) + 7);
    for (auto &B : Bytes)
        B = std::uint8_t(Rng());
    return Bytes;
}

TSHA1Digest BufferDigest(const std::vector<std::uint8_t> &Bytes)
{
    TSHA1Digest D;
    SHA1Buffer(Bytes.data(), std::uint32_t(Bytes.size()), D);
    return D;
}

// PercentsUpTo gives the reports of a file of at least 400 KiB up to Last: then every percentage
// comes once. WholeFile adds the last 100 to all of them.
std::vector<int> PercentsUpTo(int Last)
{
    std::vector<int> Reports;
    for (int Percent = 0; Percent <= Last; ++Percent)
        Reports.push_back(Percent);
    return Reports;
}

std::vector<int> WholeFile()
{
    auto Reports = PercentsUpTo(100);
    Reports.push_back(100);
    return Reports;
}

const TSHA1Digest kUntouched = [] {
    TSHA1Digest D;
    D.fill(0xA5);
    return D;
}();

class SHA1FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string Template = ::testing::TempDir() + "sha1file-XXXXXX";
        ASSERT_NE(::mkdtemp(Template.data()), nullptr) << std::strerror(errno);
        Dir = Template;
    }
    void TearDown() override
    {
        for (int Descriptor : HeldOpen)
            ::close(Descriptor);
        std::filesystem::remove_all(Dir);
    }

    std::string Path(const char *Name) const { return Dir + "/" + Name; }

    std::string Write(const char *Name, const std::vector<std::uint8_t> &Bytes) const
    {
        const std::string P = Path(Name);
        FILE *F = std::fopen(P.c_str(), "wb");
        EXPECT_NE(F, nullptr);
        if (!Bytes.empty()) {
            EXPECT_EQ(std::fwrite(Bytes.data(), 1, Bytes.size(), F), Bytes.size());
        }
        std::fclose(F);
        return P;
    }

    // Lock takes the file's lock the way another careful program would, for the rest of the test:
    // exclusive as a writer's, or shared as another reader's.
    void Lock(const std::string &P, int How = LOCK_EX)
    {
        const int Descriptor = ::open(P.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(Descriptor, 0);
        ASSERT_EQ(::flock(Descriptor, How | LOCK_NB), 0);
        HeldOpen.push_back(Descriptor);
    }

    std::string Dir;
    std::vector<int> HeldOpen;
};

TEST_F(SHA1FileTest, ReportsAndDigestBySize)
{
    const struct {
        std::size_t Size;
        std::vector<int> Reports;
    } Cases[] = {
        {0, {0, 100}},
        {1, {0, 100, 100}},
        {4096, {0, 100, 100}},
        {4097, {0, 100, 100}}, // 4096 / 4097 rounds to 100 already
        {32768, {0, 12, 25, 38, 50, 62, 75, 88, 100, 100}},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Size);
        const auto Bytes = RandomBytes(Case.Size);
        const std::string P = Write("data.bin", Bytes);

        Recorder Window;
        TSHA1Digest Digest = kUntouched;
        EXPECT_TRUE(SHA1File(&Window, P, Digest).Succeeded());
        EXPECT_EQ(Window.Events, Paused(Case.Reports));
        EXPECT_EQ(Digest, BufferDigest(Bytes));

        TSHA1Digest Quiet = kUntouched;
        EXPECT_TRUE(SHA1File(nullptr, P, Quiet).Succeeded());
        EXPECT_EQ(Quiet, Digest);

        // The lock goes with the call.
        const int Descriptor = ::open(P.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::flock(Descriptor, LOCK_EX | LOCK_NB), 0);
        ::close(Descriptor);
    }

    // Larger files report every percentage that the rounding rule gives at the end of a piece,
    // however the piece ends fall against the percentages: half a percentage apart, on every
    // half (ties to even); 1.25 apart, where a report one piece late would skip a percentage; and
    // with a short piece at the end.
    for (const std::size_t Size :
         {std::size_t(4096) * 200, std::size_t(4096) * 80, std::size_t(1000003)}) {
        SCOPED_TRACE(Size);
        std::vector<int> Reports = {0};
        for (std::size_t End = 4096;; End += 4096) {
            const auto Percent =
                int(ScaledRatio(std::int64_t(std::min(End, Size)), std::int64_t(Size), 100));
            if (Percent != Reports.back())
                Reports.push_back(Percent);
            if (End >= Size)
                break;
        }
        Reports.push_back(100);
        Recorder Window;
        TSHA1Digest Digest = kUntouched;
        EXPECT_TRUE(SHA1File(&Window, Write("steps.bin", RandomBytes(Size)), Digest).Succeeded());
        EXPECT_EQ(Window.Events, Paused(Reports));
    }

    // A symbolic link is followed to the file.
    const auto Bytes = RandomBytes(5000);
    ASSERT_EQ(::symlink(Write("target.bin", Bytes).c_str(), Path("link").c_str()), 0);
    TSHA1Digest Digest = kUntouched;
    EXPECT_TRUE(SHA1File(nullptr, Path("link"), Digest).Succeeded());
    EXPECT_EQ(Digest, BufferDigest(Bytes));
}

// The public collisions are found in the file whatever follows them (the rest of the shattered
// PDF is some 400 KiB; several MiB cross the read-ahead's slots), and not once the file ends
// before the closing block, even by one byte. Many ordinary blocks pass the filter; none is
// flagged. The digest is the same with the check and without.
TEST_F(SHA1FileTest, CollisionAttacksAreFlagged)
{
    using collision_fixtures::kFixtures;
    const auto Tail = RandomBytes((5 << 20) + 77);
    for (const auto &Case : kFixtures) {
        SCOPED_TRACE(Case.File);
        const auto Attack = collision_fixtures::Fixture(Case.File);
        auto Followed = Attack;
        Followed.insert(Followed.end(), Tail.begin(), Tail.end());
        const std::vector<std::uint8_t> BeforeAttack(Attack.begin(),
                                                     Attack.begin() + 64 * Case.FirstAttackBlock),
            BeforeClosing(Attack.begin(), Attack.begin() + 64 * (Case.Blocks - 1)),
            ShortByOne(Attack.begin(), Attack.end() - 1);
        const struct {
            const std::vector<std::uint8_t> &Bytes;
            bool Flagged;
        } Files[] = {{Attack, true},
                     {Followed, true},
                     {BeforeAttack, false},
                     {BeforeClosing, false},
                     {ShortByOne, false}};
        for (const auto &File : Files) {
            SCOPED_TRACE(File.Bytes.size());
            const std::string P = Write("data.bin", File.Bytes);
            Recorder Window;
            TSHA1Digest Digest = kUntouched;
            bool Found = !File.Flagged;
            EXPECT_TRUE(SHA1File(&Window, P, Digest, &Found).Succeeded());
            EXPECT_EQ(Found, File.Flagged);
            EXPECT_EQ(Digest, BufferDigest(File.Bytes));
        }
    }

    const std::string P = Write("random.bin", Tail);
    TSHA1Digest Digest = kUntouched, Unchecked = kUntouched;
    bool Found = true;
    EXPECT_TRUE(SHA1File(nullptr, P, Digest, &Found).Succeeded());
    EXPECT_FALSE(Found);
    EXPECT_TRUE(SHA1File(nullptr, P, Unchecked).Succeeded());
    EXPECT_EQ(Digest, Unchecked);
    EXPECT_EQ(Digest, BufferDigest(Tail));
}

// DropFromCache writes the file out and asks the system to forget its pages; then CacheHolds
// tells how much of it the system still has. A file system that keeps everything in memory
// (tmpfs) forgets nothing.
void DropFromCache(const std::string &P)
{
    const int Descriptor = ::open(P.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Descriptor, 0);
    EXPECT_EQ(::fdatasync(Descriptor), 0);
    EXPECT_EQ(::posix_fadvise(Descriptor, 0, 0, POSIX_FADV_DONTNEED), 0);
    ::close(Descriptor);
}

LockedReadFile::Residence CacheHolds(const std::string &P, std::uint64_t Offset,
                                     std::uint64_t Length)
{
    LockedReadFile File;
    EXPECT_TRUE(File.Open(P).Succeeded());
    return File.InCache(Offset, Length);
}

// ReadsPastTheCache tells whether the system can read P past its cache and has not cached P's
// start.
bool ReadsPastTheCache(const std::string &P)
{
    LockedReadFile File;
    return File.Open(P).Succeeded() &&
           File.InCache(0, 4096) == LockedReadFile::Residence::NotCached && File.OpenUncached();
}

// ExpectOnlyInCache expects none of P's 256 KiB parts that lie outside [From, To) to be cached:
// read past the cache, none of them is. A part read through it would be wholly cached.
void ExpectOnlyInCache(const std::string &P, std::uint64_t Size, std::uint64_t From,
                       std::uint64_t To)
{
    constexpr std::uint64_t kPart = 256 << 10;
    for (std::uint64_t Offset = 0; Offset < Size; Offset += kPart) {
        const std::uint64_t End = std::min(Offset + kPart, Size);
        if (End > From && Offset < To)
            continue;
        SCOPED_TRACE(Offset);
        EXPECT_EQ(CacheHolds(P, Offset, End - Offset), LockedReadFile::Residence::NotCached);
    }
}

// A file that the system has not cached, wholly or in part, gives the digest and the reports that
// it gives cached. Sizes around the read-ahead's slots and the alignment of reads past the cache.
TEST_F(SHA1FileTest, FileNotInTheCache)
{
    const struct {
        std::size_t Size;
        std::size_t CachedFrom, CachedTo; // a part read back into the cache before the digest
    } Cases[] = {
        {100, 0, 0},
        {(3 << 20) + 123, 0, 0},
        {2 << 20, 0, 0},
        {(3 << 20) + 123, 0, 4096},
        {(3 << 20) + 123, 300 << 10, 700 << 10},
        {(3 << 20) + 123, (3 << 20) - 1000, (3 << 20) + 123},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Size << " " << Case.CachedFrom);
        const auto Bytes = RandomBytes(Case.Size);
        const std::string P = Write("data.bin", Bytes);
        Recorder Cached;
        TSHA1Digest Expected = kUntouched;
        ASSERT_TRUE(SHA1File(&Cached, P, Expected).Succeeded());

        DropFromCache(P);
        if (!ReadsPastTheCache(P))
            GTEST_SKIP() << "the system keeps this folder's files cached, cannot tell, or cannot "
                            "read them past the cache";
        if (Case.CachedTo > Case.CachedFrom) {
            std::vector<std::uint8_t> Part(Case.CachedTo - Case.CachedFrom);
            const int Descriptor = ::open(P.c_str(), O_RDONLY | O_CLOEXEC);
            // Only that part: the system's readahead would bring in the rest of the file.
            ASSERT_EQ(::posix_fadvise(Descriptor, 0, 0, POSIX_FADV_RANDOM), 0);
            ASSERT_EQ(::pread(Descriptor, Part.data(), Part.size(), off_t(Case.CachedFrom)),
                      ssize_t(Part.size()));
            ::close(Descriptor);
        }

        // The digest reads past the cache instead of filling it, so that is what was tested:
        // without the check with one reader, with it with a second one for the filter, unless the
        // start of the file is cached.
        for (bool Check : {false, true}) {
            Recorder Window;
            TSHA1Digest Digest = kUntouched;
            bool Found = true;
            EXPECT_TRUE(SHA1File(&Window, P, Digest, Check ? &Found : nullptr).Succeeded());
            EXPECT_EQ(Digest, Expected);
            EXPECT_EQ(Window.Events, Cached.Events);
            EXPECT_FALSE(Check && Found);
            ExpectOnlyInCache(P, Case.Size, Case.CachedFrom, Case.CachedTo);
        }
    }

    // The filter's findings travel from the reader that filters to the digest as they do cached.
    auto Attack = collision_fixtures::Fixture(collision_fixtures::kFixtures[0].File);
    const auto Tail = RandomBytes(3 << 20);
    Attack.insert(Attack.end(), Tail.begin(), Tail.end());
    const std::string P = Write("attack.bin", Attack);
    DropFromCache(P);
    bool Found = false;
    TSHA1Digest Digest = kUntouched;
    EXPECT_TRUE(SHA1File(nullptr, P, Digest, &Found).Succeeded());
    EXPECT_TRUE(Found);
    EXPECT_EQ(Digest, BufferDigest(Attack));
    ExpectOnlyInCache(P, Attack.size(), 0, 0);
}

TEST_F(SHA1FileTest, NoRegularFileReportsNothingAndLeavesTheDigest)
{
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(Path("missing").c_str(), Path("dangling").c_str()), 0);
    Write("a", {1, 2, 3});
    for (const std::string &Name : {Path("missing"), Path("folder"), Path("fifo"), Path("dangling"),
                                    std::string(), Path("a") + std::string(1, '\0') + "b"}) {
        SCOPED_TRACE(Name);
        Recorder Window;
        TSHA1Digest Digest = kUntouched;
        const FileResult Result = SHA1File(&Window, Name, Digest);
        EXPECT_EQ(Result.Status, FileStatus::NotFound);
        EXPECT_TRUE(Window.Events.empty());
        EXPECT_EQ(Digest, kUntouched);
    }
}

// Each case changes the file, or takes it away, inside the pause after one report. None may end
// in a digest, and no report may follow the failure.
TEST_F(SHA1FileTest, FileThatCannotBeReadWholeFails)
{
    const struct {
        const char *Name;
        int AtPercent;
        std::function<void(const std::string &)> Change;
        FileStatus Status;
        int Error;
        std::vector<int> Reports;
    } Cases[] = {
        {"held by another program's lock",
         0,
         [this](const std::string &P) { Lock(P); },
         FileStatus::Locked,
         EWOULDBLOCK,
         {0}},
        {"vanished after the test",
         0,
         [](const std::string &P) { ASSERT_EQ(::unlink(P.c_str()), 0); },
         FileStatus::Failed,
         ENOENT,
         {0}},
        {"replaced by a FIFO after the test",
         0,
         [](const std::string &P) {
             ASSERT_EQ(::unlink(P.c_str()), 0);
             ASSERT_EQ(::mkfifo(P.c_str(), 0600), 0);
         },
         FileStatus::Changed,
         0,
         {0}},
        {"truncated while read",
         12,
         [](const std::string &P) { ASSERT_EQ(::truncate(P.c_str(), 8192), 0); },
         FileStatus::Changed,
         0,
         {0, 12}},
        {"grown after the last piece",
         100,
         [](const std::string &P) {
             FILE *F = std::fopen(P.c_str(), "ab");
             std::fputs("more", F);
             std::fclose(F);
         },
         FileStatus::Changed,
         0,
         {0, 12, 25, 38, 50, 62, 75, 88, 100}},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::string P = Write("data.bin", RandomBytes(32768));
        Recorder Window;
        bool Changed = false;
        Window.OnPause = [&](int Percent) {
            if (Percent == Case.AtPercent && !Changed) {
                Changed = true;
                Case.Change(P);
            }
        };
        TSHA1Digest Digest = kUntouched;
        const FileResult Result = SHA1File(&Window, P, Digest);
        EXPECT_EQ(Result.Status, Case.Status);
        EXPECT_EQ(Result.Error, Case.Error) << std::strerror(Result.Error);
        EXPECT_EQ(Window.Events, Paused(Case.Reports));
        EXPECT_EQ(Digest, kUntouched);
        ::unlink(P.c_str());
    }
}

TEST_F(SHA1FileTest, FileWithoutReadPermissionFails)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may read a file without read permission";
    const std::string P = Write("secret.bin", RandomBytes(100));
    ASSERT_EQ(::chmod(P.c_str(), 0200), 0);
    Recorder Window;
    TSHA1Digest Digest = kUntouched;
    const FileResult Result = SHA1File(&Window, P, Digest);
    EXPECT_EQ(Result.Status, FileStatus::Failed);
    EXPECT_EQ(Result.Error, EACCES);
    EXPECT_EQ(Window.Events, Paused({0}));
    EXPECT_EQ(Digest, kUntouched);
}

// Positions and sizes past 32 bits: a sparse file just over 4 GiB, with data at both ends so that
// a wrong offset shows in the digest. Every percentage then comes exactly once.
TEST_F(SHA1FileTest, FileLargerThan4GiB)
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool kInstrumented = true;
#elif defined(__has_feature)
    constexpr bool kInstrumented = __has_feature(address_sanitizer);
#else
    constexpr bool kInstrumented = false;
#endif
    const std::uint64_t kLarge = (std::uint64_t(4) << 30) + 4097;
    const std::uint64_t kFallback = (std::uint64_t(512) << 20) + 4097;
    // The sanitizers slow the engine down too much for gibibytes; the loop's memory safety shows
    // on a smaller file just as well.
    const std::uint64_t kInstrumentedSize = (std::uint64_t(64) << 20) + 4097;
    std::uint64_t Size = kInstrumented ? kInstrumentedSize : kLarge;
    if (kInstrumented)
        std::cout << "[   NOTE   ] instrumented build: " << Size << " bytes instead of " << kLarge
                  << "\n";

    const std::string Head = "head of the file", Tail = "tail of the file";
    const std::string P = Path("large.bin");
    const int Descriptor = ::open(P.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(Descriptor, 0);
    if (::ftruncate(Descriptor, off_t(Size)) != 0) {
        std::cout << "[   NOTE   ] no file of " << Size << " bytes here (" << std::strerror(errno)
                  << "): " << kFallback << " bytes instead\n";
        Size = kFallback;
        ASSERT_EQ(::ftruncate(Descriptor, off_t(Size)), 0) << std::strerror(errno);
    }
    ASSERT_EQ(::pwrite(Descriptor, Head.data(), Head.size(), 0), ssize_t(Head.size()));
    ASSERT_EQ(::pwrite(Descriptor, Tail.data(), Tail.size(), off_t(Size - Tail.size())),
              ssize_t(Tail.size()));
    ::close(Descriptor);

    std::vector<int> Reports{0};
    for (int Percent = 1; Percent <= 100; ++Percent)
        Reports.push_back(Percent);
    Reports.push_back(100);

    Recorder Window;
    TSHA1Digest Digest = kUntouched;
    EXPECT_TRUE(SHA1File(&Window, P, Digest).Succeeded());
    // Worked out once with an independent tool over the same contents; the file is too large to
    // digest twice in a test.
    const char *Expected = Size == kLarge      ? "27FDB794ABA9C58E32D5ACE77BCFACA0CC393033"
                           : Size == kFallback ? "7C7FE1AD9C47DFACBFB5EBA689D46F8019EE4E6E"
                                               : "36F49F7F6A390DFADBB3E6F987540AA4B686CF66";
    EXPECT_EQ(SHA1DigestToText(Digest), Expected);
    EXPECT_EQ(Window.Events, Paused(Reports));
}

// A file that spans several read-ahead slots, with a tail that fills no piece, changed in the pause
// after the report of 50. However the change leaves the size, the digest would be of no version of
// the file named, so each ends there in Changed; the bytes read ahead before it are never used.
TEST_F(SHA1FileTest, ChangeDuringTheReadGivesNoDigest)
{
    constexpr std::size_t kSize = (5 << 20) + 1001;
    const auto Original = RandomBytes(kSize);

    // Each percentage once (a percent is some 13 pieces here), then the last 100.
    const auto Upto = PercentsUpTo;
    const auto Whole = WholeFile();

    const auto Append = [](const std::string &P) {
        FILE *F = std::fopen(P.c_str(), "ab");
        ASSERT_NE(F, nullptr);
        std::fputs("more", F);
        std::fclose(F);
    };
    // Hashed is the name hashed and changed: the file itself, or a symbolic link to it.
    const struct {
        const char *Name;
        std::function<void(const std::string &Hashed)> Change;
        bool ThroughLink = false;
    } Cases[] = {
        {"unchanged", {}},
        {"unchanged, through a link", {}, true},
        {"one byte rewritten at the start, same size",
         [&](const std::string &P) {
             const int Descriptor = ::open(P.c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_GE(Descriptor, 0);
             const std::uint8_t Byte = Original[0] ^ 0xFF;
             ASSERT_EQ(::pwrite(Descriptor, &Byte, 1, 0), 1);
             ::close(Descriptor);
         }},
        {"appended to", Append},
        {"truncated",
         [](const std::string &P) {
             ASSERT_EQ(::truncate(P.c_str(), 1 << 20), 0);
         }},
        {"another file renamed over the name",
         [&](const std::string &P) {
             // The same bytes, so that only the identity tells.
             const std::string Other = Write("other.bin", Original);
             ASSERT_EQ(::rename(Other.c_str(), P.c_str()), 0);
         }},
        // The file read stays as it was, times and all: only where the name leads tells.
        {"the link pointed at another file",
         [&](const std::string &Hashed) {
             Write("other.bin", Original);
             ASSERT_EQ(::symlink("other.bin", Path("new-link").c_str()), 0);
             ASSERT_EQ(::rename(Path("new-link").c_str(), Hashed.c_str()), 0);
         },
         true},
        {"only the times touched",
         [](const std::string &P) {
             const timespec Other[2] = {{1000000100, 5}, {1000000100, 5}};
             ASSERT_EQ(::utimensat(AT_FDCWD, P.c_str(), Other, 0), 0);
         }},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::string File = Write("large.bin", Original);
        // A modification time long past, so that a write shows in it however fast it comes.
        const timespec Past[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, File.c_str(), Past, 0), 0);
        const std::string P = Case.ThroughLink ? Path("link") : File;
        if (Case.ThroughLink) {
            ASSERT_EQ(::symlink("large.bin", P.c_str()), 0);
        }

        Recorder Window;
        bool Changed = false;
        Window.OnPause = [&](int Percent) {
            if (Percent == 50 && Case.Change && !Changed) {
                Changed = true;
                Case.Change(P);
            }
        };
        TSHA1Digest Digest = kUntouched;
        const FileResult Result = SHA1File(&Window, P, Digest);
        EXPECT_EQ(Result.Status, Case.Change ? FileStatus::Changed : FileStatus::Done);
        EXPECT_EQ(Result.Error, 0);
        EXPECT_EQ(Window.Events, Paused(Case.Change ? Upto(50) : Whole));
        EXPECT_EQ(Digest, Case.Change ? kUntouched : BufferDigest(Original));
        for (const char *Name : {"large.bin", "link", "other.bin"})
            ::unlink(Path(Name).c_str());
    }

    // Without a window nothing pauses, and the digest is the same.
    const std::string P = Write("large.bin", Original);
    TSHA1Digest Quiet = kUntouched;
    EXPECT_TRUE(SHA1File(nullptr, P, Quiet).Succeeded());
    EXPECT_EQ(Quiet, BufferDigest(Original));
}

// Readers share the file: with another reader's lock held, and with a second digest of the same
// file taken in the middle of the first, both succeed. The lock is still a lock: while the file
// is read, a writer cannot take the exclusive one.
TEST_F(SHA1FileTest, ReadersShareTheFile)
{
    const auto Bytes = RandomBytes((2 << 20) + 77);
    const std::string P = Write("shared.bin", Bytes);
    Lock(P, LOCK_SH);

    Recorder Window;
    bool Inner = false, WriterKeptOut = false;
    TSHA1Digest InnerDigest = kUntouched;
    Window.OnPause = [&](int Percent) {
        if (Percent != 50 || Inner)
            return;
        Inner = true;
        EXPECT_TRUE(SHA1File(nullptr, P, InnerDigest).Succeeded());
        const int Descriptor = ::open(P.c_str(), O_RDONLY | O_CLOEXEC);
        WriterKeptOut = ::flock(Descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(Descriptor);
    };
    TSHA1Digest Digest = kUntouched;
    const FileResult Result = SHA1File(&Window, P, Digest);
    EXPECT_TRUE(Result.Succeeded()) << std::strerror(Result.Error);
    EXPECT_TRUE(Inner);
    EXPECT_TRUE(WriterKeptOut);
    EXPECT_EQ(Digest, BufferDigest(Bytes));
    EXPECT_EQ(InnerDigest, BufferDigest(Bytes));
}

// The pause runs GUI code, which may throw. The exception leaves SHA1File with the file closed and
// its lock released, and nothing left reading in the background.
TEST_F(SHA1FileTest, ExceptionFromAPausePassesThroughAndReleasesTheFile)
{
    const auto Bytes = RandomBytes((3 << 20) + 5);
    const std::string P = Write("data.bin", Bytes);
    Recorder Window;
    Window.OnPause = [](int Percent) {
        if (Percent == 30)
            throw std::runtime_error("from a handler");
    };
    TSHA1Digest Digest = kUntouched;
    EXPECT_THROW(SHA1File(&Window, P, Digest), std::runtime_error);
    EXPECT_EQ(Digest, kUntouched);

    const int Descriptor = ::open(P.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(::flock(Descriptor, LOCK_EX | LOCK_NB), 0);
    ::close(Descriptor);
    EXPECT_TRUE(SHA1File(nullptr, P, Digest).Succeeded());
    EXPECT_EQ(Digest, BufferDigest(Bytes));
}

// A read that fails is an error, not the end of the file: the process's own memory, read at
// address 0, fails with EIO.
TEST_F(SHA1FileTest, FailedReadFails)
{
    Recorder Window;
    TSHA1Digest Digest = kUntouched;
    const FileResult Result = SHA1File(&Window, "/proc/self/mem", Digest);
    EXPECT_EQ(Result.Status, FileStatus::Failed);
    EXPECT_EQ(Result.Error, EIO) << std::strerror(Result.Error);
    EXPECT_EQ(Window.Events, Paused({0}));
    EXPECT_EQ(Digest, kUntouched);
}

// Stopper asks SHA1File to stop in the pause after report number StopAfterReport, or in the pause
// between reports number StopBetween (both counted from 1, 0 for never). It records the reports as
// Recorder does and counts the pauses between reports on their own.
class Stopper final : public HashProgressReceiver {
public:
    void PostProgress(int Percent) override
    {
        Events.push_back(Percent);
        Stop = int(std::count(Events.begin(), Events.end(), kProcessed)) + 1 == StopAfterReport;
    }
    void ProcessPendingMessages() override { Events.push_back(kProcessed); }
    void ProcessPendingMessagesBetweenReports() override
    {
        ++Between;
        Stop = Between == StopBetween;
    }
    bool StopRequested() override
    {
        ++Asked;
        return Stop;
    }

    int StopAfterReport = 0;
    int StopBetween = 0;
    std::vector<int> Events;
    int Between = 0;
    int Asked = 0;

private:
    bool Stop = false;
};

// A stop asked for in any pause ends the digest there: Cancelled, no further report, the digest
// untouched and the file released at once, the reader thread included (a slot it still filled
// would keep the lock). Asked after each pause and at no other time.
TEST_F(SHA1FileTest, StopInAPauseCancels)
{
    const auto Bytes = RandomBytes(32768);
    const std::string P = Write("data.bin", Bytes);
    const struct {
        std::vector<int> Reports; // the last is the one after which the stop comes
    } Cases[] = {
        {{0}},
        {{0, 12, 25, 38, 50}},
        // After the last report the digest is complete, but the user gave it up.
        {{0, 12, 25, 38, 50, 62, 75, 88, 100, 100}},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Reports.size());
        Stopper Window;
        Window.StopAfterReport = int(Case.Reports.size());
        TSHA1Digest Digest = kUntouched;
        const FileResult Result = SHA1File(&Window, P, Digest);
        EXPECT_EQ(Result.Status, FileStatus::Cancelled);
        EXPECT_EQ(Result.Error, 0);
        EXPECT_EQ(Window.Events, Paused(Case.Reports));
        EXPECT_EQ(Window.Asked, int(Case.Reports.size()) + Window.Between);
        EXPECT_EQ(Digest, kUntouched);
        EXPECT_TRUE(ExclusivelyLockable(P));
    }
}

// The same on a file that is not in the cache, digested with the collision check: the reader that
// reads past the cache and the one that filters are both gone when the digest returns.
TEST_F(SHA1FileTest, StopOnAColdFileCancels)
{
    const std::string P = Write("cold.bin", RandomBytes((3 << 20) + 5));
    // Stops early and later in the file, while both readers are at work.
    for (int StopAfter : {2, 4}) {
        SCOPED_TRACE(StopAfter);
        DropFromCache(P);
        if (!ReadsPastTheCache(P))
            GTEST_SKIP() << "the system keeps this folder's files cached, cannot tell, or cannot "
                            "read them past the cache";
        Stopper Window;
        Window.StopAfterReport = StopAfter;
        TSHA1Digest Digest = kUntouched;
        bool Found = false;
        EXPECT_EQ(SHA1File(&Window, P, Digest, &Found).Status, FileStatus::Cancelled);
        EXPECT_EQ(Window.Events.size(), std::size_t(2 * StopAfter));
        EXPECT_EQ(Digest, kUntouched);
        EXPECT_TRUE(ExclusivelyLockable(P));
    }
}

// On a disk slower than the window may wait, the window still gets its pauses while SHA1File waits
// for a read, between the reports and without changing them; a stop in one of them ends the
// digest while the reader is still busy.
TEST_F(SHA1FileTest, SlowDiskStillPausesBetweenReports)
{
    // Each read of a slot takes longer than kPauseInterval, so the wait for the first one cannot
    // end without a pause.
    const auto Disk = SlowDisk([](std::size_t) { return kPauseInterval * 3; });
    const auto Bytes = RandomBytes((2 << 20) + 300);
    const std::string P = Write("slow.bin", Bytes);

    Stopper Window;
    TSHA1Digest Digest = kUntouched;
    ASSERT_TRUE(kvsha1::internal::SHA1File(&Window, P, Digest, nullptr, Disk).Succeeded());
    EXPECT_EQ(Digest, BufferDigest(Bytes));
    std::vector<int> Reports;
    for (int Percent = 0; Percent <= 100; ++Percent)
        Reports.push_back(Percent);
    Reports.push_back(100);
    EXPECT_EQ(Window.Events, Paused(Reports));
    EXPECT_GE(Window.Between, 2);
    EXPECT_EQ(Window.Asked, int(Reports.size()) + Window.Between);

    Stopper Stopped;
    Stopped.StopBetween = 1;
    Digest = kUntouched;
    EXPECT_EQ(kvsha1::internal::SHA1File(&Stopped, P, Digest, nullptr, Disk).Status,
              FileStatus::Cancelled);
    EXPECT_EQ(Stopped.Events, Paused({0}));
    EXPECT_EQ(Stopped.Between, 1);
    EXPECT_EQ(Digest, kUntouched);
    EXPECT_TRUE(ExclusivelyLockable(P));
}

// OtherProgram is another process that does Deed to a file and then keeps still, holding whatever
// Deed opened or mapped, until the object goes. The constructor returns once Deed is done.
class OtherProgram {
public:
    using Deed = std::function<bool()>;

    explicit OtherProgram(const Deed &Work)
    {
        int Done[2];
        if (::pipe2(Done, O_CLOEXEC) != 0)
            return;
        m_Child = ::fork();
        if (m_Child == 0) {
            // Only what is safe in a child of a process that may have more threads.
            const char Outcome = Work() ? 'y' : 'n';
            static_cast<void>(::write(Done[1], &Outcome, 1));
            for (;;)
                ::pause();
        }
        ::close(Done[1]);
        char Outcome = 'n';
        m_Done = m_Child > 0 && ::read(Done[0], &Outcome, 1) == 1 && Outcome == 'y';
        ::close(Done[0]);
    }
    ~OtherProgram()
    {
        if (m_Child <= 0)
            return;
        ::kill(m_Child, SIGKILL);
        ::waitpid(m_Child, nullptr, 0);
    }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    bool Done() const { return m_Done; }

private:
    pid_t m_Child = -1;
    bool m_Done = false;
};

// What another program does to the file before it keeps still.
OtherProgram::Deed OpensForWriting(const std::string &P)
{
    return [P] {
        return ::open(P.c_str(), O_WRONLY) >= 0;
    };
}

OtherProgram::Deed OpensForReading(const std::string &P)
{
    return [P] {
        return ::open(P.c_str(), O_RDONLY) >= 0;
    };
}

// DirtiesAMapping maps the file shared and writable, writes its first byte back through the
// mapping, and closes the descriptor: only the mapping is left to write with.
OtherProgram::Deed DirtiesAMapping(const std::string &P)
{
    return [P] {
        const int Descriptor = ::open(P.c_str(), O_RDWR);
        if (Descriptor < 0)
            return false;
        void *Mapped = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, Descriptor, 0);
        ::close(Descriptor);
        if (Mapped == MAP_FAILED)
            return false;
        volatile auto *First = static_cast<volatile std::uint8_t *>(Mapped);
        *First = *First;
        return true;
    };
}

// Leased tells whether the system lends a lease on P to this process.
bool Leased(const std::string &P)
{
    LockedReadFile File;
    return File.Open(P).Succeeded() && File.Leased();
}

// A program that has the file open for writing may be in the middle of a write whose size and
// times were stamped before the read began, so it changes nothing that the checks could see:
// whether it holds the file when the read begins, through a descriptor or a shared mapping, or
// opens it during the read, there is no digest. Readers are no writers.
TEST_F(SHA1FileTest, FileBeingWrittenGivesNoDigest)
{
    const auto Bytes = RandomBytes((2 << 20) + 99);
    using Making = OtherProgram::Deed (*)(const std::string &P);
    const struct {
        const char *Name;
        Making Before; // done before the read, when not nullptr
        Making During; // done in the pause after the report of 50
        FileStatus Status;
        std::vector<int> Reports;
    } Cases[] = {
        {"held open for writing", OpensForWriting, nullptr, FileStatus::BeingWritten, {0}},
        {"a writable mapping dirtied", DirtiesAMapping, nullptr, FileStatus::BeingWritten, {0}},
        {"opened for writing during the read", nullptr, OpensForWriting, FileStatus::BeingWritten,
         PercentsUpTo(50)},
        {"held open for reading before and during the read", OpensForReading, OpensForReading,
         FileStatus::Done, WholeFile()},
    };
    const std::string P = Write("written.bin", Bytes);
    if (!Leased(P))
        GTEST_SKIP() << "this file system lends no leases; the checks of size and times alone "
                        "are tested above";
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::optional<OtherProgram> Earlier, Later;
        if (Case.Before) {
            Earlier.emplace(Case.Before(P));
            ASSERT_TRUE(Earlier->Done());
        }
        Recorder Window;
        Window.OnPause = [&](int Percent) {
            if (Percent == 50 && Case.During && !Later) {
                const auto Started = std::chrono::steady_clock::now();
                Later.emplace(Case.During(P));
                // The writer is let go at once, not after the system's lease-break-time.
                EXPECT_LT(std::chrono::steady_clock::now() - Started, std::chrono::seconds(10));
            }
        };
        TSHA1Digest Digest = kUntouched;
        const FileResult Result = SHA1File(&Window, P, Digest);
        EXPECT_EQ(Result.Status, Case.Status);
        EXPECT_EQ(Result.Error, 0);
        EXPECT_EQ(Window.Events, Paused(Case.Reports));
        EXPECT_EQ(Digest, Case.Status == FileStatus::Done ? BufferDigest(Bytes) : kUntouched);
        ASSERT_TRUE(!Later || Later->Done());
    }
}

// Without a window nothing pauses: a writer's open still ends the read soon after, not at the end
// of the file. The open comes from the reader thread as it reads the second MiB.
TEST_F(SHA1FileTest, WriterEndsAReadWithoutWindowEarly)
{
    constexpr std::size_t kSize = 16 << 20, kWriterAt = 1 << 20;
    const std::string P = Write("written.bin", RandomBytes(kSize));
    if (!Leased(P))
        GTEST_SKIP() << "this file system lends no leases";
    std::size_t Read = 0;
    int Writer = -1;
    {
        // A disk no slower than the file's own, whose reads count the bytes and open the file
        // for writing once they are past kWriterAt.
        const auto Disk = SlowDisk([&](std::size_t Bytes) {
            Read += Bytes;
            if (Read > kWriterAt && Writer < 0)
                Writer = ::open(P.c_str(), O_WRONLY | O_CLOEXEC);
            return std::chrono::seconds(0);
        });
        TSHA1Digest Digest = kUntouched;
        EXPECT_EQ(kvsha1::internal::SHA1File(nullptr, P, Digest, nullptr, Disk).Status,
                  FileStatus::BeingWritten);
        EXPECT_EQ(Digest, kUntouched);
    }
    EXPECT_GE(Writer, 0);
    // The ring of 2 MiB and the slot under way are all that may be read after the open.
    EXPECT_LT(Read, kSize / 2);
    ::close(Writer);
}

// Where the system lends no lease (a file of another user, a file system without leases), the
// checks of size, times and name are all there is, so a program that holds the file open for
// writing without having written changes nothing. Root plays another user in a child process.
TEST_F(SHA1FileTest, FileWithoutLeaseHasTheOtherChecksAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can read a file here as another user";
    const auto Bytes = RandomBytes(100000);
    const std::string P = Write("others.bin", Bytes);
    ASSERT_EQ(::chmod(Dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(P.c_str(), 0644), 0);
    const OtherProgram Writer(OpensForWriting(P));
    ASSERT_TRUE(Writer.Done());

    enum Outcome { kDigest, kSetUser, kLeased, kStatus, kWrongDigest };
    const pid_t Child = ::fork();
    if (Child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            ::_exit(kSetUser);
        if (Leased(P))
            ::_exit(kLeased);
        TSHA1Digest Digest = kUntouched;
        if (!SHA1File(nullptr, P, Digest).Succeeded())
            ::_exit(kStatus);
        ::_exit(Digest == BufferDigest(Bytes) ? kDigest : kWrongDigest);
    }
    ASSERT_GT(Child, 0);
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), kDigest);
}

// Files that the system makes up as they are read have no size to keep: those in /proc say 0,
// those in /sys a page. Whatever they read to, there is no digest of them, but not for a change.
TEST_F(SHA1FileTest, SystemFileOfUnknownSizeGivesNoDigest)
{
    for (const char *Name :
         {"/proc/cpuinfo", "/proc/self/status", "/sys/devices/system/cpu/online"}) {
        SCOPED_TRACE(Name);
        if (!IsExistingFile(Name)) {
            std::cout << "[   NOTE   ] no " << Name << " here\n";
            continue;
        }
        Recorder Window;
        TSHA1Digest Digest = kUntouched;
        const FileResult Result = SHA1File(&Window, Name, Digest);
        EXPECT_EQ(Result.Status, FileStatus::SizeUnknown);
        EXPECT_EQ(Result.Error, 0);
        EXPECT_EQ(Window.Events, Paused({0}));
        EXPECT_EQ(Digest, kUntouched);
    }
}

// DigestFile, the same digest for both algorithms and for callers without a window: its digests
// on both sides of the size below which it reads on the calling thread, its stop flag and byte
// count, and the outcomes that reading on the calling thread must keep.
using DigestFileTest = SHA1FileTest;

FileDigestRequest Quiet(DigestSet Algorithms, bool CheckAttack = false)
{
    FileDigestRequest Request;
    Request.Algorithms = Algorithms;
    Request.CheckAttack = CheckAttack;
    return Request;
}

// Every algorithm of the table, alone and several at once in one read (SHA-1 watched among
// them), against OpenSSL's one-shot digest, on both sides of the read-ahead's threshold.
TEST_F(DigestFileTest, DigestSizeAndByteCountBySize)
{
    using kvsha1::internal::kReadAheadFrom;
    struct Kind {
        DigestSet Algorithms;
        bool CheckAttack;
    };
    std::vector<Kind> Kinds = {
        {{DigestAlgorithm::SHA1}, true},
        {{DigestAlgorithm::SHA1, DigestAlgorithm::SHA256, DigestAlgorithm::BLAKE2b512}, true},
        {{DigestAlgorithm::SHA512, DigestAlgorithm::SHA3_512, DigestAlgorithm::BLAKE2b512}, false},
    };
    for (const AlgorithmInfo &Row : AlgorithmInfos())
        Kinds.push_back({{Row.Algorithm}, false});
    for (const std::size_t Size :
         {std::size_t(0), std::size_t(1), std::size_t(4097), std::size_t(3 * 65536 + 100),
          std::size_t(kReadAheadFrom - 1), std::size_t(kReadAheadFrom), std::size_t(3 << 20) + 5}) {
        const auto Bytes = RandomBytes(Size);
        const std::string P = Write("data.bin", Bytes);
        for (const auto &Kind : Kinds) {
            SCOPED_TRACE(::testing::Message()
                         << Size << " bytes, " << NamesOf(Kind.Algorithms, "and")
                         << (Kind.CheckAttack ? " checked" : ""));
            std::atomic<std::uint64_t> BytesDone = 0;
            FileDigestRequest Request = Quiet(Kind.Algorithms, Kind.CheckAttack);
            Request.BytesDone = &BytesDone;
            const FileDigestResult Result = DigestFile(P, Request);
            ASSERT_TRUE(Result.Outcome.Succeeded());
            ASSERT_EQ(Result.Digests.all().size(), Kind.Algorithms.size());
            for (const DigestAlgorithm Algorithm : Kind.Algorithms) {
                ASSERT_NE(Result.Digests.find(Algorithm), nullptr) << Info(Algorithm).Name;
                EXPECT_EQ(Result.Digests.of(Algorithm), OpenSSLOneShot(Algorithm, Bytes))
                    << Info(Algorithm).Name;
            }
            EXPECT_EQ(Result.Size, Size);
            EXPECT_EQ(BytesDone.load(), Size);
            EXPECT_FALSE(Result.AttackFound);
        }
    }
    const FileDigestResult Missing =
        DigestFile(Path("none"), Quiet({DigestAlgorithm::SHA256, DigestAlgorithm::MD5}));
    EXPECT_EQ(Missing.Outcome.Status, FileStatus::NotFound);
    EXPECT_EQ(Missing.Size, 0u);
}

// The public collisions are small files, read on the calling thread: the filter runs there too.
TEST_F(DigestFileTest, CollisionFoundInASmallFile)
{
    for (const auto &Case : collision_fixtures::kFixtures) {
        SCOPED_TRACE(Case.File);
        const auto Bytes = collision_fixtures::Fixture(Case.File);
        const std::string P = Write("collision.bin", Bytes);
        const FileDigestResult Result =
            DigestFile(P, Quiet({DigestAlgorithm::SHA1, DigestAlgorithm::SHA3_256}, true));
        ASSERT_TRUE(Result.Outcome.Succeeded());
        EXPECT_TRUE(Result.AttackFound);
        EXPECT_EQ(Result.Digests.of(DigestAlgorithm::SHA1),
                  OpenSSLOneShot(DigestAlgorithm::SHA1, Bytes));
        EXPECT_EQ(Result.Digests.of(DigestAlgorithm::SHA3_256),
                  OpenSSLOneShot(DigestAlgorithm::SHA3_256, Bytes));
    }
}

// Which thread reads the file shows whether the read-ahead started: the slow disk's delay runs on
// the thread that made the read. A window always gets the read-ahead, which lets it pause; a
// caller that says no read-ahead reads a large file itself. Read here, a read that ends short at
// the size is the last: a small file costs one.
TEST_F(DigestFileTest, SmallFileWithoutWindowIsReadOnTheCallingThread)
{
    using kvsha1::internal::kReadAheadFrom;
    const struct {
        std::size_t Size;
        bool Window;
        bool ReadAhead;
        bool ReadHere;
        std::size_t Reads; // 0: not counted
    } Cases[] = {
        {0, false, true, true, 1},
        {4096, false, true, true, 1},
        {kReadAheadFrom - 1, false, true, true, 8},
        {kReadAheadFrom, false, true, false, 0},
        {kReadAheadFrom, false, false, true, 9},
        {4096, true, true, false, 0},
        {4096, true, false, false, 0},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(::testing::Message() << Case.Size << (Case.Window ? " with a window" : "")
                                          << (Case.ReadAhead ? "" : ", no read-ahead"));
        const std::string P = Write("data.bin", RandomBytes(Case.Size));
        std::vector<std::thread::id> Readers;
        const auto Disk = SlowDisk([&](std::size_t) {
            Readers.push_back(std::this_thread::get_id());
            return std::chrono::seconds(0);
        });
        Recorder Window;
        FileDigestRequest Request = Quiet({DigestAlgorithm::SHA256});
        Request.Window = Case.Window ? &Window : nullptr;
        Request.ReadAhead = Case.ReadAhead;
        ASSERT_TRUE(kvsha1::internal::DigestFile(P, Request, Disk).Outcome.Succeeded());
        ASSERT_FALSE(Readers.empty());
        if (Case.Reads != 0) {
            EXPECT_EQ(Readers.size(), Case.Reads);
        }
        for (const std::thread::id Reader : Readers)
            EXPECT_EQ(Reader == std::this_thread::get_id(), Case.ReadHere);
    }
}

// A caller that found a regular file spares the digest its test; a name that has gone since, or
// become a FIFO, ends as a failure or a change, without waiting for a writer.
TEST_F(DigestFileTest, FoundRegularNameThatChangedSince)
{
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    const struct {
        const char *Name;
        FileResult Outcome;
    } Cases[] = {
        {"gone", FileResult::Fail(ENOENT)},
        {"fifo", {FileStatus::Changed, 0}},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        FileDigestRequest Request = Quiet({DigestAlgorithm::SHA1}, true);
        Request.FoundRegular = true;
        const FileDigestResult Result = DigestFile(Path(Case.Name), Request);
        EXPECT_EQ(Result.Outcome.Status, Case.Outcome.Status);
        EXPECT_EQ(Result.Outcome.Error, Case.Outcome.Error);
    }
}

// A stop ends the digest with Cancelled soon after it is raised, on a disk so slow that the whole
// file would take seconds: before the open, or while the read-ahead or the calling thread waits
// for the disk. The read under way may finish first (25 or 50 ms here), and no more.
TEST_F(DigestFileTest, StopEndsTheDigestSoon)
{
    using namespace std::chrono_literals;
    const struct {
        const char *Name;
        std::size_t Size;
        std::chrono::milliseconds PerRead;
        std::optional<std::chrono::milliseconds> StopAfter; // none: before the call
    } Cases[] = {
        {"before the call", 1 << 20, 25ms, std::nullopt},
        {"during the read-ahead", 16 << 20, 25ms, 100ms},
        {"during a read on the calling thread", 448 << 10, 50ms, 100ms},
    };
    // The own engine alone, and OpenSSL's engines in a set, which the digest loop takes apart.
    for (const DigestSet Algorithms :
         {DigestSet{DigestAlgorithm::SHA256},
          DigestSet{DigestAlgorithm::SHA512, DigestAlgorithm::BLAKE2b512}})
        for (const auto &Case : Cases) {
            SCOPED_TRACE(::testing::Message() << Case.Name << ", " << NamesOf(Algorithms, "and"));
            const std::string P = Write("slow.bin", RandomBytes(Case.Size));
            const auto Disk =
                SlowDisk([&](std::size_t Bytes) { return Bytes == 0 ? 0ms : Case.PerRead; });
            std::atomic<bool> Stop = !Case.StopAfter;
            std::atomic<std::uint64_t> BytesDone = 0;
            FileDigestRequest Request = Quiet(Algorithms);
            Request.Stop = &Stop;
            Request.BytesDone = &BytesDone;

            const auto Start = std::chrono::steady_clock::now();
            std::thread Stopper;
            if (Case.StopAfter)
                Stopper = std::thread([&] {
                    std::this_thread::sleep_for(*Case.StopAfter);
                    Stop = true;
                });
            const FileDigestResult Result = kvsha1::internal::DigestFile(P, Request, Disk);
            const auto Took = std::chrono::steady_clock::now() - Start;
            if (Stopper.joinable())
                Stopper.join();

            EXPECT_EQ(Result.Outcome.Status, FileStatus::Cancelled);
            EXPECT_LT(Took, Case.StopAfter.value_or(0ms) + 100ms);
            // Some of the file before a stop that came late, none before one that came first.
            EXPECT_LT(BytesDone.load(), Case.Size);
            EXPECT_EQ(BytesDone.load() == 0, !Case.StopAfter.has_value());
        }
}

// Read on the calling thread, a file still gives no digest when it changes during the read, when
// a program opens it for writing meanwhile, or when it reads to another size than it has. The
// deed comes after the first read.
TEST_F(DigestFileTest, SmallFileKeepsTheChecks)
{
    std::vector<int> KeptOpen;
    const auto Appends = [](const std::string &P) {
        const int Descriptor = ::open(P.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const bool Written = ::write(Descriptor, "x", 1) == 1;
        ::close(Descriptor);
        return Written;
    };
    const auto OpensForWriting = [&](const std::string &P) {
        KeptOpen.push_back(::open(P.c_str(), O_WRONLY | O_CLOEXEC));
        return KeptOpen.back() >= 0;
    };
    const struct {
        const char *Name;
        std::function<bool(const std::string &P)> Deed;
        bool NeedsLease;
        FileStatus Expected;
    } Cases[] = {
        {"appended to", Appends, false, FileStatus::Changed},
        {"opened for writing", OpensForWriting, true, FileStatus::BeingWritten},
    };
    for (const DigestSet Algorithms : {DigestSet{DigestAlgorithm::SHA256},
                                       DigestSet{DigestAlgorithm::MD5, DigestAlgorithm::SHA3_256}})
        for (const auto &Case : Cases) {
            SCOPED_TRACE(::testing::Message() << Case.Name << ", " << NamesOf(Algorithms, "and"));
            // A file of its own for each set: the descriptor kept open for writing stays on the
            // last.
            const std::string P =
                Write(Algorithms.size() == 1 ? "small1.bin" : "small2.bin", RandomBytes(200000));
            if (Case.NeedsLease && !Leased(P)) {
                std::cout << "[   NOTE   ] this file system lends no leases\n";
                continue;
            }
            bool Done = false;
            {
                const auto Disk = SlowDisk([&](std::size_t) {
                    if (!Done)
                        Done = Case.Deed(P);
                    return std::chrono::seconds(0);
                });
                EXPECT_EQ(kvsha1::internal::DigestFile(P, Quiet(Algorithms), Disk).Outcome.Status,
                          Case.Expected);
            }
            EXPECT_TRUE(Done);
        }
    for (const int Descriptor : KeptOpen)
        ::close(Descriptor);
    EXPECT_EQ(DigestFile("/proc/self/status", Quiet({DigestAlgorithm::SHA256})).Outcome.Status,
              FileStatus::SizeUnknown);
}

} // namespace

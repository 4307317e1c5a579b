// The list run: a verdict for every kind of row a list can hold, a new list that sha1sum and
// sha256sum accept, Stop while a slow disk is read, and reads on more than one thread.

#include "lists/ListRun.h"
#include "lists/Processors.h"
#include "lists/RunPlan.h"
#include "lists/Storage.h"
#include "testsupport/OpenSSLOneShot.h"

#include "digest/tests/CollisionFixtures.h"
#include "fileio/Descriptor.h"
#include "fileio/FileAccess.h"
#include "testsupport/SlowDisk.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <openssl/evp.h>
#include <sched.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

DigestValue DigestOf(DigestAlgorithm Algorithm, const std::string &Bytes)
{
    return OpenSSLOneShot(Algorithm, Bytes);
}

// DigestLine is a line of a list that names its algorithm (by tag or by its own name) with the
// digest Expected, which may be of another algorithm of the same length.
ListLine DigestLine(DigestAlgorithm Algorithm, std::string Name, const DigestValue &Expected)
{
    ListLine Line;
    Line.Kind = ListLineKind::Digest;
    Line.Algorithm = Algorithm;
    Line.Candidates = {Algorithm};
    Line.Certain = true;
    std::copy(Expected.bytes().begin(), Expected.bytes().end(), Line.Expected.begin());
    Line.Name = std::move(Name);
    return Line;
}

// Finish polls the run as the window does until it has finished, and gives every row that
// takeFinished named, in the order named.
std::vector<std::size_t> Finish(ListRun &Run)
{
    std::vector<std::size_t> Named;
    const auto Deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
        const bool Finished = Run.finished();
        const std::vector<std::size_t> Taken = Run.takeFinished();
        Named.insert(Named.end(), Taken.begin(), Taken.end());
        // As the window reads them while the run goes on: a row named has its verdict.
        for (const std::size_t Index : Taken)
            EXPECT_NE(Run.row(Index).Verdict, ListVerdict::Pending);
        EXPECT_LE(Run.counts().of(ListVerdict::Pending), Run.rowCount());
        if (Finished || std::chrono::steady_clock::now() > Deadline)
            break;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(Run.finished());
    return Named;
}

// ReadLog is a source wrapper for a run that notes every file the run's digests open, by its size
// in the order opened, with the thread that opened it and whether every read of it ran there.
// OnOpen, when set, runs as each file is opened.
class ReadLog {
public:
    std::function<void(std::uint64_t Size)> OnOpen;

    kvsha1::internal::FileSourceWrapper wrapper()
    {
        return [this](kvsha1::internal::ByteSource &File) {
            std::size_t Number = 0;
            const std::thread::id Opener = std::this_thread::get_id();
            {
                const std::lock_guard Lock(m_Lock);
                Opened.push_back(File.Size());
                Openers.insert(Opener);
                ReadWhereOpened.push_back(true);
                Number = Opened.size() - 1;
            }
            if (OnOpen)
                OnOpen(File.Size());
            return std::make_unique<SlowSource>(File, [this, Number, Opener](std::size_t) {
                if (std::this_thread::get_id() != Opener) {
                    const std::lock_guard Lock(m_Lock);
                    ReadWhereOpened[Number] = false;
                }
                return 0ms;
            });
        };
    }

    std::vector<std::uint64_t> Opened;
    std::set<std::thread::id> Openers;
    std::vector<bool> ReadWhereOpened;

private:
    std::mutex m_Lock;
};

class ListRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string Template = (std::filesystem::temp_directory_path() / "listrun-XXXXXX").string();
        ASSERT_NE(::mkdtemp(Template.data()), nullptr);
        Dir = Template;
    }
    void TearDown() override
    {
        // A test may leave a folder without rights behind.
        std::filesystem::permissions(Dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
        std::filesystem::remove_all(Dir);
    }

    std::string Path(const std::string &Name) const { return Dir + '/' + Name; }
    std::string Write(const std::string &Name, const std::string &Bytes) const
    {
        std::ofstream(Path(Name), std::ios::binary) << Bytes;
        return Path(Name);
    }

    // Named is a list of the files Names, each with its digest as it is now.
    ParsedChecksumList Named(const std::vector<std::string> &Names) const
    {
        ParsedChecksumList List;
        for (const std::string &Name : Names) {
            std::ifstream In(Path(Name), std::ios::binary);
            const std::string Bytes{std::istreambuf_iterator<char>(In), {}};
            List.Lines.push_back(
                DigestLine(DigestAlgorithm::SHA1, Name, DigestOf(DigestAlgorithm::SHA1, Bytes)));
        }
        return List;
    }

    // Checked runs a check of List (Check) or a new list of the folder, through Log, on Threads
    // threads (0: as many as the processors), and gives how many rows came out OK.
    std::size_t Checked(bool Check, const ParsedChecksumList &List, ReadLog &Log,
                        unsigned Threads = 0) const
    {
        ListRun Run(Log.wrapper());
        Run.setThreads(Threads);
        if (Check)
            Run.startCheck(Path("SHA1SUMS"), List);
        else
            Run.startCreate(Dir, ListFolderFiles(Dir, ""), DigestAlgorithm::SHA1);
        Run.wait();
        return Run.counts().of(ListVerdict::OK);
    }

    std::string Dir;
};

// Every verdict that reading can give, each row from a file set up for it; the list sits in a
// subfolder, so relative names start there and "../" leaves it.
TEST_F(ListRunTest, CheckGivesEveryRowItsVerdict)
{
    const auto SHA1 = DigestAlgorithm::SHA1;
    const auto SHA256 = DigestAlgorithm::SHA256;
    std::filesystem::create_directories(Path("list/sub"));
    std::filesystem::create_directories(Path("folder"));
    Write("list/ok.txt", "hello");
    Write("list/sub/deep.txt", "deep");
    Write("outside.txt", "outside");
    Write("list/caf\xe9.txt", "latin-1 name");
    Write("list/bad.txt", "not what the list says");
    Write("list/locked.txt", "held");
    const auto Attack = collision_fixtures::Fixture("sha-mbles-1.bin");
    const std::string AttackBytes(Attack.begin(), Attack.end());
    Write("list/mbles.bin", AttackBytes);
    Write("list/empty", "");
    const std::string Absolute = Write("absolute.txt", "absolute");
    ::mkfifo(Path("list/fifo").c_str(), 0600);

    const Descriptor Locker = Descriptor::Open(Path("list/locked.txt").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(Locker.Get(), LOCK_EX | LOCK_NB), 0);

    struct Case {
        ListLine Line;
        ListVerdict Verdict;
        FileResult Reason;
    };
    ListLine Other;
    Other.Kind = ListLineKind::OtherAlgorithm;
    Other.Name = "x.iso";
    Other.AlgorithmName = "SHA-512";
    ListLine Malformed;
    Malformed.Kind = ListLineKind::Malformed;
    Malformed.Name = "this is no checksum line";
    const std::vector<Case> Cases = {
        {DigestLine(SHA1, "ok.txt", DigestOf(SHA1, "hello")), ListVerdict::OK, {}},
        {DigestLine(SHA256, "ok.txt", DigestOf(SHA256, "hello")), ListVerdict::OK, {}},
        {DigestLine(SHA1, "sub/deep.txt", DigestOf(SHA1, "deep")), ListVerdict::OK, {}},
        {DigestLine(SHA256, "../outside.txt", DigestOf(SHA256, "outside")), ListVerdict::OK, {}},
        {DigestLine(SHA1, Absolute, DigestOf(SHA1, "absolute")), ListVerdict::OK, {}},
        {DigestLine(SHA1, "caf\xe9.txt", DigestOf(SHA1, "latin-1 name")), ListVerdict::OK, {}},
        {DigestLine(SHA256, "empty", DigestOf(SHA256, "")), ListVerdict::OK, {}},
        {DigestLine(SHA1, "bad.txt", DigestOf(SHA1, "hello")), ListVerdict::Failed, {}},
        {DigestLine(SHA256, "bad.txt", DigestOf(SHA256, "hello")), ListVerdict::Failed, {}},
        {DigestLine(SHA1, "gone.txt", {}), ListVerdict::Missing, {}},
        {DigestLine(SHA1, "nowhere/gone.txt", {}), ListVerdict::Missing, {}},
        {DigestLine(SHA1, "ok.txt/under-a-file", {}), ListVerdict::Missing, {}},
        {DigestLine(SHA1, "../folder", {}), ListVerdict::Unreadable, FileResult::Fail(EISDIR)},
        {DigestLine(SHA1, "fifo", {}), ListVerdict::Unreadable, FileResult::Fail(ENODEV)},
        {DigestLine(SHA1, "locked.txt", DigestOf(SHA1, "held")),
         ListVerdict::Unreadable,
         {FileStatus::Locked, EWOULDBLOCK}},
        // The attack's own digest, and the list agrees: still never OK.
        {DigestLine(SHA1, "mbles.bin", DigestOf(SHA1, AttackBytes)), ListVerdict::AttackFound, {}},
        // SHA-256 has no collision check: the same file is simply OK.
        {DigestLine(SHA256, "mbles.bin", DigestOf(SHA256, AttackBytes)), ListVerdict::OK, {}},
        {Other, ListVerdict::NotChecked, {}},
        {Malformed, ListVerdict::NotChecked, {}},
    };

    ParsedChecksumList List;
    for (const Case &C : Cases)
        List.Lines.push_back(C.Line);
    ListRun Run;
    Run.startCheck(Path("list/SHA1SUMS"), List);
    const std::vector<std::size_t> Named = Finish(Run);

    // takeFinished names every row once.
    std::vector<std::size_t> Sorted = Named;
    std::sort(Sorted.begin(), Sorted.end());
    std::vector<std::size_t> Every(Cases.size());
    for (std::size_t Index = 0; Index < Every.size(); ++Index)
        Every[Index] = Index;
    EXPECT_EQ(Sorted, Every);

    std::array<std::size_t, kListVerdictCount> Expected{};
    for (std::size_t Index = 0; Index < Cases.size(); ++Index) {
        SCOPED_TRACE("row " + std::to_string(Index) + ": " + Cases[Index].Line.Name);
        const ListRow Row = Run.row(Index);
        EXPECT_EQ(Row.Verdict, Cases[Index].Verdict);
        EXPECT_EQ(Row.Reason.Status, Cases[Index].Reason.Status);
        EXPECT_EQ(Row.Reason.Error, Cases[Index].Reason.Error);
        ++Expected[std::size_t(Cases[Index].Verdict)];
    }
    EXPECT_EQ(Run.counts().ByVerdict, Expected);
    EXPECT_EQ(Run.counts().Rows, Cases.size());

    EXPECT_EQ(Run.fileName(3), Path("list/../outside.txt"));
    EXPECT_EQ(Run.fileName(4), Absolute);
    EXPECT_EQ(Run.fileName(17), "");
    const ListRow Ok = Run.row(0);
    EXPECT_TRUE(Ok.SizeKnown);
    EXPECT_EQ(Ok.Size, 5U);
    EXPECT_FALSE(Run.row(9).SizeKnown);

    // Every byte read is done, and in the total, which may also hold the locked file's size if
    // the stat came before the read.
    const std::uint64_t Read = 5 + 5 + 4 + 7 + 8 + 12 + 0 + 22 + 22 + 640 + 640;
    EXPECT_TRUE(Run.sizesKnown());
    EXPECT_EQ(Run.bytesDone(), Read);
    EXPECT_GE(Run.bytesTotal(), Read);
    EXPECT_LE(Run.bytesTotal(), Read + 4);
}

TEST_F(ListRunTest, FileWithoutReadRightIsUnreadable)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const std::string Secret = Write("secret", "secret");
    ASSERT_EQ(::chmod(Secret.c_str(), 0), 0);
    ParsedChecksumList List;
    List.Lines.push_back(DigestLine(DigestAlgorithm::SHA1, "secret", {}));
    ListRun Run;
    Run.startCheck(Path("SHA1SUMS"), List);
    Run.wait();
    EXPECT_EQ(Run.row(0).Verdict, ListVerdict::Unreadable);
    EXPECT_EQ(Run.row(0).Reason.Status, FileStatus::Failed);
    EXPECT_EQ(Run.row(0).Reason.Error, EACCES);
    EXPECT_TRUE(Run.row(0).SizeKnown);
}

TEST(ResolveListedNameTest, NamesAreJoinedToTheListsFolderAsBytes)
{
    struct Case {
        const char *List, *Name, *Resolved;
    };
    for (const Case &C : {
             Case{"/a/b/SHA1SUMS", "x", "/a/b/x"},
             Case{"/a/b/SHA1SUMS", "../x", "/a/b/../x"},
             Case{"/a/b/SHA1SUMS", "/etc/x", "/etc/x"},
             Case{"/SHA1SUMS", "x", "/x"},
             Case{"SHA1SUMS", "x", "x"},
             Case{"/a/SHA1SUMS", "d\xff/./x", "/a/d\xff/./x"},
         })
        EXPECT_EQ(ResolveListedName(C.List, C.Name), C.Resolved) << C.List << " " << C.Name;
}

// A new list of a folder, written as the window writes it, passes sha1sum -c and sha256sum -c;
// a file that went since the walk is left out and said so.
TEST_F(ListRunTest, CreatedListPassesTheGnuTools)
{
    std::filesystem::create_directories(Path("sub"));
    FolderListing Listing;
    for (const std::string Name : {"a", "back\\slash", "line\nbreak", "sub/d", "two  spaces"}) {
        Write(Name, "contents of " + Name);
        Listing.Files.push_back({Name, ("contents of " + Name).size()});
    }
    Listing.Files.insert(Listing.Files.begin() + 1, {"went", 3});
    Write("z-empty", "");
    Listing.Files.push_back({"z-empty", 0});

    for (const DigestAlgorithm Algorithm : {DigestAlgorithm::SHA1, DigestAlgorithm::SHA256}) {
        SCOPED_TRACE(ListFileName(Algorithm));
        ListRun Run;
        Run.startCreate(Dir, Listing, Algorithm);
        Run.wait();
        EXPECT_EQ(Run.row(1).Verdict, ListVerdict::Missing);
        EXPECT_EQ(Run.counts().of(ListVerdict::OK), Listing.Files.size() - 1);
        EXPECT_EQ(Run.bytesDone() + 3, Run.bytesTotal());
        std::size_t LeftOut = 0;
        const std::string Bytes = Run.createdList(&LeftOut);
        EXPECT_EQ(LeftOut, 1U);
        Write(ListFileName(Algorithm), Bytes);
        const std::string Tool = Algorithm == DigestAlgorithm::SHA1 ? "sha1sum" : "sha256sum";
        const std::string Command =
            "cd '" + Dir + "' && " + Tool + " --strict --quiet -c " + ListFileName(Algorithm);
        EXPECT_EQ(std::system(Command.c_str()), 0) << Bytes;
    }
}

// A file that grows while it is read is Changed, with the digest's own reason kept for the window.
TEST_F(ListRunTest, FileWrittenWhileReadIsChanged)
{
    const std::string Bytes(256 << 10, 'z');
    const std::string Name = Write("grows.bin", Bytes);
    ParsedChecksumList List;
    List.Lines.push_back(
        DigestLine(DigestAlgorithm::SHA1, "grows.bin", DigestOf(DigestAlgorithm::SHA1, Bytes)));
    std::atomic<bool> Grown{false};
    {
        ListRun Run(SlowDisk([&](std::size_t) {
            if (!Grown.exchange(true))
                std::ofstream(Name, std::ios::binary | std::ios::app) << "more";
            return 0ms;
        }));
        Run.startCheck(Path("SHA1SUMS"), List);
        Run.wait();
        EXPECT_EQ(Run.row(0).Verdict, ListVerdict::Changed);
        EXPECT_EQ(Run.row(0).Reason.Status, FileStatus::Changed);
    }
    EXPECT_TRUE(Grown.load());
}

// Stop while every read waits for a slow disk: the run finishes within 100 ms, the rows done keep
// their verdicts and the rest are Stopped.
TEST_F(ListRunTest, StopEndsEveryReadSoon)
{
    ParsedChecksumList List;
    const std::string Bytes(1 << 20, 'x');
    for (int File = 0; File < 40; ++File) {
        const std::string Name = "f" + std::to_string(File);
        Write(Name, Bytes);
        List.Lines.push_back(
            DigestLine(DigestAlgorithm::SHA1, Name, DigestOf(DigestAlgorithm::SHA1, Bytes)));
    }
    ListRun Run(SlowDisk([](std::size_t) { return 20ms; }));
    Run.startCheck(Path("SHA1SUMS"), List);
    // Some first rows done, so that Stop meets reads under way.
    const auto Deadline = std::chrono::steady_clock::now() + 20s;
    while (Run.counts().of(ListVerdict::OK) == 0 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(1ms);
    const auto Stopped = std::chrono::steady_clock::now();
    Run.stop();
    Run.wait();
    EXPECT_LE(std::chrono::steady_clock::now() - Stopped, 100ms);

    const ListCounts Counts = Run.counts();
    EXPECT_GE(Counts.of(ListVerdict::OK), 1U);
    EXPECT_GE(Counts.of(ListVerdict::Stopped), 1U);
    EXPECT_EQ(Counts.of(ListVerdict::OK) + Counts.of(ListVerdict::Stopped), List.Lines.size());
    EXPECT_EQ(Counts.of(ListVerdict::Pending), 0U);
}

// A file holds the run's lease only while it is read: one that is done takes another program's
// non-blocking open for writing at once, while the run still reads the rest.
TEST_F(ListRunTest, AFileDoneIsFreeAgain)
{
    ParsedChecksumList List;
    // Below the long files, which would go first.
    const std::string Small = "small", Large(kLongFile / 2, 'x');
    List.Lines.push_back(
        DigestLine(DigestAlgorithm::SHA1, "done", DigestOf(DigestAlgorithm::SHA1, Small)));
    List.Lines.push_back(
        DigestLine(DigestAlgorithm::SHA1, "later", DigestOf(DigestAlgorithm::SHA1, Large)));
    Write("done", Small);
    Write("later", Large);
    {
        LockedReadFile Probe;
        ASSERT_TRUE(Probe.Open(Path("done")).Succeeded());
        if (!Probe.Leased())
            GTEST_SKIP() << "this file system lends no leases";
    }
    ListRun Run(SlowDisk([](std::size_t) { return 20ms; }));
    Run.setThreads(1);
    Run.startCheck(Path("SHA1SUMS"), List);
    const auto Deadline = std::chrono::steady_clock::now() + 20s;
    while (Run.row(0).Verdict == ListVerdict::Pending &&
           std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(Run.row(0).Verdict, ListVerdict::OK);
    ASSERT_EQ(Run.row(1).Verdict, ListVerdict::Pending);
    const int Writer = ::open(Path("done").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(Writer, 0) << std::strerror(errno);
    if (Writer >= 0)
        ::close(Writer);
    Run.stop();
    Run.wait();
}

// With more than one core the files are read side by side: a disk that counts the reads under way
// sees more than one at once.
TEST_F(ListRunTest, FilesAreReadOnSeveralThreads)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core reads one file at a time";
    ParsedChecksumList List;
    for (int File = 0; File < 16; ++File) {
        const std::string Name = "f" + std::to_string(File);
        Write(Name, Name);
        List.Lines.push_back(
            DigestLine(DigestAlgorithm::SHA256, Name, DigestOf(DigestAlgorithm::SHA256, Name)));
    }
    std::atomic<int> UnderWay{0};
    std::atomic<int> Most{0};
    std::mutex ThreadsLock;
    std::set<std::thread::id> Threads;
    {
        ListRun Run(SlowDisk([&](std::size_t) {
            const int Now = ++UnderWay;
            int Seen = Most.load();
            while (Now > Seen && !Most.compare_exchange_weak(Seen, Now)) {
            }
            {
                const std::lock_guard Lock(ThreadsLock);
                Threads.insert(std::this_thread::get_id());
            }
            std::this_thread::sleep_for(10ms);
            --UnderWay;
            return 0ms;
        }));
        Run.startCheck(Path("SHA256SUMS"), List);
        Run.wait();
        EXPECT_EQ(Run.counts().of(ListVerdict::OK), List.Lines.size());
        // One stream from the disk still reads cached files side by side, unless the system
        // cannot tell what its cache holds.
        if (Run.readers() == 1 && Most.load() == 1)
            GTEST_SKIP() << "one stream from this disk, and no word from the page cache";
    }
    EXPECT_GE(Most.load(), 2);
    EXPECT_GE(Threads.size(), 2U);
}

// The long files start first, the longest before the others, and the short ones follow in the
// order of the list: on one thread, the order of the opens is the order of the work.
TEST_F(ListRunTest, LongFilesStartFirst)
{
    const std::vector<std::pair<std::string, std::size_t>> Files = {
        {"a", 100}, {"b", kLongFile + 1}, {"c", 200}, {"d", 2 * kLongFile}};
    for (const auto &[Name, Size] : Files)
        Write(Name, std::string(Size, Name[0]));
    const std::vector<std::uint64_t> Expected = {2 * kLongFile, kLongFile + 1, 100, 200};
    for (const bool Check : {true, false}) {
        SCOPED_TRACE(Check ? "check" : "create");
        ReadLog Log;
        EXPECT_EQ(Checked(Check, Named({"a", "b", "c", "d"}), Log, 1), Files.size());
        EXPECT_EQ(Log.Opened, Expected);
    }
}

// Long files start by the time they take: of two as long, the one of the slower algorithm first
// (SHA3-512 takes several times SHA-1's time per byte), so the end of a mixed list does not wait
// on it alone.
TEST_F(ListRunTest, LongFilesStartByTheirAlgorithmsCost)
{
    Write("fast", std::string(kLongFile + 1, 'f'));
    Write("slow", std::string(kLongFile, 's'));
    ParsedChecksumList List;
    List.Lines.push_back(
        DigestLine(DigestAlgorithm::SHA1, "fast",
                   DigestOf(DigestAlgorithm::SHA1, std::string(kLongFile + 1, 'f'))));
    List.Lines.push_back(
        DigestLine(DigestAlgorithm::SHA3_512, "slow",
                   DigestOf(DigestAlgorithm::SHA3_512, std::string(kLongFile, 's'))));
    ReadLog Log;
    EXPECT_EQ(Checked(true, List, Log, 1), 2U);
    EXPECT_EQ(Log.Opened, (std::vector<std::uint64_t>{kLongFile, kLongFile + 1}));
}

// A file that a hard link and a link inside the folder name too is read once, for all three
// names; a name that leads to another file by the time the first is read is read for itself.
TEST_F(ListRunTest, OneFileUnderSeveralNamesIsReadOnce)
{
    Write("a", std::string(3000, 'a'));
    Write("d", std::string(5000, 'd'));
    ASSERT_EQ(::link(Path("a").c_str(), Path("b").c_str()), 0);
    ASSERT_EQ(::symlink("a", Path("c").c_str()), 0);
    for (const bool Check : {true, false}) {
        SCOPED_TRACE(Check ? "check" : "create");
        ReadLog Log;
        EXPECT_EQ(Checked(Check, Named({"a", "b", "c", "d"}), Log), 4U);
        std::sort(Log.Opened.begin(), Log.Opened.end());
        EXPECT_EQ(Log.Opened, (std::vector<std::uint64_t>{3000, 5000}));
    }

    // Another file renamed over a name while the first is read. Over a link, not the hard link:
    // taking that away would move the first file's status-change time, and the first read would
    // then end Changed.
    ASSERT_EQ(::unlink(Path("b").c_str()), 0);
    ASSERT_EQ(::symlink("a", Path("b").c_str()), 0);
    Write("new", std::string(4000, 'n'));
    ParsedChecksumList List = Named({"a", "new", "c", "d"});
    List.Lines[1].Name = "b";
    ReadLog Log;
    std::atomic<bool> Renamed{false};
    Log.OnOpen = [&](std::uint64_t Size) {
        if (Size == 3000 && !Renamed.exchange(true))
            std::filesystem::rename(Path("new"), Path("b"));
    };
    EXPECT_EQ(Checked(true, List, Log), 4U);
    std::sort(Log.Opened.begin(), Log.Opened.end());
    EXPECT_EQ(Log.Opened, (std::vector<std::uint64_t>{3000, 4000, 5000}));
}

// A row whose algorithm only its length tells is read in the likeliest candidate first, and in the
// others only when that one does not match: an untagged SHA-256 list reads each file once, a
// SHA3-256 digest of the same length costs a second read, and a digest of no candidate is
// Unmatched after both, never Failed.
TEST_F(ListRunTest, UncertainRowsReadTheLikeliestCandidateFirst)
{
    Write("file", "contents");
    const struct {
        DigestAlgorithm Listed;
        ListVerdict Verdict;
        std::size_t Reads;
    } Cases[] = {
        {DigestAlgorithm::SHA256, ListVerdict::OK, 1},
        {DigestAlgorithm::SHA3_256, ListVerdict::OK, 2},
        {DigestAlgorithm::BLAKE2s256, ListVerdict::OK, 2},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Info(Case.Listed).Name);
        ListLine Line = DigestLine(Case.Listed, "file", DigestOf(Case.Listed, "contents"));
        Line.Algorithm = DigestAlgorithm::SHA256;
        Line.Candidates = DigestSet::OfLength(32);
        Line.Certain = false;
        ParsedChecksumList List;
        List.Lines.push_back(Line);
        ReadLog Log;
        ListRun Run(Log.wrapper());
        Run.startCheck(Path("sums.txt"), List);
        Run.wait();
        EXPECT_EQ(Run.row(0).Verdict, Case.Verdict);
        EXPECT_EQ(Run.row(0).Matched, Case.Listed);
        EXPECT_EQ(Log.Opened.size(), Case.Reads);
    }
    ListLine Wrong =
        DigestLine(DigestAlgorithm::SHA256, "file", DigestOf(DigestAlgorithm::SHA256, "x"));
    Wrong.Candidates = DigestSet::OfLength(32);
    Wrong.Certain = false;
    ParsedChecksumList List;
    List.Lines.push_back(Wrong);
    ListRun Run;
    Run.startCheck(Path("sums.txt"), List);
    Run.wait();
    EXPECT_EQ(Run.row(0).Verdict, ListVerdict::Unmatched);
}

// With every processor busy with a file of its own, a file is read on its run's thread, until
// the rest of the run would end before it does: then a second thread reads it ahead. Under a mask
// of one processor the run has one thread.
TEST_F(ListRunTest, NoSecondThreadWhileEveryProcessorHasAFile)
{
    cpu_set_t Saved;
    ASSERT_EQ(::sched_getaffinity(0, sizeof Saved, &Saved), 0);
    int First = 0;
    while (!CPU_ISSET(First, &Saved))
        ++First;
    cpu_set_t One;
    CPU_ZERO(&One);
    CPU_SET(First, &One);
    ASSERT_EQ(::sched_setaffinity(0, sizeof One, &One), 0);
    Write("a", std::string(600 << 10, 'a'));
    Write("b", std::string(610 << 10, 'b'));
    Write("c", std::string(620 << 10, 'c'));
    ReadLog Log;
    const std::size_t Ok = Checked(true, Named({"a", "b", "c"}), Log);
    ASSERT_EQ(::sched_setaffinity(0, sizeof Saved, &Saved), 0);
    EXPECT_EQ(Ok, 3U);
    EXPECT_EQ(Log.Openers.size(), 1U);
    EXPECT_EQ(Log.ReadWhereOpened, (std::vector<bool>{true, true, false}));
}

// On every processor, the files that the threads take at once at the start are read on the threads
// themselves: only the last ones, which the rest of the run would end before, get a second thread
// that reads them ahead.
TEST_F(ListRunTest, NoSecondThreadForTheFirstFilesOnEveryProcessor)
{
    const unsigned Processors = UsableProcessors();
    if (Processors < 2)
        GTEST_SKIP() << "one processor: every file is read on the run's one thread";
    std::vector<std::string> Names;
    for (unsigned File = 0; File < 3 * Processors; ++File) {
        Names.push_back("f" + std::to_string(File));
        Write(Names.back(), std::string(600 << 10, char('a' + File % 26)));
    }
    ReadLog Log;
    EXPECT_EQ(Checked(true, Named(Names), Log), Names.size());
    EXPECT_LE(std::count(Log.ReadWhereOpened.begin(), Log.ReadWhereOpened.end(), false),
              Processors);
}

// Long files that the page cache does not hold take turns to be read, as many at once as the run
// finds to pay: a disk that gains from company gets every thread, one whose speed halves with a
// second stream (a rotating disk's seeks) ends with one. The disk is played by the reads' delays,
// which depend on how many are under way; the files are dropped from the cache first, else
// they would be read beside the turns.
TEST_F(ListRunTest, LongFilesFromTheDiskTakeAsManyTurnsAsPay)
{
    constexpr int kFiles = 96;
    ParsedChecksumList List;
    const std::string Bytes(2 << 20, 'y');
    for (int File = 0; File < kFiles; ++File) {
        const std::string Name = "long" + std::to_string(File);
        const Descriptor Written = Descriptor::Open(Write(Name, Bytes).c_str(), O_RDONLY);
        ASSERT_EQ(::fdatasync(Written.Get()), 0);
        ASSERT_EQ(::posix_fadvise(Written.Get(), 0, 0, POSIX_FADV_DONTNEED), 0);
        List.Lines.push_back(
            DigestLine(DigestAlgorithm::SHA256, Name, DigestOf(DigestAlgorithm::SHA256, Bytes)));
    }
    {
        LockedReadFile Probe;
        ASSERT_TRUE(Probe.Open(Path("long0")).Succeeded());
        if (Probe.InCache(0, Probe.Size()) != LockedReadFile::Residence::NotCached)
            GTEST_SKIP() << "the temporary folder's files stay in memory, or it cannot be told";
    }
    struct Disk {
        const char *Name;
        // The time one read of up to 1 MiB takes with so many under way: slow enough that the
        // processors, however busy, are never what limits the speed.
        std::function<std::chrono::duration<double, std::milli>(int UnderWay)> Delay;
        bool Gains; // every thread in the end, else one
    };
    const std::vector<Disk> Disks = {
        {"gains", [](int) { return 20ms; }, true},
        // 125 MB/s alone, 83 with two, 55 with four, 36 with eight: slow enough that a processor
        // starved by other programs' work, which makes more streams look better than they are,
        // still adds little to a read's time.
        {"seeks", [](int N) { return 8ms * std::pow(N, 1.6); }, false},
    };
    for (const Disk &D : Disks) {
        std::atomic<int> UnderWay{0};
        std::mutex LogLock;
        std::vector<int> Seen; // how many were under way at each read, in order
        ListRun Run(SlowDisk([&](std::size_t) {
            const int Now = ++UnderWay;
            {
                const std::lock_guard Lock(LogLock);
                Seen.push_back(Now);
            }
            std::this_thread::sleep_for(D.Delay(Now));
            --UnderWay;
            return 0ms;
        }));
        Run.setThreads(8);
        Run.startCheck(Path("SHA256SUMS"), List);
        Run.wait();
        EXPECT_EQ(Run.counts().of(ListVerdict::OK), List.Lines.size()) << D.Name;
        // The second half of the reads: every thread gaining, or mostly one seeking, a step up
        // tried now and then aside.
        const std::vector<int> Late(Seen.begin() + std::ptrdiff_t(Seen.size() / 2), Seen.end());
        if (D.Gains) {
            EXPECT_EQ(Run.readers(), 8U) << D.Name;
            EXPECT_EQ(*std::max_element(Late.begin(), Late.end()), 8) << D.Name;
        } else {
            EXPECT_LE(Run.readers(), 2U) << D.Name;
            EXPECT_GT(2 * std::count(Late.begin(), Late.end(), 1), std::ptrdiff_t(Late.size()))
                << D.Name;
        }
        for (int File = 0; File < kFiles; ++File) {
            const Descriptor Read =
                Descriptor::Open(Path("long" + std::to_string(File)).c_str(), O_RDONLY);
            ASSERT_EQ(::posix_fadvise(Read.Get(), 0, 0, POSIX_FADV_DONTNEED), 0);
        }
    }
}

// Two callers that wait for rows in turn each get theirs: the one that came first waits for a row
// settled after the other's, whose wait ends first. A run that woke only the waiter it knew of
// would leave the first one asleep.
TEST_F(ListRunTest, EveryWaiterGetsItsRow)
{
    Write("a", "first");
    Write("b", "second");
    ReadLog Log;
    std::atomic<bool> Waiting{false};
    Log.OnOpen = [&](std::uint64_t) {
        while (!Waiting.load())
            std::this_thread::sleep_for(1ms);
        // Both waits are under way by now.
        std::this_thread::sleep_for(50ms);
    };
    ListRun Run(Log.wrapper());
    Run.setThreads(1);
    Run.startCheck(Path("SHA1SUMS"), Named({"a", "b"}));
    std::thread Later([&] { EXPECT_EQ(Run.waitRow(1).Verdict, ListVerdict::OK); });
    std::this_thread::sleep_for(20ms);
    std::thread Sooner([&] {
        Waiting.store(true);
        EXPECT_EQ(Run.waitRow(0).Verdict, ListVerdict::OK);
    });
    Sooner.join();
    Later.join();
    Run.wait();
}

} // namespace

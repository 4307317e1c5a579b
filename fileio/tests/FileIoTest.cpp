// The owning descriptor, the lock a writer takes and the replacement of a whole file: what a
// failure leaves behind, and the permissions and lock of the file that comes out. The reader's
// look into the system's cache and its reads past it, and its lease against writers.

#include "fileio/Descriptor.h"
#include "fileio/FileAccess.h"
#include "fileio/ReplaceFile.h"
#include "fileio/WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folder is a fresh folder for one test, removed with all it holds when the test ends.
class Folder {
public:
    Folder()
    {
        std::string Pattern = (fs::temp_directory_path() / "fileio-XXXXXX").string();
        m_Path = ::mkdtemp(Pattern.data());
    }
    ~Folder()
    {
        std::error_code Ignored;
        fs::permissions(m_Path, fs::perms::owner_all, Ignored);
        fs::remove_all(m_Path, Ignored);
    }
    std::string operator/(const std::string &Name) const { return m_Path + "/" + Name; }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> Names;
        for (const auto &Entry : fs::directory_iterator(m_Path))
            Names.push_back(Entry.path().filename().string());
        return Names;
    }

private:
    std::string m_Path;
};

std::string Contents(const std::string &Name)
{
    std::ifstream In(Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), {}};
}

void Put(const std::string &Name, const std::string &Bytes)
{
    std::ofstream(Name, std::ios::binary) << Bytes;
}

mode_t Permissions(const std::string &Name)
{
    struct stat Info {};
    EXPECT_EQ(::stat(Name.c_str(), &Info), 0);
    return Info.st_mode & 07777;
}

bool IsOpen(int Fd)
{
    return ::fcntl(Fd, F_GETFD) != -1;
}

TEST(DescriptorTest, ClosesWhenItGoesAndOnlyOnceWhenMoved)
{
    int Fd = -1;
    {
        Descriptor First = Descriptor::Open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_TRUE(First.Valid());
        Fd = First.Get();
        Descriptor Second = std::move(First);
        EXPECT_FALSE(First.Valid());
        EXPECT_EQ(Second.Get(), Fd);
        EXPECT_TRUE(IsOpen(Fd));
    }
    EXPECT_FALSE(IsOpen(Fd));

    Descriptor Kept = Descriptor::Open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int Released = Kept.Release();
    EXPECT_FALSE(Kept.Valid());
    EXPECT_TRUE(IsOpen(Released));
    ::close(Released);

    EXPECT_FALSE(Descriptor::Open("/no/such/file", O_RDONLY).Valid());
}

TEST(ReplaceFileTest, WritesOrReplacesAndLeavesNothingBeside)
{
    for (const bool Replacing : {false, true}) {
        SCOPED_TRACE(Replacing ? "replacing" : "new");
        Folder Dir;
        const std::string Name = Dir / "a.bin.SHA1";
        if (Replacing)
            Put(Name, std::string(100, 'x'));
        const std::string Bytes("one\0two\r\n", 9);
        ASSERT_TRUE(ReplaceFile(Name, Bytes).Succeeded());
        EXPECT_EQ(Contents(Name), Bytes);
        EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"a.bin.SHA1"});
        // As any newly created file would be, though the temporary file starts private.
        const std::string Reference = Dir / "reference";
        Put(Reference, {});
        EXPECT_EQ(Permissions(Name), Permissions(Reference));
    }
}

TEST(ReplaceFileTest, GivesTheModeAskedFor)
{
    Folder Dir;
    for (const mode_t Mode : {0755, 0600}) {
        ASSERT_TRUE(ReplaceFile(Dir / "entry", "x", Mode).Succeeded());
        EXPECT_EQ(Permissions(Dir / "entry"), Mode);
    }
}

TEST(ReplaceFileTest, FailureLeavesTheOldStateAndNoTemporary)
{
    Folder Dir;
    // A folder under the name: the rename refuses it, after the bytes were written.
    fs::create_directory(Dir / "taken");
    const FileResult Taken = ReplaceFile(Dir / "taken", "new");
    EXPECT_EQ(Taken.Status, FileStatus::Failed);
    EXPECT_EQ(Taken.Error, EISDIR);
    EXPECT_TRUE(fs::is_directory(Dir / "taken"));
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"taken"});

    EXPECT_EQ(ReplaceFile(Dir / "missing/file", "new").Error, ENOENT);
    EXPECT_EQ(ReplaceFile("", "new").Error, ENOENT);
    EXPECT_EQ(ReplaceFile(std::string("a\0b", 3), "new").Error, EINVAL);

    if (::geteuid() != 0) {
        Put(Dir / "old", "old");
        fs::permissions(Dir / "", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(ReplaceFile(Dir / "old", "new").Error, EACCES);
        fs::permissions(Dir / "", fs::perms::owner_all);
        EXPECT_EQ(Contents(Dir / "old"), "old");
    }
}

struct stat Lstat(const std::string &Name)
{
    struct stat Info {};
    EXPECT_EQ(::lstat(Name.c_str(), &Info), 0) << Name;
    return Info;
}

// OtherGroup is a group that a new file of this process would not get: root may give a file any
// group, anyone else only one of their own.
std::optional<gid_t> OtherGroup()
{
    if (::geteuid() == 0) {
        const struct group *Daemon = ::getgrnam("daemon");
        return Daemon && Daemon->gr_gid != ::getegid() ? std::optional(Daemon->gr_gid)
                                                       : std::nullopt;
    }
    std::vector<gid_t> Groups(std::size_t(std::max(::getgroups(0, nullptr), 0)));
    Groups.resize(std::size_t(std::max(::getgroups(int(Groups.size()), Groups.data()), 0)));
    for (const gid_t Group : Groups)
        if (Group != ::getegid())
            return Group;
    return std::nullopt;
}

TEST(ReplaceFileTest, KeepsTheOldFilesModeAndGroup)
{
    Folder Dir;
    const std::string Name = Dir / "SHA256SUMS";
    for (const mode_t Mode : {0444, 0200, 0640, 0604}) {
        SCOPED_TRACE(Mode);
        Put(Name, "old");
        ASSERT_EQ(::chmod(Name.c_str(), Mode), 0);
        ASSERT_TRUE(ReplaceFile(Name, "new").Succeeded());
        EXPECT_EQ(Contents(Name), "new");
        EXPECT_EQ(Permissions(Name), Mode);
        EXPECT_EQ(Lstat(Name).st_uid, ::geteuid());
    }
    // A Mode asked for wins over the old file's.
    ASSERT_TRUE(ReplaceFile(Name, "x", 0600).Succeeded());
    EXPECT_EQ(Permissions(Name), 0600u);

    const std::optional<gid_t> Group = OtherGroup();
    if (!Group)
        GTEST_SKIP() << "no group here other than the process's own to keep";
    ASSERT_EQ(::chown(Name.c_str(), uid_t(-1), *Group), 0);
    ASSERT_EQ(::chmod(Name.c_str(), 02640), 0);
    ASSERT_TRUE(ReplaceFile(Name, "grouped").Succeeded());
    EXPECT_EQ(Lstat(Name).st_gid, *Group);
    EXPECT_EQ(Permissions(Name), 02640u);
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"SHA256SUMS"});
}

// Each case links "list" to a file somewhere else; Target is where the bytes must end up.
struct LinkCase {
    const char *Title;
    std::vector<std::pair<std::string, std::string>> Links; // name in the folder, link text
    std::string Target;
    bool TargetExists;
};

TEST(ReplaceFileTest, WritesThroughSymbolicLinks)
{
    const std::vector<LinkCase> Cases = {
        {"relative", {{"list", "sub/real"}}, "sub/real", true},
        {"absolute", {{"list", "<dir>/sub/real"}}, "sub/real", true},
        // Each relative text is read from its own link's folder.
        {"chain",
         {{"list", "sub/hop"}, {"sub/hop", "../other/hop"}, {"other/hop", "../sub/real"}},
         "sub/real",
         true},
        {"dangling", {{"list", "sub/new"}}, "sub/new", false},
    };
    for (const LinkCase &Case : Cases) {
        SCOPED_TRACE(Case.Title);
        Folder Dir;
        fs::create_directory(Dir / "sub");
        fs::create_directory(Dir / "other");
        if (Case.TargetExists) {
            Put(Dir / Case.Target, "old");
            ASSERT_EQ(::chmod((Dir / Case.Target).c_str(), 0444), 0);
        }
        std::vector<std::string> Texts;
        for (auto [Link, Text] : Case.Links) {
            if (Text.starts_with("<dir>"))
                Text = Dir / Text.substr(6);
            Texts.push_back(Text);
            ASSERT_EQ(::symlink(Text.c_str(), (Dir / Link).c_str()), 0);
        }

        ASSERT_TRUE(ReplaceFile(Dir / "list", "new").Succeeded());
        EXPECT_EQ(Contents(Dir / Case.Target), "new");
        EXPECT_FALSE(S_ISLNK(Lstat(Dir / Case.Target).st_mode));
        for (std::size_t I = 0; I < Case.Links.size(); ++I)
            EXPECT_EQ(fs::read_symlink(Dir / Case.Links[I].first).string(), Texts[I]);
        if (Case.TargetExists) {
            EXPECT_EQ(Permissions(Dir / Case.Target), 0444u);
        }
        std::size_t Count = 0;
        for (const auto &Entry : fs::recursive_directory_iterator(Dir / ""))
            Count += Entry.path().filename().string().starts_with(".");
        EXPECT_EQ(Count, 0u) << "a temporary file was left";
    }
}

TEST(ReplaceFileTest, LinksThatLeadNowhereFail)
{
    Folder Dir;
    ASSERT_EQ(::symlink("self", (Dir / "self").c_str()), 0);
    ASSERT_EQ(::symlink("b", (Dir / "a").c_str()), 0);
    ASSERT_EQ(::symlink("a", (Dir / "b").c_str()), 0);
    ASSERT_EQ(::symlink("missing/file", (Dir / "nowhere").c_str()), 0);
    // 40 links in a row are followed, as the kernel follows them; the 41st is one too many.
    for (int I = 0; I < 41; ++I)
        ASSERT_EQ(::symlink(("hop" + std::to_string(I + 1)).c_str(),
                            (Dir / ("hop" + std::to_string(I))).c_str()),
                  0);
    const std::vector<std::string> Before = Dir.Entries();

    EXPECT_EQ(ReplaceFile(Dir / "self", "x").Error, ELOOP);
    EXPECT_EQ(ReplaceFile(Dir / "a", "x").Error, ELOOP);
    EXPECT_EQ(ReplaceFile(Dir / "nowhere", "x").Error, ENOENT);
    EXPECT_EQ(ReplaceFile(Dir / "hop0", "x").Error, ELOOP);
    EXPECT_EQ(Dir.Entries().size(), Before.size());
    ASSERT_TRUE(ReplaceFile(Dir / "hop1", "x").Succeeded());
    EXPECT_EQ(Contents(Dir / "hop41"), "x");
}

// In a sticky folder that anyone may write, another user's link does not choose what is written.
TEST(ReplaceFileTest, FollowsNoStrangersLinkInASharedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a link of another user's";
    // getpwnam keeps its answer in one place that the next call overwrites.
    const struct passwd *Found = ::getpwnam("daemon");
    const std::optional<uid_t> Stranger = Found ? std::optional(Found->pw_uid) : std::nullopt;
    Found = ::getpwnam("nobody");
    const std::optional<uid_t> Owner = Found ? std::optional(Found->pw_uid) : std::nullopt;
    if (!Stranger || !Owner)
        GTEST_SKIP() << "no users daemon and nobody here";
    Folder Dir;
    const std::string Shared = Dir / "tmp";
    fs::create_directory(Shared);
    ASSERT_EQ(::chown(Shared.c_str(), *Owner, gid_t(-1)), 0);
    ASSERT_EQ(::chmod(Shared.c_str(), 01777), 0);
    Put(Dir / "victim", "precious");
    const std::string Link = Shared + "/list";
    ASSERT_EQ(::symlink((Dir / "victim").c_str(), Link.c_str()), 0);
    ASSERT_EQ(::lchown(Link.c_str(), *Stranger, gid_t(-1)), 0);

    EXPECT_EQ(ReplaceFile(Link, "new").Error, EACCES);
    EXPECT_EQ(Contents(Dir / "victim"), "precious");
    // The folder's owner may lead the way.
    ASSERT_EQ(::lchown(Link.c_str(), *Owner, gid_t(-1)), 0);
    ASSERT_TRUE(ReplaceFile(Link, "new").Succeeded());
    EXPECT_EQ(Contents(Dir / "victim"), "new");
}

// The temporary file's name fits beside any name the folder takes, up to NAME_MAX bytes.
TEST(ReplaceFileTest, WritesTheLongestNames)
{
    Folder Dir;
    for (const std::size_t Length : {248u, 255u}) {
        const std::string Name = Dir / std::string(Length - 4, 'n') + ".sha";
        for (const char *Bytes : {"new", "replaced"}) {
            ASSERT_TRUE(ReplaceFile(Name, Bytes).Succeeded()) << Length;
            EXPECT_EQ(Contents(Name), Bytes);
        }
    }
    EXPECT_EQ(Dir.Entries().size(), 2u);
}

TEST(LockForReplacingTest, RefusesAFileInUseAndHoldsTheLock)
{
    Folder Dir;
    const std::string Name = Dir / "file";
    Descriptor Held;
    EXPECT_TRUE(LockForReplacing(Name, Held).Succeeded()); // nothing there yet
    EXPECT_FALSE(Held.Valid());

    Put(Name, "x");
    ASSERT_TRUE(LockForReplacing(Name, Held).Succeeded());
    // While it is held, another careful program cannot have the file, nor can a second writer.
    const Descriptor Other = Descriptor::Open(Name.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_NE(::flock(Other.Get(), LOCK_SH | LOCK_NB), 0);
    Descriptor Second;
    const FileResult Again = LockForReplacing(Name, Second);
    EXPECT_EQ(Again.Status, FileStatus::Locked);
    EXPECT_EQ(Again.Error, EWOULDBLOCK);

    Held.Close();
    EXPECT_EQ(::flock(Other.Get(), LOCK_SH | LOCK_NB), 0);
}

// DropFromCache writes the file out and asks the system to forget its pages.
void DropFromCache(const std::string &Name)
{
    const Descriptor File = Descriptor::Open(Name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(File.Valid());
    ASSERT_EQ(::fdatasync(File.Get()), 0);
    ASSERT_EQ(::posix_fadvise(File.Get(), 0, 0, POSIX_FADV_DONTNEED), 0);
}

TEST(LockedReadFileTest, UncachedReadsSeeWhatCachedReadsSee)
{
    Folder Dir;
    const std::string Name = Dir / "file";
    std::string Bytes(10000, '\0');
    for (std::size_t I = 0; I < Bytes.size(); ++I)
        Bytes[I] = char(I * 7 + I / 251);
    Put(Name, Bytes);
    DropFromCache(Name);

    if (::sysconf(_SC_PAGESIZE) != 4096)
        GTEST_SKIP() << "the offsets below are counted in pages of 4 KiB";
    LockedReadFile File;
    ASSERT_TRUE(File.Open(Name).Succeeded());
    const auto Residence = File.InCache(0, Bytes.size());
    if (Residence != LockedReadFile::Residence::NotCached || !File.OpenUncached())
        GTEST_SKIP() << "this system or file system keeps the file cached, cannot tell, or "
                        "cannot read past its cache";

    constexpr std::size_t kAlign = LockedReadFile::kUncachedAlignment;
    const std::unique_ptr<char, decltype(&std::free)> Buffer(
        static_cast<char *>(std::aligned_alloc(kAlign, 3 * kAlign)), &std::free);
    // The whole file, then a read that runs into its end.
    ASSERT_EQ(File.ReadUncachedAt(Buffer.get(), 3 * kAlign, 0), ssize_t(Bytes.size()));
    EXPECT_EQ(std::string(Buffer.get(), Bytes.size()), Bytes);
    ASSERT_EQ(File.ReadUncachedAt(Buffer.get(), kAlign, 2 * kAlign), ssize_t(10000 - 2 * kAlign));
    EXPECT_EQ(std::string(Buffer.get(), 10000 - 2 * kAlign), Bytes.substr(2 * kAlign));
    EXPECT_EQ(File.ReadUncachedAt(Buffer.get(), kAlign, 3 * kAlign), 0);
    // Reading past the cache does not fill it.
    EXPECT_EQ(File.InCache(0, Bytes.size()), LockedReadFile::Residence::NotCached);

    // A write that sits in the cache, not yet on the disk, is what the next read gives.
    {
        const Descriptor Writer = Descriptor::Open(Name.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_EQ(::pwrite(Writer.Get(), "changed", 7, 5000), 7);
    }
    ASSERT_EQ(File.ReadUncachedAt(Buffer.get(), 2 * kAlign, 0), ssize_t(2 * kAlign));
    EXPECT_EQ(std::string(Buffer.get() + 5000, 7), "changed");

    // What a cached read brought in (and the write) counts as cached, to the page. The read is
    // made without the system's readahead, which would bring in the rest of so small a file.
    {
        const Descriptor Reader = Descriptor::Open(Name.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::posix_fadvise(Reader.Get(), 0, 0, POSIX_FADV_RANDOM), 0);
        std::string Read(kAlign, '\0');
        ASSERT_EQ(::pread(Reader.Get(), Read.data(), kAlign, 0), ssize_t(kAlign));
    }
    EXPECT_EQ(File.InCache(100, 200), LockedReadFile::Residence::Cached);
    EXPECT_EQ(File.InCache(0, 2 * kAlign), LockedReadFile::Residence::Cached);
    EXPECT_EQ(File.InCache(0, Bytes.size()), LockedReadFile::Residence::NotCached);
    EXPECT_EQ(File.InCache(2 * kAlign, 10), LockedReadFile::Residence::NotCached);
}

// Each reader's lease stands for its own file: a writer of one file ends that file's lease alone,
// at once (its open does not wait for the system's lease-break-time), and while it keeps the file
// open no new reader gets one. A writer whose write shows in the times is reported as the change.
TEST(LockedReadFileTest, LeaseTellsWritersOfItsOwnFile)
{
    Folder Dir;
    const std::string First = Dir / "first", Second = Dir / "second";
    Put(First, "one");
    Put(Second, "two");
    // A modification time long past, so that a write shows in it however fast it comes.
    const timespec Past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, First.c_str(), Past, 0), 0);
    LockedReadFile A, B;
    ASSERT_TRUE(A.Open(First).Succeeded());
    ASSERT_TRUE(B.Open(Second).Succeeded());
    if (!A.Leased() || !B.Leased())
        GTEST_SKIP() << "this file system lends no leases";
    EXPECT_FALSE(A.LeaseBreakAnnounced());

    const auto Started = std::chrono::steady_clock::now();
    Descriptor Writer = Descriptor::Open(Second.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_TRUE(Writer.Valid());
    EXPECT_LT(std::chrono::steady_clock::now() - Started, std::chrono::seconds(10));
    EXPECT_EQ(B.CheckUnchanged(Second).Status, FileStatus::BeingWritten);
    EXPECT_TRUE(A.CheckUnchanged(First).Succeeded());
    // The break is announced to every reader once; A's own lease stays.
    EXPECT_TRUE(A.LeaseBreakAnnounced());
    EXPECT_FALSE(A.LeaseBreakAnnounced());

    LockedReadFile Later;
    EXPECT_EQ(Later.Open(Second).Status, FileStatus::BeingWritten);
    Writer.Close();
    ASSERT_TRUE(Later.Open(Second).Succeeded());
    EXPECT_TRUE(Later.Leased());

    {
        const Descriptor Changer = Descriptor::Open(First.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_EQ(::pwrite(Changer.Get(), "ONE", 3, 0), 3);
    }
    EXPECT_EQ(A.CheckUnchanged(First).Status, FileStatus::Changed);
}

} // namespace

// ReadWhole reads Name whole under Limit, as the callers do: open, then read.
WholeFile ReadWhole(const std::string &Name, std::uint64_t Limit)
{
    LockedReadFile File;
    const FileResult Opened = File.Open(Name);
    EXPECT_TRUE(Opened.Succeeded()) << Name;
    return ReadWholeFile(File, Limit);
}

// Every length around the limit, on both sides of the buffer's first size: the whole file up to
// the limit, TooLarge with nothing from one byte past it.
TEST(WholeFileTest, ReadsUpToTheLimitAndNoFurther)
{
    const Folder Dir;
    constexpr std::uint64_t kLimit = 10000;
    const struct {
        std::uint64_t Size;
        std::uint64_t Limit;
        bool Fits;
    } Cases[] = {
        {0, kLimit, true},
        {1, kLimit, true},
        {kLimit - 1, kLimit, true},
        {kLimit, kLimit, true},
        {kLimit + 1, kLimit, false},
        {3 * kLimit, kLimit, false},
        {1, 0, false},
        {0, 0, true},
        {kLimit, std::numeric_limits<std::uint64_t>::max(), true},
    };
    for (const auto &Case : Cases) {
        std::string Bytes(Case.Size, '\0');
        for (std::size_t I = 0; I < Bytes.size(); ++I)
            Bytes[I] = char(I * 7 + I / 251);
        Put(Dir / "f", Bytes);
        const WholeFile Read = ReadWhole(Dir / "f", Case.Limit);
        const std::string Context = std::to_string(Case.Size) + " of " + std::to_string(Case.Limit);
        if (Case.Fits) {
            EXPECT_EQ(Read.Result.Status, FileStatus::Done) << Context;
            EXPECT_EQ(Read.Bytes, Bytes) << Context;
        } else {
            EXPECT_EQ(Read.Result.Status, FileStatus::TooLarge) << Context;
            EXPECT_EQ(Read.Result.Error, EFBIG) << Context;
            EXPECT_TRUE(Read.Bytes.empty()) << Context;
        }
    }
}

// The size at the open does not bound the read: a file that grew after it comes whole, or is
// TooLarge once it has grown past the limit; a file of the system's, of size 0, comes whole too.
TEST(WholeFileTest, ReadsToTheEndWhateverTheSizeSaid)
{
    const Folder Dir;
    const std::string Name = Dir / "growing";
    for (const std::uint64_t Limit : {std::uint64_t(1) << 20, std::uint64_t(50000)}) {
        Put(Name, "start");
        LockedReadFile File;
        ASSERT_TRUE(File.Open(Name).Succeeded());
        const std::string Grown(100000, 'g');
        std::ofstream(Name, std::ios::binary | std::ios::app) << Grown;
        const WholeFile Read = ReadWholeFile(File, Limit);
        if (Limit > Grown.size()) {
            EXPECT_EQ(Read.Result.Status, FileStatus::Done);
            EXPECT_EQ(Read.Bytes, "start" + Grown);
        } else {
            EXPECT_EQ(Read.Result.Status, FileStatus::TooLarge);
        }
    }

    LockedReadFile Status;
    ASSERT_TRUE(Status.Open("/proc/self/status").Succeeded());
    ASSERT_EQ(Status.Size(), 0u);
    const WholeFile Read = ReadWholeFile(Status, 1 << 20);
    EXPECT_EQ(Read.Result.Status, FileStatus::Done);
    EXPECT_NE(Read.Bytes.find("Name:"), std::string::npos);
}

// A watched read counts what it has read and ends Cancelled, with nothing, once it is stopped.
TEST(WholeFileTest, WatchedReadCountsAndStops)
{
    const Folder Dir;
    const std::string Name = Dir / "large";
    Put(Name, std::string(20 << 20, 'w'));
    std::atomic<std::uint64_t> Done{0};
    std::atomic<bool> Stop{false};
    LockedReadFile File;
    ASSERT_TRUE(File.Open(Name).Succeeded());
    const WholeFile Read = ReadWholeFile(File, 1 << 30, {&Done, &Stop});
    EXPECT_EQ(Read.Result.Status, FileStatus::Done);
    EXPECT_EQ(Read.Bytes.size(), std::size_t(20 << 20));
    EXPECT_EQ(Done.load(), std::uint64_t(20 << 20));

    Stop = true;
    LockedReadFile Again;
    ASSERT_TRUE(Again.Open(Name).Succeeded());
    const WholeFile Stopped = ReadWholeFile(Again, 1 << 30, {nullptr, &Stop});
    EXPECT_EQ(Stopped.Result.Status, FileStatus::Cancelled);
    EXPECT_TRUE(Stopped.Bytes.empty());
}

// A pipe has no size to start from and delivers in pieces: the stream is read whole up to the
// limit, and a byte past it makes it too large.
TEST(WholeFileTest, ReadsAStreamToItsEndWithinTheLimit)
{
    const std::string Sent(200000, 'x');
    for (const std::uint64_t Limit : {std::uint64_t(Sent.size()), std::uint64_t(Sent.size() - 1)}) {
        int Ends[2];
        ASSERT_EQ(::pipe(Ends), 0);
        Descriptor Reader(Ends[0]);
        std::thread Writer([&Sent, Out = Ends[1]] {
            std::size_t Done = 0;
            while (Done < Sent.size()) {
                const ssize_t Written = ::write(Out, Sent.data() + Done, Sent.size() - Done);
                if (Written <= 0)
                    break;
                Done += std::size_t(Written);
            }
            ::close(Out);
        });
        const WholeFile Read = ReadWholeStream(Reader.Get(), Limit);
        Reader.Close();
        Writer.join();
        if (Limit == Sent.size()) {
            EXPECT_TRUE(Read.Result.Succeeded());
            EXPECT_EQ(Read.Bytes, Sent);
        } else {
            EXPECT_EQ(Read.Result.Status, FileStatus::TooLarge);
            EXPECT_TRUE(Read.Bytes.empty());
        }
    }
}

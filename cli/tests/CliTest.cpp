// kvsha1sum beside GNU coreutils: each case runs the built program and sha1sum or sha256sum with
// the same arguments, standard input and folder, and holds standard output, standard error (GNU's
// name for itself swapped for ours) and the exit status equal. The cases where kvsha1sum knows
// more than GNU (collision attacks, FIFOs in a list, mixed lists, -r) say what it must print.

#include "Process.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The files every case may name: blanks, a backslash, a line break, a carriage return, a quote, a
// colon, bytes that are not UTF-8 and a UTF-8 name; empty, small and large enough for the
// read-ahead (512 KiB and up); a folder; and lists of them written by GNU's tools themselves.
const std::vector<std::string> kNames = {
    "plain",  "a b",     "back\\slash",  "line\nbreak", "cr\rname", "it's",
    "col:on", "lat\xe9", "utf-\xc3\xa9", "empty",       "big",
};

std::string g_Scratch;

void WriteFile(const std::string &Name, const std::string &Bytes)
{
    std::ofstream(g_Scratch + "/" + Name, std::ios::binary) << Bytes;
}

std::string ReadFile(const std::string &Path)
{
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), {}};
}

// Swapped is GNU's output with its name for itself replaced by kvsha1sum's.
std::string Swapped(std::string Text, const std::string &Tool)
{
    for (const std::string &From : {Tool + ": ", "'" + Tool + " --help'"}) {
        const std::string To = From == Tool + ": " ? "kvsha1sum: " : "'kvsha1sum --help'";
        for (std::size_t At = 0; (At = Text.find(From, At)) != std::string::npos; At += To.size())
            Text.replace(At, From.size(), To);
    }
    return Text;
}

RunResult Ours(std::vector<std::string> Args, RunRequest Request = {})
{
    Args.insert(Args.begin(), KVSHA1SUM);
    Request.Argv = std::move(Args);
    if (Request.Folder == ".")
        Request.Folder = g_Scratch;
    return RunProcess(Request);
}

RunResult Gnu(const std::string &Tool, std::vector<std::string> Args, RunRequest Request = {})
{
    Args.insert(Args.begin(), Tool);
    Request.Argv = std::move(Args);
    if (Request.Folder == ".")
        Request.Folder = g_Scratch;
    return RunProcess(Request);
}

// The GNU tools that kvsha1sum plays, each with the name that `cksum -a` and kvsha1sum -a give
// its algorithm (sha1sum is kvsha1sum without -a).
const std::vector<std::pair<std::string, std::string>> kTools = {
    {"sha1sum", "sha1"},     {"sha224sum", "sha224"}, {"sha256sum", "sha256"},
    {"sha384sum", "sha384"}, {"sha512sum", "sha512"}, {"md5sum", "md5"},
    {"b2sum", "blake2b"}};

// ExpectSame runs Tool (one of kTools, which kvsha1sum plays with -a) and kvsha1sum, given
// OursOnly before Args, and holds them equal.
void ExpectSame(const std::string &Tool, const std::vector<std::string> &Args,
                const RunRequest &Request = {}, const std::vector<std::string> &OursOnly = {})
{
    std::vector<std::string> OurArgs = OursOnly;
    OurArgs.insert(OurArgs.end(), Args.begin(), Args.end());
    for (const auto &[Name, Algorithm] : kTools)
        if (Name == Tool && Tool != "sha1sum")
            OurArgs.insert(OurArgs.begin(), "--algorithm=" + Algorithm);
    const RunResult Theirs = Gnu(Tool, Args, Request);
    const RunResult Mine = Ours(OurArgs, Request);
    ASSERT_FALSE(Mine.TimedOut);
    EXPECT_EQ(Mine.Out, Theirs.Out);
    EXPECT_EQ(Mine.Err, Swapped(Theirs.Err, Tool));
    EXPECT_EQ(Mine.Status, Theirs.Status);
    EXPECT_EQ(Mine.Signal, Theirs.Signal);
}

class Cli : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string Pattern = (fs::temp_directory_path() / "kvsha1sum-XXXXXX").string();
        ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
        g_Scratch = Pattern;
        for (std::size_t Index = 0; Index < kNames.size(); ++Index)
            WriteFile(kNames[Index], kNames[Index] == "empty" ? ""
                                     : kNames[Index] == "big"
                                         ? std::string(3 << 20, 'b') + "end"
                                         : "contents of " + kNames[Index] + "\n");
        fs::create_directory(g_Scratch + "/folder");
        WriteFile("folder/inside", "inside\n");
        for (const auto &[Tool, Algorithm] : kTools) {
            std::vector<std::string> Args = kNames;
            RunResult Listed = Gnu(Tool, Args);
            ASSERT_EQ(Listed.Status, 0) << Listed.Err;
            WriteFile(Tool + ".list", Listed.Out);
        }
        // A list with a wrong digest, missing files, a folder, improperly formatted lines, a
        // comment, a blank line, binary-mode and BSD lines and CR LF line ends.
        const std::string Good = ReadFile(g_Scratch + "/sha1sum.list");
        const std::string Zeros(40, '0');
        WriteFile("bad.list",
                  Good.substr(0, Good.find('\n') + 1) + Zeros + "  a b\n" + Zeros + "  missing\n" +
                      Zeros + "  missing too\n" + "# a comment\n\n" + Zeros + "  folder\n" +
                      "not a checksum line\n" + Zeros + "x  short\n" +
                      "SHA1 (empty) = " + "da39a3ee5e6b4b0d3255bfef95601890afd80709\r\n");
        WriteFile("missing.list", Zeros + "  missing\n");
        WriteFile("garbage.list", "garbage\nmore garbage\n");
    }
    static void TearDownTestSuite() { fs::remove_all(g_Scratch); }
};

TEST_F(Cli, PrintsWhatGnuPrints)
{
    std::vector<std::string> Files = kNames;
    Files.insert(Files.end(), {"missing", "folder", "plain"});
    for (const auto &[Tool, Algorithm] : kTools)
        for (const std::vector<std::string> &Options : std::vector<std::vector<std::string>>{
                 {}, {"--tag"}, {"-b"}, {"-z"}, {"--tag", "-z"}}) {
            SCOPED_TRACE(Tool + " " + (Options.empty() ? "" : Options[0]));
            std::vector<std::string> Args = Options;
            Args.insert(Args.end(), Files.begin(), Files.end());
            ExpectSame(Tool, Args);
        }
}

TEST_F(Cli, QuotesNamesAsGnuInEveryLocale)
{
    for (const char *Locale : {"LC_ALL=C", "LC_ALL=C.UTF-8"}) {
        SCOPED_TRACE(Locale);
        RunRequest Request;
        Request.Environment = {Locale};
        ExpectSame("sha1sum",
                   {"no such", "it's gone", "it's:x", "tab\there", "\nlead", "trail\n", "#x", "x#",
                    "{", "~y", "a=b", "q?", "@home", "lat\xe9x", "\xc3\xa9 x", "\xc3", "del\x7f",
                    "$'x'", ""},
                   Request);
    }
}

TEST_F(Cli, ReadsStandardInput)
{
    // Lengths around the block and the padding's edges, and one past the read buffer.
    for (const std::size_t Length : {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 300000}) {
        SCOPED_TRACE(Length);
        RunRequest Request;
        Request.Stdin = std::string(Length, 'x');
        ExpectSame("sha1sum", {}, Request);
        ExpectSame("sha256sum", {"-", "plain", "-"}, Request);
    }
}

TEST_F(Cli, ChecksAsGnuWithEveryOption)
{
    const std::vector<std::vector<std::string>> Options = {{},
                                                           {"--quiet"},
                                                           {"--status"},
                                                           {"--warn"},
                                                           {"--strict"},
                                                           {"--ignore-missing"},
                                                           {"--quiet", "--warn", "--strict"},
                                                           {"--status", "--ignore-missing"}};
    for (const std::vector<std::string> &Extra : Options)
        for (const std::vector<std::string> &Lists :
             std::vector<std::vector<std::string>>{{"sha1sum.list"},
                                                   {"bad.list"},
                                                   {"missing.list", "sha1sum.list"},
                                                   {"garbage.list"},
                                                   {"no-such.list", "bad.list"}}) {
            SCOPED_TRACE((Extra.empty() ? "" : Extra[0]) + " " + Lists[0]);
            std::vector<std::string> Args = {"-c"};
            Args.insert(Args.end(), Extra.begin(), Extra.end());
            Args.insert(Args.end(), Lists.begin(), Lists.end());
            ExpectSame("sha1sum", Args);
        }
    // Each algorithm's own list, as its GNU tool wrote it.
    for (const auto &[Tool, Algorithm] : kTools)
        ExpectSame(Tool, {"-c", Tool + ".list"});
    RunRequest FromInput;
    FromInput.Stdin = ReadFile(g_Scratch + "/bad.list");
    ExpectSame("sha1sum", {"--check"}, FromInput);
    ExpectSame("sha1sum", {"-c", "-"}, FromInput);
}

TEST_F(Cli, RefusesOptionsAsGnu)
{
    for (const std::vector<std::string> &Args :
         std::vector<std::vector<std::string>>{{"-x"},
                                               {"--frobnicate"},
                                               {"--st"},
                                               {"--check=yes"},
                                               {"--status", "plain"},
                                               {"--warn", "plain"},
                                               {"--quiet", "plain"},
                                               {"--strict", "plain"},
                                               {"--ignore-missing", "plain"},
                                               {"--tag", "-c", "sha1sum.list"},
                                               {"--tag", "-t", "plain"},
                                               {"-z", "-c", "sha1sum.list"},
                                               {"-b", "-c", "sha1sum.list"}}) {
        SCOPED_TRACE(Args[0]);
        ExpectSame("sha1sum", Args);
    }
    for (const std::vector<std::string> &Args : std::vector<std::vector<std::string>>{
             {"-a", "md4", "plain"}, {"-j", "0", "plain"}, {"--jobs"}, {"-r", "-c", "x"}}) {
        const RunResult Mine = Ours(Args);
        EXPECT_EQ(Mine.Status, 1);
        EXPECT_TRUE(Mine.Out.empty());
        EXPECT_TRUE(Mine.Err.ends_with("\nTry 'kvsha1sum --help' for more information.\n"))
            << Mine.Err;
        EXPECT_EQ(std::count(Mine.Err.begin(), Mine.Err.end(), '\n'), 2) << Mine.Err;
    }
}

TEST_F(Cli, WriteErrorsAreNeverSilent)
{
    for (const StdoutKind Kind : {StdoutKind::Closed, StdoutKind::Full, StdoutKind::ClosedPipe,
                                  StdoutKind::ClosedPipeIgn}) {
        SCOPED_TRACE(int(Kind));
        RunRequest Request;
        Request.Stdout = Kind;
        // GNU's message gives the system's reason for some failures and not for others; ours
        // always does.
        for (const std::vector<std::string> &Args :
             std::vector<std::vector<std::string>>{{"plain", "big"}, {"-c", "sha1sum.list"}}) {
            const RunResult Theirs = Gnu("sha1sum", Args, Request);
            const RunResult Mine = Ours(Args, Request);
            EXPECT_EQ(Mine.Status, Theirs.Status);
            EXPECT_EQ(Mine.Signal, Theirs.Signal);
            if (Theirs.Err.empty())
                EXPECT_EQ(Mine.Err, "");
            else
                EXPECT_TRUE(Mine.Err.starts_with("kvsha1sum: write error: ")) << Mine.Err;
            EXPECT_EQ(std::count(Mine.Err.begin(), Mine.Err.end(), '\n'),
                      std::count(Theirs.Err.begin(), Theirs.Err.end(), '\n'));
        }
    }
}

// The public SHA-1 collisions: GNU prints their digests and passes their checks, kvsha1sum fails
// every SHA-1 check of them and says what they hold when it prints, read from a file (the list
// run) or from standard input (the stream); SHA-256 has nothing to say about them.
TEST_F(Cli, RefusesSha1CollisionFiles)
{
    for (const char *Name : {"shattered-1-head320.bin", "shattered-2-head320.bin",
                             "sha-mbles-1.bin", "sha-mbles-2.bin"}) {
        SCOPED_TRACE(Name);
        const std::string Fixture = std::string(KVSHA1_COLLISION_FIXTURES) + "/" + Name;
        const RunResult Theirs = Gnu("sha1sum", {Fixture});
        ASSERT_EQ(Theirs.Status, 0);
        RunResult Mine = Ours({Fixture});
        EXPECT_EQ(Mine.Out, Theirs.Out);
        EXPECT_EQ(Mine.Err, "kvsha1sum: " + Fixture + ": holds a SHA-1 collision attack\n");
        EXPECT_EQ(Mine.Status, 1);

        RunRequest Piped;
        Piped.Stdin = ReadFile(Fixture);
        Mine = Ours({}, Piped);
        EXPECT_EQ(Mine.Err, "kvsha1sum: -: holds a SHA-1 collision attack\n");
        EXPECT_EQ(Mine.Status, 1);

        RunRequest ListIn;
        ListIn.Stdin = Theirs.Out;
        Mine = Ours({"-c"}, ListIn);
        EXPECT_EQ(Mine.Out, Fixture + ": FAILED (SHA-1 collision attack)\n");
        EXPECT_EQ(Mine.Err, "kvsha1sum: WARNING: 1 computed checksum did NOT match\n");
        EXPECT_EQ(Mine.Status, 1);

        ExpectSame("sha256sum", {Fixture});
    }
}

// A list of SHA-1, SHA-256 and SHA-512 lines: the first two are checked, the third is counted
// apart; -a narrows the check to one algorithm.
TEST_F(Cli, ChecksMixedLists)
{
    const std::string Sha1 = ReadFile(g_Scratch + "/sha1sum.list");
    const std::string Sha256 = ReadFile(g_Scratch + "/sha256sum.list");
    const RunResult Sha512 = Gnu("sha512sum", {"plain"});
    WriteFile("mixed.list", Sha1.substr(0, Sha1.find('\n') + 1) + Sha512.Out +
                                Sha256.substr(Sha256.find('\n') + 1));
    std::string AllOk;
    for (const std::string &Name : kNames)
        AllOk += (Name.find('\n') != std::string::npos ? "\\line\\nbreak" : Name) + ": OK\n";
    const std::string Unchecked =
        "kvsha1sum: WARNING: 1 line uses an algorithm that is not checked\n";

    RunResult Mine = Ours({"-c", "mixed.list"});
    EXPECT_EQ(Mine.Out, AllOk);
    EXPECT_EQ(Mine.Err, Unchecked);
    EXPECT_EQ(Mine.Status, 0);

    Mine = Ours({"-c", "--strict", "--warn", "mixed.list"});
    EXPECT_EQ(Mine.Err, "kvsha1sum: mixed.list: 2: SHA-512 checksum line, of an algorithm that is "
                        "not checked\n" +
                            Unchecked);
    EXPECT_EQ(Mine.Status, 1);

    Mine = Ours({"-c", "-a", "sha1", "mixed.list"});
    EXPECT_EQ(Mine.Out, "plain: OK\n");
    EXPECT_EQ(Mine.Err, "kvsha1sum: WARNING: 11 lines use an algorithm that is not checked\n");
    EXPECT_EQ(Mine.Status, 0);
}

// A list that names a FIFO with no writer and a device is answered at once, never read.
TEST_F(Cli, ListedFifoIsRefusedNotWaitedFor)
{
    ASSERT_EQ(::mkfifo((g_Scratch + "/fifo").c_str(), 0600), 0);
    WriteFile("fifo.list",
              std::string(40, '0') + "  fifo\n" + std::string(40, '0') + "  /dev/zero\n");
    RunRequest Request;
    Request.Limit = std::chrono::seconds(10);
    const RunResult Mine = Ours({"-c", "fifo.list"}, Request);
    ASSERT_FALSE(Mine.TimedOut);
    EXPECT_EQ(Mine.Out, "fifo: FAILED open or read\n/dev/zero: FAILED open or read\n");
    EXPECT_EQ(Mine.Err, "kvsha1sum: fifo: not a regular file\n"
                        "kvsha1sum: /dev/zero: not a regular file\n"
                        "kvsha1sum: WARNING: 2 listed files could not be read\n");
    EXPECT_EQ(Mine.Status, 1);
    fs::remove(g_Scratch + "/fifo");
}

// -r walks as the list window walks: sorted as bytes, a link to a folder inside listed once under
// the folder's own name, links out of the tree, in a circle or to nothing left out; each name is
// the folder as given, a slash and the path below. The digests are GNU's for those names.
TEST_F(Cli, RecursesAsTheListWindowWalks)
{
    const std::string Tree = g_Scratch + "/tree";
    fs::create_directories(Tree + "/sub");
    fs::create_directories(g_Scratch + "/outside");
    WriteFile("tree/x", "x\n");
    WriteFile("tree/sub/y", "y\n");
    WriteFile("tree/B", "upper case sorts first\n");
    WriteFile("outside/o", "o\n");
    fs::create_directory_symlink("sub", Tree + "/link-to-sub");
    fs::create_symlink("x", Tree + "/link-to-x");
    fs::create_directory_symlink("../outside", Tree + "/link-out");
    fs::create_directory_symlink("..", Tree + "/sub/up");
    fs::create_symlink("nowhere", Tree + "/dangling");
    for (const std::string Given : {"tree", "tree/"}) {
        const RunResult Theirs =
            Gnu("sha1sum", {"tree/B", "tree/link-to-x", "tree/sub/y", "tree/x", "plain"});
        const RunResult Mine = Ours({"-r", Given, "plain"});
        EXPECT_EQ(Mine.Out, Theirs.Out);
        EXPECT_EQ(Mine.Err, "");
        EXPECT_EQ(Mine.Status, 0);
    }
    fs::remove_all(Tree);
    fs::remove_all(g_Scratch + "/outside");
}

// A file that the user may not read, beside GNU; root reads every file, so there is nothing to
// see then.
TEST_F(Cli, UnreadableFilesAsGnu)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, who may read every file";
    WriteFile("locked away", "secret\n");
    fs::permissions(g_Scratch + "/locked away", fs::perms::none);
    WriteFile("unreadable.list", std::string(40, '0') + "  locked away\n");
    ExpectSame("sha1sum", {"plain", "locked away", "empty"});
    ExpectSame("sha1sum", {"-c", "unreadable.list"});
    fs::remove(g_Scratch + "/locked away");
}

// Many files of many sizes come out in the list's order however many are read at once.
TEST_F(Cli, KeepsTheOrderWithAnyNumberOfJobs)
{
    fs::create_directory(g_Scratch + "/many");
    std::vector<std::string> Names;
    for (int Index = 0; Index < 300; ++Index) {
        Names.push_back("many/" + std::to_string(Index));
        // Every seventh one large, so that later small ones are done first.
        WriteFile(Names.back(), std::string(Index % 7 == 0 ? 700000 : Index, char(Index)));
    }
    const RunResult Listed = Gnu("sha256sum", Names);
    WriteFile("many.list", Listed.Out);
    for (const char *Jobs : {"1", "3", "64"}) {
        SCOPED_TRACE(Jobs);
        ExpectSame("sha256sum", Names, {}, {"-j", Jobs});
        ExpectSame("sha256sum", {"-c", "many.list"}, {}, {"--jobs", Jobs});
    }
    fs::remove_all(g_Scratch + "/many");
}

// Every long option is in --help and in the manual page.
TEST_F(Cli, HelpAndManualListEveryOption)
{
    const RunResult Help = Ours({"--help"});
    EXPECT_EQ(Help.Status, 0);
    const std::string Manual = ReadFile(KVSHA1SUM_MANUAL);
    for (const std::string Option :
         {"algorithm", "binary", "check", "ignore-missing", "jobs", "quiet", "recursive", "status",
          "strict", "tag", "text", "warn", "zero", "keyring", "help", "version"}) {
        EXPECT_NE(Help.Out.find("--" + Option), std::string::npos) << Option;
        std::string Escaped = "\\-\\-" + Option;
        for (std::size_t At = 4; (At = Escaped.find('-', At)) != std::string::npos; At += 3)
            Escaped.replace(At, 1, "\\-");
        EXPECT_NE(Manual.find(Escaped), std::string::npos) << Escaped;
    }
    const RunResult Version = Ours({"--version"});
    EXPECT_TRUE(Version.Out.starts_with("kvsha1sum (KV-SHA1) ")) << Version.Out;
}

} // namespace

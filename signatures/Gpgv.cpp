#include "signatures/Gpgv.h"

#include "fileio/FileAccess.h"
#include "fileio/ReplaceFile.h"
#include "fileio/WholeFile.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// A run that has not ended after this long is stuck (a keyring on a hung network disk, say).
constexpr std::chrono::seconds kLongestRun{60};
// gpgv's own words are shown only where it came to no verdict: a few lines.
constexpr std::uint64_t kLongestMessages = 64 * 1024;
// The signed text of an inline-signed list is no larger than the list, which is read whole.
constexpr std::uint64_t kLongestSignedText = std::uint64_t(2) << 30;

// TemporaryHome is an empty folder of the run's own, removed with all it holds when it goes.
class TemporaryHome {
public:
    TemporaryHome()
    {
        std::error_code Error;
        std::string Pattern =
            (std::filesystem::temp_directory_path(Error) / "kvsha1-gpgv-XXXXXX").string();
        if (Error)
            Pattern = "/tmp/kvsha1-gpgv-XXXXXX";
        // mkdtemp makes it for the user alone (0700), as gpgv wants its home.
        if (::mkdtemp(Pattern.data()))
            m_path = Pattern;
    }
    ~TemporaryHome()
    {
        std::error_code Ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, Ignored);
    }
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    bool ok() const { return !m_path.empty(); }
    std::string operator/(const char *Name) const { return m_path + '/' + Name; }
    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};

// ReadBack reads a file that gpgv wrote; empty when there is none.
std::string ReadBack(const std::string &Name, std::uint64_t Limit)
{
    LockedReadFile File;
    if (!File.Open(Name).Succeeded())
        return {};
    WholeFile Whole = ReadWholeFile(File, Limit);
    return Whole.Result.Succeeded() ? std::move(Whole.Bytes) : std::string();
}

struct Child {
    int Error = 0; // errno when it could not start
    std::string Status;
};

// ReadUntilEnd collects what Pipe brings until its writer closes it or Deadline passes; false on
// the deadline.
bool ReadUntilEnd(int Pipe, std::string &Out, std::chrono::steady_clock::time_point Deadline)
{
    char Buffer[4096];
    for (;;) {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
            Deadline - std::chrono::steady_clock::now());
        if (Left.count() <= 0)
            return false;
        pollfd Wait{Pipe, POLLIN, 0};
        const int Ready = ::poll(&Wait, 1, int(Left.count()));
        if (Ready < 0 && errno == EINTR)
            continue;
        if (Ready <= 0)
            return Ready == 0 ? false : true;
        const ssize_t N = ::read(Pipe, Buffer, sizeof Buffer);
        if (N > 0)
            Out.append(Buffer, std::size_t(N));
        else if (N == 0 || errno != EINTR)
            return true;
    }
}

// Spawn runs Argv (Argv[0] an absolute name) with standard input from /dev/null, standard output
// (the status lines) into a pipe and standard error into Messages, and waits for it to end.
Child Spawn(const std::vector<std::string> &Argv, const std::string &Messages)
{
    Child Result;
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0) {
        Result.Error = errno;
        return Result;
    }
    Descriptor Reader(Pipe[0]);
    Descriptor Writer(Pipe[1]);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&Actions, Writer.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, Messages.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char *> Args;
    for (const std::string &A : Argv)
        Args.push_back(const_cast<char *>(A.c_str()));
    Args.push_back(nullptr);
    char Locale[] = "LC_ALL=C";
    char *Environment[] = {Locale, nullptr};
    pid_t Pid = -1;
    const int Spawned = ::posix_spawn(&Pid, Args[0], &Actions, nullptr, Args.data(), Environment);
    posix_spawn_file_actions_destroy(&Actions);
    Writer.Close();
    if (Spawned != 0) {
        Result.Error = Spawned;
        return Result;
    }
    if (!ReadUntilEnd(Reader.Get(), Result.Status, std::chrono::steady_clock::now() + kLongestRun))
        ::kill(Pid, SIGKILL);
    int Ignored = 0;
    while (::waitpid(Pid, &Ignored, 0) < 0 && errno == EINTR) {
    }
    return Result;
}

// Trimmed is gpgv's messages without the empty lines at their end.
std::string Trimmed(std::string Text)
{
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == ' '))
        Text.pop_back();
    return Text;
}

} // namespace

GpgvOutcome RunGpgv(const GpgvRequest &Request)
{
    GpgvOutcome Outcome;
    SignatureVerdict &Verdict = Outcome.Verdict;
    if (::access(Request.Program.c_str(), X_OK) != 0) {
        Verdict.State = SignatureState::GpgvMissing;
        Verdict.Error = errno;
        return Outcome;
    }
    TemporaryHome Home;
    const bool Inline = Request.Signature.empty();
    const std::string Keyring = Home / "keyring.gpg", Signature = Home / "signature",
                      Data = Home / "data", Signed = Home / "signed", Messages = Home / "messages";
    FileResult Written = Home.ok() ? ReplaceFile(Keyring, Request.Keyring, 0600)
                                   : FileResult::Fail(errno ? errno : EIO);
    if (Written.Succeeded() && !Inline)
        Written = ReplaceFile(Signature, Request.Signature, 0600);
    if (Written.Succeeded())
        Written = ReplaceFile(Data, Request.Data, 0600);
    if (!Written.Succeeded()) {
        Verdict.State = SignatureState::Failed;
        Verdict.Error = Written.Error;
        return Outcome;
    }
    // With a keyring given, gpgv reads no keyring of its home; SHA-1 is refused by name, and the
    // status lines are checked for it again.
    std::vector<std::string> Argv = {Request.Program, "--homedir", Home.path(), "--status-fd", "1",
                                     "--weak-digest", "SHA1",      "--keyring", Keyring};
    if (Inline)
        Argv.insert(Argv.end(), {"--output", Signed, "--", Data});
    else
        Argv.insert(Argv.end(), {"--", Signature, Data});
    const Child Run = Spawn(Argv, Messages);
    if (Run.Error != 0) {
        Verdict.State = Run.Error == ENOENT ? SignatureState::GpgvMissing : SignatureState::Failed;
        Verdict.Error = Run.Error;
        return Outcome;
    }
    Verdict = ParseStatusLines(Run.Status);
    if (Verdict.State == SignatureState::Failed)
        Verdict.Detail = Trimmed(ReadBack(Messages, kLongestMessages));
    if (Inline)
        Outcome.SignedText = ReadBack(Signed, kLongestSignedText);
    return Outcome;
}

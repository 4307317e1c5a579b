/*
 * Forks a child whose standard descriptors are pipes or the output the request names, then serves
 * the pipes from one poll loop in the parent. RunProcess makes the pipes and ChildSide turns the
 * forked copy into the program. The loop feeds input and gathers output until both outputs reach
 * end of file or the time limit passes. A descriptor set to -1 counts as closed from then on. The
 * child is reaped last, which tells how it ended.
 */
#include "Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Does not return: it ends in execvp or _exit, so the forked copy never runs the parent's part.
// The dup2 copies lack close-on-exec and survive into the program.
void ChildSide(const RunRequest &Request, int In, int Out, int Err)
{
    ::dup2(In, 0);
    ::dup2(Err, 2);
    switch (Request.Stdout) {
    case StdoutKind::Pipe:
    case StdoutKind::ClosedPipe:
    case StdoutKind::ClosedPipeIgn:
        ::dup2(Out, 1);
        break;
    case StdoutKind::Closed:
        ::close(1);
        break;
    case StdoutKind::Full:
        ::dup2(::open("/dev/full", O_WRONLY), 1);
        break;
    }
    // An ignored signal stays ignored across exec, and RunProcess ignores SIGPIPE in the parent,
    // so a later child would inherit that without this reset.
    std::signal(SIGPIPE, Request.Stdout == StdoutKind::ClosedPipeIgn ? SIG_IGN : SIG_DFL);
    for (const std::string &Setting : Request.Environment)
        ::putenv(const_cast<char *>(Setting.c_str()));
    if (::chdir(Request.Folder.c_str()) != 0)
        ::_exit(126);
    std::vector<char *> Argv;
    for (const std::string &Argument : Request.Argv)
        Argv.push_back(const_cast<char *>(Argument.c_str()));
    Argv.push_back(nullptr);
    ::execvp(Argv[0], Argv.data());
    ::_exit(127);
}

} // namespace

RunResult RunProcess(const RunRequest &Request)
{
    int In[2], Out[2], Err[2];
    // Close-on-exec drops the child's copy of In[1]; with it open, the program would never see the
    // end of its own input.
    if (::pipe2(In, O_CLOEXEC) != 0 || ::pipe2(Out, O_CLOEXEC) != 0 || ::pipe2(Err, O_CLOEXEC) != 0)
        std::abort();
    const pid_t Child = ::fork();
    if (Child == 0)
        ChildSide(Request, In[0], Out[1], Err[1]);
    ::close(In[0]);
    ::close(Out[1]);
    ::close(Err[1]);
    if (Request.Stdout == StdoutKind::ClosedPipe || Request.Stdout == StdoutKind::ClosedPipeIgn) {
        ::close(Out[0]);
        Out[0] = -1;
    }
    // Writing to a child that has stopped reading must fail with EPIPE, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    RunResult Result;
    std::size_t Written = 0;
    if (Request.Stdin.empty()) {
        ::close(In[1]);
        In[1] = -1;
    }
    const auto Deadline = std::chrono::steady_clock::now() + Request.Limit;
    while (Out[0] >= 0 || Err[0] >= 0) {
        pollfd Watched[3] = {{Out[0], POLLIN, 0}, {Err[0], POLLIN, 0}, {In[1], POLLOUT, 0}};
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
            Deadline - std::chrono::steady_clock::now());
        // Checked before poll because a negative timeout would wait without limit.
        if (Left.count() <= 0) {
            Result.TimedOut = true;
            ::kill(Child, SIGKILL);
            break;
        }
        if (::poll(Watched, 3, int(Left.count())) < 0 && errno != EINTR)
            break;
        for (int Which = 0; Which < 2; ++Which) {
            int &Descriptor = Which == 0 ? Out[0] : Err[0];
            // A hang-up without data also sets revents; the read then gives 0 and closes this end.
            if (Descriptor < 0 || Watched[Which].revents == 0)
                continue;
            char Buffer[65536];
            const ssize_t Got = ::read(Descriptor, Buffer, sizeof Buffer);
            if (Got <= 0) {
                ::close(Descriptor);
                Descriptor = -1;
            } else {
                (Which == 0 ? Result.Out : Result.Err).append(Buffer, std::size_t(Got));
            }
        }
        if (In[1] >= 0 && Watched[2].revents != 0) {
            const ssize_t Put =
                ::write(In[1], Request.Stdin.data() + Written, Request.Stdin.size() - Written);
            if (Put > 0)
                Written += std::size_t(Put);
            if (Put <= 0 || Written == Request.Stdin.size()) {
                ::close(In[1]);
                In[1] = -1;
            }
        }
    }
    for (const int Descriptor : {Out[0], Err[0], In[1]})
        if (Descriptor >= 0)
            ::close(Descriptor);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    if (WIFEXITED(Status))
        Result.Status = WEXITSTATUS(Status);
    else if (WIFSIGNALED(Status))
        Result.Signal = WTERMSIG(Status);
    return Result;
}

// TempFolder is a folder of one test's own, removed with all it holds when the test ends, also
// when the test made parts of it unreadable. Names are bytes, as the kernel takes them; the
// folder can run another program inside it, in the C locale, for a test that sets a tool of
// another product against what the program wrote.

#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char **environ;

struct CommandOutput {
    int Status = -1;    // the exit status, -1 when the program did not run or end normally
    std::string Output; // standard output and error, as they came
};

class TempFolder {
public:
    TempFolder()
    {
        std::string Pattern = (std::filesystem::temp_directory_path() / "kvsha1-XXXXXX").string();
        if (::mkdtemp(Pattern.data()))
            m_path = Pattern;
    }
    ~TempFolder()
    {
        if (m_path.empty())
            return;
        MakeRemovable(m_path);
        std::error_code Ignored;
        std::filesystem::remove_all(m_path, Ignored);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    bool ok() const { return !m_path.empty(); }
    const std::string &path() const { return m_path; }
    std::string operator/(std::string_view Name) const { return m_path + "/" + std::string(Name); }

    // write creates or replaces the file Name (relative, its folders made as needed) with
    // Contents; false unless every byte was written.
    bool write(std::string_view Name, std::string_view Contents) const
    {
        const std::string Path = *this / Name;
        std::error_code Ignored;
        std::filesystem::create_directories(std::filesystem::path(Path).parent_path(), Ignored);
        const int File = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (File < 0)
            return false;
        const bool Written =
            ::write(File, Contents.data(), Contents.size()) == ssize_t(Contents.size());
        return ::close(File) == 0 && Written;
    }

    // run runs the program Arguments[0], found on PATH, with Arguments, inside this folder and
    // with LC_ALL=C, so that its messages are the untranslated ones, and waits for it.
    CommandOutput run(const std::vector<std::string> &Arguments) const
    {
        std::vector<char *> Argv;
        for (const std::string &A : Arguments)
            Argv.push_back(const_cast<char *>(A.c_str()));
        Argv.push_back(nullptr);
        std::vector<std::string> Settings = {"LC_ALL=C"};
        for (char **E = environ; *E; ++E)
            if (std::strncmp(*E, "LC_ALL=", 7) != 0)
                Settings.push_back(*E);
        std::vector<char *> Envp;
        for (std::string &S : Settings)
            Envp.push_back(S.data());
        Envp.push_back(nullptr);

        CommandOutput Result;
        int Pipe[2];
        if (::pipe2(Pipe, O_CLOEXEC) != 0)
            return Result;
        const pid_t Child = ::fork();
        if (Child == 0) {
            ::dup2(Pipe[1], STDOUT_FILENO);
            ::dup2(Pipe[1], STDERR_FILENO);
            if (::chdir(m_path.c_str()) == 0)
                ::execvpe(Argv[0], Argv.data(), Envp.data());
            ::_exit(127);
        }
        ::close(Pipe[1]);
        char Buffer[4096];
        for (ssize_t N; (N = ::read(Pipe[0], Buffer, sizeof Buffer)) != 0;) {
            if (N > 0)
                Result.Output.append(Buffer, std::size_t(N));
            else if (errno != EINTR)
                break;
        }
        ::close(Pipe[0]);
        int Status = 0;
        if (Child > 0 && ::waitpid(Child, &Status, 0) == Child && WIFEXITED(Status))
            Result.Status = WEXITSTATUS(Status);
        return Result;
    }

private:
    // MakeRemovable gives the owner every right on each folder below Path, which a test may have
    // taken away to see how the program treats an unreadable folder.
    static void MakeRemovable(const std::string &Path)
    {
        std::error_code Error;
        std::filesystem::permissions(Path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, Error);
        for (std::filesystem::directory_iterator It(Path, Error), End; !Error && It != End;
             It.increment(Error))
            if (!It->is_symlink(Error) && It->is_directory(Error))
                MakeRemovable(It->path().string());
    }

    std::string m_path;
};

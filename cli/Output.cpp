/*
 * Collects standard output in one buffer and sends messages straight to standard error, both
 * through WriteAll. Each message passes through line, which flushes the buffer first; a failure in
 * that flush is only stored, for the caller to find through failed or flush.
 */
#include "cli/Output.h"

#include "cli/Quote.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Past this, the buffer is written out: a few hundred lines per system call.
constexpr std::size_t kFlushAt = 64 << 10;

// write may take only part of the text, so the rest is offered again; a call broken off by a
// signal is repeated.
bool WriteAll(int Descriptor, std::string_view Text)
{
    while (!Text.empty()) {
        const ssize_t Written = ::write(Descriptor, Text.data(), Text.size());
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0)
            return false;
        Text.remove_prefix(std::size_t(Written));
    }
    return true;
}

} // namespace

void HoldStandardDescriptors()
{
    // Upward order matters: when 1 is tested, 0 is already taken, so open cannot return it.
    for (int Descriptor = 0; Descriptor <= 2; ++Descriptor) {
        if (::fcntl(Descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open takes the lowest free number, which is this one.
        const int Held = ::open("/dev/null", (Descriptor == 0 ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (Held >= 0 && Held != Descriptor)
            ::close(Held);
    }
}

void Output::write(std::string_view Text)
{
    m_Buffer += Text;
    if (m_Buffer.size() >= kFlushAt)
        flush();
}

bool Output::flush()
{
    // The first error stays: later calls write nothing and give false, yet still empty the buffer
    // so it cannot grow.
    if (m_Error == 0 && !m_Buffer.empty() && !WriteAll(STDOUT_FILENO, m_Buffer))
        m_Error = errno != 0 ? errno : EIO;
    m_Buffer.clear();
    return m_Error == 0;
}

void Output::message(std::string_view Text)
{
    line(std::string(kProgramName) + ": " + std::string(Text));
}

void Output::line(std::string_view Text)
{
    flush();
    std::string Line(Text);
    Line += '\n';
    // Nothing more to do when standard error fails too.
    (void)WriteAll(STDERR_FILENO, Line);
}

void Output::nameMessage(std::string_view Name, std::string_view Text)
{
    std::string Line = QuoteName(Name);
    Line += ": ";
    Line += Text;
    message(Line);
}

std::string WriteErrorText(int Error)
{
    return "write error: " + ReasonText(Error);
}

std::string ReasonText(int Error)
{
    // Copied into a string, because a later strerror call may overwrite its text.
    return std::strerror(Error);
}

std::string QuotedArgument(std::string_view Argument)
{
    return "'" + std::string(Argument) + "'";
}

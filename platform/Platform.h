// What the program asks of the operating system and of Qt's application object, in one place:
// the command line, the regional locale, the tick counter, the test for an existing file and its
// size, and the path of the program's own file.
// Everything above this layer is written against these functions, so tests can set the command
// line and the environment and see the program follow.

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace platform {

// commandLineParameterBytes returns the program's parameters without its own path, already split
// and unquoted by the shell or the file manager, as the bytes the program was given: a file name
// that is not valid UTF-8 stays the name of that file. Qt's own options (-platform, -style, ...)
// are not among them. Empty before rememberCommandLine and without a QCoreApplication.
QList<QByteArray> commandLineParameterBytes();

// commandLineParameters returns the same parameters as text, decoded as file names are
// (QFile::decodeName): bytes that are not UTF-8 become replacement characters, so this form serves
// to compare with switches and to show, never to name a file.
QStringList commandLineParameters();

// rememberCommandLine keeps the command line that the application object has left after taking
// its own options out of it: call it with the argc and argv that the QApplication constructor has
// updated. Qt's arguments() keeps only a decoded copy, which cannot give the bytes back.
void rememberCommandLine(int argc, const char *const *argv);

// setCommandLineParameters and setCommandLineParameterBytes replace what both functions above
// return; std::nullopt goes back to the real command line. For tests, which cannot restart the
// application object. Text is encoded as file names are (QFile::encodeName).
void setCommandLineParameters(std::optional<QStringList> Parameters);
void setCommandLineParameterBytes(std::optional<QList<QByteArray>> Parameters);

// regionalLocaleName returns the locale that governs number formats, read from the environment at
// every call: the first non-empty of LC_ALL, LC_NUMERIC and LANG (glibc's order for the numeric
// category). Empty when none is set.
QString regionalLocaleName();

// isSwedishSwedenLocale tells whether a locale name is Swedish as used in Sweden: language "sv",
// territory "SE", any codeset or modifier. sv_FI, a bare "sv", C and POSIX are not.
bool isSwedishSwedenLocale(const QString &Name);

// regionalDecimalSeparator returns the decimal separator of the regional locale, "." when none can
// be read.
QString regionalDecimalSeparator();

// tickCount returns CLOCK_MONOTONIC in milliseconds, truncated to 32 bits, so that the difference
// of two readings wraps like the counter it stands in for.
std::uint32_t tickCount();

// fileExists tells whether Name, the bytes the kernel sees, is an existing path that, after
// following symbolic links, is a regular file. Directories, FIFOs, sockets and devices do not
// count: reading them may never end. It takes bytes only, so that a name shown with replacement
// characters cannot be tested, and then opened, as if it were the file's name.
bool fileExists(const QByteArray &Name);

// isOpenDescriptor tells whether the file descriptor Descriptor is open. A program started with
// its standard output closed finds the next file that it opens under that number, so the question
// must be asked before anything else is opened.
bool isOpenDescriptor(int Descriptor);

// fileSize gives the size in bytes of the regular file that Name leads to, as fileExists finds
// files; std::nullopt where fileExists would say false.
std::optional<std::uint64_t> fileSize(const QByteArray &Name);

// isProgramOnPath tells whether a shell would find the program Name (a bare name, no slash) in
// one of the folders of $PATH, read afresh at every call: an executable file that is not a folder.
// An empty entry of $PATH stands for the working folder, as for the shell.
bool isProgramOnPath(const QByteArray &Name);

// runningExecutablePath returns the full path, symbolic links resolved, that the running program's
// file has at this moment: it follows the file when it is renamed or moved while the program runs
// (QCoreApplication::applicationFilePath keeps the path of its first call). The path is the
// kernel's bytes, which need not be UTF-8. std::nullopt when the file has been deleted or replaced
// since the program started, so that no path leads to this program any more.
std::optional<QByteArray> runningExecutablePath();

} // namespace platform

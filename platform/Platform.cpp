#include "platform/Platform.h"

#include "fileio/FileAccess.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {
namespace {
std::optional<QList<QByteArray>> RememberedParameters;
std::optional<QList<QByteArray>> ParametersOverride;
} // namespace

QList<QByteArray> commandLineParameterBytes()
{
    if (ParametersOverride)
        return *ParametersOverride;
    if (RememberedParameters && QCoreApplication::instance())
        return *RememberedParameters;
    return {};
}

QStringList commandLineParameters()
{
    if (!ParametersOverride && !RememberedParameters)
        return QCoreApplication::instance() ? QCoreApplication::arguments().mid(1) : QStringList();
    QStringList Parameters;
    for (const QByteArray &Parameter : commandLineParameterBytes())
        Parameters << QFile::decodeName(Parameter);
    return Parameters;
}

void rememberCommandLine(int argc, const char *const *argv)
{
    QList<QByteArray> Parameters;
    for (int I = 1; I < argc; ++I)
        Parameters << QByteArray(argv[I]);
    RememberedParameters = std::move(Parameters);
}

void setCommandLineParameters(std::optional<QStringList> Parameters)
{
    if (!Parameters) {
        ParametersOverride.reset();
        return;
    }
    QList<QByteArray> Bytes;
    for (const QString &Parameter : *Parameters)
        Bytes << QFile::encodeName(Parameter);
    ParametersOverride = std::move(Bytes);
}

void setCommandLineParameterBytes(std::optional<QList<QByteArray>> Parameters)
{
    ParametersOverride = std::move(Parameters);
}

QString regionalLocaleName()
{
    for (const char *Variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const QString Value = qEnvironmentVariable(Variable);
        if (!Value.isEmpty())
            return Value;
    }
    return {};
}

bool isSwedishSwedenLocale(const QString &Name)
{
    // language[_territory][.codeset][@modifier]: only the part before the codeset matters.
    QString Base = Name.section(u'@', 0, 0);
    Base = Base.section(u'.', 0, 0);
    return Base == u"sv_SE";
}

QString regionalDecimalSeparator()
{
    const QString Name = regionalLocaleName();
    if (Name.isEmpty() || Name == u"C" || Name == u"POSIX")
        return QStringLiteral(".");
    // QLocale falls back to the C locale, and so to a full stop, for names it does not know.
    const QString Separator = QLocale(Name.section(u'.', 0, 0).section(u'@', 0, 0)).decimalPoint();
    return Separator.isEmpty() ? QStringLiteral(".") : Separator;
}

std::uint32_t tickCount()
{
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    const std::uint64_t Milliseconds =
        std::uint64_t(Now.tv_sec) * 1000u + std::uint64_t(Now.tv_nsec) / 1000000u;
    return std::uint32_t(Milliseconds);
}

bool fileExists(const QByteArray &Name)
{
    // The same test as the file digest's own, so that the window and the digest never disagree
    // about a name (one with a NUL in it, say).
    return IsExistingFile(Name.toStdString());
}

bool isOpenDescriptor(int Descriptor)
{
    return ::fcntl(Descriptor, F_GETFD) != -1;
}

std::optional<std::uint64_t> fileSize(const QByteArray &Name)
{
    if (!fileExists(Name))
        return std::nullopt;
    struct stat Info {};
    if (::stat(Name.constData(), &Info) != 0 || !S_ISREG(Info.st_mode))
        return std::nullopt;
    return std::uint64_t(Info.st_size);
}

bool isProgramOnPath(const QByteArray &Name)
{
    for (QByteArray Folder : qgetenv("PATH").split(':')) {
        if (Folder.isEmpty())
            Folder = ".";
        const QByteArray Path = Folder + '/' + Name;
        struct stat Info {};
        if (::stat(Path.constData(), &Info) == 0 && !S_ISDIR(Info.st_mode) &&
            ::access(Path.constData(), X_OK) == 0)
            return true;
    }
    return false;
}

std::optional<QByteArray> runningExecutablePath()
{
    // The kernel keeps /proc/self/exe pointing at the file the program was started from, under the
    // name that file has now; a deleted file shows as "<old path> (deleted)". The link is read
    // afresh, and the path it names is trusted only when it is still that very file.
    static const char *const kSelf = "/proc/self/exe";
    QByteArray Target(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t Length = ::readlink(kSelf, Target.data(), size_t(Target.size()));
        if (Length < 0) {
            // No /proc: Qt's answer, from the command line and PATH, is the best there is.
            const QString Fallback =
                QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
            return Fallback.isEmpty() ? std::nullopt
                                      : std::optional<QByteArray>(QFile::encodeName(Fallback));
        }
        if (Length < Target.size()) {
            Target.truncate(Length);
            break;
        }
        Target.resize(Target.size() * 2);
    }
    struct stat Running {};
    struct stat Named {};
    if (::stat(kSelf, &Running) != 0 || ::stat(Target.constData(), &Named) != 0 ||
        Running.st_dev != Named.st_dev || Running.st_ino != Named.st_ino)
        return std::nullopt;
    return Target;
}

} // namespace platform

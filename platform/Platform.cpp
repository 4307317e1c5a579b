#include "Platform.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <sys/stat.h>
#include <time.h>

namespace platform {
namespace {
std::optional<QStringList> ParametersOverride;
}

QStringList commandLineParameters()
{
    if (ParametersOverride)
        return *ParametersOverride;
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::arguments().mid(1);
}

void setCommandLineParameters(std::optional<QStringList> Parameters)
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

bool fileExists(const QString &Name)
{
    if (Name.isEmpty())
        return false;
    struct stat Info {};
    return ::stat(QFile::encodeName(Name).constData(), &Info) == 0 && S_ISREG(Info.st_mode);
}

} // namespace platform

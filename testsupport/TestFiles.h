// Small file and environment helpers that tests of every layer share.

#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <optional>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

// WriteFile creates or truncates the named file and writes Bytes to it; false unless every byte
// was written.
inline bool WriteFile(const QString &Name, const QByteArray &Bytes)
{
    QFile File(Name);
    return File.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           File.write(Bytes) == Bytes.size();
}

// ReadFile gives the file's bytes, or "(none)" when it cannot be read, so that a comparison tells
// a missing file from an empty one.
inline QByteArray ReadFile(const QString &Name)
{
    QFile File(Name);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("(none)");
}

// WriteNamed and ReadNamed take the name as bytes, so that a name that is not UTF-8 names its own
// file and not the one its decoded form would name.
inline bool WriteNamed(const QByteArray &Name, const QByteArray &Bytes, mode_t Mode = 0600)
{
    const int File = ::open(Name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, Mode);
    if (File < 0)
        return false;
    const bool Written = ::write(File, Bytes.constData(), size_t(Bytes.size())) == Bytes.size();
    return ::close(File) == 0 && Written;
}

inline QByteArray ReadNamed(const QByteArray &Name)
{
    const int File = ::open(Name.constData(), O_RDONLY | O_CLOEXEC);
    if (File < 0)
        return "(none)";
    QByteArray Bytes;
    char Buffer[4096];
    for (ssize_t Count; (Count = ::read(File, Buffer, sizeof Buffer)) > 0;)
        Bytes.append(Buffer, Count);
    ::close(File);
    return Bytes;
}

// Sha1Text is the digest as the window writes it, worked out by Qt and not by the engine under
// test.
inline QString Sha1Text(const QByteArray &Bytes)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(Bytes, QCryptographicHash::Sha1).toHex().toUpper());
}

// EnvScope sets or unsets one environment variable and puts the old value back at its end.
class EnvScope {
public:
    EnvScope(const char *Name, std::optional<QByteArray> Value)
        : m_name(Name), m_wasSet(qEnvironmentVariableIsSet(Name)), m_old(qgetenv(Name))
    {
        if (Value)
            qputenv(Name, *Value);
        else
            qunsetenv(Name);
    }
    ~EnvScope()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    EnvScope(const EnvScope &) = delete;
    EnvScope &operator=(const EnvScope &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

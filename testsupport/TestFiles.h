// Small file and environment helpers that tests of every layer share.

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <optional>

// WriteFile creates or truncates the named file and writes Bytes to it; false unless every byte
// was written.
inline bool WriteFile(const QString &Name, const QByteArray &Bytes)
{
    QFile File(Name);
    return File.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           File.write(Bytes) == Bytes.size();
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

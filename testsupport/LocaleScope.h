// LocaleScope sets the variables that name the regional locale for the length of a test and puts
// the old ones back afterwards, so tests can run under any locale of the machine.

#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <array>
#include <utility>

class LocaleScope {
public:
    LocaleScope(const char *LcAll, const char *LcNumeric, const char *Lang)
    {
        const char *Values[] = {LcAll, LcNumeric, Lang};
        for (std::size_t I = 0; I < kNames.size(); ++I) {
            m_saved[I] = {qEnvironmentVariableIsSet(kNames[I]), qgetenv(kNames[I])};
            if (Values[I])
                qputenv(kNames[I], Values[I]);
            else
                qunsetenv(kNames[I]);
        }
    }
    explicit LocaleScope(const char *LcAll) : LocaleScope(LcAll, nullptr, nullptr) {}
    ~LocaleScope()
    {
        for (std::size_t I = 0; I < kNames.size(); ++I) {
            if (m_saved[I].first)
                qputenv(kNames[I], m_saved[I].second);
            else
                qunsetenv(kNames[I]);
        }
    }
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;

private:
    static constexpr std::array<const char *, 3> kNames = {"LC_ALL", "LC_NUMERIC", "LANG"};
    std::array<std::pair<bool, QByteArray>, 3> m_saved;
};

// The program's titles as its user reads them: the name in the language, a space and the version
// that the build wrote from the project's (data/Version.h), so that a new version changes no test.

#pragma once

#include "data/Version.h"

#include <QString>

inline const QString kSwedishTitle = QStringLiteral("SHA1 ") + QLatin1String(kVersion);
inline const QString kEnglishTitle = QStringLiteral("KV-SHA1 ") + QLatin1String(kVersion);

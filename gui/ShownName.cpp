#include "gui/ShownName.h"

#include <QFile>

QString VisiblePath(const QString &Path)
{
    QString Result;
    for (const QChar C : Path) {
        if (C == u'\n')
            Result += QStringLiteral("\\n");
        else if (C == u'\t')
            Result += QStringLiteral("\\t");
        else if (C.unicode() < 0x20 || C.unicode() == 0x7f)
            Result += QStringLiteral("\\x%1").arg(uint(C.unicode()), 2, 16, QLatin1Char('0'));
        else
            Result += C;
    }
    return Result;
}

QString ShownPath(const QByteArray &Path)
{
    return VisiblePath(QFile::decodeName(Path));
}

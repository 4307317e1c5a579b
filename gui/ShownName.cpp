#include "gui/ShownName.h"

#include <QChar>
#include <algorithm>

namespace {

// Utf8Length is the length of the UTF-8 character that starts at Bytes[At], or 0 when the bytes
// there are none: a stray continuation byte, a sequence cut short, an overlong form, a surrogate
// or a code point past U+10FFFF, each of which ls shows byte by byte. Code gets the code point.
int Utf8Length(const QByteArray &Bytes, qsizetype At, char32_t &Code)
{
    const auto Byte = [&](qsizetype I) {
        return uchar(Bytes[I]);
    };
    const uchar Lead = Byte(At);
    if (Lead < 0x80) {
        Code = Lead;
        return 1;
    }
    const int Length = Lead >= 0xC2 && Lead <= 0xDF   ? 2
                       : Lead >= 0xE0 && Lead <= 0xEF ? 3
                       : Lead >= 0xF0 && Lead <= 0xF4 ? 4
                                                      : 0;
    if (Length == 0 || At + Length > Bytes.size())
        return 0;
    Code = Lead & (0x7F >> Length);
    for (int I = 1; I < Length; ++I) {
        if ((Byte(At + I) & 0xC0) != 0x80)
            return 0;
        Code = Code << 6 | (Byte(At + I) & 0x3F);
    }
    const char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (Code < Least[Length] || (Code >= 0xD800 && Code <= 0xDFFF) || Code > 0x10FFFF)
        return 0;
    return Length;
}

// Bidirectional marks, embeddings, overrides and isolates: each changes the order in which the
// characters after it are shown.
bool IsBidiControl(char32_t Code)
{
    return Code == 0x061C || Code == 0x200E || Code == 0x200F ||
           (Code >= 0x202A && Code <= 0x202E) || (Code >= 0x2066 && Code <= 0x2069);
}

// IsHidden tells whether a character above ASCII is shown as escaped bytes: what ls escapes (it
// asks iswprint) and the bidirectional controls.
bool IsHidden(char32_t Code)
{
    switch (QChar::category(Code)) {
    case QChar::Other_Control:
    case QChar::Other_NotAssigned:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return IsBidiControl(Code);
    }
}

void AppendOctal(QString &Shown, uchar Byte)
{
    Shown += u'\\';
    Shown += QChar(u'0' + (Byte >> 6));
    Shown += QChar(u'0' + ((Byte >> 3) & 7));
    Shown += QChar(u'0' + (Byte & 7));
}

// AppendAscii adds one ASCII character as ls's escape style shows it.
void AppendAscii(QString &Shown, char C)
{
    static constexpr char kLetters[] = "abtnvfr"; // \a (7) to \r (13)
    if (C == '\\')
        Shown += QStringLiteral("\\\\");
    else if (C >= '\a' && C <= '\r')
        Shown += QLatin1String("\\") + QLatin1Char(kLetters[C - '\a']);
    else if (uchar(C) < 0x20 || C == 0x7F)
        AppendOctal(Shown, uchar(C));
    else
        Shown += QLatin1Char(C);
}

} // namespace

QString ShownPath(const QByteArray &Path)
{
    QString Shown;
    Shown.reserve(Path.size());
    for (qsizetype At = 0; At < Path.size();) {
        char32_t Code = 0;
        const int Length = Utf8Length(Path, At, Code);
        if (Length == 1) {
            AppendAscii(Shown, Path[At]);
        } else if (Length == 0 || IsHidden(Code)) {
            for (int I = 0; I < std::max(Length, 1); ++I)
                AppendOctal(Shown, uchar(Path[At + I]));
        } else {
            Shown += QString::fromUcs4(&Code, 1);
        }
        At += std::max(Length, 1);
    }
    return Shown;
}

QString VisiblePath(const QString &Path)
{
    return ShownPath(Path.toUtf8());
}

QString RawNameTip(const QByteArray &Name)
{
    if (ShownPath(Name) == QString::fromUtf8(Name))
        return {};
    QString Tip;
    for (qsizetype I = 0; I < Name.size(); ++I) {
        if (I > 0)
            Tip += I % 16 == 0 ? u'\n' : u' ';
        Tip += QStringLiteral("%1").arg(uint(uchar(Name[I])), 2, 16, QLatin1Char('0')).toUpper();
    }
    return Tip;
}

// The compare box's cleaning of a pasted digest, and its candidates.

#include "mainwindow/ExpectedDigest.h"

#include <QRegularExpression>

namespace {

bool IsHex(const QString &Text)
{
    static const QRegularExpression Hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    return Hex.match(Text).hasMatch();
}

} // namespace

QString CleanExpectedDigest(const QString &Text)
{
    const QString Trimmed = Text.trimmed();
    if (Trimmed.contains(u'\n') || Trimmed.contains(u'\r') || IsHex(Trimmed))
        return Trimmed;
    // "SHA256 (name) = hex", as BSD and `--tag` write it; "SHA256(name)= hex" as OpenSSL does.
    static const QRegularExpression Bsd(
        QStringLiteral("^[A-Za-z0-9/_-]+ ?\\(.*\\)\\s*=\\s*([0-9A-Fa-f]+)$"));
    if (const QRegularExpressionMatch M = Bsd.match(Trimmed); M.hasMatch())
        return M.captured(1);
    // "hex  name" or "hex *name", as GNU writes it, with the backslash of an escaped name.
    static const QRegularExpression Gnu(QStringLiteral("^\\\\?([0-9A-Fa-f]+)[ \\t][ *]?\\S.*$"));
    if (const QRegularExpressionMatch M = Gnu.match(Trimmed); M.hasMatch())
        return M.captured(1);
    // "sha256:hex", as container registries and some download pages write it.
    static const QRegularExpression Prefix(
        QStringLiteral("^[A-Za-z][A-Za-z0-9-]*:\\s*([0-9A-Fa-f]+)$"));
    if (const QRegularExpressionMatch M = Prefix.match(Trimmed); M.hasMatch())
        return M.captured(1);
    return Trimmed;
}

DigestSet DigestCandidates(const QString &Hex)
{
    if (Hex.size() % 2 != 0 || Hex.size() > kExpectedDigestLength || !IsHex(Hex))
        return {};
    DigestSet Candidates;
    for (const DigestAlgorithm Algorithm : DigestSet::OfLength(std::size_t(Hex.size() / 2)))
        if (Info(Algorithm).Published)
            Candidates.insert(Algorithm);
    return Candidates;
}

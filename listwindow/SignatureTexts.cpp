// The words of the signature panel (SignaturePanel.h) in both languages: the verdict, the rows'
// marks and the summary's sentence.

#include "listwindow/SignatureTexts.h"
#include "gui/ErrorReason.h"
#include "gui/Kitbox.h"
#include "gui/ShownName.h"
#include "listwindow/SignaturePanel.h"

#include <QDateTime>
#include <QFile>

namespace {

// Turns bytes from a key or from the verification into text. The length is given, so a zero byte
// does not end the text early, and invalid UTF-8 becomes replacement characters instead of
// failing.
QString Text(const std::string &Bytes)
{
    return QString::fromUtf8(Bytes.data(), qsizetype(Bytes.size()));
}

// Groups the digits just as the import question and the list of keys do, so that the user can
// compare them by eye from one place to the other.
QString Fingerprint(const std::string &Digits)
{
    return QString::fromLatin1(GroupedFingerprint(Digits).c_str());
}

// The user id is whatever the key's maker wrote, so the fingerprint stands beside it. Both go in
// by one arg call: a %2 in a user id stays as text and does not take the fingerprint's place.
QString SignerText(const SignatureVerdict &V)
{
    return IIf(IsSwedish(), QStringLiteral("%1, fingeravtryck %2"),
               QStringLiteral("%1, fingerprint %2"))
        .arg(Text(V.UserId), Fingerprint(V.Fingerprint));
}

// Names the key by its fingerprint where the verdict has one, and else by the key id, which the
// text calls a mere hint.
QString UnknownKeyText(const ListSignatureJob &Job)
{
    const bool Swedish = IsSwedish();
    const SignatureVerdict &V = Job.Result.Verdict;
    const QString Key =
        V.Fingerprint.empty()
            ? IIf(Swedish, QStringLiteral("nyckel-id %1 (bara en ledtråd)"),
                  QStringLiteral("key id %1 (a hint only)"))
                  .arg(QString::fromLatin1(V.KeyId.c_str()))
            : IIf(Swedish, QStringLiteral("fingeravtryck %1"), QStringLiteral("fingerprint %1"))
                  .arg(Fingerprint(V.Fingerprint));
    QString Result =
        IIf(Swedish,
            QStringLiteral("Listan är signerad med en nyckel som du inte har valt: %1. Hämta "
                           "utgivarens nyckel där utgivaren visar den, jämför fingeravtrycket "
                           "och importera den med \"Importera nyckel...\"."),
            QStringLiteral("The list is signed by a key you have not chosen: %1. Get the "
                           "publisher's key where the publisher shows it, compare the "
                           "fingerprint, and import it with \"Import key...\"."))
            .arg(Key);
    // The same test makes the Debian button visible, so the sentence and the button appear
    // together. It is false without a fingerprint, so this sentence does not follow a bare key id.
    if (DebianHoldsKey(Job))
        Result += u' ' + IIf(Swedish,
                             QStringLiteral("Nyckeln finns bland Debians rollnycklar "
                                            "(paketet debian-keyring)."),
                             QStringLiteral("The key is among Debian's role keys (the package "
                                            "debian-keyring)."));
    return Result;
}

// GoodText is the verdict of a good signature, with the lines outside it counted.
QString GoodText(const ListSignatureJob &Job)
{
    const bool Swedish = IsSwedish();
    const SignatureVerdict &V = Job.Result.Verdict;
    QString Good = IIf(Swedish, QStringLiteral("Giltig signatur av %1, gjord %2."),
                       QStringLiteral("Good signature by %1, made %2."))
                       .arg(SignerText(V), SignatureDate(V.Created));
    // Zero adds nothing, which is the case when the signature covers each digest line. One has a
    // sentence of its own for the grammar; 3 gives "3 lines lie outside the signed part". These
    // are the rows that SignatureRowNote marks with the same words.
    const std::size_t Outside = UnsignedRows(Job);
    if (Outside == 1)
        Good += u' ' + IIf(Swedish,
                           QStringLiteral("1 rad står utanför den signerade delen och är "
                                          "märkt INTE SIGNERAD."),
                           QStringLiteral("1 line lies outside the signed part and is marked "
                                          "NOT SIGNED."));
    else if (Outside > 1)
        Good += u' ' + IIf(Swedish,
                           QStringLiteral("%1 rader står utanför den signerade delen och är "
                                          "märkta INTE SIGNERAD."),
                           QStringLiteral("%1 lines lie outside the signed part and are "
                                          "marked NOT SIGNED."))
                           .arg(Outside);
    return Good;
}

} // namespace

// Seconds count from the start of 1970 in UTC: 1714564800 gives "2024-05-01 12:00 UTC". Seconds
// within the minute are cut, not rounded, so 1714564859 gives the same text. Zero is no special
// case and reads as 1970-01-01 00:00.
QString SignatureDate(std::int64_t Seconds)
{
    // The time is made in UTC and not in local time, or the suffix would be untrue on a machine in
    // another zone.
    return QDateTime::fromSecsSinceEpoch(Seconds, Qt::UTC).toString(u"yyyy-MM-dd HH:mm") +
           QStringLiteral(" UTC");
}

QString SignatureVerdictText(const ListSignatureJob &Job)
{
    const bool Swedish = IsSwedish();
    const SignatureVerdict &V = Job.Result.Verdict;
    // Taken from Result and not from the job's own SignatureName, which is empty unless the user
    // has chosen a file.
    const QString SignatureFile = ShownPath(QByteArray::fromStdString(Job.Result.SignatureName));
    // There is no default case, so a compiler that warns about switches can point out a state that
    // has no text yet.
    switch (V.State) {
    case SignatureState::Good:
        return GoodText(Job);
    case SignatureState::Bad:
        return IIf(Swedish,
                   QStringLiteral("FELAKTIG SIGNATUR: listan ändrades efter att den signerades, "
                                  "eller signaturen hör till en annan fil. Ingen rad i den går "
                                  "att lita på."),
                   QStringLiteral("BAD SIGNATURE: the list was changed after it was signed, or "
                                  "the signature belongs to another file. No row of it can be "
                                  "trusted."));
    // Kept apart from a bad signature because the cause lies with the key and not with the list,
    // though the row marks and the summary treat the two alike.
    case SignatureState::Revoked:
        return IIf(Swedish,
                   QStringLiteral("Signaturen är gjord med en ÅTERKALLAD nyckel: %1. Ägaren har "
                                  "dragit tillbaka den, så listan går inte att lita på."),
                   QStringLiteral("The signature was made by a REVOKED key: %1. Its owner "
                                  "withdrew it, so the list cannot be trusted."))
            .arg(SignerText(V));
    // Three values in order: signer, time of signing, end of the key. KeyExpired belongs to the
    // key, while the next case uses Expires, which belongs to the signature itself; swapping them
    // would give a believable but wrong date.
    case SignatureState::ExpiredKey:
        return IIf(Swedish,
                   QStringLiteral("Varning: signaturen av %1 gjordes %2 med en nyckel som gick "
                                  "ut %3."),
                   QStringLiteral("Warning: the signature by %1 was made %2 with a key that "
                                  "expired %3."))
            .arg(SignerText(V), SignatureDate(V.Created), SignatureDate(V.KeyExpired));
    case SignatureState::ExpiredSignature:
        return IIf(Swedish, QStringLiteral("Varning: signaturen av %1, gjord %2, gick ut %3."),
                   QStringLiteral("Warning: the signature by %1, made %2, expired %3."))
            .arg(SignerText(V), SignatureDate(V.Created), SignatureDate(V.Expires));
    // Names the key by fingerprint alone, without a user id, unlike the cases that use SignerText.
    case SignatureState::WeakDigest:
        return IIf(Swedish,
                   QStringLiteral("Signaturen är gjord över SHA-1, som går att förfalska, och "
                                  "godtas inte (nyckelns fingeravtryck %1)."),
                   QStringLiteral("The signature is made over SHA-1, which can be forged, and "
                                  "is refused as weak (key fingerprint %1)."))
            .arg(Fingerprint(V.Fingerprint));
    case SignatureState::UnknownKey:
        return UnknownKeyText(Job);
    case SignatureState::NoSignature:
        return IIf(Swedish,
                   QStringLiteral("Ingen signatur hittades för listan (i den, eller som .sign, "
                                  ".gpg, .sig eller .asc bredvid den): den visar att filerna är "
                                  "hela, inte vem som gjorde listan."),
                   QStringLiteral("No signature was found for the list (inside it, or as .sign, "
                                  ".gpg, .sig or .asc beside it): it shows that the files are "
                                  "intact, not who made the list."));
    case SignatureState::NotASignature:
        return IIf(Swedish, QStringLiteral("%1 är ingen OpenPGP-signatur."),
                   QStringLiteral("%1 is no OpenPGP signature."))
            .arg(SignatureFile);
    case SignatureState::Unreadable:
        return IIf(Swedish, QStringLiteral("Signaturen %1 kunde inte läsas: %2."),
                   QStringLiteral("The signature %1 could not be read: %2."))
            .arg(SignatureFile, ErrorReason(V.Error));
    case SignatureState::GpgvMissing:
        return IIf(Swedish,
                   QStringLiteral("Signaturen kan inte kontrolleras: programmet gpgv saknas. "
                                  "Installera paketet gpgv (sudo apt install gpgv)."),
                   QStringLiteral("The signature cannot be verified: the program gpgv is "
                                  "missing. Install the package gpgv (sudo apt install gpgv)."));
    // Leaves the switch for the general message below, which also catches a value that has no
    // case.
    case SignatureState::Failed:
        break;
    }
    // Detail, when there is one, is shown before the error code, since it says more than the
    // code's general reason; the code is the fallback.
    return IIf(Swedish, QStringLiteral("Signaturen kunde inte kontrolleras: %1"),
               QStringLiteral("The signature could not be verified: %1"))
        .arg(V.Detail.empty() ? ErrorReason(V.Error) : Text(V.Detail));
}

// Called for each row as it is shown, so it only reads the finished Result and does no
// verification. The order of the tests matters: the empty answers come first, and the later ones
// take for granted that the line is not vouched for.
QString SignatureRowNote(const ListSignatureJob &Job, std::uint32_t LineNumber)
{
    const bool Swedish = IsSwedish();
    const SignatureState State = Job.Result.Verdict.State;
    if (State == SignatureState::NoSignature || Job.Result.LineSigned(LineNumber))
        return {};
    if (State == SignatureState::Good)
        return IIf(Swedish, QStringLiteral("INTE SIGNERAD"), QStringLiteral("NOT SIGNED"));
    // A revoked key gives the same mark as a bad signature; only the verdict above the table tells
    // them apart.
    if (State == SignatureState::Bad || State == SignatureState::Revoked)
        return IIf(Swedish, QStringLiteral("INTE PÅLITLIG: felaktig signatur"),
                   QStringLiteral("NOT TRUSTWORTHY: bad signature"));
    // Holds for the remaining states, such as an unknown or expired key, a weak digest or a
    // missing gpgv: nothing speaks against the list, but nothing vouches for it either.
    return IIf(Swedish, QStringLiteral("signaturen inte bekräftad"),
               QStringLiteral("signature not verified"));
}

// Reduces the states to four sentences. Reasons, names and dates are left to SignatureVerdictText.
QString SignatureSummary(const ListSignatureJob &Job)
{
    const bool Swedish = IsSwedish();
    switch (Job.Result.Verdict.State) {
    case SignatureState::Good:
        return IIf(Swedish, QStringLiteral("Signaturen är giltig."),
                   QStringLiteral("The signature is good."));
    case SignatureState::Bad:
    case SignatureState::Revoked:
        return IIf(Swedish, QStringLiteral("Signaturen är FELAKTIG: lita inte på listan."),
                   QStringLiteral("The signature is BAD: do not trust the list."));
    case SignatureState::NoSignature:
        return IIf(Swedish, QStringLiteral("Listan har ingen signatur."),
                   QStringLiteral("The list has no signature."));
    // Collects the states that settle nothing, the two expired ones included. A state added later
    // lands here too, and so is reported as unconfirmed and not as good.
    default:
        return IIf(Swedish, QStringLiteral("Signaturen kunde inte bekräftas."),
                   QStringLiteral("The signature could not be confirmed."));
    }
}

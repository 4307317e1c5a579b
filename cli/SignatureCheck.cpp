/*
 * Puts the outcome of keyring loading and signature verification into messages, and tells the
 * caller whether the check may go on. The keys that LoadCliKeyrings gathers are what VerifyCliList
 * verifies a list against, so the loading has to come first. An empty optional from either
 * function means that the reason has already been written and the list must not be checked. A good
 * verdict still narrows the parsed list to its signed lines before it goes back to the caller.
 */
#include "cli/SignatureCheck.h"

#include "cli/Failure.h"
#include "cli/Output.h"
#include "cli/Quote.h"
#include "signatures/KeyStore.h"
#include "signatures/ListSignature.h"

#include <ctime>

namespace {

// The day is in UTC, so the text does not depend on the user's time zone: 1590969600 gives
// 2020-06-01. When gmtime_r cannot represent the time, the "?" put in Text beforehand is what the
// message shows.
std::string Day(std::int64_t Seconds)
{
    const std::time_t Time = std::time_t(Seconds);
    std::tm Parts{};
    char Text[32] = "?";
    if (::gmtime_r(&Time, &Parts))
        std::strftime(Text, sizeof Text, "%Y-%m-%d", &Parts);
    return Text;
}

std::string KeyringProblemText(const LoadedKeyring &Loaded)
{
    // The read result is asked first: when the file could not be read, its reason is the useful
    // one, and Problem is not looked at.
    if (!Loaded.Read.Succeeded())
        return ResultFailureText(Loaded.Read);
    switch (Loaded.Problem) {
    case KeyringProblem::SecretKey:
        return "a secret key, not a keyring of public keys";
    case KeyringProblem::UnknownVersion:
        return "a key of an OpenPGP version that is not supported";
    default:
        return "not an OpenPGP keyring";
    }
}

// Signer names who made the signature: the user id and the full fingerprint.
std::string Signer(const SignatureVerdict &Verdict)
{
    return Verdict.UserId + " " + Verdict.Fingerprint;
}

// DebianOffer tells where the unknown key is to be had, when Debian's role keys hold it.
void DebianOffer(const std::string &Shown, const SignatureVerdict &Verdict, Output &Out)
{
    // The lookup goes by fingerprint, so a verdict that carries only a key id ends here. The offer
    // is a hint alone: the key found is not added to the keys in use, and VerifyCliList still
    // returns nothing.
    if (Verdict.Fingerprint.empty() || !IsExistingFile(kDebianRoleKeys))
        return;
    const LoadedKeyring Debian = LoadKeyringFile(kDebianRoleKeys);
    if (FindKey(Debian.Keys, Verdict.Fingerprint))
        Out.message(Shown + ": the key is one of Debian's role keys: add --keyring " +
                    std::string(kDebianRoleKeys) + " to trust it");
}

// VerdictText is the message for a signature that is not good.
std::string VerdictText(const ListSignature &Found)
{
    const SignatureVerdict &V = Found.Verdict;
    switch (V.State) {
    case SignatureState::Bad:
        return "BAD signature: the list was changed after it was signed, or the signature is "
               "another file's";
    case SignatureState::Revoked:
        return "signature by a REVOKED key: " + Signer(V);
    case SignatureState::ExpiredKey:
        return "signature by " + Signer(V) + ", whose key expired on " + Day(V.KeyExpired);
    case SignatureState::ExpiredSignature:
        return "signature by " + Signer(V) + " made on " + Day(V.Created) + ", expired on " +
               Day(V.Expires);
    case SignatureState::WeakDigest:
        return "signature over SHA-1, refused as weak" +
               (V.Fingerprint.empty() ? std::string() : ": " + V.Fingerprint);
    // The key id stands in only when no fingerprint is known.
    case SignatureState::UnknownKey:
        return "signature by a key in none of the keyrings: " +
               (V.Fingerprint.empty() ? "key id " + V.KeyId : V.Fingerprint);
    case SignatureState::NoSignature:
        return "no signature found (neither inline nor LIST.sign, .gpg, .sig or .asc)";
    case SignatureState::NotASignature:
        return QuoteName(Found.SignatureName) + " is no OpenPGP signature";
    case SignatureState::Unreadable:
        return QuoteName(Found.SignatureName) + ": " + ReasonText(V.Error);
    case SignatureState::GpgvMissing:
        return "the signature cannot be verified: " + std::string("/usr/bin/gpgv") +
               " is missing (install the package gpgv)";
    // Only the first line of Detail is kept, so the message stays on one line: "a\nb" gives "a".
    // Without a line break, find gives npos and substr takes the whole text.
    default:
        return "the signature could not be verified" +
               (V.Detail.empty() ? std::string() : ": " + V.Detail.substr(0, V.Detail.find('\n')));
    }
}

} // namespace

std::optional<std::vector<OpenPgpKey>> LoadCliKeyrings(const std::vector<std::string> &Files,
                                                       Output &Out)
{
    std::vector<OpenPgpKey> Keys;
    for (const std::string &File : Files) {
        LoadedKeyring Loaded = LoadKeyringFile(File);
        // The first bad file ends the loading and drops the keys already gathered, so a check
        // never runs with part of the keyrings asked for. No files at all give an empty vector,
        // which is not a failure.
        if (!Loaded.Succeeded()) {
            Out.nameMessage(File, KeyringProblemText(Loaded));
            return std::nullopt;
        }
        for (OpenPgpKey &Key : Loaded.Keys)
            Keys.push_back(std::move(Key));
    }
    return Keys;
}

std::optional<std::size_t> VerifyCliList(const std::string &Name, const std::string &Bytes,
                                         const std::vector<OpenPgpKey> &Keys,
                                         ParsedChecksumList &List, Output &Out)
{
    const std::string Shown = QuoteName(Name == "-" ? "standard input" : Name);
    const ListSignature Found =
        VerifyListSignature({Name == "-" ? std::string() : Name, Bytes, {}, Keys, {}});
    // Every state that Trusted() does not accept ends here, before List is touched.
    if (!Found.Verdict.Trusted()) {
        Out.message(Shown + ": " + VerdictText(Found));
        if (Found.Verdict.State == SignatureState::UnknownKey)
            DebianOffer(Shown, Found.Verdict, Out);
        return std::nullopt;
    }
    Out.message(Shown + ": good signature by " + Signer(Found.Verdict));
    const std::size_t Before = List.Lines.size();
    // The predicate also writes the messages while it sorts out the lines. Unsigned lines of other
    // kinds than Digest go without a message but still count in the result.
    std::erase_if(List.Lines, [&](const ListLine &Line) {
        if (Found.LineSigned(Line.LineNumber))
            return false;
        if (Line.Kind == ListLineKind::Digest)
            Out.message(Shown + ": " + std::to_string(Line.LineNumber) +
                        ": line outside the signature, not checked");
        return true;
    });
    // Zero means that nothing was taken out, unlike the empty optional for a signature that is not
    // good. Five lines of which three are signed give 5 - 3 = 2.
    return Before - List.Lines.size();
}

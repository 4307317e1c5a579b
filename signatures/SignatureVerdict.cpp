/*
 * Turns gpgv's status lines into one verdict for all the signatures of a file. ParseStatusLines
 * opens a new SignatureVerdict at each NEWSIG line and hands the lines after it to Take, which
 * fills in the latest one, so the order of the lines matters. When the text is used up, each
 * verdict is settled, for weak digests and missing fingerprints among other things. Rank then
 * decides which one is returned.
 */
#include "signatures/SignatureVerdict.h"

#include <charconv>
#include <vector>

namespace {

constexpr std::string_view kPrefix = "[GNUPG:] ";

// gpgv's reason code in ERRSIG for a key it does not have.
constexpr int kNoPublicKey = 9;

// The last field takes the rest of the line, blanks included: "A B C D" with a maximum of 3 gives
// "A", "B" and "C D". Two blanks in a row give an empty field, so later positions still count. The
// fields are views into Line.
std::vector<std::string_view> Fields(std::string_view Line, std::size_t MaximumFields)
{
    std::vector<std::string_view> Out;
    while (!Line.empty() && Out.size() + 1 < MaximumFields) {
        const std::size_t Blank = Line.find(' ');
        Out.push_back(Line.substr(0, Blank));
        if (Blank == std::string_view::npos)
            return Out;
        Line.remove_prefix(Blank + 1);
    }
    if (!Line.empty())
        Out.push_back(Line);
    return Out;
}

// The whole text must be a number that fits: "12x", an empty field or an overflow gives 0.
std::int64_t Number(std::string_view Text)
{
    std::int64_t Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    return Error == std::errc() && End == Text.data() + Text.size() ? Value : 0;
}

int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    return -1;
}

// Unescaped undoes the %XX escapes that gpgv writes for control characters and '%'.
std::string Unescaped(std::string_view Text)
{
    std::string Out;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        // Both digits must be there: "%41" becomes "A", while a "%" at the end or before other
        // characters stays as it is.
        if (Text[I] == '%' && I + 2 < Text.size()) {
            const int High = HexDigit(Text[I + 1]);
            const int Low = HexDigit(Text[I + 2]);
            if (High >= 0 && Low >= 0) {
                Out += char(High << 4 | Low);
                I += 2;
                continue;
            }
        }
        Out += Text[I];
    }
    return Out;
}

bool IsFingerprint(std::string_view Text)
{
    if (Text.size() != 40 && Text.size() != 64)
        return false;
    for (const char C : Text)
        if (HexDigit(C) < 0)
            return false;
    return true;
}

// Rank orders the verdicts of the signatures of one file: the lowest stands for them all.
int Rank(SignatureState State)
{
    // One bad signature outweighs a good one, and a good one outweighs those by keys not in the
    // keyring. Good beside UnknownKey (1 against 6) gives Good; add a Bad (0) and the file is Bad.
    switch (State) {
    case SignatureState::Bad:
        return 0;
    case SignatureState::Good:
        return 1;
    case SignatureState::Revoked:
        return 2;
    case SignatureState::ExpiredSignature:
        return 3;
    case SignatureState::ExpiredKey:
        return 4;
    case SignatureState::WeakDigest:
        return 5;
    case SignatureState::UnknownKey:
        return 6;
    default:
        return 7;
    }
}

// Take reads one status line (without its prefix) into the verdict of the signature it is about.
void Take(std::string_view Line, SignatureVerdict &Sig)
{
    // VALIDSIG is read up to F[10]; a limit of 12 keeps that field apart from anything that
    // follows it.
    const std::vector<std::string_view> F = Fields(Line, 12);
    if (F.empty())
        return;
    const std::string_view Word = F[0];
    // The line is split again into three, because a user id may hold blanks and must stay in one
    // piece.
    const auto Named = [&](SignatureState State) {
        Sig.State = State;
        const std::vector<std::string_view> Parts = Fields(Line, 3);
        if (Parts.size() > 1)
            Sig.KeyId = std::string(Parts[1]);
        Sig.UserId = Parts.size() > 2 ? Unescaped(Parts[2]) : std::string();
    };
    if (Word == "GOODSIG")
        Named(SignatureState::Good);
    else if (Word == "BADSIG")
        Named(SignatureState::Bad);
    else if (Word == "EXPSIG")
        Named(SignatureState::ExpiredSignature);
    else if (Word == "EXPKEYSIG")
        Named(SignatureState::ExpiredKey);
    else if (Word == "REVKEYSIG")
        Named(SignatureState::Revoked);
    else if (Word == "KEYEXPIRED" && F.size() > 1)
        Sig.KeyExpired = Number(F[1]);
    else if (Word == "VALIDSIG" && F.size() >= 10) {
        // F[1] is the key that made the signature, perhaps a subkey; F[10] is its primary key. The
        // primary one is preferred because ReadKeyring names keys by their primary fingerprint,
        // which FindKey looks for.
        Sig.Fingerprint = std::string(F.size() > 10 && IsFingerprint(F[10]) ? F[10] : F[1]);
        Sig.Created = Number(F[3]);
        Sig.Expires = Number(F[4]);
        Sig.HashAlgorithm = int(Number(F[8]));
    } else if (Word == "ERRSIG" && F.size() >= 7) {
        const int Reason = int(Number(F[6]));
        Sig.KeyId = std::string(F[1]);
        Sig.HashAlgorithm = int(Number(F[3]));
        Sig.Created = Number(F[5]);
        if (F.size() > 7 && IsFingerprint(F[7]))
            Sig.Fingerprint = std::string(F[7]);
        // The digest is judged first, so a weak one is reported even when the key is missing too.
        Sig.State = IsWeakHash(Sig.HashAlgorithm) ? SignatureState::WeakDigest
                    : Reason == kNoPublicKey      ? SignatureState::UnknownKey
                                                  : SignatureState::Failed;
    } else if (Word == "NO_PUBKEY" && Sig.State == SignatureState::NoSignature) {
        // Only a state not yet set is replaced, so what an ERRSIG line said before stands.
        Sig.State = SignatureState::UnknownKey;
        if (F.size() > 1)
            Sig.KeyId = std::string(F[1]);
    }
}

} // namespace

// These are OpenPGP's hash numbers: 1 is MD5 and 2 is SHA-1.
bool IsWeakHash(int Number)
{
    return Number == 1 || Number == 2;
}

SignatureVerdict ParseStatusLines(std::string_view Status)
{
    std::vector<SignatureVerdict> Signatures;
    bool NoData = false;
    while (!Status.empty()) {
        // A last line without a line feed is read too; the second min keeps remove_prefix within
        // the text.
        const std::size_t End = std::min(Status.find('\n'), Status.size());
        std::string_view Line = Status.substr(0, End);
        Status.remove_prefix(std::min(End + 1, Status.size()));
        if (!Line.starts_with(kPrefix))
            continue;
        Line.remove_prefix(kPrefix.size());
        if (Line.starts_with("NEWSIG"))
            Signatures.emplace_back();
        else if (Line.starts_with("NODATA") || Line.starts_with("UNEXPECTED") ||
                 Line.starts_with("BADARMOR"))
            NoData = true;
        else if (!Signatures.empty())
            Take(Line, Signatures.back());
    }
    SignatureVerdict Result;
    // Both starting states have the last rank, so a signature with a real verdict replaces either.
    Result.State = NoData ? SignatureState::NotASignature : SignatureState::Failed;
    for (SignatureVerdict &Sig : Signatures) {
        // A good signature names its key in VALIDSIG; one without it is no verdict at all, and
        // one over a weak digest is refused even where gpgv let it pass.
        if (Sig.State == SignatureState::Good && !IsFingerprint(Sig.Fingerprint))
            Sig.State = SignatureState::Failed;
        if (Sig.State != SignatureState::Bad && IsWeakHash(Sig.HashAlgorithm))
            Sig.State = SignatureState::WeakDigest;
        if (Sig.State == SignatureState::NoSignature)
            Sig.State = SignatureState::Failed;
        // On equal ranks the first signature stays. Failed is the exception: a failed signature
        // replaces a Failed result, so that its key id and other details are not lost.
        // NotASignature is not replaced by a failed one.
        if (Rank(Sig.State) < Rank(Result.State) ||
            (Result.State == SignatureState::Failed && Sig.State == SignatureState::Failed))
            Result = std::move(Sig);
    }
    return Result;
}

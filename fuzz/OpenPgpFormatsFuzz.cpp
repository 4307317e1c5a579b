// The readers of OpenPGP's formats on any bytes, as a signature file, a key file or gpgv's output
// might bring them: the armour decoder, the keyring reader, gpgv's status lines and the match of
// an inline-signed list against its signed text. The invariants:
//
// - the armour decoder gives at most three bytes for every four characters, and decodes the
//   armour of what it gave back to the same bytes;
// - a keyring that reads has keys whose packets join to exactly the binary bytes it was read from,
//   each named by a 40- or 64-digit fingerprint;
// - a good verdict always names its key in full and never rests on a weak hash;
// - the lines vouched for by a signed text are in order, within the list, and never more than the
//   signed text has lines.

#include "fuzz/FuzzInput.h"
#include "signatures/Armour.h"
#include "signatures/ListSignature.h"
#include "signatures/OpenPgpKeys.h"
#include "signatures/SignatureVerdict.h"

#include <algorithm>

namespace {

std::string Armoured(std::string_view Bytes)
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string Text = "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\n";
    for (std::size_t At = 0; At < Bytes.size(); At += 3) {
        std::uint32_t Bits = 0;
        const std::size_t Count = std::min<std::size_t>(3, Bytes.size() - At);
        for (std::size_t I = 0; I < 3; ++I)
            Bits = Bits << 8 | (I < Count ? std::uint8_t(Bytes[At + I]) : 0);
        for (std::size_t I = 0; I < 4; ++I)
            Text += I <= Count ? kAlphabet[Bits >> (18 - 6 * I) & 63] : '=';
        if (At % 48 == 45)
            Text += '\n';
    }
    return Text + "\n-----END PGP PUBLIC KEY BLOCK-----\n";
}

std::size_t LineCount(std::string_view Text)
{
    return std::size_t(std::count(Text.begin(), Text.end(), '\n')) + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const std::string_view Bytes(reinterpret_cast<const char *>(Data), Size);

    if (const std::optional<std::string> Decoded = Dearmour(Bytes)) {
        FUZZ_CHECK(Decoded->size() <= Bytes.size() * 3 / 4, ShowBytes(Bytes));
        FUZZ_CHECK(Dearmour(Armoured(*Decoded)) == Decoded, ShowBytes(*Decoded));
    }

    const OpenPgpKeyring Keyring = ReadKeyring(Bytes);
    if (Keyring.Problem == KeyringProblem::None && !LooksArmoured(Bytes)) {
        FUZZ_CHECK(KeyringBytes(Keyring.Keys) == Bytes, ShowBytes(Bytes));
        for (const OpenPgpKey &Key : Keyring.Keys)
            FUZZ_CHECK(Key.Fingerprint.size() == 40 || Key.Fingerprint.size() == 64,
                       Key.Fingerprint);
    }

    const SignatureVerdict Verdict = ParseStatusLines(Bytes);
    if (Verdict.State == SignatureState::Good) {
        FUZZ_CHECK(Verdict.Fingerprint.size() == 40 || Verdict.Fingerprint.size() == 64,
                   ShowBytes(Bytes));
        FUZZ_CHECK(!IsWeakHash(Verdict.HashAlgorithm), ShowBytes(Bytes));
    }

    // The first NUL splits the input into a list and the text given back as signed.
    const std::size_t Split = std::min(Bytes.find('\0'), Bytes.size());
    const std::string_view List = Bytes.substr(0, Split);
    const std::string_view Signed = Bytes.substr(std::min(Split + 1, Bytes.size()));
    const std::vector<std::uint32_t> Lines = SignedLineNumbers(List, Signed);
    FUZZ_CHECK(std::is_sorted(Lines.begin(), Lines.end()), ShowBytes(Bytes));
    FUZZ_CHECK(std::adjacent_find(Lines.begin(), Lines.end()) == Lines.end(), ShowBytes(Bytes));
    FUZZ_CHECK(Lines.size() <= LineCount(Signed), ShowBytes(Bytes));
    FUZZ_CHECK(Lines.empty() || Lines.back() <= LineCount(List), ShowBytes(Bytes));
    return 0;
}

/*
 * Splits a keyring into OpenPGP packets, gathers them by key and computes each key's fingerprint.
 * ReadKeyring undoes any armour, then calls NextPacket in a loop, which moves a shared offset over
 * the bytes. A public key packet starts a new key, named by Fingerprint, and the packets after it
 * are added to that key. One packet that cannot be read refuses the whole file. KeyringBytes goes
 * the other way and joins the kept packets again.
 */
#include "signatures/OpenPgpKeys.h"

#include "digest/SHA256.h"
#include "digest/SHAKitbox.h"
#include "signatures/Armour.h"

#include <cctype>
#include <optional>

namespace {

enum PacketTag : int {
    kSignatureTag = 2,
    kSecretKeyTag = 5,
    kPublicKeyTag = 6,
    kSecretSubkeyTag = 7,
    kUserIdTag = 13,
};

// A key's revocation of itself is a signature of this type right after the key.
constexpr std::uint8_t kKeyRevocation = 0x20;

// Both views point into the bytes given to NextPacket, which must outlive the packet.
struct Packet {
    int Tag = 0;
    std::string_view Body;
    std::string_view Whole; // header and body
};

// The caller makes sure that Count bytes follow At, and Count is at most 4, as the value holds 32
// bits. The bytes 00 00 01 2C give 300.
std::uint32_t BigEndian(std::string_view Bytes, std::size_t At, std::size_t Count)
{
    std::uint32_t Value = 0;
    for (std::size_t I = 0; I < Count; ++I)
        Value = Value << 8 | std::uint8_t(Bytes[At + I]);
    return Value;
}

// NextPacket reads the packet at At in Bytes and moves At past it; nothing for a damaged header,
// a length past the end, or a length form that keys never use.
std::optional<Packet> NextPacket(std::string_view Bytes, std::size_t &At)
{
    const std::size_t Start = At;
    if (At >= Bytes.size() || !(std::uint8_t(Bytes[At]) & 0x80))
        return std::nullopt;
    const std::uint8_t First = std::uint8_t(Bytes[At++]);
    Packet Result;
    std::uint64_t Length = 0;
    const std::size_t Left = Bytes.size() - At;
    // Bit 6 marks the new header form. 0xC6 is a new one with tag 6; 0x99 is an old one, with tag
    // 6 in its middle bits and length type 1, so two length bytes follow.
    if (First & 0x40) {
        Result.Tag = First & 0x3f;
        if (Left < 1)
            return std::nullopt;
        const std::uint8_t L = std::uint8_t(Bytes[At]);
        if (L < 192) {
            Length = L;
            At += 1;
        } else if (L < 224) {
            if (Left < 2)
                return std::nullopt;
            // Two length bytes cover 192 to 8383: 193 and then 10 give 256 + 10 + 192 = 458.
            Length = (std::uint64_t(L - 192) << 8) + std::uint8_t(Bytes[At + 1]) + 192;
            At += 2;
        } else if (L == 255) {
            if (Left < 5)
                return std::nullopt;
            Length = BigEndian(Bytes, At + 1, 4);
            At += 5;
        } else {
            return std::nullopt; // partial lengths are for messages
        }
    } else {
        Result.Tag = (First >> 2) & 0x0f;
        const int Type = First & 3;
        if (Type == 3)
            return std::nullopt; // indeterminate
        const std::size_t Count = std::size_t(1) << Type;
        if (Left < Count)
            return std::nullopt;
        Length = BigEndian(Bytes, At, Count);
        At += Count;
    }
    // At is never past the end here, so the subtraction cannot wrap, whatever length the header
    // claims.
    if (Length > Bytes.size() - At)
        return std::nullopt;
    Result.Body = Bytes.substr(At, std::size_t(Length));
    At += std::size_t(Length);
    Result.Whole = Bytes.substr(Start, At - Start);
    return Result;
}

// The digits must be upper case: StoredKeys compares file names exactly, and RemoveStoredKey
// accepts no lower-case digit.
std::string Hex(const std::uint8_t *Bytes, std::size_t Count)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string Text;
    for (std::size_t I = 0; I < Count; ++I) {
        Text += kDigits[Bytes[I] >> 4];
        Text += kDigits[Bytes[I] & 15];
    }
    return Text;
}

// Fingerprint names the key whose public key packet has Body; empty for a version it cannot name.
std::string Fingerprint(std::string_view Body)
{
    if (Body.empty())
        return {};
    const std::uint8_t Version = std::uint8_t(Body[0]);
    std::string Framed;
    if (Version == 4) {
        // The hashed frame has two bytes for the length, so a longer body has no version 4
        // fingerprint. A body of 269 bytes is framed as 99 01 0D.
        if (Body.size() > 0xffff)
            return {};
        Framed = {char(0x99), char(Body.size() >> 8), char(Body.size() & 0xff)};
        Framed += Body;
        TSHA1Digest Digest;
        SHA1Buffer(Framed.data(), std::uint32_t(Framed.size()), Digest);
        return Hex(Digest.data(), Digest.size());
    }
    if (Version == 5 || Version == 6) {
        Framed = {char(Version == 5 ? 0x9A : 0x9B), char(Body.size() >> 24),
                  char(Body.size() >> 16 & 0xff), char(Body.size() >> 8 & 0xff),
                  char(Body.size() & 0xff)};
        Framed += Body;
        TSHA256Digest Digest;
        SHA256Buffer(Framed.data(), Framed.size(), Digest);
        return Hex(Digest.data(), Digest.size());
    }
    return {};
}

// SignatureType is the type of a signature packet (versions 3 to 6), or 0 when it has none.
std::uint8_t SignatureType(std::string_view Body)
{
    // Version 3 has a length byte between the version and the type, which later versions lack.
    if (Body.size() >= 3 && std::uint8_t(Body[0]) == 3)
        return std::uint8_t(Body[2]);
    if (Body.size() >= 2 && std::uint8_t(Body[0]) >= 4)
        return std::uint8_t(Body[1]);
    return 0;
}

} // namespace

OpenPgpKeyring ReadKeyring(std::string_view Bytes)
{
    OpenPgpKeyring Result;
    // Bytes may become a view of Decoded below, so Decoded has to live as long as the loop.
    std::optional<std::string> Decoded;
    if (LooksArmoured(Bytes)) {
        Decoded = Dearmour(Bytes);
        if (!Decoded) {
            Result.Problem = KeyringProblem::NotOpenPgp;
            return Result;
        }
        Bytes = *Decoded;
    }
    if (Bytes.empty()) {
        Result.Problem = KeyringProblem::Empty;
        return Result;
    }
    // The keys reach Result only after the last packet, so each early return leaves Result.Keys
    // empty.
    std::vector<OpenPgpKey> Keys;
    bool AfterKey = false; // the previous packet was the key itself
    for (std::size_t At = 0; At < Bytes.size();) {
        const std::optional<Packet> Next = NextPacket(Bytes, At);
        if (!Next) {
            Result.Problem = KeyringProblem::NotOpenPgp;
            return Result;
        }
        if (Next->Tag == kSecretKeyTag || Next->Tag == kSecretSubkeyTag) {
            Result.Problem = KeyringProblem::SecretKey;
            return Result;
        }
        if (Next->Tag == kPublicKeyTag) {
            OpenPgpKey Key;
            Key.Fingerprint = Fingerprint(Next->Body);
            if (Key.Fingerprint.empty()) {
                Result.Problem = KeyringProblem::UnknownVersion;
                return Result;
            }
            Keys.push_back(std::move(Key));
        } else if (Keys.empty()) {
            // Past this branch Keys is not empty, which the calls of Keys.back() below rely on.
            Result.Problem = KeyringProblem::NoPublicKey;
            return Result;
        } else if (Next->Tag == kUserIdTag) {
            Keys.back().UserIds.emplace_back(Next->Body);
        } else if (Next->Tag == kSignatureTag && AfterKey &&
                   SignatureType(Next->Body) == kKeyRevocation) {
            Keys.back().Revoked = true;
        }
        // A revocation may follow the key's other direct signatures, never its user ids.
        AfterKey = Next->Tag == kPublicKeyTag || (AfterKey && Next->Tag == kSignatureTag);
        // Packets of kinds not looked at here, such as subkeys, are kept as well: gpgv needs them
        // to check a signature that a subkey made.
        Keys.back().Packets += Next->Whole;
    }
    Result.Keys = std::move(Keys);
    return Result;
}

std::string KeyringBytes(const std::vector<OpenPgpKey> &Keys)
{
    std::string Bytes;
    for (const OpenPgpKey &Key : Keys)
        Bytes += Key.Packets;
    return Bytes;
}

std::string GroupedFingerprint(std::string_view Fingerprint)
{
    std::string Grouped;
    for (std::size_t At = 0; At < Fingerprint.size(); At += 4) {
        if (At != 0)
            Grouped += Fingerprint.size() == 40 && At == 20 ? "  " : " ";
        Grouped += Fingerprint.substr(At, 4);
    }
    return Grouped;
}

bool SameFingerprint(std::string_view A, std::string_view B)
{
    const auto Digits = [](std::string_view Text) {
        std::string Out;
        for (const char C : Text)
            if (C != ' ')
                Out += char(std::toupper(std::uint8_t(C)));
        return Out;
    };
    const std::string Left = Digits(A);
    // Testing one length is enough, as equality gives the other side the same. A key id of 16
    // digits does not even equal itself.
    return Left.size() >= 40 && Left == Digits(B);
}

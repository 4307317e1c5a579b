// What the verification of a signature found, as a value: the outcome and, where gpgv said, who
// signed and when. ParseStatusLines reads it from gpgv's status lines ("[GNUPG:] GOODSIG ...",
// one keyword and its fields a line), which are gpgv's interface for programs; its exit status is
// not, as it is 0 for a revoked or expired key too.
//
// A run reports each signature of a file after a NEWSIG line. Several signatures give one
// verdict: a bad one makes the file bad, whatever else signed it; otherwise one good signature by
// a chosen key is enough (a list signed by two keys, of which the user has one); otherwise the
// most telling of the others (revoked, expired, weak, unknown key) is the verdict. Text is read as
// bytes, user ids with their %XX escapes undone; damaged or unknown lines are skipped, never
// trusted.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class SignatureState : std::uint8_t {
    Good,             // made by a chosen key over exactly these bytes
    Bad,              // the bytes are not those signed: changed since, or another file's signature
    Revoked,          // made by a key that its owner revoked: as bad as Bad
    ExpiredKey,       // over these bytes, but the key has expired (KeyExpired says when)
    ExpiredSignature, // over these bytes, but the signature has expired (Expires says when)
    WeakDigest,       // over a SHA-1 or MD5 digest, which others can forge: refused
    UnknownKey,       // made by a key in none of the chosen keyrings (Fingerprint, or KeyId)
    NoSignature,      // no signature was found for the list
    NotASignature,    // the signature file holds no OpenPGP signature
    Unreadable,       // the signature file could not be read (Error)
    GpgvMissing,      // gpgv is not installed
    Failed,           // gpgv ran but came to no verdict (Detail holds what it wrote)
};

struct SignatureVerdict {
    SignatureState State = SignatureState::NoSignature;
    std::string UserId;       // the signer's user id, for the states gpgv names it in
    std::string Fingerprint;  // the signing key's primary key, in full (VALIDSIG; ERRSIG's issuer)
    std::string KeyId;        // the 16-digit key id: a hint for a key without its fingerprint
    std::int64_t Created = 0; // when the signature was made, seconds since 1970
    std::int64_t Expires = 0; // when the signature expires, 0 for never
    std::int64_t KeyExpired = 0; // when the key expired, 0 when it has not
    int HashAlgorithm = 0;       // OpenPGP's number: 2 SHA-1, 8 SHA-256, 10 SHA-512
    int Error = 0;               // errno, for Unreadable and GpgvMissing
    std::string Detail;          // gpgv's own words, for Failed

    // Trusted tells whether the list may be trusted as its signer's: Good alone.
    bool Trusted() const { return State == SignatureState::Good; }
};

// ParseStatusLines reads the verdict of one gpgv run from its status lines, Status. A run without
// any line about a signature is NotASignature when gpgv found no OpenPGP data, Failed otherwise.
SignatureVerdict ParseStatusLines(std::string_view Status);

// IsWeakHash tells whether OpenPGP's hash algorithm Number is one that is no longer safe for a
// signature (1 MD5, 2 SHA-1).
bool IsWeakHash(int Number);

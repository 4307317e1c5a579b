// The public keys in an OpenPGP keyring file, read far enough to name them: each key's full
// fingerprint, its user ids and whether it carries its own revocation. The full fingerprint is
// what the program shows, stores a key under and holds a good signature to; a key id (its last 16
// digits) is only ever a hint.
//
// Grammar: a keyring is OpenPGP packets, each a header (the old form with its length type, or the
// new form with one, two or five length bytes) and a body. A key runs from a public key packet
// (tag 6) up to the next one, with user ids (13), signatures (2), subkeys (14) and others between.
// Version 4 keys are named by SHA-1 over 0x99, the body's length in two bytes and the body;
// versions 5 and 6 by SHA-256 over 0x9A or 0x9B, a four-byte length and the body. Partial lengths
// and the old form's indeterminate length belong to messages, never to keys, and refuse the file.
// Cost: one pass; the keys keep their packets' bytes, so a keyring costs its size again.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// OpenPgpKey is one public key and what follows it up to the next.
struct OpenPgpKey {
    std::string Fingerprint;          // upper-case hex: 40 digits (v4) or 64 (v5, v6)
    std::vector<std::string> UserIds; // as the key holds them, in order (UTF-8 by convention)
    bool Revoked = false;             // a revocation signature of the key itself came with it
    std::string Packets;              // the key's packets, binary, as a keyring holds them
};

enum class KeyringProblem : std::uint8_t {
    None,
    Empty,         // no byte, or armour around nothing
    NotOpenPgp,    // not OpenPGP packets, or damaged ones (armour that does not decode included)
    SecretKey,     // a secret key: the user meant to give the public one
    NoPublicKey,   // OpenPGP packets, but no public key among them (a signature file, say)
    UnknownVersion // a key of a version this reader cannot name (v3 and older, or unknown)
};

struct OpenPgpKeyring {
    KeyringProblem Problem = KeyringProblem::None;
    std::vector<OpenPgpKey> Keys; // empty unless Problem is None
};

// ReadKeyring reads Bytes, binary or armoured (signatures/Armour.h), as a keyring: every packet in
// it must be whole and the first one a public key.
OpenPgpKeyring ReadKeyring(std::string_view Bytes);

// KeyringBytes joins the keys' packets into one binary keyring, as gpgv reads it.
std::string KeyringBytes(const std::vector<OpenPgpKey> &Keys);

// GroupedFingerprint writes Fingerprint in groups of four digits, as GnuPG and the publishers'
// pages show it, with a second blank in the middle of a 40-digit one:
// "DF9B 9C49 EAA9 2984 3258  9D76 DA87 E80D 6294 BE9B".
std::string GroupedFingerprint(std::string_view Fingerprint);

// SameFingerprint compares two fingerprints, letter case and blanks aside; a short one (a key
// id) never equals a full one.
bool SameFingerprint(std::string_view A, std::string_view B);

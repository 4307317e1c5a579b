// The signature of a checksum list, found and verified: a detached signature beside the list
// (LIST.sign as Debian writes it, LIST.gpg as Ubuntu, Mint and Kali do, LIST.sig, LIST.asc) or one
// the user names, or the list's own inline signature. Only the keys the caller gives count (the
// program's keyring folder, keyring files named with --keyring): a good signature must come from
// one of them by its full fingerprint.
//
// An inline-signed list is trusted line by line: a line counts as signed only when it is, byte for
// byte, the next line of the text that gpgv gives back as signed, and stands between the armour
// lines. So lines added before or after the armour, or a line whose blanks at its end were changed
// (OpenPGP leaves them out of what it signs), are rows marked not signed, whatever the verdict.

#pragma once

#include "signatures/OpenPgpKeys.h"
#include "signatures/SignatureVerdict.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// kSignatureSuffixes are the names beside a list that may hold its detached signature, in the
// order they are looked for.
inline constexpr const char *kSignatureSuffixes[] = {".sign", ".gpg", ".sig", ".asc"};

// SignatureBeside is the first of ListName + kSignatureSuffixes that is a regular file; empty when
// there is none.
std::string SignatureBeside(const std::string &ListName);

// IsInlineSigned tells whether List holds an inline signature's first armour line at a line's
// start, as the list reader (lists/ListFormat.h) sees it.
bool IsInlineSigned(std::string_view List);

// SignedLineNumbers gives, in order, the numbers (from 1, as the list reader counts them) of the
// lines of List that SignedText, gpgv's signed text of it, vouches for.
std::vector<std::uint32_t> SignedLineNumbers(std::string_view List, std::string_view SignedText);

struct ListSignatureRequest {
    std::string ListName;  // to look beside (nothing when empty); the list is not read again
    std::string_view List; // the list's bytes as they are checked
    std::string Signature; // a signature file named by the user; empty to look beside the list
    std::vector<OpenPgpKey> Keys; // every key that counts
    std::string Gpgv;             // the verifier; empty for kGpgvProgram
};

struct ListSignature {
    SignatureVerdict Verdict;
    std::string SignatureName; // the detached signature's file; empty for an inline one or none
    bool Inline = false;
    std::vector<std::uint32_t> SignedLines; // for Inline: SignedLineNumbers

    // LineSigned tells whether line Number of the list is vouched for: every line of a list with a
    // good detached signature, the signed lines of a good inline one, none otherwise.
    bool LineSigned(std::uint32_t Number) const;
};

// VerifyListSignature looks for the list's signature and verifies it with gpgv. A signature the
// user named comes first, then the list's inline one, then one beside it; NoSignature when there
// is none.
ListSignature VerifyListSignature(const ListSignatureRequest &Request);

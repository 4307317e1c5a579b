// Running GnuPG's gpgv, the verifier that Debian installs everywhere (priority important): no
// daemon, no trust database, no key server, only the keyrings it is given. Each run gets a home
// folder of its own, made empty for it and removed after, which holds the bytes it is to read:
// the keyring of the chosen keys, the signature and the signed bytes exactly as the caller read
// them (so a file that changes on disk meanwhile cannot slip another text under the signature),
// and what gpgv writes. So gpgv reads nothing of the user's ~/.gnupg, and every name it is given
// is an absolute one of ours, after "--": no outside text becomes an option. It is started with an
// argument vector (posix_spawn, no shell) and an environment of its own (LC_ALL=C), and its verdict
// is read from the status lines on its standard output (signatures/SignatureVerdict.h).

#pragma once

#include "signatures/SignatureVerdict.h"

#include <string>
#include <string_view>

// kGpgvProgram is where Debian installs gpgv (the package gpgv).
inline constexpr char kGpgvProgram[] = "/usr/bin/gpgv";

struct GpgvRequest {
    std::string Program = kGpgvProgram; // the tests name a missing one
    std::string_view Keyring;           // binary keyring of every key that counts; may be empty
    std::string_view Signature;         // a detached signature; empty for an inline-signed text
    std::string_view Data;              // the signed bytes, or the inline-signed text
};

struct GpgvOutcome {
    SignatureVerdict Verdict;
    // For an inline-signed text, the text that the signature covers as gpgv gives it back: the
    // signed part alone, its dash-escapes undone and blanks at line ends dropped.
    std::string SignedText;
};

// RunGpgv verifies Request's signature over its data with gpgv. GpgvMissing when Program is not
// there, Failed (with gpgv's words) when it ran without a verdict or ran over a minute. Cost: a
// process start and the bytes written once to the temporary folder, some 10 ms.
GpgvOutcome RunGpgv(const GpgvRequest &Request);

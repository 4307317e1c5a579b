// kvsha1sum -c LIST --keyring FILE: the list's OpenPGP signature verified before any file is
// checked, against the keys of the keyring files named on the command line alone (a script says
// which keys it trusts; the window's keyring folder is not read), with the verdict on standard
// error. A list whose signature is not good has none of its files checked, so no "OK" can follow
// a forged list; in an inline-signed list the lines outside the signature are not checked either.

#pragma once

#include "lists/ListFormat.h"
#include "signatures/OpenPgpKeys.h"

#include <optional>
#include <string>
#include <vector>

class Output;

// LoadCliKeyrings reads every FILE of --keyring; nothing, after a message naming the file and what
// is wrong with it, when one cannot be read or holds no public key.
std::optional<std::vector<OpenPgpKey>> LoadCliKeyrings(const std::vector<std::string> &Files,
                                                       Output &Out);

// VerifyCliList verifies the signature of the list Name (its bytes Bytes; "-" for standard input,
// which can have only an inline signature) and writes the verdict. Nothing when it is not good;
// otherwise the lines of List that the signature does not cover are taken out of it, each digest
// line among them with a message, and their number is given: a list with any is not passed.
std::optional<std::size_t> VerifyCliList(const std::string &Name, const std::string &Bytes,
                                         const std::vector<OpenPgpKey> &Keys,
                                         ParsedChecksumList &List, Output &Out);

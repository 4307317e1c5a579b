// OpenPGP's ASCII armour ("-----BEGIN PGP PUBLIC KEY BLOCK-----", base64 lines, "=" and the
// CRC-24, "-----END ...-----") taken off, so that a key file exported with --armor serves as a
// keyring: gpgv reads only binary keyrings, and the usual way round (gpg --dearmor) would need a
// GnuPG home of its own. Free of Qt, cheap (one pass, no allocation beyond the result) and strict:
// a character outside base64, a checksum that disagrees or a block without its end line refuses
// the whole text rather than giving part of a key.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// LooksArmoured tells whether Bytes begin, after blank lines, with an armour's first line.
bool LooksArmoured(std::string_view Bytes);

// Crc24 is OpenPGP's checksum of the armour (initial value B704CE, polynomial 1864CFB).
std::uint32_t Crc24(std::string_view Bytes);

// Dearmour decodes every armoured block of Text, in order, into one string of binary packets;
// nothing when Text holds no block or any block is damaged. Header lines ("Version: ...") before
// the blank line are skipped, blanks and CRs at line ends are ignored, the checksum line may be
// missing (newer writers leave it out) but is held to the data when given, and text between blocks
// is ignored, as in a file that pastes two keys one after the other.
std::optional<std::string> Dearmour(std::string_view Text);

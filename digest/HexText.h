// Hexadecimal rendering of byte strings. It lives beside the engine because the digest text is
// built with it, and the engine may depend on nothing above it.

#pragma once

#include <string>
#include <string_view>

// BytesToHex renders each byte as two uppercase hexadecimal digits, high nibble first. With Plain
// false each byte is complemented first. Every standard digit for the value d (0-9, A-F) is then
// replaced by Alphabet[d], so a custom alphabet gives a custom rendering; "0123456789ABCDEF"
// leaves the text as it is. Alphabet must hold 16 characters.
std::string BytesToHex(std::string_view Bytes, std::string_view Alphabet, bool Plain);

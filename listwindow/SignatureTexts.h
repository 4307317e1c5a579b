// The signature panel's words (SignatureTexts.cpp), and the two questions about its job that
// they depend on.

#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

struct ListSignatureJob;

// SignatureDate writes a time as "2024-05-01 12:00 UTC", the same in both languages.
QString SignatureDate(std::int64_t Seconds);

// SignatureRowNote is the mark of the row for line LineNumber: empty for a row the signature
// vouches for, or when the list has none.
QString SignatureRowNote(const ListSignatureJob &Job, std::uint32_t LineNumber);

// SignatureSummary is the short sentence after the counts.
QString SignatureSummary(const ListSignatureJob &Job);

// UnsignedRows counts the digest lines outside a good inline signature (SignaturePanel.cpp).
std::size_t UnsignedRows(const ListSignatureJob &Job);

// DebianHoldsKey tells whether Debian's role keys hold the unknown key of Job's verdict.
bool DebianHoldsKey(const ListSignatureJob &Job);

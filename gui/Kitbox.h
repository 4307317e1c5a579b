// Kitbox: the small routines that both windows share. The language choice and the bilingual pick,
// text helpers, the bridge between the GUI's UTF-16 text and the engine's ANSI byte strings, and
// the number helpers behind the timing report. (The percentage's ScaledRatio lives with the file
// digest, and the signature files' whole-file text with the main window, their only users.)
//
// Nothing here keeps state. Every bilingual text is picked at the moment it is shown, as
// IIf(IsSwedish(), Swedish, English).

#pragma once

#include "digest/HexText.h"
#include "digest/SHAKitbox.h"

#include <QString>
#include <cstdint>

// IsSwedish answers, afresh at every call, whether the interface speaks Swedish. The first
// command-line parameter that is exactly /SWEDISH or /ENGLISH (letter case ignored) decides; with
// neither, the regional locale does, and only Swedish as used in Sweden counts.
bool IsSwedish();

// IsLanguageSwitch tells whether Parameter is /SWEDISH or /ENGLISH, letter case ignored: a switch
// that IsSwedish heeds, never a file name.
bool IsLanguageSwitch(const QString &Parameter);

// IIf returns TrueText when Condition holds, else FalseText.
QString IIf(bool Condition, const QString &TrueText, const QString &FalseText);

// TextsEqual compares code unit for code unit, after UpperCaseText of both when CaseSensitive is
// false.
bool TextsEqual(const QString &Text1, const QString &Text2, bool CaseSensitive);

// UpperCaseText maps every UTF-16 code unit to its simple Unicode upper case, one unit for one, so
// the length never changes (ß stays ß; a surrogate stays as it is).
QString UpperCaseText(const QString &Text);

// LeftText returns the first Count code units of Text: all of it when Count reaches its length,
// nothing when Count is 0 or negative.
QString LeftText(const QString &Text, int Count);

// IntToText writes Value in decimal: a minus sign when negative, no grouping, no leading zeros.
QString IntToText(std::int32_t Value);

// InvertBool is Boolean negation.
bool InvertBool(bool Value);

// WideToAnsi keeps the low eight bits of every UTF-16 code unit; nothing is substituted.
AnsiString WideToAnsi(const QString &Text);

// AnsiToWide widens every byte to the code unit of the same value (ISO 8859-1). A text survives
// WideToAnsi and back exactly when none of its code units is above U+00FF.
QString AnsiToWide(const AnsiString &Bytes);

// Clamp limits Value to [Minimum, Maximum], testing the minimum first.
std::int64_t Clamp(std::int64_t Value, std::int64_t Minimum, std::int64_t Maximum);

// FormatTwoDecimals writes Value by the pattern "0.00" with the regional decimal separator: the
// value is taken to 18 significant digits and then rounded half away from zero at the third
// decimal.
QString FormatTwoDecimals(long double Value);

// ElapsedTimeText gives the seconds between two tick counts with two decimals. The difference is
// taken modulo 2^32, so a wrap of the counter between the readings still gives the true time.
QString ElapsedTimeText(std::uint32_t StartTicks, std::uint32_t EndTicks);

/*
 * Answers from its arguments and the platform layer, keeping no state beyond two constant switch
 * strings. Language checks go through TextsEqual, which compares upper-cased copies, so
 * UpperCaseText decides which parameters count as switches. The timing path runs from
 * ElapsedTimeText into FormatTwoDecimals, which rounds on decimal text rather than on the binary
 * value and asks the platform for the separator last.
 */
#include "gui/Kitbox.h"

#include "platform/Platform.h"

#include <cmath>
#include <cstdio>
#include <limits>

// A 64-bit significand carries 18 decimal digits faithfully; a 53-bit double guarantees only 15,
// so the digits after that could upset the rounding.
static_assert(std::numeric_limits<long double>::digits >= 64,
              "FormatTwoDecimals needs a long double with a 64-bit significand");

namespace {

const QString kSwedishSwitch = QStringLiteral("/SWEDISH");
const QString kEnglishSwitch = QStringLiteral("/ENGLISH");

} // namespace

bool IsSwedish()
{
    for (const QString &Parameter : platform::commandLineParameters()) {
        if (TextsEqual(Parameter, kSwedishSwitch, false))
            return true;
        if (TextsEqual(Parameter, kEnglishSwitch, false))
            return false;
    }
    return platform::isSwedishSwedenLocale(platform::regionalLocaleName());
}

bool IsLanguageSwitch(const QString &Parameter)
{
    return TextsEqual(Parameter, kSwedishSwitch, false) ||
           TextsEqual(Parameter, kEnglishSwitch, false);
}

QString IIf(bool Condition, const QString &TrueText, const QString &FalseText)
{
    return Condition ? TrueText : FalseText;
}

bool TextsEqual(const QString &Text1, const QString &Text2, bool CaseSensitive)
{
    if (CaseSensitive)
        return Text1 == Text2;
    return UpperCaseText(Text1) == UpperCaseText(Text2);
}

QString UpperCaseText(const QString &Text)
{
    // QString::toUpper applies full case mapping and may lengthen the text; callers count code
    // units, so each unit maps on its own.
    QString Result = Text;
    for (QChar &C : Result) {
        if (!C.isSurrogate())
            C = C.toUpper();
    }
    return Result;
}

QString LeftText(const QString &Text, int Count)
{
    // Guards the negative case: QString::left returns the whole text for a negative count.
    if (Count <= 0)
        return {};
    return Text.left(Count);
}

QString IntToText(std::int32_t Value)
{
    return QString::number(Value);
}

bool InvertBool(bool Value)
{
    return !Value;
}

AnsiString WideToAnsi(const QString &Text)
{
    AnsiString Bytes;
    Bytes.resize(std::size_t(Text.size()));
    // Units above U+00FF lose their high byte: U+0141 becomes 0x41, the letter A.
    for (qsizetype I = 0; I < Text.size(); ++I)
        Bytes[std::size_t(I)] = char(Text[I].unicode() & 0xFF);
    return Bytes;
}

QString AnsiToWide(const AnsiString &Bytes)
{
    return QString::fromLatin1(Bytes.data(), qsizetype(Bytes.size()));
}

std::int64_t Clamp(std::int64_t Value, std::int64_t Minimum, std::int64_t Maximum)
{
    // Should Minimum exceed Maximum, a Value below Minimum still gives Minimum and any other gives
    // Maximum.
    if (Value < Minimum)
        return Minimum;
    if (Value > Maximum)
        return Maximum;
    return Value;
}

QString FormatTwoDecimals(long double Value)
{
    // Eighteen significant digits first: the nearest extended value to 1.235 lies just below it,
    // and rounding that binary value directly would give 1.23 where the decimal reading is 1.24.
    char Scientific[64];
    std::snprintf(Scientific, sizeof Scientific, "%.17Le", Value);
    if (!std::isfinite(Value))
        return QString::fromLatin1(Scientific);

    const char *P = Scientific;
    const bool Negative = *P == '-';
    if (Negative)
        ++P;
    std::string Digits; // the 18 significant digits, without the point
    for (; *P != 'e'; ++P) {
        if (*P != '.')
            Digits += *P;
    }
    const int Exponent = std::atoi(P + 1);

    // Place the digits so that the value is 0.Integer.Fraction with the point after Point digits.
    const int Point = Exponent + 1;
    // A value below 1 gets leading zeros so that one integer digit exists: 0.005 has exponent -3
    // and Point -2, so three zeros go in front, giving 0005 and so on.
    std::string Padded;
    if (Point <= 0)
        Padded = std::string(std::size_t(-Point + 1), '0') + Digits;
    else
        Padded = Digits;
    int IntegerDigits = Point <= 0 ? 1 : Point;
    // Large values run out of digits: 1e20 has 21 integer digits and needs 24 in all, so six zeros
    // join the 18.
    if (int(Padded.size()) < IntegerDigits + 3)
        Padded.append(std::size_t(IntegerDigits + 3 - int(Padded.size())), '0');

    // Keep the integer part and two decimals, round half away from zero on the third.
    std::string Kept = Padded.substr(0, std::size_t(IntegerDigits + 2));
    // A carry runs left through nines. 1.235 keeps 123, sees 5 and becomes 124; 9.995 keeps 999,
    // turns to 000 and gains a leading 1, so IntegerDigits grows to 2 and the result is 10.00.
    if (Padded[std::size_t(IntegerDigits + 2)] >= '5') {
        int I = int(Kept.size()) - 1;
        while (I >= 0 && Kept[std::size_t(I)] == '9')
            Kept[std::size_t(I--)] = '0';
        if (I >= 0) {
            ++Kept[std::size_t(I)];
        } else {
            Kept.insert(Kept.begin(), '1');
            ++IntegerDigits;
        }
    }
    std::string Integer = Kept.substr(0, std::size_t(IntegerDigits));
    const std::string Fraction = Kept.substr(std::size_t(IntegerDigits));
    const auto FirstNonZero = Integer.find_first_not_of('0');
    Integer = FirstNonZero == std::string::npos ? "0" : Integer.substr(FirstNonZero);

    // A negative value that rounds to zero, such as -0.001, loses its minus sign.
    const bool IsZero = Integer == "0" && Fraction == "00";
    return QString::fromLatin1((Negative && !IsZero) ? "-" : "") + QString::fromLatin1(Integer) +
           platform::regionalDecimalSeparator() + QString::fromLatin1(Fraction);
}

QString ElapsedTimeText(std::uint32_t StartTicks, std::uint32_t EndTicks)
{
    // Start 0xFFFFFFF0 and end 0x10 give 32 ticks, which come out as 0.03.
    const std::uint32_t Difference = EndTicks - StartTicks;
    const long double Seconds = static_cast<long double>(Difference) / 1000.0f;
    return FormatTwoDecimals(Seconds);
}

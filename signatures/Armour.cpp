#include "signatures/Armour.h"

#include <array>

namespace {

constexpr std::string_view kBegin = "-----BEGIN PGP ";
constexpr std::string_view kEnd = "-----END PGP ";

// kBase64 maps a character to its six bits; 64 marks the padding '=', 255 any other character.
constexpr std::array<std::uint8_t, 256> kBase64 = [] {
    std::array<std::uint8_t, 256> Table{};
    Table.fill(255);
    constexpr std::string_view Alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t I = 0; I < Alphabet.size(); ++I)
        Table[std::uint8_t(Alphabet[I])] = std::uint8_t(I);
    Table['='] = 64;
    return Table;
}();

// Lines walks Text a line at a time, without the line end and the blanks before it.
class Lines {
public:
    explicit Lines(std::string_view Text) : m_text(Text) {}
    bool next(std::string_view &Line)
    {
        if (m_at >= m_text.size())
            return false;
        const std::size_t End = std::min(m_text.find('\n', m_at), m_text.size());
        Line = m_text.substr(m_at, End - m_at);
        m_at = End + 1;
        while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' ' || Line.back() == '\t'))
            Line.remove_suffix(1);
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

bool IsBoundary(std::string_view Line, std::string_view Start)
{
    return Line.starts_with(Start) && Line.size() > Start.size() + 5 && Line.ends_with("-----");
}

// Base64 decodes the base64 text In (no blanks) onto Out; false for a character outside base64,
// padding anywhere but at the end, or a length that is no whole number of groups.
bool Base64(std::string_view In, std::string &Out)
{
    if (In.size() % 4 != 0)
        return false;
    for (std::size_t At = 0; At < In.size(); At += 4) {
        std::uint32_t Bits = 0;
        int Padding = 0;
        for (std::size_t I = 0; I < 4; ++I) {
            const std::uint8_t Value = kBase64[std::uint8_t(In[At + I])];
            if (Value == 255 || (Value != 64 && Padding != 0))
                return false;
            Padding += Value == 64;
            Bits = Bits << 6 | (Value == 64 ? 0 : Value);
        }
        if (Padding > 2 || (Padding != 0 && At + 4 != In.size()))
            return false;
        Out += char(Bits >> 16);
        if (Padding < 2)
            Out += char(Bits >> 8 & 0xff);
        if (Padding < 1)
            Out += char(Bits & 0xff);
    }
    return true;
}

// IsHeader tells whether Line is one of the armour's "Key: value" lines.
bool IsHeader(std::string_view Line)
{
    const std::size_t Colon = Line.find(": ");
    return Colon != std::string_view::npos && Colon != 0 && Line.find_first_of(" \t") > Colon;
}

// DecodeBlock reads one block after its first line, up to its end line, onto Out.
bool DecodeBlock(Lines &In, std::string &Out)
{
    std::string_view Line;
    std::string Text;
    bool InHeaders = true;
    std::optional<std::string_view> Checksum;
    while (In.next(Line)) {
        if (InHeaders && IsHeader(Line))
            continue;
        const bool WasHeaders = InHeaders;
        InHeaders = false;
        if (WasHeaders && Line.empty())
            continue;
        if (IsBoundary(Line, kEnd)) {
            const std::size_t Start = Out.size();
            if (!Base64(Text, Out))
                return false;
            if (!Checksum)
                return true;
            std::string Sum;
            if (Checksum->size() != 4 || !Base64(*Checksum, Sum) || Sum.size() != 3)
                return false;
            const std::uint32_t Expected = std::uint32_t(std::uint8_t(Sum[0])) << 16 |
                                           std::uint32_t(std::uint8_t(Sum[1])) << 8 |
                                           std::uint8_t(Sum[2]);
            return Crc24(std::string_view(Out).substr(Start)) == Expected;
        }
        if (Checksum)
            return false; // nothing but the end line may follow the checksum
        if (Line.starts_with('=') && Line.size() == 5)
            Checksum = Line.substr(1);
        else
            Text += Line;
    }
    return false;
}

} // namespace

bool LooksArmoured(std::string_view Bytes)
{
    Lines In(Bytes);
    for (std::string_view Line; In.next(Line);)
        if (!Line.empty())
            return IsBoundary(Line, kBegin);
    return false;
}

std::uint32_t Crc24(std::string_view Bytes)
{
    std::uint32_t Crc = 0xB704CE;
    for (const char C : Bytes) {
        Crc ^= std::uint32_t(std::uint8_t(C)) << 16;
        for (int Bit = 0; Bit < 8; ++Bit) {
            Crc <<= 1;
            if (Crc & 0x1000000)
                Crc ^= 0x1864CFB;
        }
    }
    return Crc & 0xFFFFFF;
}

std::optional<std::string> Dearmour(std::string_view Text)
{
    Lines In(Text);
    std::string Out;
    bool Any = false;
    for (std::string_view Line; In.next(Line);) {
        if (!IsBoundary(Line, kBegin))
            continue;
        if (!DecodeBlock(In, Out))
            return std::nullopt;
        Any = true;
    }
    if (!Any)
        return std::nullopt;
    return Out;
}

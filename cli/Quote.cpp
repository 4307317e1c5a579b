#include "cli/Quote.h"

#include <cctype>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// Character is one character of a name: its bytes, whether the locale prints it, and for a
// control character with a letter escape (\n) that letter.
struct Character {
    std::string_view Bytes;
    bool Printable = true;
    char Letter = 0;
};

char EscapeLetter(char C)
{
    switch (C) {
    case '\a':
        return 'a';
    case '\b':
        return 'b';
    case '\f':
        return 'f';
    case '\n':
        return 'n';
    case '\r':
        return 'r';
    case '\t':
        return 't';
    case '\v':
        return 'v';
    default:
        return 0;
    }
}

// Split cuts Name into characters as the locale reads it. A byte that starts no valid character
// is one unprintable character; an incomplete one at the end takes the rest of the name.
std::vector<Character> Split(std::string_view Name)
{
    std::vector<Character> Out;
    const bool Unibyte = MB_CUR_MAX == 1;
    for (std::size_t At = 0; At < Name.size();) {
        const unsigned char C = static_cast<unsigned char>(Name[At]);
        Character Next{Name.substr(At, 1)};
        if (const char Letter = EscapeLetter(char(C)); Letter != 0) {
            Next.Printable = false;
            Next.Letter = Letter;
        } else if (C < 0x80 || Unibyte) {
            Next.Printable = std::isprint(C) != 0;
        } else {
            std::mbstate_t State{};
            wchar_t Wide = 0;
            const std::size_t Length =
                std::mbrtowc(&Wide, Name.data() + At, Name.size() - At, &State);
            if (Length == std::size_t(-2))
                Next.Bytes = Name.substr(At);
            if (Length == std::size_t(-1) || Length == std::size_t(-2) || Length == 0)
                Next.Printable = false;
            else {
                Next.Bytes = Name.substr(At, Length);
                Next.Printable = std::iswprint(wint_t(Wide)) != 0;
            }
        }
        At += Next.Bytes.size();
        Out.push_back(Next);
    }
    return Out;
}

// NeedsQuotes tells whether the character at Index of a name of Count characters keeps the name
// from standing unquoted. Compatible says whether it may stand in double quotes as it is.
bool NeedsQuotes(const Character &C, std::size_t Index, std::size_t Count, bool &Compatible)
{
    Compatible = false;
    if (C.Bytes.size() > 1 || !C.Printable) {
        Compatible = C.Printable;
        return !C.Printable;
    }
    const char Byte = C.Bytes[0];
    if (std::isalnum(static_cast<unsigned char>(Byte)) ||
        std::string_view("%+,-./]_").find(Byte) != std::string_view::npos) {
        Compatible = true;
        return false;
    }
    switch (Byte) {
    case ':': // quoted in messages, where it ends the name
        Compatible = true;
        return true;
    case '{':
    case '}':
        if (Count != 1)
            return false;
        Compatible = true;
        return true;
    case '#':
    case '~':
        if (Index != 0)
            return false;
        Compatible = true;
        return true;
    case ' ':
    case '\'':
        Compatible = true;
        return true;
    default:
        break;
    }
    if (std::string_view("!\"$&()*;<=>[^`|?\\").find(Byte) != std::string_view::npos)
        return true;
    Compatible = true;
    return false;
}

} // namespace

std::string QuoteName(std::string_view Name)
{
    if (Name.empty())
        return "''";
    const std::vector<Character> Characters = Split(Name);
    bool Quote = false;
    bool AllCompatible = true;
    bool SingleQuote = false;
    for (std::size_t Index = 0; Index < Characters.size(); ++Index) {
        bool Compatible = false;
        Quote = NeedsQuotes(Characters[Index], Index, Characters.size(), Compatible) || Quote;
        AllCompatible = AllCompatible && Compatible;
        SingleQuote = SingleQuote || Characters[Index].Bytes == "'";
    }
    if (!Quote)
        return std::string(Name);

    std::string Out;
    if (SingleQuote && AllCompatible) {
        Out += '"';
        Out += Name;
        Out += '"';
        return Out;
    }
    // Characters that cannot stand in single quotes go in $'...' between them.
    Out += '\'';
    bool InEscapes = false;
    for (const Character &C : Characters) {
        if (!C.Printable) {
            if (!InEscapes)
                Out += "'$'";
            InEscapes = true;
            for (const char Byte : C.Bytes) {
                Out += '\\';
                if (C.Letter != 0) {
                    Out += C.Letter;
                    continue;
                }
                const unsigned char B = static_cast<unsigned char>(Byte);
                Out += char('0' + (B >> 6));
                Out += char('0' + ((B >> 3) & 7));
                Out += char('0' + (B & 7));
            }
            continue;
        }
        if (C.Bytes == "'") {
            Out += "'\\''";
            InEscapes = false;
            continue;
        }
        if (InEscapes)
            Out += "''";
        InEscapes = false;
        Out += C.Bytes;
    }
    Out += '\'';
    return Out;
}

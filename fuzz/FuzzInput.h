// What the fuzz targets share: a reader that takes libFuzzer's bytes apart into the choices of one
// run, and the check that ends the run when an invariant does not hold.
//
// A failed check prints what broke and aborts, which libFuzzer reports as a crash and keeps the
// input as an artifact: a broken invariant fails a fuzzing run the same way as a sanitizer's
// report.

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// FUZZ_CHECK stops the run when Condition is false, naming it and Detail (a std::string or a
// string literal) on standard error.
#define FUZZ_CHECK(Condition, Detail)                                                              \
    do {                                                                                           \
        if (!(Condition))                                                                          \
            FuzzFail(#Condition, Detail, __FILE__, __LINE__);                                      \
    } while (false)

[[noreturn]] inline void FuzzFail(const char *Condition, const std::string &Detail,
                                  const char *File, int Line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n%s\n", File, Line, Condition,
                 Detail.c_str());
    std::abort();
}

// ShowBytes gives Text printable for a report: bytes outside printable ASCII, and the backslash,
// as \xNN escapes.
inline std::string ShowBytes(std::string_view Text)
{
    std::string Shown;
    for (const char C : Text) {
        if (C >= 0x20 && C < 0x7f && C != '\\') {
            Shown += C;
        } else {
            char Escape[5];
            std::snprintf(Escape, sizeof Escape, "\\x%02x", unsigned(std::uint8_t(C)));
            Shown += Escape;
        }
    }
    return Shown;
}

// FuzzInput hands out the bytes of one input front to back. Once they are used up every choice
// reads as zero and every string as empty, so a short input is a valid run too.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t *Data, std::size_t Size)
        : m_rest(reinterpret_cast<const char *>(Data), Size)
    {}

    bool empty() const { return m_rest.empty(); }
    std::size_t size() const { return m_rest.size(); }

    std::uint8_t byte()
    {
        if (m_rest.empty())
            return 0;
        const std::uint8_t Byte = std::uint8_t(m_rest.front());
        m_rest.remove_prefix(1);
        return Byte;
    }

    // number gives a value from 0 to Limit, from as few bytes as Limit needs.
    std::uint32_t number(std::uint32_t Limit)
    {
        std::uint32_t Value = 0;
        for (std::uint32_t Range = Limit; Range != 0; Range >>= 8)
            Value = (Value << 8) | byte();
        return Limit == UINT32_MAX ? Value : Value % (Limit + 1);
    }

    // bytes gives the next Count bytes, or fewer at the end.
    std::string_view bytes(std::size_t Count)
    {
        const std::string_view Part = m_rest.substr(0, Count);
        m_rest.remove_prefix(Part.size());
        return Part;
    }

    std::string_view rest() { return bytes(m_rest.size()); }

private:
    std::string_view m_rest;
};

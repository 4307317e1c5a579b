// What a list's name says of its algorithm, from the table's list names and words
// (digest/Algorithms.h), and the names of algorithms outside the table that lists go by.

#include "lists/ListFormat.h"

#include <string>

namespace {

// NamesWord tells whether the lower-case Name ends in "." Word, or starts with "checksum." Word
// followed by nothing or by a character that no algorithm's word goes on with.
bool NamesWord(const std::string &Name, const std::string &Word)
{
    if (Name.ends_with("." + Word))
        return true;
    const std::string Prefix = "checksum." + Word;
    if (!Name.starts_with(Prefix))
        return false;
    return Name.size() == Prefix.size() || Name[Prefix.size()] == '-' ||
           Name[Prefix.size()] == '.' || Name[Prefix.size()] == '_';
}

// Algorithms outside the table whose lists are common enough to name: their lines are shown as
// not checked rather than read as another algorithm of the same length.
constexpr struct {
    const char *ListName;
    const char *Word;
    const char *Algorithm;
} kForeign[] = {
    {"b3sums", "b3", "BLAKE3"},
    {"b3sums.txt", "blake3", "BLAKE3"},
};

} // namespace

std::string LowerAscii(std::string_view Text)
{
    std::string Out(Text);
    for (char &C : Out)
        if (C >= 'A' && C <= 'Z')
            C = char(C - 'A' + 'a');
    return Out;
}

ListNameMeaning ListNameAlgorithm(std::string_view ListName)
{
    const std::size_t Slash = ListName.rfind('/');
    const std::string Name =
        LowerAscii(Slash == std::string_view::npos ? ListName : ListName.substr(Slash + 1));
    if (Name.empty())
        return {};
    for (const auto &Row : kForeign)
        if (Name == Row.ListName || NamesWord(Name, Row.Word))
            return {std::nullopt, Row.Algorithm};
    for (const AlgorithmInfo &Row : AlgorithmInfos()) {
        for (const char *List : Row.ListNames)
            if (List && Name == LowerAscii(List))
                return {Row.Algorithm, {}};
        for (const char *Word : Row.Words)
            if (Word && NamesWord(Name, Word))
                return {Row.Algorithm, {}};
    }
    return {};
}

const char *ListFileName(DigestAlgorithm Algorithm)
{
    const AlgorithmInfo &Row = Info(Algorithm);
    return Row.ListNames[0] ? Row.ListNames[0] : "CHECKSUMS";
}

#include "signatures/ListSignature.h"

#include "fileio/FileAccess.h"
#include "fileio/WholeFile.h"
#include "signatures/Gpgv.h"
#include "signatures/KeyStore.h"

#include <algorithm>

namespace {

constexpr std::string_view kSignedBegin = "-----BEGIN PGP SIGNED MESSAGE-----";
constexpr std::string_view kSignatureBegin = "-----BEGIN PGP SIGNATURE-----";
// No signature file is near this large; Debian's hold a few signatures of under 1 KiB each.
constexpr std::uint64_t kLargestSignature = 1 << 20;

// LineWalk gives the lines of a text as the list reader splits them: at LF, one CR before it
// belonging to the line end.
class LineWalk {
public:
    explicit LineWalk(std::string_view Text) : m_text(Text) {}
    bool next(std::string_view &Line)
    {
        if (m_at >= m_text.size())
            return false;
        const std::size_t End = std::min(m_text.find('\n', m_at), m_text.size());
        Line = m_text.substr(m_at, End - m_at);
        m_at = End + 1;
        if (Line.ends_with('\r'))
            Line.remove_suffix(1);
        ++m_number;
        return true;
    }
    std::uint32_t number() const { return m_number; }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
    std::uint32_t m_number = 0;
};

bool IsArmourLine(std::string_view Line, std::string_view Armour)
{
    while (!Line.empty() && (Line.back() == ' ' || Line.back() == '\t'))
        Line.remove_suffix(1);
    return Line == Armour;
}

bool IsHeaderLine(std::string_view Line)
{
    const std::size_t Colon = Line.find(':');
    return Colon != 0 && Colon != std::string_view::npos &&
           Line.substr(0, Colon).find_first_of(" \t") == std::string_view::npos;
}

ListSignature Failed(SignatureState State, int Error = 0)
{
    ListSignature Result;
    Result.Verdict.State = State;
    Result.Verdict.Error = Error;
    return Result;
}

// ReadSignature reads the signature file Name into Bytes, or says why it could not.
std::optional<ListSignature> ReadSignature(const std::string &Name, std::string &Bytes)
{
    if (!IsExistingFile(Name))
        return Failed(SignatureState::Unreadable, ENOENT);
    LockedReadFile File;
    if (const FileResult Opened = File.Open(Name); !Opened.Succeeded())
        return Failed(SignatureState::Unreadable, Opened.Error ? Opened.Error : EIO);
    WholeFile Whole = ReadWholeFile(File, kLargestSignature);
    if (!Whole.Result.Succeeded())
        return Failed(SignatureState::Unreadable, Whole.Result.Error ? Whole.Result.Error : EIO);
    Bytes = std::move(Whole.Bytes);
    return std::nullopt;
}

} // namespace

std::string SignatureBeside(const std::string &ListName)
{
    for (const char *Suffix : kSignatureSuffixes)
        if (IsExistingFile(ListName + Suffix))
            return ListName + Suffix;
    return {};
}

bool IsInlineSigned(std::string_view List)
{
    LineWalk Lines(List);
    for (std::string_view Line; Lines.next(Line);)
        if (IsArmourLine(Line, kSignedBegin))
            return true;
    return false;
}

std::vector<std::uint32_t> SignedLineNumbers(std::string_view List, std::string_view SignedText)
{
    std::vector<std::uint32_t> Numbers;
    LineWalk Lines(List), Signed(SignedText);
    std::string_view Line;
    while (Lines.next(Line) && !IsArmourLine(Line, kSignedBegin)) {
    }
    bool InHeaders = true;
    std::string_view Expected;
    bool HaveExpected = Signed.next(Expected);
    while (HaveExpected && Lines.next(Line)) {
        if (InHeaders) {
            if (IsHeaderLine(Line))
                continue;
            InHeaders = false;
            if (Line.find_first_not_of(" \t") == std::string_view::npos)
                continue;
        }
        if (IsArmourLine(Line, kSignatureBegin))
            break;
        if (Line.starts_with("- "))
            Line.remove_prefix(2);
        // OpenPGP signs a line without the blanks at its end, so a line that has some is only
        // the signed line's neighbour: it names another file. Past the first line that differs
        // otherwise, nothing more is vouched for.
        std::string_view Stripped = Line;
        while (!Stripped.empty() && (Stripped.back() == ' ' || Stripped.back() == '\t'))
            Stripped.remove_suffix(1);
        if (Stripped != Expected)
            break;
        if (Stripped.size() == Line.size())
            Numbers.push_back(Lines.number());
        HaveExpected = Signed.next(Expected);
    }
    return Numbers;
}

bool ListSignature::LineSigned(std::uint32_t Number) const
{
    if (!Verdict.Trusted())
        return false;
    return !Inline || std::binary_search(SignedLines.begin(), SignedLines.end(), Number);
}

ListSignature VerifyListSignature(const ListSignatureRequest &Request)
{
    ListSignature Result;
    Result.Inline = Request.Signature.empty() && IsInlineSigned(Request.List);
    if (!Result.Inline) {
        Result.SignatureName = !Request.Signature.empty() ? Request.Signature
                               : Request.ListName.empty() ? std::string()
                                                          : SignatureBeside(Request.ListName);
        // A list without a name of its own (standard input) has nothing beside it.
        if (Result.SignatureName.empty())
            return Result; // NoSignature
    }
    std::string Signature;
    if (!Result.Inline)
        if (std::optional<ListSignature> Unread = ReadSignature(Result.SignatureName, Signature)) {
            Unread->SignatureName = Result.SignatureName;
            return *Unread;
        }
    const std::string Keyring = KeyringBytes(Request.Keys);
    GpgvRequest Run;
    if (!Request.Gpgv.empty())
        Run.Program = Request.Gpgv;
    Run.Keyring = Keyring;
    Run.Signature = Signature;
    Run.Data = Request.List;
    if (!Result.Inline && Signature.empty()) {
        Result.Verdict.State = SignatureState::NotASignature;
        return Result;
    }
    GpgvOutcome Outcome = RunGpgv(Run);
    Result.Verdict = std::move(Outcome.Verdict);
    // gpgv trusts every key of the keyring it was given; the full fingerprint is held to the
    // chosen keys again, so that only they can ever make a list good.
    if (Result.Verdict.Trusted() && !FindKey(Request.Keys, Result.Verdict.Fingerprint))
        Result.Verdict.State = SignatureState::UnknownKey;
    if (Result.Inline)
        Result.SignedLines = SignedLineNumbers(Request.List, Outcome.SignedText);
    return Result;
}

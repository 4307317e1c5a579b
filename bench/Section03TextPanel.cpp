// Section 3 of the benchmark: one change of the text panel on a 1 MiB memo text (CR LF line
// breaks, the ANSI bytes and the check that they give the text back, the digest and its text)
// against the engine alone on the same bytes.

#include "bench/Sections.h"
#include "digest/SHAKitbox.h"
#include "gui/Kitbox.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace bench {

QString MemoText(qsizetype Length)
{
    static const char16_t *const Words[] = {u"kontrollsumma", u"fil",  u"å",    u"är",  u"över",
                                            u"värde",         u"SHA1", u"text", u"och", u"för"};
    std::mt19937 Rng(3);
    QString Text;
    Text.reserve(Length + 16);
    qsizetype LineStart = 0;
    while (Text.size() < Length) {
        Text += QString::fromUtf16(Words[Rng() % 10]);
        if (Text.size() - LineStart > 70) {
            Text += u'\n';
            LineStart = Text.size();
        } else {
            Text += u' ';
        }
    }
    Text.truncate(Length);
    return Text;
}

void TextPanelSection(const Options &O)
{
    const QString Memo = MemoText(1 << 20);
    const AnsiString Bytes = WideToAnsi(QString(Memo).replace(u'\n', QStringLiteral("\r\n")));
    QString Shown;
    // What the panel does on a change: its text with CR LF line breaks, the ANSI bytes, the check
    // that they give the text back, the digest and its text.
    const auto PanelChange = [&] {
        QString Text = Memo;
        Text.replace(u'\n', QStringLiteral("\r\n"));
        const AnsiString B = WideToAnsi(Text);
        if (AnsiToWide(B) != Text)
            std::abort();
        TSHA1Digest D;
        SHA1String(B, D);
        Shown = AnsiToWide(SHA1DigestToText(D));
    };
    const auto EngineAlone = [&] {
        TSHA1Digest D;
        SHA1Buffer(Bytes.data(), std::uint32_t(Bytes.size()), D);
        g_Sink = D[0];
    };
    const double Length = double(Bytes.size());
    const Standings S = Contest({{"whole change", Length,
                                  [&] {
                                      return Seconds(PanelChange);
                                  }},
                                 {"engine alone", Length,
                                  [&] {
                                      return Seconds(EngineAlone);
                                  }}},
                                3 * O.Runs);
    std::printf("\n3. One text-panel change on a 1 MiB memo text (%zu bytes digested)\n",
                Bytes.size());
    for (std::size_t I = 0; I < 2; ++I)
        std::printf("   %-28s %10.2f ms\n", S.Contestants[I].Name.c_str(),
                    Median(S.Times[I]) * 1e3);
    std::printf("   %-28s %10.2fx the time of the engine alone\n", "the change takes",
                S.faster(1, 0));
}

} // namespace bench

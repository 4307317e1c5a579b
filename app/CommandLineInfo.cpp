#include "app/CommandLineInfo.h"

#include "gui/Application.h"
#include "gui/ErrorReason.h"
#include "gui/Kitbox.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The help in each language, written out whole: a text that a translator or a reviewer reads as
// the user will.
const char kSwedishUsage[] =
    "Användning: kvsha1 [/SWEDISH | /ENGLISH] [FIL]\n"
    "            kvsha1 [/SWEDISH | /ENGLISH] --check LISTA [--keyring NYCKELFIL]...\n"
    "            kvsha1 [/SWEDISH | /ENGLISH] --create MAPP\n"
    "\n"
    "Beräknar SHA-1-summan av en fil eller en text och jämför den med den summa\n"
    "du väntar dig.\n"
    "\n"
    "  FIL         en fil som beräknas så snart fönstret öppnas\n"
    "  --check LISTA\n"
    "              kontrollera varje fil som listan med kontrollsummor nämner\n"
    "              (SHA256SUMS, SHA512SUMS, B2SUMS, MD5SUMS, BSD-rader, blandade)\n"
    "  --keyring NYCKELFIL\n"
    "              lita på nycklarna i NYCKELFIL när listans OpenPGP-signatur\n"
    "              kontrolleras, utöver dem som importerats i listfönstret\n"
    "  --create MAPP\n"
    "              skapa en lista (SHA256SUMS, SHA512SUMS, B2SUMS eller SHA1SUMS)\n"
    "              över filerna i MAPP\n"
    "              Med --check och --create är slutstatus 0 när fönstret stängs\n"
    "              med varje rad OK (och den nya listan skriven), annars 1.\n"
    "  /SWEDISH    visa programmet på svenska\n"
    "  /ENGLISH    visa programmet på engelska (utan växel avgör språkinställningen)\n"
    "  --help      visa den här hjälpen och avsluta\n"
    "  --version   visa programmets namn och version och avsluta\n"
    "\n"
    "I fönstret skriver F5 i resultatrutan SHA-1-summan till FIL.SHA1.\n"
    "Jämförelserutan tar en summa av vilken algoritm som helst (SHA-256,\n"
    "SHA-512, BLAKE2b, MD5, SHA-1 ...), också en hel rad ur en lista. F5 där\n"
    "läser FIL.SHA1, annars FIL.sha256, .sha512, .sha1, .md5 eller .b2, eller\n"
    "filens rad i en kontrollsummelista bredvid den (SHA256SUMS, SHA512SUMS,\n"
    "B2SUMS, CHECKSUM med flera); den starkaste algoritmen vinner. En fil kan\n"
    "också släppas på fönstret.\n"
    "\n"
    "Arkiv-menyn kontrollerar och skapar listor med kontrollsummor i ett eget\n"
    "fönster, och lägger till programmet i snabbmenyn för varje fil i Dolphin,\n"
    "GNOME Filer, Nemo, Thunar, Caja och PCManFM-Qt, och tar bort det igen.\n"
    "Posterna hamnar i användarens datamapp ($XDG_DATA_HOME, annars\n"
    "~/.local/share): kio/servicemenus, nautilus/scripts, nemo/actions och\n"
    "file-manager/actions, och i konfigurationsmappen ($XDG_CONFIG_HOME, annars\n"
    "~/.config): Thunar/uca.xml, där bara programmets egen åtgärd ändras, och\n"
    "caja/scripts.\n";

const char kEnglishUsage[] =
    "Usage: kvsha1 [/SWEDISH | /ENGLISH] [FILE]\n"
    "       kvsha1 [/SWEDISH | /ENGLISH] --check LIST [--keyring KEYFILE]...\n"
    "       kvsha1 [/SWEDISH | /ENGLISH] --create FOLDER\n"
    "\n"
    "Computes the SHA-1 digest of a file or a text and compares it with the digest\n"
    "you expect.\n"
    "\n"
    "  FILE        a file to hash as soon as the window opens\n"
    "  --check LIST\n"
    "              check every file that the checksum list names (SHA256SUMS,\n"
    "              SHA512SUMS, B2SUMS, MD5SUMS, BSD lines, mixed)\n"
    "  --keyring KEYFILE\n"
    "              trust the keys in KEYFILE when the list's OpenPGP signature is\n"
    "              verified, beside those imported in the list window\n"
    "  --create FOLDER\n"
    "              create a list (SHA256SUMS, SHA512SUMS, B2SUMS or SHA1SUMS) of\n"
    "              the files in FOLDER\n"
    "              With --check and --create the exit status is 0 when the window\n"
    "              closes with every row OK (and the new list written), else 1.\n"
    "  /SWEDISH    show the program in Swedish\n"
    "  /ENGLISH    show the program in English (without a switch, the locale decides)\n"
    "  --help      show this help and exit\n"
    "  --version   show the program's name and version and exit\n"
    "\n"
    "In the window, F5 in the result box writes the SHA-1 digest to FILE.SHA1.\n"
    "The compare box takes a digest of any algorithm (SHA-256, SHA-512, BLAKE2b,\n"
    "MD5, SHA-1...), or a whole line of a list. F5 there reads FILE.SHA1, else\n"
    "FILE.sha256, .sha512, .sha1, .md5 or .b2, or the file's line in a checksum\n"
    "list beside it (SHA256SUMS, SHA512SUMS, B2SUMS, CHECKSUM and the like); the\n"
    "strongest algorithm wins. A file can also be dropped on the window.\n"
    "\n"
    "The File menu checks and creates checksum lists in a window of their own, and\n"
    "adds the program to the context menu of every file in Dolphin, GNOME Files,\n"
    "Nemo, Thunar, Caja and PCManFM-Qt, and removes it again. The\n"
    "entries go to the user's data folder ($XDG_DATA_HOME, else ~/.local/share):\n"
    "kio/servicemenus, nautilus/scripts, nemo/actions and file-manager/actions,\n"
    "and to the configuration folder ($XDG_CONFIG_HOME, else ~/.config):\n"
    "Thunar/uca.xml, where only the program's own action is changed, and\n"
    "caja/scripts.\n";

} // namespace

QString UsageText()
{
    return QString::fromUtf8(IsSwedish() ? kSwedishUsage : kEnglishUsage);
}

QString VersionText()
{
    return IIf(IsSwedish(), kSwedishApplicationTitle, kEnglishApplicationTitle);
}

std::optional<int> RunInformationSwitch(int argc, char *argv[])
{
    for (int I = 1; I < argc; ++I) {
        const bool Help = std::strcmp(argv[I], kHelpSwitch) == 0;
        if (!Help && std::strcmp(argv[I], kVersionSwitch) != 0)
            continue;
        // Asked first: the application object opens files of its own (locale data, an event
        // descriptor), and with standard output closed the first of them would take its number
        // and receive the text.
        const bool OutputOpen = platform::isOpenDescriptor(STDOUT_FILENO);
        // A core application needs no display; it only gives IsSwedish the command line.
        QCoreApplication Application(argc, argv);
        platform::rememberCommandLine(argc, argv);
        const QByteArray Text = (Help ? UsageText() : VersionText() + u'\n').toUtf8();
        int Error = EBADF;
        if (OutputOpen) {
            errno = 0;
            if (std::fwrite(Text.constData(), 1, std::size_t(Text.size()), stdout) ==
                    std::size_t(Text.size()) &&
                std::fflush(stdout) == 0)
                return 0;
            Error = errno;
        }
        // As the GNU tools do, a failed write is not silent: a script should learn why.
        const QByteArray Message = IIf(IsSwedish(), QStringLiteral("kvsha1: skrivfel: %1\n"),
                                       QStringLiteral("kvsha1: write error: %1\n"))
                                       .arg(ErrorReason(Error))
                                       .toUtf8();
        std::fwrite(Message.constData(), 1, std::size_t(Message.size()), stderr);
        return 1;
    }
    return std::nullopt;
}

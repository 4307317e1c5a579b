#include "gui/ErrorReason.h"

#include "gui/Kitbox.h"

#include <cerrno>
#include <cstring>

namespace {
struct Wording {
    int error;
    const char16_t *swedish;
    const char16_t *english;
};

// Several numbers share a wording where the difference means nothing to the user: who refused
// (EACCES, EPERM), which kind of use holds the file (EBUSY, ETXTBSY), or whose table of open
// files is full (EMFILE, ENFILE).
constexpr Wording kWordings[] = {
    {EACCES, u"åtkomst nekad", u"permission denied"},
    {EPERM, u"åtkomst nekad", u"permission denied"},
    {ENOENT, u"filen eller mappen finns inte", u"no such file or folder"},
    {EISDIR, u"det är en mapp, inte en fil", u"it is a folder, not a file"},
    // What the program itself says of a device, FIFO or socket, which it never reads.
    {ENODEV, u"det är en enhet, en FIFO eller en socket, inte en fil",
     u"it is a device, a FIFO or a socket, not a file"},
    {ENOTDIR, u"en del av sökvägen är inte en mapp", u"a part of the path is not a folder"},
    {ENOSPC, u"inget utrymme kvar på enheten", u"no space left on the device"},
    {EDQUOT, u"diskkvoten är överskriden", u"disk quota exceeded"},
    {EROFS, u"filsystemet är skrivskyddat", u"read-only file system"},
    {EIO, u"in- eller utmatningsfel", u"input/output error"},
    {EBUSY, kInUseSwedish, kInUseEnglish},
    {ETXTBSY, kInUseSwedish, kInUseEnglish},
    {ENAMETOOLONG, u"namnet är för långt", u"the name is too long"},
    {ELOOP, u"för många symboliska länkar", u"too many symbolic links"},
    {EMFILE, u"för många öppna filer", u"too many open files"},
    {ENFILE, u"för många öppna filer", u"too many open files"},
    {ENOMEM, u"slut på minne", u"out of memory"},
    {EFBIG, u"filen är för stor", u"the file is too large"},
    {EBADF, u"felaktig filidentifierare", u"bad file descriptor"},
};
} // namespace

QString ErrorReason(int Error)
{
    for (const Wording &Entry : kWordings)
        if (Entry.error == Error)
            return IIf(IsSwedish(), QString::fromUtf16(Entry.swedish),
                       QString::fromUtf16(Entry.english));
    return QString::fromLocal8Bit(std::strerror(Error));
}

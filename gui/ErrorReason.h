// The reason part of an error message ("... could not be written: permission denied."), worded by
// the program in the language of the moment for the errors that users meet, so that a Swedish
// window does not quote the system in English or an English one in the system's language. Every
// error box that gives a reason takes it from here.

#pragma once

#include <QString>

// The wording of a file that another program holds: the reason for EBUSY and ETXTBSY, and for a
// lock that another program keeps on a file that the window reads.
inline constexpr char16_t kInUseSwedish[] = u"ett annat program använder den";
inline constexpr char16_t kInUseEnglish[] = u"another program is using it";

// ErrorReason words the error number Error (an errno value) in the language of the moment, in
// lower case so that it fits after a colon. Errors outside the program's own table get the
// system's text (strerror), which follows the system's language.
QString ErrorReason(int Error);

// File names in messages on standard error, quoted as GNU's tools quote them there (gnulib's
// quotef: the shell-escape style, with ':' quoted too), so that a script or a person sees the
// same text from kvsha1sum as from sha1sum, and a name with blanks, quotes, line breaks or bytes
// that are no text in the user's locale can be told apart and typed back into a shell.
//
// A name that needs nothing is written as it stands. Otherwise it goes in single quotes, a
// single quote as '\'' and every character that the locale cannot print as $'\n' or $'\351'
// outside them; a name whose only trouble is a single quote goes in double quotes instead
// ("it's"). What the locale can print is its LC_CTYPE's affair (setlocale must have run): valid
// UTF-8 under a UTF-8 locale, ASCII under C.

#pragma once

#include <string>
#include <string_view>

// QuoteName gives Name as GNU's tools write it in a message.
std::string QuoteName(std::string_view Name);

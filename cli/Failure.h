// Why a file gave no digest, in the words of kvsha1sum's messages: the system's reason where the
// system gave one ("No such file or directory", as GNU's tools write it), and the list window's
// own reasons for what only this program sees (a file changed or written while it was read).

#pragma once

#include "lists/ListRun.h"

#include <string>

// FailureText words the failure of a row that is Missing, Unreadable or Changed.
std::string FailureText(const ListRow &Row);

// ResultFailureText words a failed FileResult, as FailureText does for a row that holds it.
std::string ResultFailureText(const FileResult &Result);

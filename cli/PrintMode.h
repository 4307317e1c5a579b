// kvsha1sum without --check: a line for each FILE (each file below it, with --recursive), in the
// order given, while every file that can be read at once is read at once.
//
// Regular files, and the names that lead to no file at all, go to one list run, which reads them
// on every processor the process may use; each line is written as soon as its file and every one
// before it are done. Standard input and the streams that are no regular files (a FIFO, a device,
// /dev/fd/63 from a shell's process substitution) are read on the main thread when their turn
// comes, to their end, as GNU's tools read them.

#pragma once

#include "cli/Options.h"

#include <cstdint>
#include <string>
#include <string_view>

class Output;

// PrintDigests writes the lines and gives the exit status: 0 when every file gave its digest and
// none holds a SHA-1 collision attack, 1 otherwise.
int PrintDigests(const CliOptions &Options, Output &Out);

// DigestLine is the line for Name whose digest of Algorithm is Digest, as GNU's tools write it
// with these options: text or binary mode, BSD's tag, or the name unescaped before a NUL.
std::string DigestLine(const CliOptions &Options, DigestAlgorithm Algorithm,
                       const std::uint8_t *Digest, std::string_view Name);

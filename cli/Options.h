// kvsha1sum's command line: GNU sha1sum's options, read by getopt_long as GNU's tools read them
// (options and names in any order, "--" ending the options, long names abbreviated) and refused
// with GNU's words, plus the algorithm, the recursion and the number of jobs. The help and the
// version text live here too.

#pragma once

#include "cli/Algorithms.h"

#include <optional>
#include <string>
#include <vector>

class Output;

struct CliOptions {
    const CliAlgorithm *Algorithm = nullptr; // never nullptr after parsing
    bool AlgorithmGiven = false;             // -a on the command line
    bool Check = false;
    bool Tag = false;
    bool Binary = false; // '*' before the name
    bool Zero = false;   // NUL after each line, names as they are
    bool Recursive = false;
    bool Quiet = false;
    bool Status = false;
    bool Strict = false;
    bool Warn = false;
    bool IgnoreMissing = false;
    unsigned Jobs = 0; // 0: as many as the process has processors
    std::vector<std::string> Files;
    // --keyring FILE, in order: with any, each list's signature is verified first.
    std::vector<std::string> Keyrings;
};

// ParseCommandLine reads argv. When the program is to end at once (--help, --version, an option
// it refuses) it has written what it must, sets ExitStatus and gives nothing.
std::optional<CliOptions> ParseCommandLine(int argc, char **argv, Output &Out, int &ExitStatus);

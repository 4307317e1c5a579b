/*
 * Turns argv into a CliOptions in three steps: getopt_long hands each option to Take, which stores
 * it or ends the parse; Settle then looks at the finished set for options that clash; what is left
 * of argv becomes the list of files. Clashes are judged only after the last option, since --check
 * may come behind an option that needs it. Mode travels beside the options as an int, because
 * Settle must tell a given --binary or --text from neither, which the Binary field cannot show.
 */
#include "cli/Options.h"

#include "cli/Output.h"
#include "data/Version.h"

#include <charconv>
#include <getopt.h>
#include <string_view>

namespace {

// Options without a letter start at 256, above every value a char option can have, so that
// getopt_long's result can be switched on in one place without two options meeting on one number.
enum LongOnly : int {
    kIgnoreMissing = 256,
    kQuiet,
    kStatus,
    kStrict,
    kTag,
    kHelp,
    kVersion,
    kKeyring,
};

// Each flag pointer is nullptr, so getopt_long returns the last column itself, and a long name
// with a letter lands in the same case of Take as that letter. A new option needs a row here, a
// case in Take and, if it has a letter, a place in the short option string of ParseCommandLine.
// The row of zeros ends the table and must stay last.
constexpr option kOptions[] = {
    {"algorithm", required_argument, nullptr, 'a'},
    {"binary", no_argument, nullptr, 'b'},
    {"check", no_argument, nullptr, 'c'},
    {"ignore-missing", no_argument, nullptr, kIgnoreMissing},
    {"jobs", required_argument, nullptr, 'j'},
    {"keyring", required_argument, nullptr, kKeyring},
    {"quiet", no_argument, nullptr, kQuiet},
    {"recursive", no_argument, nullptr, 'r'},
    {"status", no_argument, nullptr, kStatus},
    {"strict", no_argument, nullptr, kStrict},
    {"tag", no_argument, nullptr, kTag},
    {"text", no_argument, nullptr, 't'},
    {"warn", no_argument, nullptr, 'w'},
    {"zero", no_argument, nullptr, 'z'},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

constexpr char kHelpText[] =
    "Usage: kvsha1sum [OPTION]... [FILE]...\n"
    "Print or check SHA-1 or SHA-256 checksums, reading many files at once.\n"
    "\n"
    "With no FILE, or when FILE is -, read standard input.\n"
    "  -a, --algorithm=NAME  sha1 (the default, with the check for a SHA-1\n"
    "                          collision attack), sha224, sha256, sha384, sha512,\n"
    "                          sha512-256, sha3-256, sha3-512, md5, blake2b (b2sum's\n"
    "                          BLAKE2b-512) or blake2s (BLAKE2s-256)\n"
    "  -b, --binary          write '*' before each name, as binary mode does\n"
    "  -c, --check           read checksums from the FILEs and check them; each\n"
    "                          line's algorithm is told by its length or tag\n"
    "  -j, --jobs=N          read N files at once (default: the processors\n"
    "                          this process may use)\n"
    "  -r, --recursive       a FILE that is a folder stands for every file below it\n"
    "      --tag             create a BSD-style checksum\n"
    "  -t, --text            write ' ' before each name (the default)\n"
    "  -z, --zero            end each output line with NUL, not newline,\n"
    "                          and disable file name escaping\n"
    "\n"
    "The following five options are useful only when verifying checksums:\n"
    "      --ignore-missing  don't fail or report status for missing files\n"
    "      --quiet           don't print OK for each successfully verified file\n"
    "      --status          don't output anything, status code shows success\n"
    "      --strict          exit non-zero for improperly formatted checksum lines\n"
    "                          and for lines of an algorithm that is not checked\n"
    "  -w, --warn            warn about improperly formatted checksum lines\n"
    "      --keyring=FILE    verify each list's OpenPGP signature (inline, or\n"
    "                          LIST.sign, .gpg, .sig, .asc) against the keys of\n"
    "                          FILE (binary or armoured; repeatable) before\n"
    "                          checking; fail when it is not good or missing\n"
    "\n"
    "      --help        display this help and exit\n"
    "      --version     output version information and exit\n"
    "\n"
    "Lines and messages are those of GNU sha1sum and sha256sum. A SHA-1 file that\n"
    "holds a collision attack fails its check and is reported when printed, and a\n"
    "file that changes while it is read gives no checksum. Exit status is 0 when\n"
    "every file was read (and every check passed), 1 otherwise.\n";

// Leaves the exit status alone: ParseCommandLine has set it to 1 before the first option is taken.
void Refuse(Output &Out, std::string_view Text)
{
    Out.message(Text);
    Out.line("Try 'kvsha1sum --help' for more information.");
}

// Settle refuses the options that do not go together, as GNU's tools do and in their order.
bool Settle(const CliOptions &O, int Mode, Output &Out)
{
    const char *Refusal = nullptr;
    // The first condition that holds picks the message, so the order of the rows counts. --tag
    // sets Mode to 1, hence its row with --check must stand before the one that tests Mode: "--tag
    // --check" fits both, and the message has to name the option the user typed.
    if (O.Tag && Mode == 0)
        Refusal = "--tag does not support --text mode";
    else if (O.Zero && O.Check)
        Refusal = "the --zero option is not supported when verifying checksums";
    else if (O.Tag && O.Check)
        Refusal = "the --tag option is meaningless when verifying checksums";
    else if (Mode >= 0 && O.Check)
        Refusal = "the --binary and --text options are meaningless when verifying checksums";
    else if (O.Recursive && O.Check)
        Refusal = "the --recursive option is meaningless when verifying checksums";
    else if (O.IgnoreMissing && !O.Check)
        Refusal = "the --ignore-missing option is meaningful only when verifying checksums";
    else if (O.Status && !O.Check)
        Refusal = "the --status option is meaningful only when verifying checksums";
    else if (O.Warn && !O.Check)
        Refusal = "the --warn option is meaningful only when verifying checksums";
    else if (O.Quiet && !O.Check)
        Refusal = "the --quiet option is meaningful only when verifying checksums";
    else if (O.Strict && !O.Check)
        Refusal = "the --strict option is meaningful only when verifying checksums";
    else if (!O.Keyrings.empty() && !O.Check)
        Refusal = "the --keyring option is meaningful only when verifying checksums";
    if (Refusal)
        Refuse(Out, Refusal);
    return Refusal == nullptr;
}

// Works on its own copy, so every option but these three comes back as it was.
CliOptions Reporting(CliOptions O, bool Quiet, bool Status, bool Warn)
{
    O.Quiet = Quiet;
    O.Status = Status;
    O.Warn = Warn;
    return O;
}

// Accepts a whole decimal number from 1 up to the largest unsigned. from_chars takes no leading
// space or sign here, so "-1" is an error; "4x" parses as 4 but stops before the end and is
// refused; a number too large gives an error as well. 0 is refused because in CliOptions it stands
// for the default.
bool ReadJobs(std::string_view Text, unsigned &Jobs)
{
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Jobs);
    return Error == std::errc() && End == Text.data() + Text.size() && Jobs > 0;
}

// Informed writes the help or the version text and gives the exit status.
int Informed(Output &Out, const std::string &Text)
{
    Out.write(Text);
    if (Out.flush())
        return 0;
    Out.message(WriteErrorText(Out.error()));
    return 1;
}

// Take takes one option that getopt gave, with its Argument; false when the program is to end
// (ExitStatus then says how). Mode is -1 for neither --binary nor --text, 0 text, 1 binary:
// --tag implies binary, and only a later --text refuses it.
bool Take(int Option, const char *Argument, CliOptions &O, int &Mode, Output &Out, int &ExitStatus)
{
    switch (Option) {
    case 'a':
        // A later -a replaces an earlier one. An unknown name leaves nullptr here, but the parse
        // then ends with false, so no caller gets options without an algorithm.
        O.Algorithm = FindCliAlgorithm(Argument);
        O.AlgorithmGiven = true;
        if (!O.Algorithm) {
            std::string Valid;
            for (const CliAlgorithm &Row : CliAlgorithms())
                Valid += std::string(Valid.empty() ? "" : ", ") + "'" + Row.Name + "'";
            Refuse(Out, "invalid argument " + QuotedArgument(Argument) +
                            " for '--algorithm'; valid arguments are " + Valid);
        }
        return O.Algorithm != nullptr;
    case 'b':
    case 't':
        // The last of -b, -t and --tag decides: "-b -t" ends as 0, "-t -b" as 1.
        Mode = Option == 'b' ? 1 : 0;
        return true;
    case 'c':
        O.Check = true;
        return true;
    case 'j':
        if (ReadJobs(Argument, O.Jobs))
            return true;
        Refuse(Out, "invalid number of jobs: " + QuotedArgument(Argument));
        return false;
    case 'r':
        O.Recursive = true;
        return true;
    case 'z':
        O.Zero = true;
        return true;
    // --warn, --quiet and --status each undo the other two, as in GNU's tools.
    case 'w':
        O = Reporting(O, false, false, true);
        return true;
    case kQuiet:
        O = Reporting(O, true, false, false);
        return true;
    case kStatus:
        O = Reporting(O, false, true, false);
        return true;
    case kIgnoreMissing:
        O.IgnoreMissing = true;
        return true;
    case kStrict:
        O.Strict = true;
        return true;
    case kKeyring:
        O.Keyrings.emplace_back(Argument);
        return true;
    case kTag:
        O.Tag = true;
        Mode = 1;
        return true;
    case kHelp:
        // Acts as soon as it is met: options behind it are not read and Settle does not run, so
        // "--zero --check --help" still prints the help. False here only ends the parse; the
        // status is 0 if the text was written.
        ExitStatus = Informed(Out, kHelpText);
        return false;
    case kVersion:
        // The leading :: is needed, as a plain kVersion in this namespace is the enumerator above.
        ExitStatus = Informed(Out, std::string("kvsha1sum (KV-SHA1) ") + ::kVersion + "\n");
        return false;
    default:
        // getopt has said what was wrong.
        Out.line("Try 'kvsha1sum --help' for more information.");
        return false;
    }
}

} // namespace

std::optional<CliOptions> ParseCommandLine(int argc, char **argv, Output &Out, int &ExitStatus)
{
    CliOptions O;
    // The first row of the algorithm table is the default, so its order matters: the help text
    // promises sha1.
    O.Algorithm = &CliAlgorithms().front();
    int Mode = -1;
    ExitStatus = 1;
    // getopt words its own refusals after argv[0]; every message names the program alike.
    static char Name[] = "kvsha1sum";
    // The array is static because argv[0] goes on pointing to it after the return, and writable
    // because argv holds char pointers.
    argv[0] = Name;
    optind = 1;
    // A colon marks a letter that takes an argument and has to agree with required_argument in
    // kOptions; Take uses optarg unchecked for those.
    for (int Option; (Option = getopt_long(argc, argv, "a:bcj:rtwz", kOptions, nullptr)) != -1;)
        if (!Take(Option, optarg, O, Mode, Out, ExitStatus))
            return std::nullopt;
    // --tag also leaves Mode at 1, but its lines carry no '*', so only an explicit binary mode
    // without it sets Binary.
    O.Binary = Mode == 1 && !O.Tag;
    if (!Settle(O, Mode, Out))
        return std::nullopt;
    // getopt_long stops with optind at the first argument that is not an option, having moved
    // names found among the options behind them.
    for (int Index = optind; Index < argc; ++Index)
        O.Files.emplace_back(argv[Index]);
    if (O.Files.empty())
        O.Files.emplace_back("-");
    ExitStatus = 0;
    return O;
}

// kvsha1sum, the command line of KV-SHA1 for scripts: GNU sha1sum's and sha256sum's language
// (options, lines, messages, exit status) over the list window's engine, which reads many files
// at once and knows a SHA-1 collision attack when it reads one. No Qt and no display: it links
// the engine, the lists and the file access only.
//
// main holds the standard descriptors, reads the options and hands over to PrintDigests or
// CheckLists, which write through one Output; what they could not write ends the program with
// GNU's "write error" and status 1.

#include "cli/CheckMode.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/PrintMode.h"

#include <clocale>
#include <exception>
#include <new>

namespace {

int Run(int argc, char **argv, Output &Out)
{
    int Status = 1;
    const std::optional<CliOptions> Options = ParseCommandLine(argc, argv, Out, Status);
    if (!Options)
        return Status;
    return Options->Check ? CheckLists(*Options, Out) : PrintDigests(*Options, Out);
}

} // namespace

int main(int argc, char **argv)
{
    HoldStandardDescriptors();
    // The locale decides which bytes of a name in a message are printable, and the language of
    // the system's reasons, as for GNU's tools.
    std::setlocale(LC_ALL, "");
    Output Out;
    int Status = 1;
    try {
        Status = Run(argc, argv, Out);
    } catch (const std::bad_alloc &) {
        Out.message("memory exhausted");
        return 1;
    } catch (const std::exception &Error) {
        Out.message(Error.what());
        return 1;
    }
    if (!Out.flush()) {
        Out.message(WriteErrorText(Out.error()));
        return 1;
    }
    return Status;
}

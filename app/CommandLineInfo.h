// The two switches that answer on standard output instead of opening the window: --help and
// --version. They are decided from the plain argument list before any application object that
// needs a display exists, so they work over ssh, in scripts and on a machine without a desktop.

#pragma once

#include <QString>
#include <optional>

// kHelpSwitch and kVersionSwitch are matched as whole arguments, in exactly this form.
inline constexpr char kHelpSwitch[] = "--help";
inline constexpr char kVersionSwitch[] = "--version";

// UsageText is the short help, in the language that IsSwedish picks.
QString UsageText();

// VersionText is the program's name and version as the window's title gives them in the
// language that IsSwedish picks.
QString VersionText();

// RunInformationSwitch looks through the arguments for the first --help or --version; with one,
// it prints the answer on standard output and gives the exit code, without a window: 0, or 1 with
// a line on standard error when the answer could not be written (a full disk, a closed output).
// Without either it gives std::nullopt and the program starts as usual: every other argument keeps
// its meaning. Call it before the application object is made.
std::optional<int> RunInformationSwitch(int argc, char *argv[]);

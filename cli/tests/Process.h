// Runs a program as a child process with a given standard input, working folder and standard
// output, and collects what it wrote and how it ended, for the tests that hold kvsha1sum beside
// GNU's tools. A child that runs longer than its time limit is killed and reported as such, so a
// program that waits for a FIFO fails its test instead of hanging it.

#pragma once

#include <chrono>
#include <string>
#include <vector>

// Where the child's standard output goes.
enum class StdoutKind {
    Pipe,          // collected
    Closed,        // the descriptor is closed
    Full,          // /dev/full: every write fails with ENOSPC
    ClosedPipe,    // a pipe whose reading end is closed, SIGPIPE at its default
    ClosedPipeIgn, // the same with SIGPIPE ignored, so that writes fail with EPIPE
};

struct RunRequest {
    std::vector<std::string> Argv; // Argv[0] is looked up in PATH
    std::string Stdin;             // written to a pipe, then closed
    std::string Folder = ".";
    StdoutKind Stdout = StdoutKind::Pipe;
    std::vector<std::string> Environment; // NAME=VALUE added to the test's own
    std::chrono::seconds Limit{20};
};

struct RunResult {
    std::string Out;
    std::string Err;
    int Status = -1; // exit status, or -1 when it ended by a signal
    int Signal = 0;  // the signal that ended it
    bool TimedOut = false;
};

RunResult RunProcess(const RunRequest &Request);

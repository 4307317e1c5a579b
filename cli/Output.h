// kvsha1sum's two outputs. Standard output is buffered and written in large pieces, but never
// held back while the program waits: it is flushed before any wait for a file, so that a long
// list shows its progress. Messages go to standard error at once, after whatever standard output
// holds, so that the two read in order on a terminal. A failed write to standard output is
// remembered and ends the program with status 1 (a closed pipe ends it by SIGPIPE before that,
// unless the signal is ignored).

#pragma once

#include <string>
#include <string_view>

// HoldStandardDescriptors gives each of the descriptors 0, 1 and 2 that the program was started
// without a stand-in on /dev/null, opened the wrong way round, so that no file the program opens
// takes the number and reads or writes of that stream fail with EBADF as they would have.
void HoldStandardDescriptors();

class Output {
public:
    // write appends Text to standard output, writing it out once the buffer is full.
    void write(std::string_view Text);
    // flush writes out what the buffer holds: false once any write has failed.
    bool flush();
    // failed tells whether a write to standard output has failed; error is its errno.
    bool failed() const { return m_Error != 0; }
    int error() const { return m_Error; }

    // message writes "kvsha1sum: Text" and a line end to standard error, after flushing.
    void message(std::string_view Text);
    // line writes Text and a line end to standard error as it stands, after flushing.
    void line(std::string_view Text);
    // nameMessage writes "kvsha1sum: NAME: Text", the name quoted as GNU's tools do.
    void nameMessage(std::string_view Name, std::string_view Text);

private:
    std::string m_Buffer;
    int m_Error = 0;
};

// WriteErrorText is GNU's message for a failed write to standard output: "write error: " and the
// system's reason for Error.
std::string WriteErrorText(int Error);

// ReasonText is the system's reason for errno Error, as GNU's messages give it.
std::string ReasonText(int Error);

// QuotedArgument is an option's argument in a message: in single quotes.
std::string QuotedArgument(std::string_view Argument);

// kProgramName is the name in every message, whatever the program was started as.
inline constexpr char kProgramName[] = "kvsha1sum";

// The start-up probe: a library that the benchmark preloads into the program to see, without any
// help from the program's own code, when its start reaches each stage. It writes to the descriptor
// named by KVSHA1_STARTUP_PROBE_FD the CLOCK_MONOTONIC nanoseconds at which the libraries were
// loaded (this library's own initialisation, which runs just before main), the application object
// was made and the last stage was reached, one line each, then the files the process has mapped,
// one a line; then the process ends at once. The last stage is the end of the window's first
// painting, or with KVSHA1_STARTUP_PROBE_UNTIL=box the showing of the first message box: the
// report box of a program started on a file.

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

std::int64_t Now()
{
    timespec T{};
    clock_gettime(CLOCK_MONOTONIC, &T);
    return std::int64_t(T.tv_sec) * 1000000000 + T.tv_nsec;
}

const std::int64_t g_Loaded = Now();
std::int64_t g_Ready = 0;

void WriteAll(int Fd, const std::string &Text)
{
    for (std::size_t Done = 0; Done < Text.size();) {
        const ssize_t N = write(Fd, Text.data() + Done, Text.size() - Done);
        if (N <= 0)
            return;
        Done += std::size_t(N);
    }
}

void ReportAndEnd()
{
    std::string Text = std::to_string(g_Loaded) + "\n" + std::to_string(g_Ready) + "\n" +
                       std::to_string(Now()) + "\n";
    std::ifstream Maps("/proc/self/maps");
    std::set<std::string> Files;
    for (std::string Line; std::getline(Maps, Line);)
        if (const auto Slash = Line.find(" /"); Slash != std::string::npos)
            Files.insert(Line.substr(Slash + 1));
    for (const std::string &F : Files)
        Text += F + "\n";
    if (const char *Fd = std::getenv("KVSHA1_STARTUP_PROBE_FD"))
        WriteAll(std::atoi(Fd), Text);
    _exit(0);
}

// The first paint event of any widget starts the window's first painting; a zero timer then fires
// once that is done.
class FirstPaint final : public QObject {
protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint && Watched->isWidgetType() && !m_Seen) {
            m_Seen = true;
            QTimer::singleShot(0, ReportAndEnd);
        }
        return false;
    }

private:
    bool m_Seen = false;
};

// A message box is being shown: the work that it reports is done, and the user sees it now.
class FirstBox final : public QObject {
protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Show && qobject_cast<QMessageBox *>(Watched))
            ReportAndEnd();
        return false;
    }
};

void Start()
{
    g_Ready = Now();
    const char *Until = std::getenv("KVSHA1_STARTUP_PROBE_UNTIL");
    if (Until && std::string_view(Until) == "box")
        QCoreApplication::instance()->installEventFilter(new FirstBox);
    else
        QCoreApplication::instance()->installEventFilter(new FirstPaint);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)

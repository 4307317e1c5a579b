// Section 6 of the benchmark: Calculate in the real window, on Qt's offscreen platform, from the
// click to the report box, against the file digest alone (wall time).

#include "app/Application.h"
#include "app/Main.h"
#include "bench/Sections.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace bench {

namespace {

// ReportBoxWatch notes when the first message box is shown and closes it, as a user's OK would.
class ReportBoxWatch final : public QObject {
public:
    explicit ReportBoxWatch(Clock::time_point &Shown) : m_Shown(Shown) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Show)
            if (auto *Box = qobject_cast<QMessageBox *>(Watched)) {
                m_Shown = Clock::now();
                QTimer::singleShot(0, Box, [Box] { Box->done(QMessageBox::Ok); });
            }
        return false;
    }

private:
    Clock::time_point &m_Shown;
};

} // namespace

// The time from the click on Calculate to the report box, in the real window on the offscreen
// platform, against the file digest alone with a receiver that does nothing.
void WindowSection(const Options &O)
{
    std::printf("\n6. Calculate in the window (offscreen) on a cached %zu MiB file, wall time\n",
                kLargeFileMiB);
    const ScratchFile File(O.Dir, kLargeFileMiB << 20);
    if (!File.ok()) {
        std::printf("   cannot write a scratch file in %s; skipped\n", O.Dir.c_str());
        return;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int Argc = 1;
    static char Name[] = "kvsha1_bench";
    static char *Argv[] = {Name, nullptr};
    TApplication Application(Argc, Argv);
    TfrmMain Form;
    Form.show();
    QApplication::processEvents();
    Form.txtFileName->setText(QString::fromStdString(File.path()));

    Clock::time_point Shown;
    ReportBoxWatch Watch(Shown);
    Application.installEventFilter(&Watch);
    const double Bytes = double(File.size());
    const Standings S = Contest({{"click to report box", Bytes,
                                  [&] {
                                      Shown = {};
                                      const auto T0 = Clock::now();
                                      Form.btnCalculate->click();
                                      if (Shown == Clock::time_point{})
                                          return -1.0;
                                      return std::chrono::duration<double>(Shown - T0).count();
                                  }},
                                 {"SHA1File alone", Bytes, FileDigestRun(File.path())}},
                                O.Runs);
    Application.removeEventFilter(&Watch);
    if (!S.Ok) {
        std::printf("   Calculate showed no report box; skipped\n");
        return;
    }
    std::printf("   %-28s %10s %10s\n", "", "seconds", "MB/s");
    for (std::size_t I = 0; I < S.Contestants.size(); ++I)
        std::printf("   %-28s %10.3f %10.0f\n", S.Contestants[I].Name.c_str(), Median(S.Times[I]),
                    S.megabytesPerSecond(I));
    const double Ratio = S.faster(1, 0);
    std::printf("   %-28s %10.3fx the time of SHA1File alone   target <= 1.03x: %s\n",
                "the window takes", Ratio, std::round(Ratio * 100) <= 103 ? "met" : "NOT MET");
}

} // namespace bench

// What the window shows of a file's hash beside the percentage in its caption: in the result box,
// empty until the digest comes, how much is done, the time left and the speed; on the task bar,
// the progress on the program's button (platform/LauncherEntry.h). Neither appears before the
// hash has run for kProgressFirstShown, so that a small file shows nothing new, and neither
// changes more often than every kProgressShownEvery, so that the numbers stay readable and the
// session bus quiet.
//
// The amount done is the file's size times the last percentage that the file digest reported: a
// hundredth of the file at worst, which the text, with two or three digits to each number, hardly
// shows.

#pragma once

#include "platform/LauncherEntry.h"

#include <QElapsedTimer>
#include <QPalette>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>

class QLineEdit;

inline constexpr std::chrono::milliseconds kProgressFirstShown{500};
inline constexpr std::chrono::milliseconds kProgressShownEvery{250};

// FileProgressText says how far a hash is after Elapsed, Done bytes of Total:
// "1.2 GB of 4.3 GB – 3 s left (806 MB/s)", "1,2 GB av 4,3 GB – 3 s kvar (806 MB/s)" in Swedish.
// Words in the program's language, numbers with the regional decimal separator (as the report of
// the time taken). Sizes count in powers of 1000 (B, kB, MB, GB, TB, PB), with one decimal below
// ten and none from there on. The time left is whole seconds below a minute, then minutes, then
// hours and minutes. Until a byte is done there is no speed to tell, and the text stops after the
// sizes.
QString FileProgressText(std::uint64_t Done, std::uint64_t Total,
                         std::chrono::milliseconds Elapsed);

// FileSizeText is one size as FileProgressText writes it: "806 MB", "1.2 GB", "999 B".
QString FileSizeText(std::uint64_t Bytes);

// FileProgress shows the progress of one hash for as long as it lives, from its construction, in
// Box (whose text it owns meanwhile) and on TaskBar. Its end, however the hash ends, leaves Box
// empty and TaskBar without progress.
class FileProgress {
public:
    FileProgress(QLineEdit &Box, platform::LauncherEntry &TaskBar, std::uint64_t Total);
    ~FileProgress();
    FileProgress(const FileProgress &) = delete;
    FileProgress &operator=(const FileProgress &) = delete;

    // report takes the percentage of the last report that the window received.
    void report(int Percent) { m_percent = Percent; }

private:
    void show();

    QLineEdit &m_box;
    platform::LauncherEntry &m_taskBar;
    const std::uint64_t m_total;
    int m_percent = 0;
    int m_percentShown = -1;     // on the task bar
    const QPalette m_boxPalette; // as the box had it before the hash
    QElapsedTimer m_clock;
    QTimer m_timer;
};

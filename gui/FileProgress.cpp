#include "gui/FileProgress.h"

#include "gui/Kitbox.h"
#include "platform/Platform.h"

#include <QLineEdit>
#include <array>
#include <cmath>

namespace {

constexpr std::array<const char *, 6> kUnits{"B", "kB", "MB", "GB", "TB", "PB"};

QString DurationText(std::uint64_t Seconds)
{
    if (Seconds < 60)
        return QString::number(Seconds) + QStringLiteral(" s");
    const std::uint64_t Minutes = (Seconds + 30) / 60;
    if (Minutes < 60)
        return QString::number(Minutes) + QStringLiteral(" min");
    return QString::number(Minutes / 60) + QStringLiteral(" h ") + QString::number(Minutes % 60) +
           QStringLiteral(" min");
}

} // namespace

QString FileSizeText(std::uint64_t Bytes)
{
    if (Bytes < 1000)
        return QString::number(Bytes) + QStringLiteral(" B");
    std::uint64_t Divisor = 1000;
    std::size_t Unit = 1;
    // A size that would round to 1000 of one unit is shown in the next: 999.6 kB is 1.0 MB.
    while (Unit + 1 < kUnits.size() && (Bytes + Divisor / 2) / Divisor >= 1000) {
        Divisor *= 1000;
        ++Unit;
    }
    const QString Name = QLatin1String(kUnits[Unit]);
    // Rounded half up, in tenths first: 9.96 rounds to 10.0, and is then written as 10.
    const std::uint64_t Tenths = (Bytes + Divisor / 20) / (Divisor / 10);
    if (Tenths < 100)
        return QString::number(Tenths / 10) + platform::regionalDecimalSeparator() +
               QString::number(Tenths % 10) + u' ' + Name;
    return QString::number((Bytes + Divisor / 2) / Divisor) + u' ' + Name;
}

QString FileProgressText(std::uint64_t Done, std::uint64_t Total, std::chrono::milliseconds Elapsed)
{
    const bool Swedish = IsSwedish();
    const QString Sizes = IIf(Swedish, QStringLiteral("%1 av %2"), QStringLiteral("%1 of %2"))
                              .arg(FileSizeText(Done), FileSizeText(Total));
    if (Done == 0 || Elapsed.count() <= 0)
        return Sizes;
    // In floating point: the remaining bytes times the milliseconds would overflow 64 bits for a
    // file of terabytes hashed for hours.
    const long double BytesPerSecond = (long double)Done * 1000 / Elapsed.count();
    const long double Remaining = Done < Total ? (long double)(Total - Done) : 0;
    // Rounded up, so that the last second shows as 1 s until the hash is done.
    const auto SecondsLeft = std::uint64_t(std::ceil(Remaining / BytesPerSecond));
    return IIf(Swedish, QStringLiteral("%1 – %2 kvar (%3/s)"),
               QStringLiteral("%1 – %2 left (%3/s)"))
        .arg(Sizes, DurationText(SecondsLeft),
             FileSizeText(std::uint64_t(std::llround(BytesPerSecond))));
}

FileProgress::FileProgress(QLineEdit &Box, platform::LauncherEntry &TaskBar, std::uint64_t Total)
    : m_box(Box), m_taskBar(TaskBar), m_total(Total), m_boxPalette(Box.palette())
{
    // The box is disabled with the rest of the panel while the hash runs, and a disabled box
    // greys its text out until it can hardly be read; the progress is meant to be read.
    QPalette Readable = m_boxPalette;
    Readable.setColor(QPalette::Disabled, QPalette::Text,
                      m_boxPalette.color(QPalette::Active, QPalette::Text));
    m_box.setPalette(Readable);
    m_clock.start();
    m_timer.setInterval(kProgressShownEvery);
    // The timer fires in the pauses of the hash, which let Qt handle its events at least every
    // 50 ms; the first shows nothing, being before kProgressFirstShown.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { show(); });
    m_timer.start();
}

FileProgress::~FileProgress()
{
    m_timer.stop();
    m_box.setPalette(m_boxPalette);
    if (m_percentShown < 0)
        return;
    m_box.setText(QString());
    m_taskBar.hideProgress();
}

void FileProgress::show()
{
    const std::chrono::milliseconds Elapsed{m_clock.elapsed()};
    if (Elapsed < kProgressFirstShown)
        return;
    const auto Done = std::uint64_t((long double)m_total * m_percent / 100);
    m_box.setText(FileProgressText(Done, m_total, Elapsed));
    // A text wider than the box shows from its start, where the amount done is.
    m_box.setCursorPosition(0);
    if (m_percent != m_percentShown) {
        m_percentShown = m_percent;
        m_taskBar.setProgress(m_percent / 100.0);
    }
}

#include "gui/FormKitbox.h"

#include "gui/Kitbox.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QWidget>
#include <cstdlib>

std::uint8_t ColorRed(const QColor &Color)
{
    return static_cast<std::uint8_t>(Color.toRgb().red());
}

std::uint8_t ColorGreen(const QColor &Color)
{
    return static_cast<std::uint8_t>(Color.toRgb().green());
}

std::uint8_t ColorBlue(const QColor &Color)
{
    return static_cast<std::uint8_t>(Color.toRgb().blue());
}

namespace {
// The sum is formed in 64 bits so that no Amount can wrap around and turn a lightening into a
// darkening.
int ShiftedChannel(std::uint8_t Channel, std::int64_t Amount)
{
    return static_cast<int>(Clamp(std::int64_t{Channel} + Amount, 0, 255));
}

QColor ShiftedColor(const QColor &Color, std::int64_t Amount)
{
    return QColor(ShiftedChannel(ColorRed(Color), Amount),
                  ShiftedChannel(ColorGreen(Color), Amount),
                  ShiftedChannel(ColorBlue(Color), Amount));
}

// The pixels of the line from (X1, Y1) to (X2, Y2) by Bresenham's rule, the end point left out.
// QPainter::drawLine would include it.
QPolygon LinePixels(int X1, int Y1, int X2, int Y2)
{
    QPolygon Pixels;
    const int Dx = std::abs(X2 - X1), Dy = -std::abs(Y2 - Y1);
    const int StepX = X1 < X2 ? 1 : -1, StepY = Y1 < Y2 ? 1 : -1;
    int Error = Dx + Dy;
    int X = X1, Y = Y1;
    while (X != X2 || Y != Y2) {
        Pixels << QPoint(X, Y);
        const int Twice = 2 * Error;
        if (Twice >= Dy) {
            Error += Dy;
            X += StepX;
        }
        if (Twice <= Dx) {
            Error += Dx;
            Y += StepY;
        }
    }
    return Pixels;
}

void SetPenColor(QPainter &Canvas, const QColor &Color)
{
    QPen Pen = Canvas.pen();
    Pen.setColor(Color);
    Canvas.setPen(Pen);
}
} // namespace

QColor LightenColor(const QColor &Color, std::int32_t Amount)
{
    return ShiftedColor(Color, Amount);
}

QColor DarkenColor(const QColor &Color, std::int32_t Amount)
{
    return ShiftedColor(Color, -std::int64_t{Amount});
}

void DrawTwoToneLine(QPainter &Canvas, int X1, int Y1, int X2, int Y2, bool Horizontal,
                     const QColor &Light, const QColor &Dark)
{
    SetPenColor(Canvas, Dark);
    Canvas.drawPoints(LinePixels(X1, Y1, X2, Y2));
    SetPenColor(Canvas, Light);
    if (Horizontal)
        Canvas.drawPoints(LinePixels(X1, Y1 + 1, X2, Y2 + 1));
    else
        Canvas.drawPoints(LinePixels(X1 + 1, Y1, X2 + 1, Y2));
}

void DrawEtchedLine(QPainter &Canvas, const QWidget &Form, int X1, int Y1, int X2, int Y2,
                    bool Horizontal, std::int32_t Amount)
{
    const QColor FormColor = Form.palette().color(QPalette::Window);
    DrawTwoToneLine(Canvas, X1, Y1, X2, Y2, Horizontal, LightenColor(FormColor, Amount),
                    DarkenColor(FormColor, Amount));
}

void ProcessPendingMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void ShowBusyCursor()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // Qt keeps a stack of override cursors; changing the top one keeps repeated calls from
    // piling up entries that a single ShowDefaultCursor would have to unwind.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void ShowDefaultCursor()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// FormKitbox: small routines a form needs. Etched (two-tone) separator lines and the lighter and
// darker shades they are drawn in, letting the GUI process its pending events in the middle of a
// long computation, and the application-wide busy cursor.
//
// A colour is a QColor. The form's colour is its palette's Window colour, read at the moment of
// the call, so a change of the desktop's colours shows at the next paint. Every routine runs on
// the GUI thread.

#pragma once

#include <QColor>
#include <cstdint>

class QPainter;
class QWidget;

// ColorRed, ColorGreen and ColorBlue return one channel of Color, 0..255, after converting it to
// RGB.
std::uint8_t ColorRed(const QColor &Color);
std::uint8_t ColorGreen(const QColor &Color);
std::uint8_t ColorBlue(const QColor &Color);

// LightenColor adds Amount to each channel of Color and clamps the sum to 0..255; DarkenColor takes
// Amount away. A negative Amount works the other way round. The result is always an opaque RGB
// colour.
QColor LightenColor(const QColor &Color, std::int32_t Amount);
QColor DarkenColor(const QColor &Color, std::int32_t Amount);

// DrawTwoToneLine draws on Canvas a line in Dark from (X1, Y1) towards (X2, Y2), then a line in
// Light one pixel below it (Horizontal) or one pixel to its right (vertical). Each line covers its
// start point and every pixel up to, but not including, its end point, so equal points draw
// nothing. Only the pen's colour is changed; it is left at Light.
void DrawTwoToneLine(QPainter &Canvas, int X1, int Y1, int X2, int Y2, bool Horizontal,
                     const QColor &Light, const QColor &Dark);

// DrawEtchedLine draws a two-tone line whose shades are Form's colour lightened and darkened by
// Amount. Canvas must paint on Form or on a widget that shares its palette.
void DrawEtchedLine(QPainter &Canvas, const QWidget &Form, int X1, int Y1, int X2, int Y2,
                    bool Horizontal, std::int32_t Amount);

// ProcessPendingMessages delivers every event waiting for the GUI thread (input, paint, timers,
// posted events) and returns. Any handler may run inside it, including the caller's own again.
void ProcessPendingMessages();

// ShowBusyCursor puts the wait cursor over every window of the application; ShowDefaultCursor
// takes it away. There is no count: one ShowDefaultCursor ends any number of ShowBusyCursor calls,
// and what was shown before ShowBusyCursor is not remembered.
void ShowBusyCursor();
void ShowDefaultCursor();

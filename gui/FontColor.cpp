/*
 * Maps the program's fixed colours to ones that suit the desktop's theme and writes them into a
 * control's palette. SetFontColor picks the colour through ShownColor and stores it through
 * SetRole. FontColor reads back the colour shown, which on a dark background can differ from the
 * one asked for.
 */
#include "gui/FontColor.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

namespace {
bool IsDark(const QColor &Background)
{
    // Lightness runs from 0 (black) to 1 (white); exactly 0.5 counts as light.
    return Background.lightnessF() < 0.5;
}

void SetRole(QWidget *Control, const QList<QPalette::ColorRole> &Roles, const QColor &Color,
             const QList<QPalette::ColorGroup> &Groups)
{
    QPalette Palette = Control->palette();
    for (const auto Group : Groups)
        for (const auto Role : Roles)
            Palette.setColor(Group, Role, Color);
    Control->setPalette(Palette);
}
} // namespace

bool HasDarkBackground(const QWidget *Control)
{
    return IsDark(Control->palette().color(QPalette::Active, Control->backgroundRole()));
}

QColor ShownColor(const QWidget *Control, const QColor &Color)
{
    // The desktop's own text colour is asked of the application palette: the control's palette
    // holds whatever verdict colour it was given last.
    if (Color == clBlack)
        return QApplication::palette(Control).color(QPalette::Active, Control->foregroundRole());
    if (!HasDarkBackground(Control))
        return Color;
    if (Color == clGreen)
        return kDarkThemeGreen;
    if (Color == clMaroon)
        return kDarkThemeMaroon;
    return Color;
}

void SetFontColor(QWidget *Control, const QColor &Color)
{
    // Both roles are set because a line edit draws with Text and a label with WindowText. The
    // Disabled group keeps its own colour.
    SetRole(Control, {QPalette::Text, QPalette::WindowText}, ShownColor(Control, Color),
            {QPalette::Active, QPalette::Inactive});
}

QColor FontColor(const QWidget *Control)
{
    return Control->palette().color(QPalette::Active, Control->foregroundRole());
}

void SetReadOnlyLook(QLineEdit *Box)
{
    // Asked of the application palette, since the box's own Base may hold the result of an earlier
    // call.
    const QPalette Desktop = QApplication::palette(Box);
    const QColor Background = IsDark(Desktop.color(QPalette::Active, QPalette::Base))
                                  ? Desktop.color(QPalette::Active, QPalette::Window)
                                  : kReadOnlyBackground;
    SetRole(Box, {QPalette::Base}, Background,
            {QPalette::Active, QPalette::Inactive, QPalette::Disabled});
}

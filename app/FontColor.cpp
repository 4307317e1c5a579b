#include "FontColor.h"

#include <QWidget>

void SetFontColor(QWidget *Control, const QColor &Color)
{
    QPalette Palette = Control->palette();
    for (const auto Group : {QPalette::Active, QPalette::Inactive})
        for (const auto Role : {QPalette::Text, QPalette::WindowText})
            Palette.setColor(Group, Role, Color);
    Control->setPalette(Palette);
}

QColor FontColor(const QWidget *Control)
{
    return Control->palette().color(QPalette::Active, Control->foregroundRole());
}

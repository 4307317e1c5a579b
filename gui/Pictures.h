// The program's pictures, compiled in as resources: the application icon and the button glyphs.

#pragma once

#include <QIcon>
#include <QString>

// ApplicationIcon holds the 16, 32 and 48 pixel pictures of the icon, for each the pictures drawn
// for screens scaled by 150 % and 200 %, and the 128 and 256 pixel ones that launchers show.
QIcon ApplicationIcon();

// ButtonGlyph loads the 16 x 16 glyph Name ("bulb", "folder"), with its pictures for screens
// scaled by 150 % and 200 % (24 and 32 pixels). The colour of the 16-pixel picture's bottom-left
// pixel is the background and becomes transparent.
QIcon ButtonGlyph(const QString &Name);

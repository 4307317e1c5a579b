// The program's pictures, compiled in as resources: the application icon and the button glyphs.

#pragma once

#include <QIcon>
#include <QString>

// ApplicationIcon holds the 16, 32 and 48 pixel pictures of the icon.
QIcon ApplicationIcon();

// ButtonGlyph loads the 16 x 16 glyph Name ("bulb", "folder"). The colour of its bottom-left
// pixel is the background and becomes transparent.
QIcon ButtonGlyph(const QString &Name);

#include "gui/Pictures.h"

#include <QImage>
#include <QPixmap>

// Resources of a static library are registered only when something refers to them.
static void RegisterResources()
{
    static const bool Registered = [] {
        Q_INIT_RESOURCE(kvsha1);
        return true;
    }();
    (void)Registered;
}

QIcon ApplicationIcon()
{
    RegisterResources();
    QIcon Icon;
    // 16, 32 and 48 pixels, each at 150 % and 200 % for scaled screens, and the launchers' sizes.
    for (int Size : {16, 24, 32, 48, 64, 72, 96, 128, 256})
        Icon.addFile(QStringLiteral(":/icons/kvsha1-%1.png").arg(Size), QSize(Size, Size));
    return Icon;
}

QIcon ButtonGlyph(const QString &Name)
{
    RegisterResources();
    QImage Image(QStringLiteral(":/icons/%1.png").arg(Name));
    if (Image.isNull())
        return {};
    Image = Image.convertToFormat(QImage::Format_ARGB32);
    const QRgb Background = Image.pixel(0, Image.height() - 1);
    for (int Y = 0; Y < Image.height(); ++Y) {
        auto *Line = reinterpret_cast<QRgb *>(Image.scanLine(Y));
        for (int X = 0; X < Image.width(); ++X)
            if (Line[X] == Background)
                Line[X] = qRgba(0, 0, 0, 0);
    }
    QIcon Glyph(QPixmap::fromImage(Image));
    // The pictures for scaled screens have a transparent background of their own. QIcon picks,
    // for the 16-pixel size and the screen's scale, the picture of the nearest size in pixels.
    for (const QString &Scale : {QStringLiteral("1.5x"), QStringLiteral("2x")})
        Glyph.addFile(QStringLiteral(":/icons/%1@%2.png").arg(Name, Scale));
    return Glyph;
}

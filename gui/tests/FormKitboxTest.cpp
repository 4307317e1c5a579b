/*
 * Checks the form's colour, drawing, cursor and event helpers against exact values. The drawing
 * tests paint into an image in memory and read its pixels back, so the result does not hang on
 * what a screen shows. The colour tests feed a table of amounts through the lighter and the darker
 * shade. The cursor and event tests work on state that the whole application shares, the stack of
 * override cursors and the queue of posted events, so they check that state before they change it
 * as well as after.
 */
#include "gui/FormKitbox.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>

namespace {
// The worked example of the shades: a light grey whose lighter shade is cut at white. It is data
// for these routines only; the window's own grey lives in the program (gui/FontColor.h).
const QColor kFace(240, 240, 240);

// Paints with DrawEtchedLine on an image filled with the form's colour, as the form's own paint
// does on its background.
QImage EtchedImage(int X1, int Y1, int X2, int Y2, bool Horizontal, int Amount = 40)
{
    // The widget is never shown; it is there to carry a palette. Its Window colour and the image's
    // fill are the same, so the shades follow from kFace: 240 - 40 = 200 for the dark line, and
    // 240 + 40 = 280, cut to 255, for the light one.
    QWidget Form;
    QPalette Palette = Form.palette();
    Palette.setColor(QPalette::Window, kFace);
    Form.setPalette(Palette);
    QImage Image(400, 300, QImage::Format_RGB32);
    Image.fill(kFace);
    QPainter Canvas(&Image);
    DrawEtchedLine(Canvas, Form, X1, Y1, X2, Y2, Horizontal, Amount);
    return Image;
}

class CountingReceiver : public QObject {
public:
    int Received = 0;
    bool event(QEvent *Event) override
    {
        // Events of other types keep QObject's own handling and are not counted.
        if (Event->type() != QEvent::User)
            return QObject::event(Event);
        ++Received;
        return true;
    }
};
} // namespace

// Qt Test runs each private slot as a test, once per row of the slot that has the same name with
// _data added.
class FormKitboxTest : public QObject {
    Q_OBJECT
private slots:
    void shades_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("amount");
        QTest::addColumn<QColor>("lighter");
        QTest::addColumn<QColor>("darker");
        QTest::newRow("button face")
            << kFace << 40 << QColor(255, 255, 255) << QColor(200, 200, 200);
        // Here 250 + 40 is cut to 255 and 10 - 40 to 0, while the other channels still move by the
        // full 40.
        QTest::newRow("each channel clamps apart")
            << QColor(10, 128, 250) << 40 << QColor(50, 168, 255) << QColor(0, 88, 210);
        QTest::newRow("negative amount swaps")
            << QColor(10, 128, 250) << -40 << QColor(0, 88, 210) << QColor(50, 168, 255);
        QTest::newRow("zero amount") << QColor(1, 2, 3) << 0 << QColor(1, 2, 3) << QColor(1, 2, 3);
        QTest::newRow("huge amounts saturate")
            << QColor(1, 2, 3) << INT32_MAX << QColor(255, 255, 255) << QColor(0, 0, 0);
        // INT32_MIN has no positive counterpart in an int, so darkening cannot simply be
        // lightening by the negated amount.
        QTest::newRow("most negative amount")
            << QColor(1, 2, 3) << INT32_MIN << QColor(0, 0, 0) << QColor(255, 255, 255);
        QTest::newRow("alpha is dropped")
            << QColor(100, 100, 100, 7) << 1 << QColor(101, 101, 101) << QColor(99, 99, 99);
        // The HSV colour is pure red, (255, 0, 0). QColor's comparison also looks at the colour
        // model, so the shades have to come back as RGB colours.
        QTest::newRow("not an RGB colour")
            << QColor::fromHsv(0, 255, 255) << 10 << QColor(255, 10, 10) << QColor(245, 0, 0);
    }
    void shades()
    {
        QFETCH(QColor, color);
        QFETCH(int, amount);
        QFETCH(QColor, lighter);
        QFETCH(QColor, darker);
        QCOMPARE(LightenColor(color, amount), lighter);
        QCOMPARE(DarkenColor(color, amount), darker);
    }

    // A colour given in another model is read in RGB.
    void channels()
    {
        // Hue 240 at full saturation and value is pure blue, (0, 0, 255).
        QCOMPARE(ColorRed(QColor::fromHsv(240, 255, 255)), 0);
        QCOMPARE(ColorBlue(QColor::fromHsv(240, 255, 255)), 255);
    }

    void etchedLine_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("horizontal");
        QTest::newRow("horizontal, rightwards") << QPoint(24, 112) << QPoint(360, 112) << true;
        QTest::newRow("vertical, downwards") << QPoint(376, 24) << QPoint(376, 264) << false;
        QTest::newRow("horizontal, leftwards") << QPoint(360, 112) << QPoint(24, 112) << true;
        QTest::newRow("vertical, upwards") << QPoint(376, 264) << QPoint(376, 24) << false;
    }
    void etchedLine()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(bool, horizontal);
        const QImage Image = EtchedImage(from.x(), from.y(), to.x(), to.y(), horizontal);
        const QPoint Step = horizontal ? QPoint(from.x() < to.x() ? 1 : -1, 0)
                                       : QPoint(0, from.y() < to.y() ? 1 : -1);
        // The light line lies below a horizontal line and to the right of a vertical one,
        // whichever way the line is drawn.
        const QPoint Beside = horizontal ? QPoint(0, 1) : QPoint(1, 0);
        // These values are all opaque, as are the pixels read from an RGB32 image, so whole pixel
        // values can be compared.
        const QRgb Dark = qRgb(200, 200, 200), Light = qRgb(255, 255, 255), Face = kFace.rgb();
        int Drawn = 0;
        for (QPoint P = from; P != to; P += Step, ++Drawn) {
            QCOMPARE(Image.pixel(P), Dark);
            QCOMPARE(Image.pixel(P + Beside), Light);
        }
        // Nothing at the end point or before the start point, on either line, and nothing else.
        for (const QPoint &P : {to, to + Beside, from - Step, from - Step + Beside})
            QCOMPARE(Image.pixel(P), Face);
        int Changed = 0;
        for (int Y = 0; Y < Image.height(); ++Y)
            for (int X = 0; X < Image.width(); ++X)
                Changed += Image.pixel(X, Y) != Face;
        // Counting over the whole image catches a stray pixel anywhere: the dark and the light
        // line have Drawn pixels each.
        QCOMPARE(Changed, 2 * Drawn);
        // The end point is left out, so the lengths are 360 - 24 = 336 and 264 - 24 = 240.
        QCOMPARE(Drawn, horizontal ? 336 : 240);
    }

    void equalPointsDrawNothing()
    {
        // With the end point left out, a line from a point to itself has no pixels, on the dark
        // side or the light.
        const QImage Image = EtchedImage(50, 50, 50, 50, true);
        QImage Blank(Image.size(), Image.format());
        Blank.fill(kFace);
        QCOMPARE(Image, Blank);
    }

    void twoToneLineKeepsThePenButItsColour()
    {
        QImage Image(20, 20, QImage::Format_RGB32);
        Image.fill(Qt::white);
        QPainter Canvas(&Image);
        Canvas.setPen(QPen(Qt::black, 1, Qt::DashLine));
        DrawTwoToneLine(Canvas, 2, 2, 10, 2, true, Qt::green, Qt::red);
        // The pen is left with the first of the two colours, the one used for the line beside; its
        // dash style survives.
        QCOMPARE(Canvas.pen().color(), QColor(Qt::green));
        QCOMPARE(Canvas.pen().style(), Qt::DashLine);
        Canvas.end();
        QCOMPARE(Image.pixel(2, 2), QColor(Qt::red).rgb());
        QCOMPARE(Image.pixel(2, 3), QColor(Qt::green).rgb());
    }

    void cursorPair()
    {
        QVERIFY(!QGuiApplication::overrideCursor());
        ShowBusyCursor();
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Two calls in a row are undone by one ShowDefaultCursor: the calls do not nest.
        ShowBusyCursor();
        ShowDefaultCursor();
        QVERIFY(!QGuiApplication::overrideCursor());

        // Whatever cursor someone else had set is not remembered either.
        QGuiApplication::setOverrideCursor(Qt::IBeamCursor);
        QGuiApplication::setOverrideCursor(Qt::CrossCursor);
        ShowBusyCursor();
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        ShowDefaultCursor();
        QVERIFY(!QGuiApplication::overrideCursor());
        ShowDefaultCursor();
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void processPendingMessagesDeliversPostedEvents()
    {
        CountingReceiver Receiver;
        // The queue takes over the event and deletes it after delivery, so it must come from the
        // heap.
        QCoreApplication::postEvent(&Receiver, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&Receiver, new QEvent(QEvent::User));
        QCOMPARE(Receiver.Received, 0);
        ProcessPendingMessages();
        QCOMPARE(Receiver.Received, 2);
    }
};

// The cursor and widget tests need the GUI application that this macro creates. The moc file is
// included because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(FormKitboxTest)
#include "FormKitboxTest.moc"

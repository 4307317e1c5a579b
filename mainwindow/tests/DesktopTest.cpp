// The window on a Linux desktop: Qt's own texts in the program's language, a dark palette, what a
// screen reader is told, and the pictures for scaled screens.

#include "gui/Application.h"
#include "mainwindow/Main.h"
#include "mainwindow/tests/MainWindowFixture.h"

#include "gui/FontColor.h"
#include "gui/MessageBoxes.h"
#include "gui/Pictures.h"
#include "gui/QtTranslations.h"
#include "platform/Platform.h"
#include "testsupport/LocaleScope.h"
#include "testsupport/ModalAnswerer.h"

#include <QAccessible>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {
const QString kAbcDigest = u"A9993E364706816ABA3E25717850C26C9CD0D89D"_qs;
const QString kOtherDigest = u"DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"_qs;

// The colours that KDE's Breeze Dark gives to Qt applications, in the roles the window uses.
QPalette BreezeDarkPalette()
{
    QPalette Palette;
    const auto Set = [&](QPalette::ColorRole Role, QRgb Active, QRgb Disabled) {
        Palette.setColor(QPalette::Active, Role, QColor(Active));
        Palette.setColor(QPalette::Inactive, Role, QColor(Active));
        Palette.setColor(QPalette::Disabled, Role, QColor(Disabled));
    };
    Set(QPalette::Window, 0x31363b, 0x2f3439);
    Set(QPalette::WindowText, 0xfcfcfc, 0x6e7175);
    Set(QPalette::Base, 0x232629, 0x212427);
    Set(QPalette::AlternateBase, 0x2c3034, 0x2a2e32);
    Set(QPalette::Text, 0xfcfcfc, 0x656768);
    Set(QPalette::Button, 0x31363b, 0x2f3439);
    Set(QPalette::ButtonText, 0xfcfcfc, 0x6e7175);
    Set(QPalette::Highlight, 0x3daee9, 0x2f3439);
    Set(QPalette::HighlightedText, 0xfcfcfc, 0x6e7175);
    Set(QPalette::Light, 0x464d54, 0x464d54);
    Set(QPalette::Mid, 0x2b3034, 0x2b3034);
    Set(QPalette::Dark, 0x1b1e20, 0x1b1e20);
    Set(QPalette::Shadow, 0x0d0e0f, 0x0d0e0f);
    return Palette;
}

// WCAG's relative luminance and contrast ratio.
double Luminance(const QColor &Color)
{
    const auto Linear = [](double Channel) {
        return Channel <= 0.03928 ? Channel / 12.92 : std::pow((Channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * Linear(Color.redF()) + 0.7152 * Linear(Color.greenF()) +
           0.0722 * Linear(Color.blueF());
}
double Contrast(const QColor &A, const QColor &B)
{
    const double La = Luminance(A), Lb = Luminance(B);
    return (std::max(La, Lb) + 0.05) / (std::min(La, Lb) + 0.05);
}

// ButtonTexts opens a question box and reads its Yes and No buttons while it is shown.
QStringList ButtonTexts()
{
    QStringList Texts;
    ModalAnswerer Answerer({QMessageBox::No});
    Answerer.whileShown([&] {
        auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (Box)
            Texts << Box->button(QMessageBox::Yes)->text() << Box->button(QMessageBox::No)->text();
    });
    AskConfirmation(nullptr, u"?"_qs, QString());
    return Texts;
}

QAccessibleInterface *Accessible(QObject *Object)
{
    return QAccessible::queryAccessibleInterface(Object);
}

// The accessibility events that reach the bridge, by the object they concern.
QList<std::pair<QObject *, QAccessible::Event>> Received;
void Record(QAccessibleEvent *Event)
{
    Received << std::pair{Event->object(), Event->type()};
}
} // namespace

class DesktopTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        platform::setCommandLineParameters(QStringList{u"/ENGLISH"_qs});
        InstallQtTranslations();
        platform::setCommandLineParameters(std::nullopt);
        QApplication::setPalette(QPalette());
    }

    // Qt's texts follow the language the program runs in, by switch or by locale, and English
    // means Qt's own English however the desktop is set. The access-key marks stay, as in English.
    void qtTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QStringList>("buttons");
        const QByteArray Sv("sv_SE.UTF-8"), En("en_US.UTF-8");
        const QStringList Swedish{u"&Ja"_qs, u"&Nej"_qs}, English{u"&Yes"_qs, u"&No"_qs};
        QTest::newRow("/SWEDISH, English locale") << QStringList{"/SWEDISH"} << En << Swedish;
        QTest::newRow("/SWEDISH, Swedish locale") << QStringList{"/SWEDISH"} << Sv << Swedish;
        QTest::newRow("Swedish locale") << QStringList{} << Sv << Swedish;
        QTest::newRow("/ENGLISH, Swedish locale") << QStringList{"/ENGLISH"} << Sv << English;
        QTest::newRow("/ENGLISH, English locale") << QStringList{"/ENGLISH"} << En << English;
    }
    void qtTextsFollowTheLanguage()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QByteArray, locale);
        QFETCH(QStringList, buttons);
        LocaleScope Scope(locale.constData());
        platform::setCommandLineParameters(parameters);
        InstallQtTranslations();
        QCOMPARE(ButtonTexts(), buttons);
        const bool Swedish = buttons.constFirst() == u"&Ja"_qs;
        // The open dialog's texts: from Qt's catalog, and from the program's where Qt's has none.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"),
                 Swedish ? u"Leta i:"_qs : u"Look in:"_qs);
        if (!QFile::exists(QtTranslationsFolder() + u"/qt_sv.qm"_qs))
            QSKIP("Qt's Swedish catalog is not installed (qt6-translations-l10n)");
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Files of type:"),
                 Swedish ? u"Filer av typen:"_qs : u"Files of type:"_qs);
    }

    // Without Qt's catalog its texts stay English, without a word; the program's own catalog,
    // which is built in, still gives the buttons.
    void missingQtCatalogIsSkipped()
    {
        QTemporaryDir Empty;
        QVERIFY(Empty.isValid());
        platform::setCommandLineParameters(QStringList{u"/SWEDISH"_qs});
        static QStringList Messages;
        Messages.clear();
        const QtMessageHandler Previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &Text) { Messages << Text; });
        InstallQtTranslations(Empty.path());
        qInstallMessageHandler(Previous);
        QCOMPARE(Messages, QStringList());
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Files of type:"),
                 u"Files of type:"_qs);
        QCOMPARE(ButtonTexts(), (QStringList{u"&Ja"_qs, u"&Nej"_qs}));
    }

    // Under a dark palette every text of the window reads against its background (WCAG AA,
    // 4.5:1), with no verdict, a match and a mismatch; no-verdict text is the palette's own, the
    // verdicts take light shades and the read-only boxes a grey of the dark palette.
    void darkPaletteKeepsEveryTextReadable_data()
    {
        QTest::addColumn<QString>("compare");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("verdictColor");
        QTest::newRow("no verdict") << QString() << QString() << QColor(0xfc, 0xfc, 0xfc);
        QTest::newRow("match") << kAbcDigest << u"OK!"_qs << kDarkThemeGreen;
        QTest::newRow("mismatch") << kOtherDigest << u"N/A"_qs << kDarkThemeMaroon;
    }
    void darkPaletteKeepsEveryTextReadable()
    {
        QFETCH(QString, compare);
        QFETCH(QString, status);
        QFETCH(QColor, verdictColor);
        QApplication::setPalette(BreezeDarkPalette());
        platform::setCommandLineParameters(QStringList{u"/ENGLISH"_qs});
        const auto Form = NewForm();
        // A verdict that the tested state must clear, so that "no verdict" is a change too.
        Form->txtSHA1Value->setText(kAbcDigest);
        Form->txtSHA1ValueCompare->setText(kOtherDigest);
        Form->txtText->setPlainText(u"abc"_qs);
        for (QLineEdit *Box : {Form->txtSHA1ValueCompare, Form->txtTextSHA1ValueCompare})
            Box->setText(compare);
        for (QLabel *Status : {Form->lblStatus, Form->lblTextStatus}) {
            QCOMPARE(Status->text(), status);
            QCOMPARE(FontColor(Status), verdictColor);
        }
        QCOMPARE(FontColor(Form->txtTextSHA1ValueCompare), verdictColor);

        const QPalette Dark = BreezeDarkPalette();
        for (QLineEdit *Box : {Form->txtSHA1Value, Form->txtTextSHA1Value}) {
            const QColor Grey = Box->palette().color(QPalette::Base);
            QVERIFY(Grey != Dark.color(QPalette::Base)); // apart from the boxes that take input
            QVERIFY(Grey.lightnessF() < 0.5);
        }
        for (QWidget *Control : Form->frmMainClient->findChildren<QWidget *>()) {
            if (!qobject_cast<QLabel *>(Control) && !qobject_cast<QLineEdit *>(Control) &&
                !qobject_cast<QPlainTextEdit *>(Control) && !qobject_cast<QPushButton *>(Control))
                continue;
            const QPalette &Palette = Control->palette();
            const double Ratio =
                Contrast(Palette.color(QPalette::Active, Control->foregroundRole()),
                         Palette.color(QPalette::Active, Control->backgroundRole()));
            QVERIFY2(Ratio >= 4.5,
                     qPrintable(Control->objectName() + u": "_qs + QString::number(Ratio, 'f', 2)));
        }
    }

    // On a light palette the verdicts keep their colours, and no verdict is the palette's text.
    void lightPaletteKeepsItsColours()
    {
        platform::setCommandLineParameters(QStringList{u"/ENGLISH"_qs});
        const auto Form = NewForm();
        Form->txtSHA1Value->setText(kAbcDigest);
        const QList<std::pair<QString, QColor>> Steps{
            {kAbcDigest, clGreen}, {kOtherDigest, clMaroon}, {QString(), clBlack}};
        for (const auto &[Compare, Colour] : Steps) {
            Form->txtSHA1ValueCompare->setText(Compare);
            QCOMPARE(FontColor(Form->lblStatus), Colour);
            QCOMPARE(FontColor(Form->txtSHA1ValueCompare), Colour);
        }
        QCOMPARE(Form->txtSHA1Value->palette().color(QPalette::Base), kReadOnlyBackground);
    }

    // A screen reader hears each box by its label's caption, in either language, each button by
    // its caption without the access-key mark, and that the result boxes cannot be edited.
    void screenReaderNamesAndStates_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("Swedish") << u"/SWEDISH"_qs << QStringList{u"Bläddra..."_qs, u"Beräkna!"_qs};
        QTest::newRow("English") << u"/ENGLISH"_qs
                                 << QStringList{u"Browse..."_qs, u"Calculate!"_qs};
    }
    void screenReaderNamesAndStates()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, buttons);
        platform::setCommandLineParameters(QStringList{language});
        const auto Form = NewForm();
        const QList<std::tuple<QLabel *, QWidget *, bool>> Boxes{
            {Form->lblFileName, Form->txtFileName, false},
            {Form->lblSHA1Value, Form->txtSHA1Value, true},
            {Form->lblSHA1ValueCompare, Form->txtSHA1ValueCompare, false},
            {Form->lblText, Form->txtText, false},
            {Form->lblTextSHA1Value, Form->txtTextSHA1Value, true},
            {Form->lblTextSHA1ValueCompare, Form->txtTextSHA1ValueCompare, false}};
        for (const auto &[Label, Box, ReadOnly] : Boxes) {
            QAccessibleInterface *Interface = Accessible(Box);
            QVERIFY(Interface);
            QCOMPARE(Interface->text(QAccessible::Name), Label->text());
            QCOMPARE(Interface->role(), QAccessible::EditableText);
            QCOMPARE(bool(Interface->state().readOnly), ReadOnly);
        }
        QCOMPARE(Accessible(Form->btnBrowse)->text(QAccessible::Name), buttons[0]);
        QCOMPARE(Accessible(Form->btnCalculate)->text(QAccessible::Name), buttons[1]);
        QCOMPARE(Accessible(Form->btnCalculate)->role(), QAccessible::Button);
    }

    // A new verdict, and its clearing, reach the screen reader as a change of the label's name,
    // which is its text; setting the same verdict again says nothing. Qt hands events to an
    // update handler only while an assistive technology listens, which a test run without a
    // desktop accessibility bus cannot arrange: the names are checked in any case, the events
    // where Qt delivers them.
    void verdictChangesAreAnnounced()
    {
        platform::setCommandLineParameters(QStringList{u"/ENGLISH"_qs});
        const auto Form = NewForm();
        QAccessible::setActive(true);
        Received.clear();
        QAccessible::installUpdateHandler(Record);
        const auto Restore = qScopeGuard([] { QAccessible::installUpdateHandler(nullptr); });
        const bool Delivered = QAccessible::isActive();
        const auto Announced = [&](QLabel *Status) {
            const int Count = int(Received.count({Status, QAccessible::NameChanged}));
            Received.clear();
            return Delivered ? Count : -1;
        };
        const auto Name = [](QLabel *Status) {
            return Accessible(Status)->text(QAccessible::Name);
        };
        Form->txtText->setPlainText(u"abc"_qs);
        Form->txtTextSHA1ValueCompare->setText(kAbcDigest);
        QCOMPARE(Name(Form->lblTextStatus), u"OK!"_qs);
        QCOMPARE(Announced(Form->lblTextStatus), Delivered ? 1 : -1);
        Form->txtTextSHA1ValueCompare->setText(kAbcDigest.toLower());
        QCOMPARE(Announced(Form->lblTextStatus), Delivered ? 0 : -1);
        Form->txtTextSHA1ValueCompare->setText(kOtherDigest);
        QCOMPARE(Name(Form->lblTextStatus), u"N/A"_qs);
        QCOMPARE(Announced(Form->lblTextStatus), Delivered ? 1 : -1);

        Form->txtSHA1Value->setText(kAbcDigest);
        Form->txtSHA1ValueCompare->setText(kOtherDigest);
        QCOMPARE(Announced(Form->lblStatus), Delivered ? 1 : -1);
        Form->txtSHA1ValueCompare->clear();
        QCOMPARE(Name(Form->lblStatus), QString());
        QCOMPARE(Announced(Form->lblStatus), Delivered ? 1 : -1);
        if (!Delivered)
            QSKIP("no assistive technology listens, so Qt delivers no events to check");
    }

    // On a scaled screen the glyphs and the icon are drawn from pictures made for that size:
    // 1.5 and 2 times the 16-pixel glyph, and the icon's sizes for 16, 32 and 48 at both scales
    // and for launchers.
    void picturesForScaledScreens()
    {
        for (const QString &Name : {u"folder"_qs, u"bulb"_qs}) {
            const QIcon Glyph = ButtonGlyph(Name);
            QCOMPARE(Glyph.availableSizes(),
                     (QList<QSize>{QSize(16, 16), QSize(24, 24), QSize(32, 32)}));
            for (const qreal Scale : {1.0, 1.5, 2.0}) {
                const QPixmap Drawn = Glyph.pixmap(QSize(16, 16), Scale);
                QCOMPARE(Drawn.size(), QSize(16, 16) * Scale);
                // Transparent outside the picture, as the 16-pixel glyph is.
                QCOMPARE(qAlpha(Drawn.toImage().pixel(0, Drawn.height() - 1)), 0);
            }
            // Not the small picture made large: the large one has more detail than pixel pairs.
            const QImage Large = Glyph.pixmap(QSize(16, 16), 2.0).toImage();
            const QImage Doubled =
                Glyph.pixmap(QSize(16, 16), 1.0)
                    .toImage()
                    .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            QVERIFY(Large.convertToFormat(QImage::Format_ARGB32) !=
                    Doubled.convertToFormat(QImage::Format_ARGB32));
        }
        QList<QSize> IconSizes;
        for (int Size : {16, 24, 32, 48, 64, 72, 96, 128, 256})
            IconSizes << QSize(Size, Size);
        QCOMPARE(ApplicationIcon().availableSizes(), IconSizes);
    }
};

KVSHA1_WINDOW_TEST_MAIN(DesktopTest)
#include "DesktopTest.moc"

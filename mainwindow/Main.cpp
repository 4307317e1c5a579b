#include "mainwindow/Main.h"

#include "gui/Application.h"
#include "gui/FontColor.h"
#include "gui/FormKitbox.h"
#include "gui/Kitbox.h"
#include "gui/Pictures.h"
#include "mainwindow/ExpectedDigest.h"
#include "mainwindow/InputLimit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>

TfrmMain *frmMain = nullptr;

namespace {
// The labels that size themselves to their caption; the two status labels keep their box.
void AutoSize(QLabel *Label)
{
    Label->resize(Label->sizeHint());
}
} // namespace

QFont TfrmMain::FormFont()
{
    QFont Font(QStringLiteral("DejaVu Sans"));
    Font.setStyleHint(QFont::SansSerif);
    Font.setPixelSize(11);
    return Font;
}

QFont TfrmMain::TextFont()
{
    QFont Font(QStringLiteral("DejaVu Sans Mono"));
    Font.setStyleHint(QFont::TypeWriter);
    Font.setFixedPitch(true);
    Font.setPixelSize(12);
    return Font;
}

TfrmMain::TfrmMain(QWidget *Parent)
    : QMainWindow(Parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      m_taskBarEntry(QGuiApplication::desktopFileName())
{
    setupUi(this);
    frmMain = this;
    setCentralWidget(frmMainClient);
    setWindowIcon(ApplicationIcon());

    // The controls get their fonts first: the labels size themselves to their captions in them,
    // and the window's fixed size is taken from the result.
    SetUpControls();
    PlaceWindow();
    // Before FormCreate, which may click Calculate for a file named on the command line.
    ConnectHandlers();
    txtFileName->setFocus();

    // A failure here is shown like that of any handler; the window still opens.
    RunHandler([this] { FormCreate(); });
    if (m_creation == Creation::Underway)
        m_creation = Creation::Done;
}

void TfrmMain::SetUpControls()
{
    // The layout's caption, Swedish as its texts are; it names the version, which the layout
    // leaves to the build.
    setWindowTitle(kSwedishApplicationTitle);
    // The menu bar keeps the desktop's font, as menus do; the client area gets the form's.
    frmMainClient->setFont(FormFont());
    for (QWidget *Control : std::initializer_list<QWidget *>{
             txtFileName, txtSHA1Value, txtSHA1ValueCompare, lblStatus, txtText, txtTextSHA1Value,
             txtTextSHA1ValueCompare, lblTextStatus})
        Control->setFont(TextFont());
    for (QLabel *Label : {lblFileName, lblSHA1Value, lblSHA1ValueCompare, lblText, lblTextSHA1Value,
                          lblTextSHA1ValueCompare})
        AutoSize(Label);

    // The read-only boxes keep their grey on a light desktop and take a dark one's grey.
    for (QLineEdit *Box : {txtSHA1Value, txtTextSHA1Value})
        SetReadOnlyLook(Box);
    // A screen reader names each box by its label; the buddy keeps the name in step with the
    // caption in either language.
    lblFileName->setBuddy(txtFileName);
    lblSHA1Value->setBuddy(txtSHA1Value);
    lblSHA1ValueCompare->setBuddy(txtSHA1ValueCompare);
    lblText->setBuddy(txtText);
    lblTextSHA1Value->setBuddy(txtTextSHA1Value);
    lblTextSHA1ValueCompare->setBuddy(txtTextSHA1ValueCompare);

    btnBrowse->setIcon(ButtonGlyph(QStringLiteral("folder")));
    btnCalculate->setIcon(ButtonGlyph(QStringLiteral("bulb")));
    btnBrowse->setIconSize(QSize(16, 16));
    btnCalculate->setIconSize(QSize(16, 16));

    for (QLineEdit *Box : {txtSHA1Value, txtTextSHA1Value, txtTextSHA1ValueCompare})
        LimitUserInput(Box, kDigestTextLength);
    LimitUserInput(txtSHA1ValueCompare, kExpectedDigestLength, CleanExpectedDigest);

    odOpenDialog = new TOpenDialog(this);
    odOpenDialog->setTitle(QStringLiteral("Bläddra..."));
    odOpenDialog->setFilter(QStringLiteral("Alla filer (*.*)|*.*"));
}

void TfrmMain::PlaceWindow()
{
    // Fixed size: the client area's, plus whatever the menu bar needs above it.
    frmMainClient->setFixedSize(kClientAreaSize);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (const QScreen *Screen = screen())
        move(Screen->availableGeometry().center() - rect().center());
}

void TfrmMain::ConnectHandlers()
{
    connectHandler(txtSHA1ValueCompare, &QLineEdit::textChanged,
                   &TfrmMain::txtSHA1ValueCompareChange);
    connectHandler(txtTextSHA1ValueCompare, &QLineEdit::textChanged,
                   &TfrmMain::txtTextSHA1ValueCompareChange);
    m_candidateRead.setSingleShot(true);
    connectHandler(&m_candidateRead, &QTimer::timeout, &TfrmMain::ReadCandidates);
    // Where each change of the memo is, so that its digest follows at the cost of the change.
    connect(txtText->document(), &QTextDocument::contentsChange, this,
            [this](int Position, int Removed, int Added) {
                m_memoDigest.noteChange(Position, Removed, Added,
                                        txtText->document()->characterCount() - 1);
            });
    connectHandler(txtText, &QPlainTextEdit::textChanged, &TfrmMain::txtTextChange);
    for (QWidget *Box :
         std::initializer_list<QWidget *>{txtText, txtSHA1Value, txtSHA1ValueCompare})
        Box->installEventFilter(this);

    frmMainClient->installEventFilter(this);
    connectHandler(mnuMainFileCheckList, &QAction::triggered, &TfrmMain::mnuMainFileCheckListClick);
    connectHandler(mnuMainFileCreateList, &QAction::triggered,
                   &TfrmMain::mnuMainFileCreateListClick);
    connectHandler(mnuMainFileAddUpdateIntegration, &QAction::triggered,
                   &TfrmMain::mnuMainFileAddUpdateIntegrationClick);
    connectHandler(mnuMainFileRemoveIntegration, &QAction::triggered,
                   &TfrmMain::mnuMainFileRemoveIntegrationClick);
    connectHandler(mnuMainHelpAbout, &QAction::triggered, &TfrmMain::mnuMainHelpAboutClick);

    connectHandler(txtFileName, &QLineEdit::textEdited, &TfrmMain::txtFileNameEdit);
    connectHandler(txtFileName, &QLineEdit::textChanged, &TfrmMain::txtFileNameChange);
    connectHandler(btnBrowse, &QPushButton::clicked, &TfrmMain::btnBrowseClick);
    connectHandler(btnCalculate, &QPushButton::clicked, &TfrmMain::btnCalculateClick);
    connectHandler(mnuMainFileQuit, &QAction::triggered, &TfrmMain::mnuMainFileQuitClick);
    AcceptFileDrops();
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::FormCreate()
{
    FormCreateCaptions();
    FormCreateCommandLine();
}

void TfrmMain::FormCreateCaptions()
{
    if (IsSwedish())
        return;
    SetApplicationTitle(kEnglishApplicationTitle);
    setWindowTitle(ApplicationTitle());
    mnuMainFile->setTitle(QStringLiteral("&File"));
    mnuMainFileQuit->setText(QStringLiteral("&Quit!"));
    mnuMainHelp->setTitle(QStringLiteral("&Help"));
    mnuMainHelpAbout->setText(QStringLiteral("&About..."));
    mnuMainFileCheckList->setText(QStringLiteral("&Check a checksum list..."));
    // "C&reate" would share its access key with "&Remove integration".
    mnuMainFileCreateList->setText(QStringLiteral("Cr&eate a checksum list..."));
    mnuMainFileAddUpdateIntegration->setText(
        QStringLiteral("&Add/update integration with file managers"));
    mnuMainFileRemoveIntegration->setText(QStringLiteral("&Remove integration with file managers"));
    const auto SetCaption = [](QLabel *Label, const QString &Caption) {
        Label->setText(Caption);
        AutoSize(Label);
    };
    SetCaption(lblFileName, QStringLiteral("Filename:"));
    btnBrowse->setText(QStringLiteral("Browse..."));
    SetCaption(lblSHA1Value, QStringLiteral("SHA1 Value:"));
    SetCaption(lblSHA1ValueCompare, QStringLiteral("SHA1 Value Compare:"));
    txtSHA1Value->setToolTip(QStringLiteral(
        "The file's SHA1 value. F5 writes it to the file's signature file (its name followed by "
        ".SHA1)."));
    txtSHA1ValueCompare->setToolTip(QStringLiteral(
        "The expected value: a digest of any algorithm (SHA-256, SHA-512, BLAKE2b, MD5, SHA-1...), "
        "or a whole line of a list. F5 loads it from the file's signature file (.SHA1), its "
        ".sha256, .sha512, .sha1, .md5 or .b2, or a list beside the file (SHA256SUMS, B2SUMS, "
        "CHECKSUM...)."));
    btnCalculate->setText(QStringLiteral("&Calculate!"));
    SetCaption(lblText, QStringLiteral("Text:"));
    SetCaption(lblTextSHA1Value, QStringLiteral("SHA1 Value:"));
    SetCaption(lblTextSHA1ValueCompare, QStringLiteral("SHA1 Value Compare:"));
    odOpenDialog->setFilter(QStringLiteral("All files (*.*)|*.*"));
    odOpenDialog->setTitle(QStringLiteral("Browse..."));
}

void TfrmMain::FormPaint()
{
    QPainter Canvas(frmMainClient);
    const int Amount = 40;
    DrawEtchedLine(Canvas, *frmMainClient, 376, 24, 376, 264, false, Amount);
    for (int Left : {24, 392})
        for (int Row = 0; Row < 3; ++Row)
            DrawEtchedLine(Canvas, *frmMainClient, Left, 112 + 56 * Row, Left + 336, 112 + 56 * Row,
                           true, Amount);
}

bool TfrmMain::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != this && FilterFileDrag(Event))
        return true;
    // The client area has nothing of its own to paint; the lines go on top of its background.
    if (Watched == frmMainClient && Event->type() == QEvent::Paint)
        RunHandler([this] { FormPaint(); });
    // The key-down handlers see Shift, Ctrl and Alt only, as the keyboard's other modifiers (the
    // Super key, the keypad) mean nothing to them. The key goes on to the box in any case.
    if (Event->type() == QEvent::KeyPress) {
        const auto *Pressed = static_cast<QKeyEvent *>(Event);
        const int Key = Pressed->key();
        const Qt::KeyboardModifiers Shift =
            Pressed->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (Watched == txtText)
            RunHandler([&] { txtTextKeyDown(Key, Shift); });
        else if (Watched == txtSHA1Value)
            RunHandler([&] { txtSHA1ValueKeyDown(Key, Shift); });
        else if (Watched == txtSHA1ValueCompare)
            RunHandler([&] { txtSHA1ValueCompareKeyDown(Key, Shift); });
    }
    return QMainWindow::eventFilter(Watched, Event);
}

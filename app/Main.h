// TfrmMain, the program's one window. How it is built:
//
// - Main.ui holds the layout with its Swedish texts: every control at its absolute position in the
//   753 x 289 client area (the central widget frmMainClient, below the menu bar mnuMain), the
//   read-only result boxes' grey background and the tab order. TfrmMain inherits Ui::TfrmMain, so
//   every control is a public member under its own name (txtFileName, mnuMainFileQuit, ...).
// - The constructor adds what Designer cannot store (pixel-sized fonts, the glyphs, the input
//   limit of the digest boxes, the separator item, fixed size and no maximise button), centres
//   the window and then runs FormCreate, which sets the English captions when the language is
//   not Swedish.
// - FormPaint draws the etched separator lines on the client area at every paint, through an
//   event filter on frmMainClient.
// - Each handler is a method named after its control and event, defined in the file of the panel
//   or command it belongs to, and connected in the constructor.
//
// The digest boxes (txtSHA1Value, txtSHA1ValueCompare, txtTextSHA1Value, txtTextSHA1ValueCompare)
// take at most kDigestTextLength characters from the user but keep whatever text the program puts
// in them; UserInputLimit (InputLimit.h) reads a box's limit back.

#pragma once

#include "OpenDialog.h"
#include "ui_Main.h"

#include <QMainWindow>

// The length of a digest text, and so the most a digest box takes from the user.
inline constexpr int kDigestTextLength = 40;

class TfrmMain : public QMainWindow, public Ui::TfrmMain {
public:
    explicit TfrmMain(QWidget *Parent = nullptr);
    ~TfrmMain() override;

    TOpenDialog *odOpenDialog;

    // FormCreate runs once, at the end of construction, with every control in place.
    void FormCreate();
    // FormPaint draws the separator lines; it runs inside every paint of frmMainClient.
    void FormPaint();

    // The form's own fonts: FormFont for the labels and buttons, TextFont for the edit boxes, the
    // memo and the two status labels.
    static QFont FormFont();
    static QFont TextFont();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FormCreateCaptions();
};

// frmMain is the one main window while it exists, else null.
extern TfrmMain *frmMain;

// What the main window's tests share: a fresh main window, shown and active when asked, a fixture
// that keeps it for the running test function, and the watcher of its progress reports and boxes.

#pragma once

#include "mainwindow/Main.h"
#include "platform/Platform.h"
#include "testsupport/TestFiles.h"
#include "testsupport/WindowTest.h"

#include <QMessageBox>
#include <QTest>
#include <QWindow>
#include <functional>
#include <memory>

// NewForm creates the main window. Shown also shows it and waits until it is the active window,
// as a window manager would make it.
inline std::unique_ptr<TfrmMain> NewForm(bool Shown = true)
{
    auto Form = std::make_unique<TfrmMain>();
    if (Shown) {
        Form->show();
        if (!WaitUntilActive(*Form))
            qWarning("the window did not become active");
    }
    return Form;
}

// WindowFixture keeps the window of the running test function beside the folder of its files;
// makeForm replaces the window, shown or not as NewForm makes it. A test class's init calls one of
// the start functions, and its cleanup calls endTest.
class WindowFixture : public TestFolderFixture {
protected:
    TfrmMain &makeForm(bool Shown = true)
    {
        m_form = NewForm(Shown);
        return *m_form;
    }

    // startTestOnFile starts the test in a folder with the file m_file ("a.bin", holding "abc") and
    // a shown window that names it and holds its digest in the result box, as Calculate leaves it.
    void startTestOnFile()
    {
        startTestInFolder();
        if (QTest::currentTestFailed())
            return;
        m_file = m_folder->filePath(QStringLiteral("a.bin"));
        QVERIFY(WriteFile(m_file, "abc"));
        makeForm();
        m_form->txtFileName->setText(m_file);
        m_form->txtSHA1Value->setText(Sha1Text("abc"));
    }

    // endTest closes the window, removes the folder and gives the process its own command line.
    void endTest()
    {
        m_form.reset();
        TestFolderFixture::endTest();
    }

    std::unique_ptr<TfrmMain> m_form;
    QString m_file;
};

// Contents gives Size bytes that differ from block to block.
inline QByteArray Contents(int Size)
{
    QByteArray Bytes(Size, Qt::Uninitialized);
    for (int I = 0; I < Size; ++I)
        Bytes[I] = char(I * 7 % 251);
    return Bytes;
}

// Watches every progress report on its way to a window and every message box being shown, and
// lets a test act at that moment, inside the running Calculate.
class Watcher : public QObject {
public:
    std::function<void(TfrmMain &, int Percent)> onReport;
    std::function<void()> onWindowHidden;
    QList<int> percents;
    QList<bool> windowShownAtBox; // for each message box: was the main window visible then?

    Watcher() { qApp->installEventFilter(this); }
    ~Watcher() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == WM_HASHPROGRESS) {
            if (auto *Form = dynamic_cast<TfrmMain *>(Watched)) {
                const int Percent = static_cast<HashProgressEvent *>(Event)->wParam();
                percents << Percent;
                if (onReport)
                    onReport(*Form, Percent);
            }
        } else if (Event->type() == QEvent::Show && qobject_cast<QMessageBox *>(Watched)) {
            windowShownAtBox << (frmMain && frmMain->isVisible());
        } else if (Event->type() == QEvent::Hide && dynamic_cast<TfrmMain *>(Watched)) {
            if (onWindowHidden)
                onWindowHidden();
        }
        return false;
    }
};

enum class QuitBy { Menu, CtrlQ, CloseButton };

inline void Quit(TfrmMain &Form, QuitBy How)
{
    switch (How) {
    case QuitBy::Menu:
        Form.mnuMainFileQuit->trigger();
        break;
    case QuitBy::CtrlQ:
        QTest::keyClick(&Form, Qt::Key_Q, Qt::ControlModifier);
        break;
    case QuitBy::CloseButton:
        // The way the window system asks a window to close.
        Form.windowHandle()->close();
        break;
    }
}

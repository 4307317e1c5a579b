// The program's window for the fuzz targets that drive it: one application object on Qt's
// offscreen platform and one main window, made once per process in LLVMFuzzerInitialize, in
// English. Every message box is answered at once and counted, so that a run never waits for a
// click and a target can tell whether a box came.

#pragma once

#include "gui/Application.h"
#include "gui/MessageBoxesTestHook.h"
#include "mainwindow/Main.h"
#include "platform/Platform.h"

#include <QString>
#include <cstdlib>

struct FuzzWindow {
    TfrmMain *form = nullptr;
    int boxes = 0;
    QString lastBox;
};

inline FuzzWindow &TheFuzzWindow()
{
    static FuzzWindow Window;
    return Window;
}

// OpenFuzzWindow makes the application object and the window; call it once.
inline void OpenFuzzWindow()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int Argc = 1;
    static char Name[] = "kvsha1-fuzz";
    static char *Argv[] = {Name, nullptr};
    new TApplication(Argc, Argv);
    platform::setCommandLineParameters(QStringList{QStringLiteral("/ENGLISH")});
    SetMessageBoxHandler([](const MessageBoxRequest &Request) {
        ++TheFuzzWindow().boxes;
        TheFuzzWindow().lastBox = Request.text;
        return Request.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    });
    TheFuzzWindow().form = new TfrmMain;
}

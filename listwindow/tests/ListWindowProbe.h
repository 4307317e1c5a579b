// What the list window's tests, and the tests of the ways into it, use to find its windows and
// read them as the user sees them.

#pragma once

#include "listwindow/ListRows.h"
#include "listwindow/ListWindow.h"
#include "testsupport/ModalAnswerer.h"
#include "testsupport/TestFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

inline QByteArray Hex(QCryptographicHash::Algorithm Algorithm, const QByteArray &Bytes)
{
    return QCryptographicHash::hash(Bytes, Algorithm).toHex();
}
inline QByteArray Sha1(const QByteArray &Bytes)
{
    return Hex(QCryptographicHash::Sha1, Bytes);
}
inline QByteArray Sha256(const QByteArray &Bytes)
{
    return Hex(QCryptographicHash::Sha256, Bytes);
}

// ListWindows are the list windows open now, newest last.
QList<TfrmList *> ListWindows()
{
    QList<TfrmList *> Windows;
    for (QWidget *Window : QApplication::topLevelWidgets())
        if (auto *List = dynamic_cast<TfrmList *>(Window); List && List->isVisible())
            Windows << List;
    return Windows;
}

// NewWindow is the one list window that is open now and was not among Before.
TfrmList *NewWindow(const QList<TfrmList *> &Before)
{
    TfrmList *Found = nullptr;
    for (TfrmList *Window : ListWindows())
        if (!Before.contains(Window)) {
            if (Found)
                return nullptr;
            Found = Window;
        }
    return Found;
}

inline void CloseListWindows()
{
    for (TfrmList *Window : ListWindows())
        Window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ShowsOutcome tells whether Window shows the outcome of its run: its Stop button has become
// Close, which it does only once the run has ended and the summary is written.
inline bool ShowsOutcome(const TfrmList &Window)
{
    const QString Text = Window.btnStop->text();
    return Text == QStringLiteral("&Close") || Text == QStringLiteral("&Stäng");
}

inline bool WaitFinished(TfrmList *Window, int Milliseconds = 20000)
{
    return Window && QTest::qWaitFor([Window] { return ShowsOutcome(*Window); }, Milliseconds);
}

// Shown gives the table as the user sees it, row by row: name and result.
QList<QPair<QString, QString>> Shown(TfrmList &Window)
{
    QList<QPair<QString, QString>> Rows;
    const QAbstractItemModel &Model = *Window.tblRows->model();
    for (int Row = 0; Row < Model.rowCount(); ++Row)
        Rows << qMakePair(Model.index(Row, ListRowModel::NameColumn).data().toString(),
                          Model.index(Row, ListRowModel::ResultColumn).data().toString());
    return Rows;
}

// ResultCount is how many rows of the table show Result in their result column.
inline int ResultCount(TfrmList &Window, const QString &Result)
{
    int Count = 0;
    const QAbstractItemModel &Model = *Window.tblRows->model();
    for (int Row = 0; Row < Model.rowCount(); ++Row)
        Count += Model.index(Row, ListRowModel::ResultColumn).data().toString() == Result;
    return Count;
}

// AnswerCreate answers the questions of a new list: the algorithm (Choice, the combo's text that
// starts with it) and the list's name (as the dialog proposes it, or Name typed in).
inline ModalAnswerer::WidgetHandler AnswerCreate(QString Choice, QString Name = {})
{
    return [Choice, Name](QWidget *Modal) {
        if (auto *Algorithm = qobject_cast<QInputDialog *>(Modal)) {
            auto *Box = Algorithm->findChild<QComboBox *>();
            QVERIFY(Box);
            const int Index = Box->findText(Choice, Qt::MatchStartsWith);
            QVERIFY(Index >= 0);
            Box->setCurrentIndex(Index);
            Algorithm->accept();
            return;
        }
        auto *Edit = Modal->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(Edit);
        if (!Name.isEmpty())
            Edit->setText(Name);
        QTest::keyClick(Edit, Qt::Key_Return);
    };
}

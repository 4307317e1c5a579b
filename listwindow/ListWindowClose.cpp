// The list window's end: closing stops the run and lets the window go at once; its deletion hands
// the run, with the list of every row it holds, to a thread that joins the run's threads and frees
// it (ListDisposal.h), since for ten million rows that is the better part of a second.

#include "listwindow/ListWindow.h"

#include "listwindow/ListDisposal.h"
#include "listwindow/ListPreparation.h"
#include "listwindow/SignaturePanel.h"

#include <QCloseEvent>
#include <QTableView>
#include <utility>

TfrmList::~TfrmList()
{
    // The preparation's thread may be starting the run: it ends first.
    m_job.Preparation.reset();
    m_run.setOnFinished({});
    m_timer.stop();
    m_run.stop();
    m_taskBar.hideProgress();
    // Whatever reads the run goes before it: the model, the panel that reads the list's lines,
    // and the new list built from the rows, whose thread is waited for.
    tblRows->setModel(nullptr);
    m_rows.reset();
    delete std::exchange(pnlSignature, nullptr);
    m_preparing.reset();
    DisposeOffThread(std::move(m_runOwned));
}

void TfrmList::closeEvent(QCloseEvent *Event)
{
    // The window goes at once; the run's threads end their reads on their own and are joined when
    // the window is deleted.
    m_run.stop();
    if (m_preparing)
        m_preparing->stop();
    m_timer.stop();
    if (preparing()) {
        m_job.Preparation->stop();
        setAttribute(Qt::WA_DeleteOnClose, false);
        m_deleteWhenPrepared = true;
    }
    if (m_onClosed)
        std::exchange(m_onClosed, {})(succeeded());
    QWidget::closeEvent(Event);
}

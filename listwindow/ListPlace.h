// Where a new list goes and what it may replace: the dialog for its name, the questions before an
// old file is replaced, the check that the folder takes a file at all (made before any file is
// read, so that a read-only folder or a full disk costs the user no wait), the names written
// relative to the list's own folder, and the comparison with the old list at the end.

#pragma once

#include "digest/FileDigest.h"
#include "fileio/FileAccess.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstddef>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

class ListRun;
class QWidget;

// ChooseListName asks where the new list goes, starting at Folder/ListFileName(Algorithm). The
// bytes of a name in the folder keep the folder's own bytes, which the dialog's text may not.
std::optional<QByteArray> ChooseListName(QWidget *Owner, const QByteArray &Folder,
                                         DigestAlgorithm Algorithm);

// MayWriteList tells whether the new list may go to ListName: where nothing of that name is, or
// where a regular file is that the user agrees to replace.
bool MayWriteList(QWidget *Owner, const QByteArray &ListName);

// CanWriteListThere makes and removes a file in ListName's folder, as the list's own writing will,
// and says why to the user when the folder does not take one (read-only, full, no right).
bool CanWriteListThere(QWidget *Owner, const QByteArray &ListName);

// RealPath is Path with every link and "." and ".." resolved (realpath(3)); empty when it leads
// nowhere.
QByteArray RealPath(const QByteArray &Path);

// ListNamePrefix is what goes before every name of Folder's files in a list at ListName, so that
// the names lead to the files from the list's own folder, where sha256sum -c and the list window
// read them: "" in Folder itself, "../" one folder below it, "../photos/" beside it. Worked out on
// the folders' real paths; empty when either cannot be resolved.
std::string ListNamePrefix(const QByteArray &Folder, const QByteArray &ListName);

// OldListCoverage says how much of the list now at ListName (when it is a checksum list) the new
// list keeps: the files that the old list names, and how many of those the new one names too.
// Both zero when there is no old list or it names no file.
struct OldListCoverage {
    std::size_t Named = 0;
    std::size_t Kept = 0;
};

// PreparedList is a new list made ready for its place at Name once its run has finished: its
// bytes (ListRun::createdList, names from Name's own folder), the rows left out, what it keeps of
// the old list there, and, where nothing was left to ask, the outcome of writing it.
struct PreparedList {
    QByteArray Name;
    std::string Bytes;
    std::size_t LeftOut = 0;
    OldListCoverage Coverage;
    std::optional<FileResult> Written;
};

// PrepareList builds the new list of Run, a finished create run of Folder's files, for ListName,
// once, and compares it with the old list there from the run's own names, without reading the new
// bytes back. A list that keeps every file of the old one (or has none to replace) is written at
// once through ReplaceFile, unless Stop, when given, has been set by then; one that would drop
// some is left for the user's answer (MayReplaceOldList). Nothing here touches a widget: the list
// window runs it on a thread of its own, so that a list of a million files costs the window no
// pause.
PreparedList PrepareList(const ListRun &Run, const QByteArray &Folder, const QByteArray &ListName,
                         const std::atomic<bool> *Stop = nullptr);

// PreparingList runs PrepareList(Run, Folder, ListName) on a thread of its own and calls Ready
// there once the list can be taken; its destruction waits for the thread, so Run must outlive it.
class PreparingList {
public:
    PreparingList(const ListRun &Run, QByteArray Folder, QByteArray ListName,
                  std::function<void()> Ready);
    bool ready() const { return m_ready.load(std::memory_order_acquire); }
    // stop keeps the list unwritten, unless it has been written already: Stop pressed, or the
    // window closed, while the list was built.
    void stop() { m_stop.store(true, std::memory_order_release); }
    // take gives the list, once, when ready.
    PreparedList take() { return m_list.get(); }

private:
    std::future<PreparedList> m_list;
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_stop{false};
    std::jthread m_thread;
};

// MayReplaceOldList tells whether a new list with Coverage may take the place of the list at
// ListName. A list that keeps every file of the old one may; one that keeps none of them never
// does (Why says so); one in between only when the user agrees, seeing how many it keeps. Why is
// empty when it may.
bool MayReplaceOldList(QWidget *Owner, const QByteArray &ListName, const OldListCoverage &Coverage,
                       QString &Why);

// WrittenListText says that the list ListName was written, and what it leaves out: LeftOut files
// that could not be read, LinksOut symbolic links that lead out of the folder.
QString WrittenListText(const QByteArray &ListName, std::size_t LeftOut, std::size_t LinksOut);

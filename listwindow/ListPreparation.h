// What a list window does before its run starts, on a thread of its own, so that the window opens
// at once and answers its keys, Stop and Esc while it waits: the list to check is read and parsed
// and its signature verified, or the folder to list is walked (lists/FolderFiles.h). A list of two
// gigabytes takes seconds to parse and a tree of 200,000 files a second to walk; neither holds the
// window. Then, still on that thread, the run (lists/ListRun.h) is started on what was found and
// the table's rows (ListRows.h) are made, each linear in the rows: for ten million of them, a
// second that the window's thread does not wait for. The window takes them over in one move.
//
// Threads: start launches the thread and returns at once; stop asks it to end and returns at
// once: a read, a parse and a walk each end within 100 ms, a verification or a run's start when
// done. The progress may be read from any thread; take, once OnDone was called, only from the
// window's. The destructor stops and joins.

#pragma once

#include "fileio/FileAccess.h"
#include "fileio/WholeFile.h"
#include "lists/FolderFiles.h"
#include "lists/ListFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class ListRowModel;
class ListRun;
struct ListSignatureJob;

// ReadListFile reads the list Name (a regular file, as its caller found it) into Bytes under the
// shared lock, never more than kLargestList bytes: Done, or why not; Changed when it changed as it
// was read. Watch counts the bytes read and can stop the read.
FileResult ReadListFile(const QByteArray &Name, std::string &Bytes,
                        const WholeFileWatch &Watch = {});

// ListReadFailureText and ListProblemText say, ready to show, why the list Name could not be read
// (Failure) or why its bytes are no list (Problem).
QString ListReadFailureText(const QByteArray &Name, const FileResult &Failure);
QString ListProblemText(ListProblem Problem, const QByteArray &Name);

class ListPreparation {
public:
    // ForCheck reads and parses the list ListName (its full name), and, with Keys (the keyrings
    // loaded, signatures/ListSignature.h), verifies its signature on the same bytes.
    static std::shared_ptr<ListPreparation> ForCheck(QByteArray ListName,
                                                     std::shared_ptr<ListSignatureJob> Keys);
    // ForCreate walks Folder (its full name), leaving out Excluded (the new list, relative to the
    // folder); Only, when given, keeps to those names below Folder and the files below them.
    static std::shared_ptr<ListPreparation> ForCreate(QByteArray Folder, DigestAlgorithm Algorithm,
                                                      std::string Excluded,
                                                      QList<QByteArray> Only = {},
                                                      FolderWalkOptions Walk = {});
    ~ListPreparation();
    ListPreparation(const ListPreparation &) = delete;
    ListPreparation &operator=(const ListPreparation &) = delete;

    // start prepares on a thread of its own, then starts Run (for a check or for a new list) and
    // makes the rows of the table. OnDone is called on that thread once it has ended, whatever the
    // outcome; a window posts it to its own thread.
    void start(ListRun &Run, std::function<void()> OnDone);
    void stop();
    // wait blocks until the thread has ended.
    void wait();

    enum class Step : std::uint8_t { Reading, Parsing, Walking, Starting };
    Step step() const { return m_step.load(std::memory_order_acquire); }
    // The list's bytes read or parsed so far, of its size; the files that the walk found so far.
    std::uint64_t bytesDone() const { return m_bytesDone.load(std::memory_order_relaxed); }
    std::uint64_t bytesTotal() const { return m_bytesTotal.load(std::memory_order_relaxed); }
    std::size_t filesFound() const { return m_filesFound.load(std::memory_order_relaxed); }

    // What came of it, once OnDone was called. Rows, with the run started, unless it was stopped
    // or failed; Failure, ready to show, when there is nothing to run.
    struct Outcome {
        bool Stopped = false;
        QString Failure;
        std::unique_ptr<ListRowModel> Rows;
        std::shared_ptr<ListSignatureJob> Signature;
        std::size_t LinksOut = 0;
    };
    Outcome take();

private:
    ListPreparation() = default;
    void work(ListRun &Run);
    void check(ListRun &Run);
    void create(ListRun &Run);

    bool m_creating = false;
    DigestAlgorithm m_algorithm = DigestAlgorithm::SHA1;
    QByteArray m_name; // the list to check, or the folder to list
    std::shared_ptr<ListSignatureJob> m_keys;
    std::string m_excluded;
    QList<QByteArray> m_only;
    FolderWalkOptions m_walk;

    std::atomic<bool> m_stop{false};
    std::atomic<Step> m_step{Step::Reading};
    std::atomic<std::uint64_t> m_bytesDone{0};
    std::atomic<std::uint64_t> m_bytesTotal{0};
    std::atomic<std::size_t> m_filesFound{0};
    std::function<void()> m_onDone;
    // Written by the thread before OnDone, read by the window after it.
    FileResult m_readFailure;
    ListProblem m_problem = ListProblem::None;
    bool m_noFiles = false;
    Outcome m_outcome;
    std::thread m_thread;
};

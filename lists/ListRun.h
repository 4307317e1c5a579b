// The engine of the list window: it checks every file that a checksum list names, or digests every
// file of a folder for a new list, on as many threads as the process has processors, while the
// window watches from its own thread by polling, or the command line waits for each row in turn.
// Nothing here knows about Qt.
//
// A run has one row per line of the list (or per file of the folder), in that order. Each row
// starts Pending and gets its verdict once; a verdict never changes after that. The files are
// read in the order of lists/RunPlan.h: the long ones first, and a file that several rows name
// once for all of them, while every name still leads to it as it was read. The window learns
// which rows got theirs from takeFinished, a cheap call meant for a timer of about 100 ms, and
// reads them with row. Progress is over all bytes: bytesDone against bytesTotal.
//
// Threads: start launches them and returns at once, stop asks them to end and returns at once,
// and the destructor stops and joins. Every other member may be called from the window's thread
// while the run goes on.

#pragma once

#include "digest/FileDigest.h"
#include "digest/internal/SourceWrapper.h"
#include "lists/FolderFiles.h"
#include "lists/ListFormat.h"
#include "lists/RunPlan.h"
#include "lists/StreamGovernor.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// ListVerdict is what became of one row. In a new list's run, OK means the file was digested.
struct stat;

enum class ListVerdict : std::uint8_t {
    Pending,     // not reached yet
    OK,          // the file's digest is the one the list gives
    Failed,      // the file has another digest
    Missing,     // no such file (nothing of that name, or a folder on the way is missing)
    Unreadable,  // the file is there but could not be read; ListRow::Reason says why
    Changed,     // written or replaced while it was read; ListRow::Reason says which
    AttackFound, // SHA-1 only: the file holds a collision attack; never OK, whatever the digest
    // The list did not say its algorithm and the file's digest is of none of the candidates of
    // its length: a damaged file, or a list of an algorithm outside the table. Never a failure.
    Unmatched,
    NotChecked, // a line of another algorithm or no checksum line: nothing to read
    Stopped,    // the run was stopped before the row was done
};
inline constexpr std::size_t kListVerdictCount = std::size_t(ListVerdict::Stopped) + 1;

// ListRow is a copy of one row's state, taken at the moment row() was called.
struct ListRow {
    ListVerdict Verdict = ListVerdict::Pending;
    // Why, for the verdicts that have a why; FileStatus::Done for the rest.
    //   Unreadable: Locked, SizeUnknown, or Failed with errno (EACCES, EIO, ELOOP, ...); a folder
    //               of that name is Failed with EISDIR, a device, FIFO or socket Failed with
    //               ENODEV. The window words it as the file panel does (FileFailureReason).
    //   Changed:    Changed (size, times or identity moved) or BeingWritten (another program
    //               had it open for writing), which the window words apart.
    FileResult Reason;
    // The file's size in bytes, known once the run has looked at the file (SizeKnown); it may be
    // known while the row is still Pending. A missing file has none.
    bool SizeKnown = false;
    std::uint64_t Size = 0;
    // OK and AttackFound of a check: the algorithm whose digest matched (of the line's
    // candidates, the one there is when it was certain).
    DigestAlgorithm Matched = DigestAlgorithm::SHA1;
    // A check's name as the list writes it led nowhere, and was read with '/' for each '\\': a
    // list written on Windows (HashCheck, an SFV tool) names "Photos\\IMG_0001.JPG".
    bool SlashName = false;
};

// ListCounts holds how many rows have each verdict at one moment; Pending included, so the
// numbers add up to Rows.
struct ListCounts {
    std::size_t Rows = 0;
    std::array<std::size_t, kListVerdictCount> ByVerdict{};

    std::size_t of(ListVerdict Verdict) const { return ByVerdict[std::size_t(Verdict)]; }
};

// ResolveListedName gives the file that a list at ListFileName means by Name: Name as it stands
// when it starts with '/', else Name after the list's folder and a '/'. Names are bytes and are
// never tidied: "../x" stays as it is, for the kernel to follow through whatever links lie there.
std::string ResolveListedName(std::string_view ListFileName, std::string_view Name);

class ListRun {
public:
    ListRun();
    // A run for the tests and the benchmark: every file it reads, it reads through the source
    // that Wrap makes of the file's own (digest/internal/SourceWrapper.h), from all its threads.
    explicit ListRun(kvsha1::internal::FileSourceWrapper Wrap);
    ~ListRun(); // stops the run and joins every thread
    ListRun(const ListRun &) = delete;
    ListRun &operator=(const ListRun &) = delete;

    // startCheck checks the files that List names, List having been read from the file
    // ListFileName (its full name, bytes: relative names in it are taken from that folder). One
    // row per line of List; rows of kind OtherAlgorithm and Malformed are NotChecked at once.
    // SHA-1 files are read with the collision check. A run starts once. Hand List over with
    // std::move: a copy of a list of a million lines would cost the window a noticeable pause.
    void startCheck(std::string ListFileName, ParsedChecksumList List);

    // startCreate digests with Algorithm every file of Listing, found below Folder: one row per
    // Listing.Files entry, in that order. With Folder empty the names stand as they are given. OK
    // rows have a digest; the rest are left out of the list (createdList). With SHA-1 the collision
    // check runs too: a file that holds an attack has its digest all the same (it is the file's
    // digest) but the row is AttackFound, so the window can warn.
    void startCreate(std::string Folder, FolderListing Listing, DigestAlgorithm Algorithm);

    // setThreads sets how many files the run reads at once, before it starts; 0, the default,
    // means UsableProcessors() (lists/Processors.h). A run never starts more threads than it has
    // rows. A file gets a second thread that reads it ahead (digest/FileDigest.h) only while a
    // processor has no thread of the run that still takes files, or when the rest of the run
    // would end before it.
    void setThreads(unsigned Count) { m_ThreadsWanted = Count; }

    // setSlashNames, before the start, says whether a check reads a name that leads nowhere with
    // '/' for each '\\' (ListRow::SlashName): on for the list window, off for a command line that
    // must read names exactly as GNU's tools read them.
    void setSlashNames(bool On) { m_SlashNames = On; }

    // stop asks every thread to end and returns without waiting: every read ends within 100 ms,
    // rows not done by then become Stopped and finished() turns true soon after. Rows done before
    // keep their verdicts.
    void stop();

    // wait blocks until the run has finished (for tests and the benchmark; a window is told).
    void wait();

    // finished tells whether every row has its verdict and every thread has ended its work.
    bool finished() const;
    // setOnFinished has OnFinished called once the run has finished, on the thread that finished
    // it (at once, on this one, if it has already), so that a window need not poll for the end:
    // it would see it up to one poll late. An empty function takes the last one back; once this
    // returns, the one replaced is no longer called.
    void setOnFinished(std::function<void()> OnFinished);

    // takeFinished gives the rows whose verdicts came since the last call (each row once, in no
    // particular order) and forgets them. Cheap: a swap under a lock that the threads hold only
    // to add one index.
    std::vector<std::size_t> takeFinished();

    // waitRow blocks until row Index has its verdict and gives the row, so that a caller can hand
    // the rows on in their order, each as soon as it and every row before it are done.
    ListRow waitRow(std::size_t Index) const;

    std::size_t rowCount() const { return m_Rows.size(); }
    // row is Index's state now. A row whose verdict is not Pending no longer changes.
    ListRow row(std::size_t Index) const;
    // fileName is the name of the file that Index reads: resolved for a check (see
    // ResolveListedName), Folder/Name for a new list; empty for a NotChecked row.
    std::string fileName(std::size_t Index) const;

    // The list being checked and the folder listing being digested, as given to start; neither
    // changes during the run.
    const ParsedChecksumList &list() const { return m_List; }
    const FolderListing &listing() const { return m_Listing; }

    // digest is Index's digest in a new list's run, meaningful once the row is OK or AttackFound.
    const DigestValue &digest(std::size_t Index) const;
    DigestAlgorithm algorithm() const { return m_Algorithm; }

    ListCounts counts() const;

    // Progress over all bytes. bytesDone grows as files are read. bytesTotal is the sum of the
    // sizes known so far: for a check, the run's threads first learn them all with a stat of
    // each file, so the total grows for a moment after the start (a million files take about a
    // second on a few cores) and sizesKnown says when it is complete; the reads start then. A
    // file that changes size while it is read can take bytesDone past bytesTotal; the window
    // clamps.
    std::uint64_t bytesDone() const { return m_BytesDone.load(std::memory_order_relaxed); }
    std::uint64_t bytesTotal() const { return m_BytesTotal.load(std::memory_order_relaxed); }
    bool sizesKnown() const { return m_SizesKnown.load(std::memory_order_acquire); }

    // createdList gives the bytes of the new list once the run has finished: one GNU line per
    // OK or AttackFound row, in the listing's order (sorted), names relative to the folder with
    // NamePrefix before each (the way from the list's own folder to the folder). LeftOut, when
    // given, gets how many rows were left out (not readable, missing, changed, stopped).
    std::string createdList(std::size_t *LeftOut = nullptr, std::string_view NamePrefix = {}) const;

    // readers is how many long files the run lets read from the disk at once now: found by
    // measuring as they are read (lists/StreamGovernor.h), from a few, fewer where the storage
    // says it rotates or sits across a network (lists/Storage.h), up to the run's threads. Small
    // files, and files that the page cache holds whole, are read on every core whatever it is.
    // 0 until the run has decided where to start, which it does on its own threads from the
    // storage of the first file there.
    unsigned readers() const { return m_Readers.load(std::memory_order_acquire); }

private:
    struct Row {
        std::atomic<ListVerdict> Verdict{ListVerdict::Pending};
        FileResult Reason;                               // written before Verdict is released
        DigestAlgorithm Matched = DigestAlgorithm::SHA1; // likewise
        std::atomic<std::uint64_t> Size{kSizeUnknown};
        // Set while the sizes are learnt, before the row is read (ListRow::SlashName).
        std::atomic<bool> SlashName{false};
    };
    static constexpr std::uint64_t kSizeUnknown = ~std::uint64_t(0);

    void launch(bool LearnSizes);
    void decideReaders();
    void work();
    void learnSizes();
    // slashName tries Index's name with '/' for '\\' after its own led nowhere: true, with Name
    // and Status of the file found, when that leads to one.
    bool slashName(std::size_t Index, std::string &Name, struct stat &Status);
    void arriveAtPlan();
    void readFile(std::size_t Index);
    FileDigestResult guardedDigest(std::size_t Index);
    // matches tells whether one of Result's digests is the one Index's line gives.
    bool matches(std::size_t Index, const FileDigestResult &Result) const;
    // readTheRest reads Name again in the candidates of All that Request did not ask for, and
    // adds their digests to Result (or gives Result the second read's failure).
    void readTheRest(std::size_t Index, const std::string &Name, DigestSet All,
                     FileDigestRequest Request, FileDigestResult &Result);
    FileDigestResult digestRow(std::size_t Index);
    bool wantsReadAhead(std::uint64_t Size);
    void judge(std::size_t Index, const std::string &Name, const FileDigestResult &Result);
    void learnSize(std::size_t Index, std::uint64_t Size);
    void settle(std::size_t Index, ListVerdict Verdict, FileResult Reason = {});
    bool needsDiskTurn(std::size_t Index, const std::string &Name);
    bool takeDiskTurn();
    void giveDiskTurn();
    void observeStreams();
    void workerDone();

    enum class Mode : std::uint8_t { None, Check, Create };
    Mode m_Mode = Mode::None;
    std::string m_Base; // the list's full name, or the folder
    ParsedChecksumList m_List;
    FolderListing m_Listing;
    DigestAlgorithm m_Algorithm = DigestAlgorithm::SHA1;
    const kvsha1::internal::FileSourceWrapper m_Wrap; // empty but in the tests and the benchmark
    std::vector<Row> m_Rows;                          // made once at the start, never resized
    std::vector<DigestValue> m_Digests;               // a new list's run only

    // Before the reads: the rows' sizes and files, learnt by every thread (m_NextStat is the next
    // row to learn) for a check, and the plan, made by the last thread to arrive once all have.
    bool m_LearnSizes = false;
    std::vector<PlanFacts> m_Facts;
    std::atomic<std::size_t> m_NextStat{0};
    std::mutex m_PlanLock;
    std::condition_variable m_PlanReady;
    unsigned m_ToPlan = 0; // guarded by m_PlanLock, as is m_Plan until m_ToPlan is 0
    RunPlan m_Plan;

    std::atomic<std::size_t> m_Next{0}; // the next place in m_Plan.Order to read
    // For the read-ahead's choice: the threads that still take files, and the bytes of the files
    // that none has started yet.
    std::atomic<unsigned> m_Taking{0};
    std::atomic<std::int64_t> m_BytesUnstarted{0};
    unsigned m_Processors = 1;
    std::atomic<bool> m_Stop{false};
    std::atomic<std::uint64_t> m_BytesDone{0};
    std::atomic<std::uint64_t> m_BytesTotal{0};
    std::atomic<bool> m_SizesKnown{false};
    std::atomic<unsigned> m_Readers{0};
    unsigned m_ThreadsWanted = 0;
    unsigned m_ThreadCount = 1; // decided at the start
    bool m_SlashNames = true;

    std::once_flag m_Decided;
    // Long files that the page cache does not hold take turns to be read from the disk, as many
    // at once as the governor allows (see needsDiskTurn); small files and those that the cache
    // holds whole are read beside them. Guarded by m_TurnLock, as is the sample under way: its
    // start and m_BytesDone then.
    std::mutex m_TurnLock;
    std::condition_variable m_TurnFree;
    StreamGovernor m_Governor{1, 1};
    unsigned m_Streaming = 0;
    std::chrono::steady_clock::time_point m_SampleStart;
    std::uint64_t m_SampleBytes = 0;

    // The rows settled since the last takeFinished, and the counts, which change together.
    mutable std::mutex m_FinishedLock;
    std::vector<std::size_t> m_Finished;
    std::array<std::size_t, kListVerdictCount> m_Counts{};
    // Told, for waitRow, after the verdict of the row that its one waiter waits for, or after
    // every verdict once a second waiter has come: a caller that hands the rows on in their order
    // trails the threads closely, and a wake-up for every row would cost it and them a switch
    // each.
    mutable std::condition_variable m_Settled;
    static constexpr std::size_t kEveryRow = ~std::size_t(0);
    // How long waitRow lets the threads go on before it waits for a row that they are about to
    // settle: a few dozen small files on every core, and too short for anyone to see.
    static constexpr std::chrono::microseconds kTrailingPause{200};
    mutable unsigned m_Waiters = 0; // guarded by m_FinishedLock, as is
    mutable std::size_t m_Awaited = kEveryRow;

    std::atomic<unsigned> m_Working{0};
    std::atomic<bool> m_Done{false};
    std::mutex m_DoneLock;
    std::function<void()> m_OnFinished; // guarded by m_DoneLock
    std::condition_variable m_DoneSignal;
    std::vector<std::thread> m_Threads;
};

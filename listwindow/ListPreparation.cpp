/*
 * Prepares a list window's run on a worker thread, either by reading, parsing and verifying an
 * existing list or by walking a folder to be listed. ForCheck or ForCreate fills in the inputs,
 * start launches work, and work goes through check or create, which end by starting the ListRun
 * and making its row model. The threads share atomics for progress and for the stop request, while
 * failures and the outcome are plain members that take may read only after OnDone. The two failure
 * texts are made in take, so the worker stores only codes.
 */
#include "listwindow/ListPreparation.h"

#include "gui/FileFailure.h"
#include "gui/Kitbox.h"
#include "gui/ShownName.h"
#include "lists/ListRun.h"
#include "listwindow/ListRows.h"
#include "listwindow/SignaturePanel.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <sys/stat.h>
#include <utility>

namespace {

// A list larger than this is no list that anyone published: a million lines of SHA-256 take
// about 100 MB.
constexpr std::uint64_t kLargestList = std::uint64_t(2) << 30;

QString Quoted(const QByteArray &Name)
{
    return u'"' + ShownPath(Name) + u'"';
}

// KeepOnly leaves in Listing only the files and problems at or below the names in Only (relative
// to the folder); an empty Only keeps everything.
void KeepOnly(FolderListing &Listing, const QList<QByteArray> &Only)
{
    // The slash added to each name keeps a name from matching a neighbour that merely begins
    // alike: with "photos" in Only, "photos" and "photos/a.jpg" stay, but "photos2/a.jpg" goes.
    if (Only.isEmpty())
        return;
    const auto Kept = [&Only](const std::string &Name) {
        const QByteArray Bytes = QByteArray::fromStdString(Name);
        return std::any_of(Only.begin(), Only.end(), [&](const QByteArray &Top) {
            return Bytes == Top || Bytes.startsWith(Top + '/');
        });
    };
    std::erase_if(Listing.Files, [&](const FolderFile &File) { return !Kept(File.Name); });
    std::erase_if(Listing.Problems,
                  [&](const FolderProblem &Problem) { return !Kept(Problem.Name); });
}

} // namespace

// Bytes is filled before the last check, so a caller may use it only when the result succeeded.
// Any failure of the open or the read is passed on as it came, except TooLarge, which is told
// apart by the size of the open file.
FileResult ReadListFile(const QByteArray &Name, std::string &Bytes, const WholeFileWatch &Watch)
{
    LockedReadFile File;
    const std::string Path = Name.toStdString();
    if (const FileResult Opened = File.Open(Path); !Opened.Succeeded())
        return Opened;
    WholeFile Read = ReadWholeFile(File, kLargestList, Watch);
    if (Read.Result.Status == FileStatus::TooLarge)
        // Past the limit only by growing since the open: a list that changed as it was read.
        return File.Size() > kLargestList ? FileResult::Fail(EFBIG)
                                          : FileResult{FileStatus::Changed, 0};
    if (!Read.Result.Succeeded())
        return Read.Result;
    Bytes = std::move(Read.Bytes);
    // Checked after the last byte is read, since a change during the read would go unseen earlier.
    // The byte count is compared as well, so a read that ended short of the file's size, or went
    // past it, is reported as Changed even when CheckUnchanged finds nothing.
    if (const FileResult Unchanged = File.CheckUnchanged(Path);
        !Unchanged.Succeeded() || Bytes.size() != File.Size())
        return Unchanged.Succeeded() ? FileResult{FileStatus::Changed, 0} : Unchanged;
    return {};
}

QString ListReadFailureText(const QByteArray &Name, const FileResult &Failure)
{
    return IIf(IsSwedish(), QStringLiteral("Listan %1 kunde inte läsas: %2."),
               QStringLiteral("The list %1 could not be read: %2."))
        .arg(Quoted(Name), FileFailureReason(Failure));
}

QString ListProblemText(ListProblem Problem, const QByteArray &Name)
{
    const bool Swedish = IsSwedish();
    if (Problem == ListProblem::NotText)
        return IIf(Swedish,
                   QStringLiteral("%1 är ingen lista med kontrollsummor: den innehåller binära "
                                  "data, inte text."),
                   QStringLiteral("%1 is not a checksum list: it holds binary data, not text."))
            .arg(Quoted(Name));
    return IIf(Swedish,
               QStringLiteral("%1 är ingen lista med kontrollsummor: ingen rad i den har "
                              "formen \"kontrollsumma  filnamn\" eller \"SHA256 (filnamn) = "
                              "kontrollsumma\"."),
               QStringLiteral("%1 is not a checksum list: none of its lines reads \"digest  "
                              "file name\" or \"SHA256 (file name) = digest\"."))
        .arg(Quoted(Name));
}

std::shared_ptr<ListPreparation> ListPreparation::ForCheck(QByteArray ListName,
                                                           std::shared_ptr<ListSignatureJob> Keys)
{
    std::shared_ptr<ListPreparation> Made(new ListPreparation);
    Made->m_name = std::move(ListName);
    Made->m_keys = std::move(Keys);
    return Made;
}

std::shared_ptr<ListPreparation>
ListPreparation::ForCreate(QByteArray Folder, DigestAlgorithm Algorithm, std::string Excluded,
                           QList<QByteArray> Only, FolderWalkOptions Walk)
{
    // The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<ListPreparation> Made(new ListPreparation);
    Made->m_creating = true;
    Made->m_name = std::move(Folder);
    Made->m_algorithm = Algorithm;
    Made->m_excluded = std::move(Excluded);
    Made->m_only = std::move(Only);
    Made->m_walk = std::move(Walk);
    // A new list has no file to read, so the step must leave its default, Reading, before the
    // window first asks for it.
    Made->m_step = Step::Walking;
    return Made;
}

ListPreparation::~ListPreparation()
{
    // stop comes first, or wait would last until the whole preparation was done. The thread uses
    // this object's members, so it must end before they do; OnDone must not drop the last
    // reference itself, because a thread cannot join itself.
    stop();
    wait();
}

// Run is held by reference and must outlive the thread. OnDone is stored before the launch, so the
// thread finds it in place.
void ListPreparation::start(ListRun &Run, std::function<void()> OnDone)
{
    m_onDone = std::move(OnDone);
    m_thread = std::thread([this, &Run] { work(Run); });
}

void ListPreparation::stop()
{
    // Relaxed order is enough because the flag publishes no other data.
    m_stop.store(true, std::memory_order_relaxed);
}

void ListPreparation::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void ListPreparation::work(ListRun &Run)
{
    // An exception that left the thread's function would end the program, so it is turned into a
    // read failure that take can word. bad_alloc is caught first because it is itself a
    // std::exception and would otherwise be reported as EIO. The rows are dropped, since take
    // makes a failure text only when there are none.
    try {
        if (m_creating)
            create(Run);
        else
            check(Run);
    } catch (const std::bad_alloc &) {
        m_outcome.Rows.reset();
        m_readFailure = FileResult::Fail(ENOMEM);
    } catch (const std::exception &) {
        m_outcome.Rows.reset();
        m_readFailure = FileResult::Fail(EIO);
    }
    // A stop that arrives after the rows were made is too late to count here: the run has started,
    // and the outcome hands over its rows as usual. Without rows, a stop takes precedence over any
    // failure, so the user gets no error for a read that was cut short.
    if (m_stop.load(std::memory_order_relaxed) && !m_outcome.Rows)
        m_outcome.Stopped = true;
    if (m_onDone)
        m_onDone();
}

void ListPreparation::check(ListRun &Run)
{
    // This size only gives the progress a total during the read. If stat fails the total stays 0,
    // and the count of bytes really read replaces it afterwards.
    struct stat Info {};
    if (::stat(m_name.constData(), &Info) == 0)
        m_bytesTotal.store(std::uint64_t(Info.st_size), std::memory_order_relaxed);
    std::string Bytes;
    m_readFailure = ReadListFile(m_name, Bytes, {&m_bytesDone, &m_stop});
    if (!m_readFailure.Succeeded())
        return;
    m_bytesTotal.store(Bytes.size(), std::memory_order_relaxed);
    m_bytesDone.store(0, std::memory_order_relaxed);
    // Stored with release after the counters are reset, so a reader that sees Parsing through
    // step() also sees the count restarted, not the one left from reading.
    m_step.store(Step::Parsing, std::memory_order_release);
    ParsedChecksumList List;
    m_problem = ParseChecksumList(Bytes, List, m_name.toStdString(), {&m_bytesDone, &m_stop});
    if (m_problem != ListProblem::None)
        return;
    m_bytesDone.store(Bytes.size(), std::memory_order_relaxed);
    // The signature is judged on the very bytes whose lines the run checks. A list without one
    // lets its bytes go here, where freeing them costs the window nothing.
    if (m_keys)
        m_outcome.Signature =
            FinishListSignature(std::exchange(m_keys, {}), m_name, std::move(Bytes), List);
    // Assigning a new string gives the memory back, where clear() could keep it allocated.
    Bytes = std::string();
    if (m_stop.load(std::memory_order_relaxed))
        return;
    m_step.store(Step::Starting, std::memory_order_release);
    // The signature has to be finished before this line, as List is moved into the run. The model
    // comes after it, because its constructor copies the verdicts of the run's rows.
    Run.startCheck(m_name.toStdString(), std::move(List));
    m_outcome.Rows = std::make_unique<ListRowModel>(Run, std::vector<FolderProblem>{}, false);
    // A QObject belongs to the thread that made it, and only that thread may hand it to another,
    // so the move is made here, before the worker ends.
    m_outcome.Rows->moveToThread(QCoreApplication::instance()->thread());
}

void ListPreparation::create(ListRun &Run)
{
    // The pointers go into a copy, so m_walk keeps the caller's options. Both point at members,
    // which stay alive because the destructor joins the thread.
    FolderWalkOptions Walk = m_walk;
    Walk.Stop = &m_stop;
    Walk.Found = &m_filesFound;
    FolderListing Listing = ListFolderFiles(m_name.toStdString(), m_excluded, Walk);
    if (Listing.Stopped)
        return;
    KeepOnly(Listing, m_only);
    // A folder where nothing could be listed but some entries had problems still gets a run, so
    // that those problems are shown as rows.
    if (Listing.Files.empty() && Listing.Problems.empty()) {
        m_noFiles = true;
        return;
    }
    m_step.store(Step::Starting, std::memory_order_release);
    // Problems and LinksOut are taken out before Listing is moved into the run.
    std::vector<FolderProblem> Unreached = std::move(Listing.Problems);
    m_outcome.LinksOut = Listing.LinksOut;
    Run.startCreate(m_name.toStdString(), std::move(Listing), m_algorithm);
    m_outcome.Rows = std::make_unique<ListRowModel>(Run, std::move(Unreached), true);
    m_outcome.Rows->moveToThread(QCoreApplication::instance()->thread());
}

ListPreparation::Outcome ListPreparation::take()
{
    // Failure stays empty after a stop, and when there are rows. The outcome is moved out, so a
    // second call would find no rows.
    if (!m_outcome.Rows && !m_outcome.Stopped) {
        if (!m_readFailure.Succeeded())
            m_outcome.Failure = ListReadFailureText(m_name, m_readFailure);
        else if (m_problem != ListProblem::None)
            m_outcome.Failure = ListProblemText(m_problem, m_name);
        else if (m_noFiles)
            m_outcome.Failure =
                IIf(IsSwedish(),
                    QStringLiteral("I mappen %1 finns inga filer att lista. Ingen lista skrevs."),
                    QStringLiteral("The folder %1 holds no files to list. No list was written."))
                    .arg(Quoted(m_name));
    }
    return std::move(m_outcome);
}

#include "lists/FolderFiles.h"

#include "fileio/Descriptor.h"
#include "lists/Processors.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <iterator>
#include <linux/openat2.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

struct DirCloser {
    void operator()(DIR *D) const { closedir(D); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

// OpenOneByOne opens Relative below Base a name at a time, none of them followed if it is a link.
int OpenOneByOne(int Base, const std::string &Relative)
{
    Descriptor At(::openat(Base, ".", kFolderFlags));
    for (std::size_t Start = 0; At.Valid() && Start < Relative.size();) {
        std::size_t Slash = Relative.find('/', Start);
        if (Slash == std::string::npos)
            Slash = Relative.size();
        const std::string Leaf = Relative.substr(Start, Slash - Start);
        Start = Slash + 1;
        if (!Leaf.empty())
            At = Descriptor(::openat(At.Get(), Leaf.c_str(), kFolderFlags | O_NOFOLLOW));
    }
    return At.Valid() ? At.Release() : -1;
}

// OpenBelow opens the folder Relative ("" for Base itself, else names ending in '/') below the
// open folder Base, following no link on the way: a descriptor, or -1 with errno set.
int OpenBelow(int Base, const std::string &Relative)
{
    // Kernels before 5.6, and sandboxes that filter the call, have no openat2.
    static std::atomic<bool> NoOpenat2{false};
    if (!NoOpenat2.load(std::memory_order_relaxed)) {
        open_how How{};
        How.flags = kFolderFlags;
        How.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long Opened = ::syscall(SYS_openat2, Base, Relative.empty() ? "." : Relative.c_str(),
                                      &How, sizeof How);
        if (Opened >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG))
            return int(Opened);
        NoOpenat2.store(true, std::memory_order_relaxed);
    }
    return OpenOneByOne(Base, Relative);
}

// Found is what one thread found, merged with the others' when the walk of a top ends.
struct Found {
    std::vector<FolderFile> Files;
    std::vector<FolderProblem> Problems;
    std::size_t LinksOut = 0;
    std::set<std::string> LinkedFolders;
};

// Walker lists the folders below the root as it reaches them. Real folders are walked first and
// links to folders only afterwards, in the order of their names: which name a folder reached twice
// through a link is listed under then depends on the names alone, never on the order in which the
// file system hands out its entries or the threads take their folders. A folder reached twice as
// a real folder (a bind mount of a folder inside its own tree) goes to the thread that comes
// first, which the order of the threads decides.
class Walker {
public:
    Walker(std::string_view Excluded, const FolderWalkOptions &Options, FolderListing &Out)
        : m_excluded(Excluded), m_options(Options), m_out(Out),
          m_threads(Options.Threads != 0 ? Options.Threads : UsableProcessors())
    {
        if (m_excluded.starts_with("./"))
            m_excluded.remove_prefix(2);
    }

    void run(const std::string &Folder)
    {
        Descriptor Root = Descriptor::Open(Folder.c_str(), kFolderFlags);
        char Real[PATH_MAX];
        if (!Root.Valid() || !::realpath(Folder.c_str(), Real)) {
            m_out.Problems.push_back({"", errno});
            return;
        }
        m_inside = Real;
        if (!m_inside.ends_with('/'))
            m_inside += '/';
        walkTop(Root.Get(), "");
        // Each link to a folder may lead to further links; the smallest name goes first.
        while (!m_linkedFolders.empty() && !stopped()) {
            const std::string Name =
                std::move(m_linkedFolders.extract(m_linkedFolders.begin()).value());
            linkedFolder(Name);
        }
        m_out.Stopped = m_stopped.load(std::memory_order_relaxed);
        mergeSorted();
    }

private:
    static bool ByName(const FolderFile &A, const FolderFile &B) { return A.Name < B.Name; }

    // mergeSorted merges the sorted stretches of m_out.Files that begin at m_sorted, two by two.
    void mergeSorted()
    {
        std::vector<FolderFile> &Files = m_out.Files;
        while (m_sorted.size() > 1) {
            std::vector<std::size_t> Merged;
            for (std::size_t Run = 0; Run < m_sorted.size(); Run += 2) {
                Merged.push_back(m_sorted[Run]);
                if (Run + 1 == m_sorted.size())
                    break;
                const std::size_t End =
                    Run + 2 < m_sorted.size() ? m_sorted[Run + 2] : Files.size();
                std::inplace_merge(Files.begin() + std::ptrdiff_t(m_sorted[Run]),
                                   Files.begin() + std::ptrdiff_t(m_sorted[Run + 1]),
                                   Files.begin() + std::ptrdiff_t(End), ByName);
            }
            m_sorted = std::move(Merged);
        }
    }

    bool stopped()
    {
        if (m_options.Stop && m_options.Stop->load(std::memory_order_relaxed))
            m_stopped.store(true, std::memory_order_relaxed);
        return m_stopped.load(std::memory_order_relaxed);
    }

    static void problem(Found &Part, std::string Name, int Error)
    {
        if (Name.ends_with('/'))
            Name.pop_back();
        Part.Problems.push_back({std::move(Name), Error});
    }

    void file(Found &Part, std::string Name, const struct stat &Status)
    {
        if (Name != m_excluded)
            Part.Files.push_back({std::move(Name), std::uint64_t(Status.st_size),
                                  std::uint64_t(Status.st_dev), std::uint64_t(Status.st_ino)});
    }

    // firstVisit records Status's folder as walked; false when it was walked already.
    bool firstVisit(const struct stat &Status)
    {
        const std::lock_guard Lock(m_seenLock);
        return m_seen.emplace(Status.st_dev, Status.st_ino).second;
    }

    // walkTop walks the folder Top (the root, or the folder a link leads to) and every real folder
    // below it, whose names all start with Prefix, on up to m_threads threads.
    void walkTop(int Top, std::string Prefix)
    {
        m_top = Top;
        m_prefix = std::move(Prefix);
        m_pending = {std::string()};
        m_busy = 0;
        std::vector<Found> Parts(std::max(1u, m_threads));
        std::vector<std::thread> Helpers;
        try {
            for (std::size_t Helper = 1; Helper < Parts.size(); ++Helper)
                Helpers.emplace_back([this, &Parts, Helper] { work(Parts[Helper]); });
        } catch (const std::system_error &) {
            // Fewer threads walk the same folders, only slower.
        }
        work(Parts[0]);
        for (std::thread &Helper : Helpers)
            Helper.join();
        if (m_failure)
            std::rethrow_exception(m_failure);
        for (Found &Part : Parts) {
            if (!Part.Files.empty())
                m_sorted.push_back(m_out.Files.size());
            std::move(Part.Files.begin(), Part.Files.end(), std::back_inserter(m_out.Files));
            std::move(Part.Problems.begin(), Part.Problems.end(),
                      std::back_inserter(m_out.Problems));
            m_out.LinksOut += Part.LinksOut;
            m_linkedFolders.merge(Part.LinkedFolders);
        }
    }

    // work takes folders from the stack until every folder is walked or the walk is stopped.
    void work(Found &Part)
    {
        for (;;) {
            std::string Relative;
            {
                std::unique_lock Lock(m_lock);
                m_wake.wait(Lock, [this] { return !m_pending.empty() || m_busy == 0; });
                if (m_pending.empty() || stopped()) {
                    m_wake.notify_all();
                    break;
                }
                Relative = std::move(m_pending.back());
                m_pending.pop_back();
                ++m_busy;
            }
            std::vector<std::string> Below;
            try {
                folder(Part, Relative, Below);
            } catch (...) {
                // Out of memory, most likely: the walk ends, and the caller hears of it.
                const std::lock_guard Lock(m_lock);
                if (!m_failure)
                    m_failure = std::current_exception();
                m_stopped.store(true, std::memory_order_relaxed);
            }
            const std::lock_guard Lock(m_lock);
            // Pushed last first, so that this thread or the next goes on with the first name.
            std::move(Below.rbegin(), Below.rend(), std::back_inserter(m_pending));
            if (--m_busy == 0 || !Below.empty())
                m_wake.notify_all();
        }
        // Each thread sorts its own files, so that the walk ends in merges rather than one sort.
        std::sort(Part.Files.begin(), Part.Files.end(), ByName);
    }

    // folder lists the folder Relative below the top; the folders in it go to Below.
    void folder(Found &Part, const std::string &Relative, std::vector<std::string> &Below)
    {
        if (m_options.EachFolder)
            m_options.EachFolder();
        const std::string Prefix = m_prefix + Relative;
        Descriptor Folder(OpenBelow(m_top, Relative));
        struct stat Status;
        if (!Folder.Valid()) {
            // Gone since its parent was listed: nothing to list.
            if (Relative.empty() || errno != ENOENT)
                problem(Part, Prefix, errno);
            return;
        }
        if (::fstat(Folder.Get(), &Status) != 0) {
            problem(Part, Prefix, errno);
            return;
        }
        if (!firstVisit(Status))
            return;
        Dir Entries(::fdopendir(Folder.Get()));
        if (!Entries) {
            problem(Part, Prefix, errno);
            return;
        }
        Folder.Release();
        const std::size_t Before = Part.Files.size();
        for (;;) {
            if (stopped())
                break;
            errno = 0;
            const dirent *Entry = ::readdir(Entries.get());
            if (!Entry) {
                if (errno != 0)
                    problem(Part, Prefix, errno);
                break;
            }
            const std::string_view Leaf = Entry->d_name;
            if (Leaf == "." || Leaf == "..")
                continue;
            // A folder's own fstat, once it is open, tells what it is.
            if (Entry->d_type == DT_DIR)
                Below.push_back(Relative + Entry->d_name + '/');
            else
                entry(Part, ::dirfd(Entries.get()), Entry->d_name, Relative, Below);
        }
        if (m_options.Found)
            m_options.Found->fetch_add(Part.Files.size() - Before, std::memory_order_relaxed);
    }

    void entry(Found &Part, int Parent, const char *Leaf, const std::string &Relative,
               std::vector<std::string> &Below)
    {
        std::string Name = m_prefix + Relative + Leaf;
        struct stat Status;
        if (::fstatat(Parent, Leaf, &Status, AT_SYMLINK_NOFOLLOW) != 0) {
            // Gone since the listing: nothing to list.
            if (errno != ENOENT)
                problem(Part, std::move(Name), errno);
            return;
        }
        if (S_ISREG(Status.st_mode))
            file(Part, std::move(Name), Status);
        else if (S_ISDIR(Status.st_mode))
            Below.push_back(Relative + Leaf + '/');
        else if (S_ISLNK(Status.st_mode))
            link(Part, std::move(Name));
        // Devices, FIFOs and sockets have no contents to list.
    }

    // target resolves the link Name to the file or folder it leads to, when that stays inside the
    // root; false when it leads out, nowhere or round in a circle of links.
    bool target(Found &Part, const std::string &Name, std::string &Real, struct stat &Status)
    {
        char Resolved[PATH_MAX];
        if (!::realpath((m_inside + Name).c_str(), Resolved)) {
            if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR)
                problem(Part, Name, errno);
            return false;
        }
        Real = Resolved;
        // The root itself (a link round in a circle) is inside; anything else not below it is out.
        if (Real + '/' == m_inside)
            return false;
        if (!Real.starts_with(m_inside)) {
            ++Part.LinksOut;
            return false;
        }
        if (Real.size() == m_inside.size())
            return false;
        if (::lstat(Resolved, &Status) != 0) {
            if (errno != ENOENT)
                problem(Part, Name, errno);
            return false;
        }
        return true;
    }

    void link(Found &Part, std::string Name)
    {
        std::string Real;
        struct stat Status;
        if (!target(Part, Name, Real, Status))
            return;
        if (S_ISREG(Status.st_mode))
            file(Part, std::move(Name), Status);
        else if (S_ISDIR(Status.st_mode))
            Part.LinkedFolders.insert(std::move(Name));
    }

    void linkedFolder(const std::string &Name)
    {
        // Resolved again: the real folders are walked by now, and the link may have changed.
        Found Part;
        std::string Real;
        struct stat Status;
        bool Unseen = target(Part, Name, Real, Status) && S_ISDIR(Status.st_mode);
        if (Unseen) {
            const std::lock_guard Lock(m_seenLock);
            Unseen = m_seen.count({Status.st_dev, Status.st_ino}) == 0;
        }
        std::move(Part.Problems.begin(), Part.Problems.end(), std::back_inserter(m_out.Problems));
        m_out.LinksOut += Part.LinksOut;
        if (!Unseen)
            return;
        // Real holds no links, so the folder opened is the one just looked at, unless it was
        // replaced in between, which the walk's own check of what it opened then catches.
        Descriptor Folder = Descriptor::Open(Real.c_str(), kFolderFlags | O_NOFOLLOW);
        if (!Folder.Valid()) {
            m_out.Problems.push_back({Name, errno});
            return;
        }
        walkTop(Folder.Get(), Name + '/');
    }

    std::string_view m_excluded;
    const FolderWalkOptions &m_options;
    FolderListing &m_out;
    const unsigned m_threads;
    std::atomic<bool> m_stopped{false};
    std::string m_inside; // the root's real path, with a '/' at its end
    std::mutex m_seenLock;
    std::set<std::pair<dev_t, ino_t>> m_seen;
    std::set<std::string> m_linkedFolders; // links to folders, by name, not yet walked
    std::vector<std::size_t> m_sorted;     // where each sorted stretch of m_out.Files begins

    // The walk of one top: its descriptor, the names before its own, and the folders below it
    // still to walk with how many threads are walking one (both under m_lock).
    int m_top = -1;
    std::string m_prefix;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<std::string> m_pending;
    unsigned m_busy = 0;
    std::exception_ptr m_failure; // what a thread threw
};

} // namespace

FolderListing ListFolderFiles(const std::string &Folder, std::string_view Excluded,
                              const FolderWalkOptions &Options)
{
    FolderListing Listing;
    Walker(Excluded, Options, Listing).run(Folder);
    std::sort(Listing.Problems.begin(), Listing.Problems.end(),
              [](const FolderProblem &A, const FolderProblem &B) { return A.Name < B.Name; });
    return Listing;
}

FolderListing ListFolderFiles(const std::string &Folder, std::string_view Excluded,
                              const std::atomic<bool> *Stop)
{
    FolderWalkOptions Options;
    Options.Stop = Stop;
    return ListFolderFiles(Folder, Excluded, Options);
}

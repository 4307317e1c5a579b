#include "lists/FolderFiles.h"

#include "fileio/Descriptor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace {

struct DirCloser {
    void operator()(DIR *D) const { closedir(D); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// Walker lists the folders below the root as it reaches them. Real folders are walked first and
// links to folders only afterwards, in the order of their names: which name a folder reached twice
// is listed under then depends on the names alone, never on the order in which the file system
// hands out its entries.
class Walker {
public:
    Walker(std::string_view Excluded, const std::atomic<bool> *Stop, FolderListing &Out)
        : m_excluded(Excluded), m_stop(Stop), m_out(Out)
    {
        if (m_excluded.starts_with("./"))
            m_excluded.remove_prefix(2);
    }

    void run(const std::string &Folder)
    {
        Descriptor Root =
            Descriptor::Open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        char Real[PATH_MAX];
        if (!Root.Valid() || !::realpath(Folder.c_str(), Real)) {
            problem("", errno);
            return;
        }
        m_inside = Real;
        if (!m_inside.ends_with('/'))
            m_inside += '/';
        walk(std::move(Root), "");
        // Each link to a folder may lead to further links; the smallest name goes first.
        while (!m_linkedFolders.empty() && !stopped()) {
            const std::string Name =
                std::move(m_linkedFolders.extract(m_linkedFolders.begin()).value());
            linkedFolder(Name);
        }
    }

private:
    bool stopped()
    {
        if (m_stop && m_stop->load(std::memory_order_relaxed))
            m_out.Stopped = true;
        return m_out.Stopped;
    }

    void problem(std::string Name, int Error)
    {
        if (Name.ends_with('/'))
            Name.pop_back();
        m_out.Problems.push_back({std::move(Name), Error});
    }

    void file(std::string Name, const struct stat &Status)
    {
        if (Name != m_excluded)
            m_out.Files.push_back({std::move(Name), std::uint64_t(Status.st_size),
                                   std::uint64_t(Status.st_dev), std::uint64_t(Status.st_ino)});
    }

    // firstVisit records Status's folder as walked; false when it was walked already.
    bool firstVisit(const struct stat &Status)
    {
        return m_seen.emplace(Status.st_dev, Status.st_ino).second;
    }

    // walk lists the folder open in Folder, whose entries are named Prefix + their own name.
    void walk(Descriptor Folder, const std::string &Prefix)
    {
        struct stat Status;
        if (::fstat(Folder.Get(), &Status) != 0) {
            problem(Prefix, errno);
            return;
        }
        if (!firstVisit(Status))
            return;
        Dir Entries(::fdopendir(Folder.Get()));
        if (!Entries) {
            problem(Prefix, errno);
            return;
        }
        Folder.Release();
        for (;;) {
            if (stopped())
                return;
            errno = 0;
            const dirent *Entry = ::readdir(Entries.get());
            if (!Entry) {
                if (errno != 0)
                    problem(Prefix, errno);
                return;
            }
            const std::string_view Leaf = Entry->d_name;
            if (Leaf == "." || Leaf == "..")
                continue;
            entry(::dirfd(Entries.get()), Entry->d_name, Prefix + Entry->d_name);
        }
    }

    void entry(int Parent, const char *Leaf, std::string Name)
    {
        struct stat Status;
        if (::fstatat(Parent, Leaf, &Status, AT_SYMLINK_NOFOLLOW) != 0) {
            // Gone since the listing: nothing to list.
            if (errno != ENOENT)
                problem(std::move(Name), errno);
            return;
        }
        if (S_ISREG(Status.st_mode)) {
            file(std::move(Name), Status);
        } else if (S_ISDIR(Status.st_mode)) {
            Descriptor Below(::openat(
                Parent, Leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
            if (!Below.Valid()) {
                if (errno != ENOENT)
                    problem(std::move(Name), errno);
                return;
            }
            walk(std::move(Below), Name + '/');
        } else if (S_ISLNK(Status.st_mode)) {
            link(std::move(Name));
        }
        // Devices, FIFOs and sockets have no contents to list.
    }

    // target resolves the link Name to the file or folder it leads to, when that stays inside the
    // root; false when it leads out, nowhere or round in a circle of links.
    bool target(const std::string &Name, std::string &Real, struct stat &Status)
    {
        char Resolved[PATH_MAX];
        if (!::realpath((m_inside + Name).c_str(), Resolved)) {
            if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR)
                problem(Name, errno);
            return false;
        }
        Real = Resolved;
        // The root itself (a link round in a circle) is inside; anything else not below it is out.
        if (Real + '/' == m_inside)
            return false;
        if (!Real.starts_with(m_inside)) {
            ++m_out.LinksOut;
            return false;
        }
        if (Real.size() == m_inside.size())
            return false;
        if (::lstat(Resolved, &Status) != 0) {
            if (errno != ENOENT)
                problem(Name, errno);
            return false;
        }
        return true;
    }

    void link(std::string Name)
    {
        std::string Real;
        struct stat Status;
        if (!target(Name, Real, Status))
            return;
        if (S_ISREG(Status.st_mode))
            file(std::move(Name), Status);
        else if (S_ISDIR(Status.st_mode))
            m_linkedFolders.insert(std::move(Name));
    }

    void linkedFolder(const std::string &Name)
    {
        // Resolved again: the real folders are walked by now, and the link may have changed.
        std::string Real;
        struct stat Status;
        if (!target(Name, Real, Status) || !S_ISDIR(Status.st_mode) ||
            m_seen.count({Status.st_dev, Status.st_ino}))
            return;
        // Real holds no links, so the folder opened is the one just looked at, unless it was
        // replaced in between, which walk's own check of what it opened then catches.
        Descriptor Folder = Descriptor::Open(Real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW |
                                                               O_CLOEXEC | O_NONBLOCK);
        if (!Folder.Valid()) {
            problem(Name, errno);
            return;
        }
        walk(std::move(Folder), Name + '/');
    }

    std::string_view m_excluded;
    const std::atomic<bool> *m_stop;
    FolderListing &m_out;
    std::string m_inside; // the root's real path, with a '/' at its end
    std::set<std::pair<dev_t, ino_t>> m_seen;
    std::set<std::string> m_linkedFolders; // links to folders, by name, not yet walked
};

} // namespace

FolderListing ListFolderFiles(const std::string &Folder, std::string_view Excluded,
                              const std::atomic<bool> *Stop)
{
    FolderListing Listing;
    Walker(Excluded, Stop, Listing).run(Folder);
    const auto ByName = [](const auto &A, const auto &B) {
        return A.Name < B.Name;
    };
    std::sort(Listing.Files.begin(), Listing.Files.end(), ByName);
    std::sort(Listing.Problems.begin(), Listing.Problems.end(), ByName);
    return Listing;
}

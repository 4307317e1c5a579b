// The folder walk on a tree that holds every kind of entry a real one may: links in a circle, out
// of the folder, to a file and to a folder inside, leading nowhere; a FIFO, the list itself, names
// that sort differently as bytes and as text, and a folder that cannot be read. Each test runs with
// one thread and with several, which must give the same listing.

#include "lists/FolderFiles.h"

#include "testsupport/TempFolder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::string>;

Names FileNames(const FolderListing &Listing)
{
    Names Found;
    for (const FolderFile &File : Listing.Files)
        Found.push_back(File.Name);
    return Found;
}

class FolderFilesTest : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Outside.ok() && Tree.ok());
        ASSERT_TRUE(Outside.write("secret", "outside"));
        for (const auto &[Name, Contents] : std::vector<std::pair<std::string, std::string>>{
                 {"a.txt", "12345"},
                 {"Z", ""},
                 {"b-x", "x"},
                 {"b/c.txt", "cc"},
                 {"b/d/e.txt", "eee"},
                 {"\xff\xfe", "not UTF-8"},
                 {"SHA1SUMS", "the list being written"},
                 {"sub/SHA1SUMS", "another folder's list"}})
            ASSERT_TRUE(Tree.write(Name, Contents)) << Name;
        ASSERT_EQ(::mkfifo((Tree / "fifo").c_str(), 0600), 0);
        const std::pair<std::string, std::string> Links[] = {
            {".", "circle"},                  // the folder itself
            {"..", "b/d/up"},                 // round in a circle from below
            {"b/c.txt", "file-link"},         // a file inside: listed under the link's name
            {"d", "b/d-link"},                // a folder inside, walked already
            {"../b", "b/d/a-link-first"},     // the same, by a name that sorts before its own
            {Outside.path(), "out"},          // a folder outside
            {Outside / "secret", "out-file"}, // a file outside
            {"../" + Outside.path().substr(Outside.path().rfind('/') + 1) + "/secret",
             "out-relative"},        // the same, relative
            {"nowhere", "dangling"}, // nothing
            {"loop-b", "loop-a"},    // a circle of links
            {"loop-a", "loop-b"},
        };
        for (const auto &[Target, Link] : Links)
            ASSERT_EQ(::symlink(Target.c_str(), (Tree / Link).c_str()), 0) << Link;
    }

    // Walk lists Folder with the test's number of threads.
    FolderListing Walk(const std::string &Folder, std::string_view Excluded,
                       const std::atomic<bool> *Stop = nullptr) const
    {
        FolderWalkOptions Options;
        Options.Threads = GetParam();
        Options.Stop = Stop;
        return ListFolderFiles(Folder, Excluded, Options);
    }

    TempFolder Outside, Tree;
};

INSTANTIATE_TEST_SUITE_P(Threads, FolderFilesTest, ::testing::Values(1u, 4u, 16u));

TEST_P(FolderFilesTest, ListsEveryFileOnceSortedAsBytes)
{
    const FolderListing Listing = Walk(Tree.path(), "SHA1SUMS");
    EXPECT_EQ(FileNames(Listing), (Names{"Z", "a.txt", "b-x", "b/c.txt", "b/d/e.txt", "file-link",
                                         "sub/SHA1SUMS", "\xff\xfe"}));
    EXPECT_TRUE(Listing.Problems.empty());
    EXPECT_FALSE(Listing.Stopped);
    EXPECT_EQ(Listing.Files[1].Size, 5u);
    EXPECT_EQ(Listing.Files[5].Size, 2u); // the link's target's size
    // The three links out are counted; those in a circle, inside or nowhere are not.
    EXPECT_EQ(Listing.LinksOut, 3u);

    // The same folder by another name, and the list excluded by a name that starts with "./".
    const FolderListing Again = Walk(Tree.path() + "/b/..//", "./sub/SHA1SUMS");
    EXPECT_EQ(FileNames(Again), (Names{"SHA1SUMS", "Z", "a.txt", "b-x", "b/c.txt", "b/d/e.txt",
                                       "file-link", "\xff\xfe"}));
}

// A folder that can be searched but not listed is a problem, and what lies below it is listed
// only where a link inside leads to it, under the link's name.
TEST_P(FolderFilesTest, UnreadableFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root from reading";
    ASSERT_TRUE(Tree.write("locked/open/f", "f"));
    ASSERT_EQ(::symlink("locked/open", (Tree / "via").c_str()), 0);
    ASSERT_EQ(::chmod((Tree / "locked").c_str(), 0100), 0);
    const FolderListing Listing = Walk(Tree.path(), "SHA1SUMS");
    ASSERT_EQ(Listing.Problems.size(), 1u);
    EXPECT_EQ(Listing.Problems[0].Name, "locked");
    EXPECT_EQ(Listing.Problems[0].Error, EACCES);
    EXPECT_EQ(FileNames(Listing), (Names{"Z", "a.txt", "b-x", "b/c.txt", "b/d/e.txt", "file-link",
                                         "sub/SHA1SUMS", "via/f", "\xff\xfe"}));
}

TEST_P(FolderFilesTest, StopAndMissingFolder)
{
    const std::atomic<bool> Stop{true};
    const FolderListing Stopped = Walk(Tree.path(), "", &Stop);
    EXPECT_TRUE(Stopped.Stopped);
    EXPECT_TRUE(Stopped.Files.empty());

    const FolderListing Missing = Walk(Tree / "no such folder", "");
    ASSERT_EQ(Missing.Problems.size(), 1u);
    EXPECT_EQ(Missing.Problems[0].Name, "");
    EXPECT_EQ(Missing.Problems[0].Error, ENOENT);
    EXPECT_TRUE(Missing.Files.empty());
}

// A wide tree, with links between its branches and circles through them, gives with many threads
// exactly what one thread gives: the same files under the same names, with their sizes and
// identities, the same problems and the same count of links out; and the count of files found
// while it walks ends at the number listed.
TEST_P(FolderFilesTest, WideTreeAsOneThreadWalksIt)
{
    for (int Branch = 0; Branch < 40; ++Branch) {
        const std::string Top = "wide/" + std::to_string(Branch);
        for (int Leaf = 0; Leaf < 12; ++Leaf)
            ASSERT_TRUE(Tree.write(Top + "/f" + std::to_string(Leaf) + "/x",
                                   std::string(std::size_t(Leaf), 'x')));
        ASSERT_TRUE(Tree.write(Top + "/SHA1SUMS", "a list that is not the one written"));
        // A link to the next branch, one back to the top, one out: each branch leads to others.
        const std::string Next = "../" + std::to_string((Branch + 1) % 40) + "/f3";
        ASSERT_EQ(::symlink(Next.c_str(), (Tree / (Top + "/next")).c_str()), 0);
        ASSERT_EQ(::symlink("../..", (Tree / (Top + "/f0/top")).c_str()), 0);
        ASSERT_EQ(::symlink(Outside.path().c_str(), (Tree / (Top + "/away")).c_str()), 0);
    }
    // A folder reached only through links, which link on to each other.
    ASSERT_TRUE(Tree.write("hidden/deep/y", "y"));
    ASSERT_EQ(::symlink("../hidden", (Tree / "wide/0/f5/to-hidden").c_str()), 0);
    ASSERT_EQ(::chmod((Tree / "hidden").c_str(), 0700), 0);

    FolderWalkOptions One;
    One.Threads = 1;
    const FolderListing Serial = ListFolderFiles(Tree.path(), "SHA1SUMS", One);
    std::atomic<std::size_t> Found{0};
    FolderWalkOptions Options;
    Options.Threads = GetParam();
    Options.Found = &Found;
    const FolderListing Parallel = ListFolderFiles(Tree.path(), "SHA1SUMS", Options);

    ASSERT_EQ(Parallel.Files.size(), Serial.Files.size());
    EXPECT_GT(Serial.Files.size(), 40u * 12u);
    for (std::size_t Index = 0; Index < Serial.Files.size(); ++Index) {
        const FolderFile &A = Serial.Files[Index], &B = Parallel.Files[Index];
        EXPECT_EQ(A.Name, B.Name);
        EXPECT_EQ(std::tie(A.Size, A.Device, A.Inode), std::tie(B.Size, B.Device, B.Inode))
            << A.Name;
    }
    ASSERT_EQ(Parallel.Problems.size(), Serial.Problems.size());
    for (std::size_t Index = 0; Index < Serial.Problems.size(); ++Index)
        EXPECT_EQ(std::tie(Serial.Problems[Index].Name, Serial.Problems[Index].Error),
                  std::tie(Parallel.Problems[Index].Name, Parallel.Problems[Index].Error));
    EXPECT_EQ(Parallel.LinksOut, Serial.LinksOut);
    EXPECT_EQ(Serial.LinksOut, 3u + 40u);
    EXPECT_EQ(Found.load(), Parallel.Files.size());
    // The branches' folders are listed under their own names, never under a link's.
    EXPECT_TRUE(std::none_of(Serial.Files.begin(), Serial.Files.end(), [](const FolderFile &F) {
        return F.Name.find("/next/") != std::string::npos ||
               F.Name.find("/top/") != std::string::npos;
    }));
    // The folder that only links reach is listed under the smallest link's name.
    EXPECT_TRUE(std::any_of(Serial.Files.begin(), Serial.Files.end(),
                            [](const FolderFile &F) { return F.Name == "hidden/deep/y"; }));
}

// Stop, set while the walk runs, ends it at the folder in hand on every thread.
TEST_P(FolderFilesTest, StopWhileWalking)
{
    for (int Branch = 0; Branch < 50; ++Branch)
        ASSERT_TRUE(Tree.write("many/" + std::to_string(Branch) + "/x", "x"));
    std::atomic<bool> Stop{false};
    std::atomic<int> Folders{0};
    FolderWalkOptions Options;
    Options.Threads = GetParam();
    Options.Stop = &Stop;
    Options.EachFolder = [&] {
        if (++Folders == 5)
            Stop = true;
    };
    const FolderListing Listing = ListFolderFiles(Tree.path(), "", Options);
    EXPECT_TRUE(Listing.Stopped);
    EXPECT_LT(Folders.load(), 5 + int(GetParam()));
}

} // namespace

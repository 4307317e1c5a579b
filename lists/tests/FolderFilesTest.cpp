// The folder walk on a tree that holds every kind of entry a real one may: links in a circle, out
// of the folder, to a file and to a folder inside, leading nowhere; a FIFO, the list itself, names
// that sort differently as bytes and as text, and a folder that cannot be read.

#include "lists/FolderFiles.h"

#include "testsupport/TempFolder.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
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

class FolderFilesTest : public ::testing::Test {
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

    TempFolder Outside, Tree;
};

TEST_F(FolderFilesTest, ListsEveryFileOnceSortedAsBytes)
{
    const FolderListing Listing = ListFolderFiles(Tree.path(), "SHA1SUMS");
    EXPECT_EQ(FileNames(Listing), (Names{"Z", "a.txt", "b-x", "b/c.txt", "b/d/e.txt", "file-link",
                                         "sub/SHA1SUMS", "\xff\xfe"}));
    EXPECT_TRUE(Listing.Problems.empty());
    EXPECT_FALSE(Listing.Stopped);
    EXPECT_EQ(Listing.Files[1].Size, 5u);
    EXPECT_EQ(Listing.Files[5].Size, 2u); // the link's target's size
    // The three links out are counted; those in a circle, inside or nowhere are not.
    EXPECT_EQ(Listing.LinksOut, 3u);

    // The same folder by another name, and the list excluded by a name that starts with "./".
    const FolderListing Again = ListFolderFiles(Tree.path() + "/b/..//", "./sub/SHA1SUMS");
    EXPECT_EQ(FileNames(Again), (Names{"SHA1SUMS", "Z", "a.txt", "b-x", "b/c.txt", "b/d/e.txt",
                                       "file-link", "\xff\xfe"}));
}

// A folder that can be searched but not listed is a problem, and what lies below it is listed
// only where a link inside leads to it, under the link's name.
TEST_F(FolderFilesTest, UnreadableFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root from reading";
    ASSERT_TRUE(Tree.write("locked/open/f", "f"));
    ASSERT_EQ(::symlink("locked/open", (Tree / "via").c_str()), 0);
    ASSERT_EQ(::chmod((Tree / "locked").c_str(), 0100), 0);
    const FolderListing Listing = ListFolderFiles(Tree.path(), "SHA1SUMS");
    ASSERT_EQ(Listing.Problems.size(), 1u);
    EXPECT_EQ(Listing.Problems[0].Name, "locked");
    EXPECT_EQ(Listing.Problems[0].Error, EACCES);
    EXPECT_EQ(FileNames(Listing), (Names{"Z", "a.txt", "b-x", "b/c.txt", "b/d/e.txt", "file-link",
                                         "sub/SHA1SUMS", "via/f", "\xff\xfe"}));
}

TEST_F(FolderFilesTest, StopAndMissingFolder)
{
    const std::atomic<bool> Stop{true};
    const FolderListing Stopped = ListFolderFiles(Tree.path(), "", &Stop);
    EXPECT_TRUE(Stopped.Stopped);
    EXPECT_TRUE(Stopped.Files.empty());

    const FolderListing Missing = ListFolderFiles(Tree / "no such folder", "");
    ASSERT_EQ(Missing.Problems.size(), 1u);
    EXPECT_EQ(Missing.Problems[0].Name, "");
    EXPECT_EQ(Missing.Problems[0].Error, ENOENT);
    EXPECT_TRUE(Missing.Files.empty());
}

} // namespace

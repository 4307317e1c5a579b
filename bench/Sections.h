// The benchmark's sections, one file each, in the order and with the numbers they print, and the
// little that one section lends another.

#pragma once

#include "bench/BenchSupport.h"
#include "digest/internal/CollisionDetect.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// 1. In memory: each compression variant, the whole engine, and OpenSSL's SHA-1 (EVP).
void MemorySection(const Options &O);
// 2. The portable variants against coreutils sha1sum hashing a cached file.
void Sha1sumSection(const Options &O);
// 3. One change of the text panel on a 1 MiB memo text against the engine alone.
void TextPanelSection(const Options &O);
// 4. The file digest on a cached file, with and without the collision check, against the engine
// in memory, openssl dgst and sha1sum (wall time), on a quiet machine and with one processor kept
// busy, and its peak memory.
void FileSection(const Options &O);
// 5. The file digest on a file dropped from the page cache against the disk, the engine and
// openssl dgst (wall time).
void ColdSection(const Options &O);
// 6. Calculate in the real window (offscreen) against the file digest alone; the program started
// on a file under Xvfb and offscreen, from the exec to the report box, against the engine in
// memory and openssl dgst (wall time).
void WindowSection(const Options &O);
// 7. The program's start-up, from exec to the window shown, warm and cold.
void StartupSection(const Options &O);
// 8. The window under long and large work, offscreen.
void LongWorkSection(const Options &O);
// The list window's part of section 8: its longest gaps while it checks a huge list with a screen
// reader reading it and lists a large folder, and the folder's walk against find.
void ListWindowSection(const Options &O);
// 9. The collision detector alone: the filter's throughput and the cost of a full check.
void DetectorSection(const Options &O);
// 10. False alarms: pseudo-random data and every readable regular file under /usr through the
// detector.
void FalseAlarmSection(const Options &O);
// 11. In memory: each SHA-256 compression variant, the whole engine, and OpenSSL's SHA-256 (EVP).
void Sha256Section(const Options &O);
// 12. A checksum list of a million lines parsed, and the memory it takes with its rows.
void ListParseSection(const Options &O);
// 13. Checksum lists checked by the list window's engine on every core against the cores' limit,
// sha1sum -c, sha256sum -c and rhash -c, and in files per second on many small files.
void ListsSection(const Options &O);
// 14. kvsha1sum checking and printing a cached tree against the list engine in this process,
// sha256sum -c, rhash -c and find | xargs -P openssl dgst.
void CliSection(const Options &O);
// 15. Every algorithm of the table in memory against OpenSSL's, the file digest of each against
// its speed in memory, and a list mixing five algorithms against the SHA-256 list of its files.
void AlgorithmsSection(const Options &O);
// 17. A cached tree shaped like /usr checked by the list engine and kvsha1sum -c against the limit
// of the cores, SHA-256 in memory, the small files' floor and the largest file, and find | xargs
// -P openssl dgst.
void TreeSection(const Options &O);

// 16. Checksum lists of files dropped from the page cache before every run, checked by the list
// engine, against the same files read by xargs -P cat and hashed by xargs -P openssl dgst.
void ColdListsSection(const Options &O);

// DropFromCache writes the file's pages out and asks the system to drop them from the page cache,
// then tells whether it did: whether no more than a few of them are still resident. Only this
// file is dropped, so the other work on the machine keeps its cache (sections 5 and 16).
bool DropFromCache(const std::string &Path);

// CheckSeconds is the list engine checking List as the window does, from reading the list to the
// last verdict, by the wall clock; negative unless every row is OK. Readers, when given, gets how
// many files the run read at once at its end. CheckRun makes a contestant's work of it (sections
// 13 to 17).
double CheckSeconds(const std::string &List, unsigned *Readers = nullptr);
std::function<double()> CheckRun(std::string List);

// InFolder runs Script with sh in Folder, with the words as its arguments ($1 the folder, then
// $2 ...), never as part of the script, by the wall clock (sections 14 and 17).
std::function<double()> InFolder(const std::string &Folder, const std::string &Script,
                                 std::vector<std::string> Words);

// Sha256EngineRun is EngineRun's SHA-256 twin: SHA256Update over the cached buffer, Bytes bytes
// (sections 13 and 16).
std::function<double()> Sha256EngineRun(const std::vector<std::uint8_t> &Buffer, std::size_t Bytes);

// DigestFileMemory runs in a fresh process of this program (section 4): it digests Path and prints
// the resident memory at rest just before, and the peak during the digest, in KiB. A fresh process
// finds no memory that earlier sections freed but kept, which would hide what the digest takes.
int DigestFileMemory(const char *Path);

// ListParseMemory runs in a fresh process of this program (section 12): it makes the section's list
// and parses it, and prints the resident memory before, with the list made and the peak, in KiB,
// and the rows parsed.
int ListParseMemory();

// MemoMemory runs in a fresh process of this program (section 8), so that no memory freed earlier
// hides what the memo takes: it pastes MiB mebibytes into the window's memo, or a bare
// QPlainTextEdit of the same size and font, types, and prints the resident memory before and after
// in KiB.
int MemoMemory(const char *MiB, const char *Which);

// ListWindowGaps runs in a fresh process of this program (section 8), so that the peak memory is
// the window's: it opens the list window on Path, checking that list (What "check", with a screen
// reader attached) or listing that folder ("create"), and prints its longest gaps.
int ListWindowGaps(const char *What, const char *Path);

// MemoText makes a memo text of Length code units: lines of Swedish-looking words with LF line
// breaks, as the memo widget gives its text. Section 3 times a change of it, section 8 pastes it.
QString MemoText(qsizetype Length);

// AddJobs compresses Blocks blocks of Data from Chain and makes the full checks of those that pass
// the filter, as the file digest does. Section 9 times the checks, section 10 counts them.
void AddJobs(std::uint32_t Chain[5], const std::uint8_t *Data, std::size_t Blocks,
             std::vector<kvsha1::internal::CollisionCandidate> &Candidates,
             std::vector<kvsha1::internal::CollisionCheckJob> &Jobs);

} // namespace bench

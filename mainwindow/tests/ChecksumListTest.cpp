// Checksum lists: the line forms of sha1sum and shasum, escaped names, other algorithms, and the
// search through the file's own digest files and the lists of its folder.

#include "mainwindow/ChecksumList.h"

#include "testsupport/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

namespace {

// The digests are made-up inputs as far as these tests go: nothing here hashes a file, so a result
// shows which line was picked and not whether a file matches. kDigest and kOther both have 40
// digits, which makes them rivals in one algorithm, while kSha256 has 64 and belongs to another.
const QByteArray kDigest = "03cfd743661f07975fa2f1220c5194cbaff48451";
const QByteArray kOther = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
const QByteArray kSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Folds the three outcomes of a lookup into one byte string, so that a table row can state its
// expectation in a single column. The texts in parentheses cannot be mistaken for a digest, which
// holds hex digits alone.
QByteArray Digest(const QByteArray &List, const QByteArray &Name)
{
    // The views carry explicit lengths, so a NUL byte in the list does not cut it short. They
    // point into List and Name, which outlive the call.
    const ListedDigest Found =
        ChecksumListDigest(std::string_view(List.constData(), std::size_t(List.size())),
                           std::string_view(Name.constData(), std::size_t(Name.size())));
    // A conflict must come without a digest. If both are set, the text returned is one that no row
    // expects, so the row fails instead of hiding the contradiction.
    if (Found.Conflicting)
        return Found.Digest ? QByteArray("(conflict with a digest)") : QByteArray("(conflict)");
    return Found.Digest ? QByteArray::fromStdString(*Found.Digest) : QByteArray("(none)");
}

} // namespace

// The slots go from the inside out: lines() parses lists held in memory, listNames() checks which
// files are considered and in what order, and the remaining ones run the whole search on disk.
// Each disk test makes its own temporary folder, so no state passes between them and they can run
// in any order.
class ChecksumListTest : public QObject {
    Q_OBJECT
private slots:
    // Each row: the list's bytes, the file's own name, the digest found, "(none)" or "(conflict)".
    void lines_data()
    {
        // The column names and types have to match the QFETCH calls in lines(), and each row
        // streams its values in this order.
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("found");
        const QByteArray D = kDigest;
        const QByteArray None = "(none)";

        QTest::newRow("GNU text mode") << D + "  a.iso\n" << QByteArray("a.iso") << D;
        QTest::newRow("GNU binary mode") << D + " *a.iso\n" << QByteArray("a.iso") << D;
        QTest::newRow("BSD") << "SHA1 (a.iso) = " + D + "\n" << QByteArray("a.iso") << D;
        QTest::newRow("GNU ./") << D + "  ./a.iso\n" << QByteArray("a.iso") << D;
        QTest::newRow("BSD ./") << "SHA1 (./a.iso) = " + D << QByteArray("a.iso") << D;
        QTest::newRow("upper case, kept as written")
            << D.toUpper() + "  a.iso" << QByteArray("a.iso") << D.toUpper();
        QTest::newRow("no final line break") << D + "  a.iso" << QByteArray("a.iso") << D;
        QTest::newRow("CR LF") << kOther + "  b.iso\r\n" + D + "  a.iso\r\n"
                               << QByteArray("a.iso") << D;
        QTest::newRow("BSD, CR LF") << "SHA1 (a.iso) = " + D + "\r\n" << QByteArray("a.iso") << D;

        QTest::newRow("blanks inside") << D + "  my file .iso\n" << QByteArray("my file .iso") << D;
        QTest::newRow("leading blank") << D + "   a.iso\n" << QByteArray(" a.iso") << D;
        // The digest is followed by two separator characters, a blank and the mode, and the name
        // starts right after them. With three blanks the third belongs to the name, which is then
        // " a.iso" and not "a.iso".
        QTest::newRow("leading blank is part of the name") << D + "   a.iso\n"
                                                           << QByteArray("a.iso") << None;
        QTest::newRow("trailing blank is part of the name") << D + "  a.iso \n"
                                                            << QByteArray("a.iso") << None;
        // The name runs to the last ") = " of the line. Cutting at the first one would give the
        // name "x" and leave "y) = 03cf..." where the digest should be.
        QTest::newRow("BSD, name holding ') = '")
            << "SHA1 (x) = y) = " + D << QByteArray("x) = y") << D;
        // Names are compared as raw bytes. Decoding them first could turn the lone \xe9 into a
        // replacement character and lose the match.
        QTest::newRow("bytes that are not UTF-8") << D + "  \xe9t\xe9.iso\n"
                                                  << QByteArray("\xe9t\xe9.iso") << D;

        // A backslash before the digest says that the name is escaped. Without the C++ quoting,
        // the list holds \03cf...  c\\d, which stands for the file c\d.
        QTest::newRow("escaped backslash") << "\\" + D + "  c\\\\d\n" << QByteArray("c\\d") << D;
        QTest::newRow("escaped LF") << "\\" + D + "  e\\nf\n" << QByteArray("e\nf") << D;
        QTest::newRow("escaped CR") << "\\" + D + "  a\\rb\n" << QByteArray("a\rb") << D;
        QTest::newRow("escaped BSD") << "\\SHA1 (c\\\\d) = " + D << QByteArray("c\\d") << D;
        QTest::newRow("escaped, binary mode") << "\\" + D + " *c\\\\d" << QByteArray("c\\d") << D;
        QTest::newRow("escapes mean nothing without the backslash") << D + "  c\\\\d\n"
                                                                    << QByteArray("c\\\\d") << D;
        QTest::newRow("escaped name is not matched as written") << "\\" + D + "  c\\\\d\n"
                                                                << QByteArray("c\\\\d") << None;
        // An escape other than those for backslash, LF and CR makes the line count for nothing; it
        // is not taken literally, even for a file whose name has the same characters.
        QTest::newRow("unknown escape") << "\\" + D + "  c\\td\n" << QByteArray("c\\td") << None;
        // The name ends in the middle of an escape, so the parser must neither read past the end
        // of the list nor accept the half-finished name.
        QTest::newRow("backslash at the end") << "\\" + D + "  c\\" << QByteArray("c\\") << None;

        // Every algorithm of the table; the strongest of the lines for the file wins.
        QTest::newRow("SHA-256 wins over SHA-1") << kSha256 + "  a.iso\n" + D + "  a.iso\n"
                                                 << QByteArray("a.iso") << kSha256;
        QTest::newRow("SHA-256 only") << kSha256 + "  a.iso\n" << QByteArray("a.iso") << kSha256;
        QTest::newRow("BSD SHA256 wins over SHA1")
            << "SHA1 (a.iso) = " + D + "\nSHA256 (a.iso) = " + kSha256 << QByteArray("a.iso")
            << kSha256;
        QTest::newRow("a bare digest in a list names no file") << kSha256 + "\n"
                                                               << QByteArray("a.iso") << None;
        // Tag and digest length have to agree: SHA1 calls for 40 digits and this line has 64, so
        // it is dropped and not reinterpreted as SHA-256.
        QTest::newRow("BSD SHA1 tag with a SHA-256 digest")
            << "SHA1 (a.iso) = " + kSha256 << QByteArray("a.iso") << None;
        // An untagged line gets its algorithm from its length, here 32 digits for MD5.
        QTest::newRow("MD5") << QByteArray("900150983cd24fb0d6963f7d28e17f72  a.iso")
                             << QByteArray("a.iso")
                             << QByteArray("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("41 digits") << D + "0  a.iso" << QByteArray("a.iso") << None;
        // The "g" replaces the first digit, so the length is still 40 and the check of the
        // characters alone has to reject the line.
        QTest::newRow("not hex") << "g" + D.mid(1) + "  a.iso" << QByteArray("a.iso") << None;
        QTest::newRow("comment and blank lines")
            << "# a.iso\n\n" + D + "  a.iso" << QByteArray("a.iso") << D;

        // The forms that the list window reads as well.
        QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + D + "  a.iso\n"
                                         << QByteArray("a.iso") << D;
        QTest::newRow("openssl form") << "SHA1(a.iso)= " + D << QByteArray("a.iso") << D;
        QTest::newRow("BSD, no blanks around =") << "SHA1 (a.iso)=" + D << QByteArray("a.iso") << D;
        QTest::newRow("BSD, blanks and a tab around =")
            << "SHA1 (a.iso)  =\t " + D << QByteArray("a.iso") << D;
        QTest::newRow("blanks before a line") << " \t" + D + "  a.iso\n"
                                              << QByteArray("a.iso") << D;
        QTest::newRow("blanks before a BSD line")
            << "  SHA1 (a.iso) = " + D << QByteArray("a.iso") << D;
        QTest::newRow("blanks before an escaped line")
            << "  \\" + D + "  c\\\\d" << QByteArray("c\\d") << D;
        QTest::newRow("one blank, no mode") << D + " a.iso" << QByteArray("a.iso") << D;
        QTest::newRow("a tab after the digest") << D + "\ta.iso" << QByteArray("a.iso") << D;
        // The "- " that signing puts before a line must be removed to reach the digest. The line
        // inside the signature block names a.iso with kOther, so reading on past the signature's
        // header would give "(conflict)" instead of D.
        QTest::newRow("signed, dash-escaped")
            << "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n- " + D +
                   "  a.iso\n-----BEGIN PGP SIGNATURE-----\n\n" + kOther +
                   "  a.iso\n-----END PGP SIGNATURE-----\n"
            << QByteArray("a.iso") << D;
        QTest::newRow("OpenSSL line contradicts a GNU one")
            << D + "  a.iso\nSHA1(a.iso)= " + kOther << QByteArray("a.iso")
            << QByteArray("(conflict)");

        // Lists that the list window reads otherwise, but that answered before and still do.
        QTest::newRow("a hex word before the lines") << "add these:\n" + D + "  a.iso\n"
                                                     << QByteArray("a.iso") << D;
        // The first line is itself a well-formed line with a single blank. It must not settle the
        // form for the whole list, or the second blank of the next line would become part of the
        // name.
        QTest::newRow("an MD5 line of one blank before")
            << "900150983cd24fb0d6963f7d28e17f72 b\n" + D + "  a.iso\n"
            << QByteArray("a.iso") << D;
        // A parser that waits for the blank line ending the signed message's headers would skip
        // the digest line as a header.
        QTest::newRow("signed, header without its blank line")
            << "-----BEGIN PGP SIGNED MESSAGE-----\n" + D + "  a.iso\n"
            << QByteArray("a.iso") << D;
        // The length 4 is given because the constructor would otherwise stop at the NUL and leave
        // just "x".
        QTest::newRow("a NUL byte on another line") << QByteArray("x\0y\n", 4) + D + "  a.iso\n"
                                                    << QByteArray("a.iso") << D;
        QTest::newRow("mixed case, kept as written")
            << QByteArray("03CFd743661F07975fa2f1220c5194cbaff48451  a.iso") << QByteArray("a.iso")
            << QByteArray("03CFd743661F07975fa2f1220c5194cbaff48451");

        QTest::newRow("another file") << kOther + "  b.iso\n" << QByteArray("a.iso") << None;
        // A leading "./" is dropped, but other folders are not: a line for sub/a.iso speaks of a
        // different file with the same last name.
        QTest::newRow("in a subfolder") << D + "  sub/a.iso\n" << QByteArray("a.iso") << None;
        QTest::newRow("longer name") << D + "  xa.iso\n" << QByteArray("a.iso") << None;
        QTest::newRow("shorter name") << D + "  a.is\n" << QByteArray("a.iso") << None;
        // The name in the line and the name asked for are both empty and so equal, yet this must
        // not count as a match.
        QTest::newRow("empty name") << D + "  \n" << QByteArray() << None;
        QTest::newRow("empty list") << QByteArray() << QByteArray("a.iso") << None;

        const QByteArray Conflict = "(conflict)";
        QTest::newRow("two digests") << D + "  a.iso\n" + kOther + "  a.iso\n"
                                     << QByteArray("a.iso") << Conflict;
        QTest::newRow("two digests, swapped") << kOther + "  a.iso\n" + D + "  a.iso\n"
                                              << QByteArray("a.iso") << Conflict;
        QTest::newRow("two digests, ./ and plain") << kOther + "  ./a.iso\n" + D + "  a.iso\n"
                                                   << QByteArray("a.iso") << Conflict;
        QTest::newRow("two digests, GNU and BSD, lines apart")
            << D + " *a.iso\n" + kOther + "  b.iso\nSHA1 (a.iso) = " + kOther << QByteArray("a.iso")
            << Conflict;
        // Names are compared after unescaping. The first line's a\\b becomes a\b, the same as the
        // plain second line, so the two contradict each other.
        QTest::newRow("two digests, one escaped") << "\\" + D + "  a\\\\b\n" + kOther + "  a\\b\n"
                                                  << QByteArray("a\\b") << Conflict;
        // Digests are compared without regard to case, and the spelling of the first line is the
        // one returned.
        QTest::newRow("the same digest twice, letter case aside")
            << D + "  a.iso\n" + D.toUpper() + "  ./a.iso\n"
            << QByteArray("a.iso") << D;
        QTest::newRow("another file's digest differs") << D + "  a.iso\n" + kOther + "  b.iso\n"
                                                       << QByteArray("a.iso") << D;
        // Lines of two algorithms differ without contradicting each other.
        QTest::newRow("a SHA-256 line differs") << D + "  a.iso\n" + kSha256 + "  a.iso\n"
                                                << QByteArray("a.iso") << kSha256;
        QByteArray Long;
        for (int Line = 1; Line < 1000; ++Line)
            Long += kOther + "  file" + QByteArray::number(Line) + ".iso\r\n";
        QTest::newRow("on line 1000") << Long + D + " *a.iso\r\n" << QByteArray("a.iso") << D;
    }
    void lines()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, found);
        QCOMPARE(Digest(list, name), found);
    }

    // The file's own digest files in the order of their extensions, any case; then the lists that
    // name their algorithm, then the others, each in byte order; signatures and other files' digest
    // files are left out.
    void listNames()
    {
        QTemporaryDir Folder;
        QVERIFY(Folder.isValid());
        // The order here differs from the expected one, so the result cannot come from the order
        // of creation. Seven of the names must not be returned, among them a.iso itself and
        // B3SUMS, whose algorithm is not supported.
        const QStringList Present = {u"a.iso"_qs,
                                     u"a.iso.MD5"_qs,
                                     u"a.iso.sha256"_qs,
                                     u"a.iso.b2"_qs,
                                     u"b.iso.sha256"_qs,
                                     u"a.iso.sha256.asc"_qs,
                                     u"SHA256SUMS"_qs,
                                     u"SHA256SUMS.gpg"_qs,
                                     u"b2sums.txt"_qs,
                                     u"SHA1SUMS.txt"_qs,
                                     u"SHASUMS256.txt"_qs,
                                     u"checksums.txt"_qs,
                                     u"CHECKSUMS"_qs,
                                     u"Fedora-39-x86_64-CHECKSUM"_qs,
                                     u"CHECKSUM.SHA512-FreeBSD"_qs,
                                     u"CHECKSUM.SHA512-FreeBSD.asc"_qs,
                                     u"README"_qs,
                                     u"B3SUMS"_qs};
        // Empty files are enough, because lists are picked by name and not by content.
        for (const QString &Name : Present)
            QVERIFY(WriteFile(Folder.filePath(Name), ""));
        QList<QByteArray> Lists;
        // The extensions rank sha256, sha512, sha1, md5, b2, so the MD5 file comes before the b2
        // one. Byte order puts capitals before small letters and digits before both, hence
        // SHA256SUMS, SHASUMS256.txt, b2sums.txt.
        for (const char *Name : {"a.iso.sha256", "a.iso.MD5", "a.iso.b2", "CHECKSUM.SHA512-FreeBSD",
                                 "SHA1SUMS.txt", "SHA256SUMS", "SHASUMS256.txt", "b2sums.txt",
                                 "CHECKSUMS", "Fedora-39-x86_64-CHECKSUM", "checksums.txt"})
            Lists << QFile::encodeName(Folder.filePath(QString::fromLatin1(Name)));
        QCOMPARE(ChecksumListNames(QFile::encodeName(Folder.filePath(u"a.iso"_qs))), Lists);
        // A folder that cannot be listed leaves the file's own digest files, by name.
        QCOMPARE(ChecksumListNames("/no/such/folder/a.iso"),
                 (QList<QByteArray>{"/no/such/folder/a.iso.sha256", "/no/such/folder/a.iso.sha512",
                                    "/no/such/folder/a.iso.sha1", "/no/such/folder/a.iso.md5",
                                    "/no/such/folder/a.iso.b2"}));
    }

    // Of lists in one algorithm, the first with a line for the file answers; lists without one are
    // passed over.
    void searchOrder()
    {
        QTemporaryDir Folder;
        QVERIFY(Folder.isValid());
        // The file a.iso is never created: the search needs its path, not its content.
        const QByteArray File = QFile::encodeName(Folder.filePath(u"a.iso"_qs));
        // Two lines for other files are used on purpose. A digest file of the file's own may
        // answer with a single line that names something else, as a snapshot's does, and that
        // would end the search here.
        QVERIFY(WriteFile(Folder.filePath(u"a.iso.sha1"_qs),
                          kOther + "  b.iso\n" + kOther + "  c.iso\n"));
        QVERIFY(WriteFile(Folder.filePath(u"SHA1SUMS.txt"_qs), kDigest + "  a.iso\n"));
        // This list holds a different digest from SHA1SUMS.txt, so the value returned tells which
        // of the two answered.
        QVERIFY(WriteFile(Folder.filePath(u"CHECKSUMS"_qs), kOther + "  a.iso\n"));
        ChecksumListSearch Search = FindListedDigest(File);
        QCOMPARE(Search.Digest, std::optional<QString>(QString::fromLatin1(kDigest)));
        QVERIFY(Search.FailedList.isEmpty());

        QVERIFY(QFile::remove(Folder.filePath(u"SHA1SUMS.txt"_qs)));
        Search = FindListedDigest(File);
        QCOMPARE(Search.Digest, std::optional<QString>(QString::fromLatin1(kOther)));

        QVERIFY(QFile::remove(Folder.filePath(u"CHECKSUMS"_qs)));
        Search = FindListedDigest(File);
        QVERIFY(!Search.Digest);
        // Having no line for the file is not a failure, so the remaining a.iso.sha1 is not
        // reported.
        QVERIFY(Search.FailedList.isEmpty());
    }

    // A list whose lines for the file disagree answers for it: the search stops there, with no
    // digest, and the lists after it are not consulted.
    void conflictingList()
    {
        QTemporaryDir Folder;
        QVERIFY(Folder.isValid());
        const QByteArray File = QFile::encodeName(Folder.filePath(u"a.iso"_qs));
        const QString Sums = Folder.filePath(u"SHA1SUMS"_qs);
        QVERIFY(WriteFile(Sums, kDigest + "  a.iso\n" + kOther + "  a.iso\n"));
        // CHECKSUMS comes after SHA1SUMS and has a clear answer. A search that went on past the
        // conflict would return it, and the check for no digest would fail.
        QVERIFY(WriteFile(Folder.filePath(u"CHECKSUMS"_qs), kDigest + "  a.iso\n"));
        const ChecksumListSearch Search = FindListedDigest(File);
        QVERIFY(!Search.Digest);
        QCOMPARE(Search.ConflictingList, QFile::encodeName(Sums));
        QVERIFY(Search.FailedList.isEmpty());
    }

    // A list over the limit is not read. It is reported only when no other list answers.
    void oversizedList()
    {
        QTemporaryDir Folder;
        QVERIFY(Folder.isValid());
        const QByteArray File = QFile::encodeName(Folder.filePath(u"a.iso"_qs));
        const QByteArray Line = kDigest + "  a.iso\n";
        const QString Sums = Folder.filePath(u"SHA1SUMS"_qs);
        // The padding brings the list to exactly the limit: the line takes 48 bytes and '#' fills
        // the rest. The padding forms a last line that matches nothing, so the digest is still
        // found.
        QVERIFY(
            WriteFile(Sums, Line + QByteArray(int(kMaximumChecksumListSize) - Line.size(), '#')));
        QCOMPARE(FindListedDigest(File).Digest,
                 std::optional<QString>(QString::fromLatin1(kDigest)));

        // One byte more crosses the limit. The matching line still stands at the start, so getting
        // no digest shows that the list is refused as a whole and not read up to the limit.
        QVERIFY(WriteFile(Sums,
                          Line + QByteArray(int(kMaximumChecksumListSize) - Line.size() + 1, '#')));
        ChecksumListSearch Search = FindListedDigest(File);
        QVERIFY(!Search.Digest);
        QCOMPARE(Search.FailedList, QFile::encodeName(Sums));
        QCOMPARE(Search.Failure.Status, FileStatus::Failed);
        // The size is reported as an ordinary failure with the system's code for a file too large,
        // so callers can tell it from other read errors.
        QCOMPARE(Search.Failure.Error, EFBIG);

        // The second list comes later in the order and has kOther, so the digest can only come
        // from it, and its answer clears the failure noted for SHA1SUMS.
        QVERIFY(WriteFile(Folder.filePath(u"CHECKSUMS"_qs), "SHA1 (a.iso) = " + kOther + "\n"));
        Search = FindListedDigest(File);
        QCOMPARE(Search.Digest, std::optional<QString>(QString::fromLatin1(kOther)));
        QVERIFY(Search.FailedList.isEmpty());
    }
};

// The tests use no widgets, so they run without a GUI application or a display.
QTEST_GUILESS_MAIN(ChecksumListTest)
#include "ChecksumListTest.moc"

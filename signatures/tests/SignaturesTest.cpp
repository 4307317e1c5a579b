// The parts of the signature layer that read OpenPGP's formats: the armour decoder and the keyring
// reader held to what gpg itself exports and reports for the same keys, and the status-line parser
// on the lines gpgv writes, single and several signatures, and lines that try to fool it.

#include "signatures/Armour.h"
#include "signatures/KeyStore.h"
#include "signatures/OpenPgpKeys.h"
#include "signatures/SignatureVerdict.h"
#include "signatures/tests/TestKeys.h"

#include <gtest/gtest.h>

// Checks the armour decoder, the keyring reader, the key store and the status-line parser, mostly
// by comparing their results with what Keys() reports for the same key. Keys() builds one set of
// keys at its first call and hands out the same const object after that, so the tests share it and
// can run in any order. A test that uses keys must first assert ok(), since a failed build would
// make its later comparisons meaningless. Keys() stays outside the unnamed namespace because
// TestKeys.h declares it for other test files.
const OpenPgpTestKeys &Keys()
{
    static const OpenPgpTestKeys Made;
    return Made;
}

namespace {

TEST(Armour, DecodesWhatGpgArmoursToItsBinaryExport)
{
    ASSERT_TRUE(Keys().ok()) << Keys().error();
    const std::string Binary = Keys().publicKey(OpenPgpTestKeys::Alice);
    const std::string Armoured = Keys().publicKey(OpenPgpTestKeys::Alice, true);
    ASSERT_TRUE(LooksArmoured(Armoured));
    EXPECT_FALSE(LooksArmoured(Binary));
    EXPECT_EQ(Dearmour(Armoured), Binary);
    // CR LF line ends, and two keys pasted one after the other.
    std::string Crlf;
    // std::string(1, C) makes a one-character string, so both arms of the conditional have the
    // same type; "A\nB" becomes "A\r\nB".
    for (const char C : Armoured)
        Crlf += C == '\n' ? std::string("\r\n") : std::string(1, C);
    EXPECT_EQ(Dearmour(Crlf), Binary);
    const std::string Carol = Keys().publicKey(OpenPgpTestKeys::Carol, true);
    // Text between two blocks is passed over, and the decoded blocks are joined in their order,
    // which is the same as joining the two binary exports.
    EXPECT_EQ(Dearmour(Armoured + "text between\n" + Carol),
              Binary + Keys().publicKey(OpenPgpTestKeys::Carol));
}

TEST(Armour, RefusesDamagedBlocks)
{
    ASSERT_TRUE(Keys().ok()) << Keys().error();
    const std::string Good = Keys().publicKey(OpenPgpTestKeys::Alice, true);
    // The checksum line starts with "=", so the last newline followed by "=" is sought, and the 1
    // steps over the newline: Crc is the place of the "=" itself.
    const std::size_t Crc = Good.rfind("\n=") + 1;
    // A blank line ends the armour's headers. The 2 steps over both newlines to the first base64
    // character.
    const std::size_t Body = Good.find("\n\n") + 2;
    // The replacement is itself a base64 character, so the block still decodes to the same length
    // and only the checksum can tell that it changed.
    const std::string Flipped =
        Good.substr(0, Body) + (Good[Body] == 'A' ? 'B' : 'A') + Good.substr(Body + 1);
    // Cuts from the "=" through that line's newline, so the end line directly follows the base64
    // text.
    const std::string NoCrc = Good.substr(0, Crc) + Good.substr(Good.find('\n', Crc) + 1);
    EXPECT_EQ(Dearmour(NoCrc), Dearmour(Good)) << "the checksum line is optional";
    for (const std::string &Bad : {
             Flipped,                                            // checksum disagrees
             Good.substr(0, Good.find("-----END")),              // no end line
             Good.substr(0, Body) + "*" + Good.substr(Body + 1), // not base64
             Good.substr(0, Body) + Good.substr(Body + 1),       // a character short
             std::string("no armour at all\n"),
         })
        EXPECT_FALSE(Dearmour(Bad)) << Bad;
    EXPECT_EQ(Crc24("123456789"), 0x21CF02u); // the published check value of CRC-24/OPENPGP
}

TEST(Keyring, NamesKeysAsGpgDoes)
{
    ASSERT_TRUE(Keys().ok()) << Keys().error();
    for (const OpenPgpTestKeys::Who Who : {OpenPgpTestKeys::Alice, OpenPgpTestKeys::Bob}) {
        for (const bool Armoured : {false, true}) {
            const OpenPgpKeyring Read = ReadKeyring(Keys().publicKey(Who, Armoured));
            ASSERT_EQ(Read.Problem, KeyringProblem::None);
            ASSERT_EQ(Read.Keys.size(), 1u);
            EXPECT_EQ(Read.Keys[0].Fingerprint, Keys().fingerprint(Who));
            EXPECT_EQ(Read.Keys[0].UserIds, std::vector<std::string>{Keys().userId(Who)});
            EXPECT_EQ(Read.Keys[0].Revoked, Who == OpenPgpTestKeys::Bob);
            // Packets holds the binary form even when the key was read from armour, so both passes
            // of the inner loop expect the same bytes.
            EXPECT_EQ(Read.Keys[0].Packets, Keys().publicKey(Who));
        }
    }
    // Binary keyrings can simply be joined; the reader starts a new key at the second export and
    // keeps their order, so Carol is at index 1.
    const OpenPgpKeyring Both = ReadKeyring(Keys().publicKey(OpenPgpTestKeys::Alice) +
                                            Keys().publicKey(OpenPgpTestKeys::Carol));
    ASSERT_EQ(Both.Keys.size(), 2u);
    EXPECT_EQ(Both.Keys[1].Fingerprint, Keys().fingerprint(OpenPgpTestKeys::Carol));
    // Forty digits give ten groups of four, with two spaces in the middle, after the fifth group.
    EXPECT_EQ(GroupedFingerprint("DF9B9C49EAA9298432589D76DA145D4926F35D02"),
              "DF9B 9C49 EAA9 2984 3258  9D76 DA87 E80D 6294 BE9B");
    // Case and spaces do not count in the comparison, so a fingerprint typed or pasted in its
    // grouped form still matches.
    EXPECT_TRUE(SameFingerprint("df9b 9c49 eaa9 2984 3258  9d76 da87 e80d 6294 be9b",
                                "DF9B9C49EAA9298432589D76DA145D4926F35D02"));
    // Sixteen digits are refused even when both sides are equal, because a match must rest on a
    // whole fingerprint.
    EXPECT_FALSE(SameFingerprint("DA145D4926F35D02", "DA145D4926F35D02")) << "a key id";
}

TEST(Keyring, RefusesWhatIsNoPublicKey)
{
    ASSERT_TRUE(Keys().ok()) << Keys().error();
    TempFolder Folder;
    ASSERT_TRUE(Folder.write("data", "data\n"));
    // A detached signature is well-formed OpenPGP data without a key, which must give NoPublicKey
    // and not NotOpenPgp.
    ASSERT_TRUE(Keys().sign(OpenPgpTestKeys::Alice, Folder / "data", Folder / "data.sig",
                            OpenPgpTestKeys::Detached));
    const std::string Key = Keys().publicKey(OpenPgpTestKeys::Alice);
    // Cutting three bytes off Key leaves its last packet shorter than its header says, so the
    // whole input is refused instead of giving the part that could be read.
    const struct {
        std::string Bytes;
        KeyringProblem Expected;
    } Cases[] = {
        {"", KeyringProblem::Empty},
        {"just some text\n", KeyringProblem::NotOpenPgp},
        {Key.substr(0, Key.size() - 3), KeyringProblem::NotOpenPgp},
        {OpenPgpTestKeys::readFile(Folder / "data.sig"), KeyringProblem::NoPublicKey},
        // A version 3 key packet: new form, tag 6, length 1, version 3.
        {std::string("\xc6\x01\x03", 3), KeyringProblem::UnknownVersion},
        // A secret key packet's header is all it takes.
        {std::string("\xc5\x01\x04", 3), KeyringProblem::SecretKey},
        {"-----BEGIN PGP PUBLIC KEY BLOCK-----\n\n!!!!\n-----END PGP PUBLIC KEY BLOCK-----\n",
         KeyringProblem::NotOpenPgp},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(ReadKeyring(Case.Bytes).Problem, Case.Expected) << Case.Bytes;
}

TEST(KeyStore, StoresListsAndRemovesKeysByFingerprint)
{
    ASSERT_TRUE(Keys().ok()) << Keys().error();
    TempFolder Folder;
    const std::string Store = Folder / "data/kvsha1/keys";
    // Nothing has been stored yet: the list is empty, not an error.
    EXPECT_TRUE(StoredKeys(Store).empty());
    const OpenPgpKeyring Read = ReadKeyring(Keys().publicKey(OpenPgpTestKeys::Carol) +
                                            Keys().publicKey(OpenPgpTestKeys::Alice));
    for (const OpenPgpKey &Key : Read.Keys)
        ASSERT_TRUE(StoreKey(Store, Key).Succeeded());
    // A file put there by hand under another name is no stored key.
    ASSERT_TRUE(Folder.write("data/kvsha1/keys/mine.gpg", Read.Keys[0].Packets));
    std::vector<OpenPgpKey> Stored = StoredKeys(Store);
    // Two, not three: mine.gpg holds the packets of Carol's key, yet its name keeps it out of the
    // list.
    ASSERT_EQ(Stored.size(), 2u);
    EXPECT_NE(FindKey(Stored, Keys().fingerprint(OpenPgpTestKeys::Alice)), nullptr);
    EXPECT_TRUE(RemoveStoredKey(Store, Keys().fingerprint(OpenPgpTestKeys::Alice)).Succeeded());
    // Removing the same key again reports NotFound, so a caller can tell a removal from a key that
    // was not there.
    EXPECT_EQ(RemoveStoredKey(Store, Keys().fingerprint(OpenPgpTestKeys::Alice)).Status,
              FileStatus::NotFound);
    // This is no fingerprint, and as part of a path it would climb from data/kvsha1/keys to
    // data/mine.
    EXPECT_EQ(RemoveStoredKey(Store, "../../mine").Status, FileStatus::NotFound);
    Stored = StoredKeys(Store);
    ASSERT_EQ(Stored.size(), 1u);
    EXPECT_EQ(Stored[0].Fingerprint, Keys().fingerprint(OpenPgpTestKeys::Carol));

    // LoadedKeyring keeps two kinds of failure apart: Read.Status for a file that could not be
    // read, Problem for one whose content is no keyring.
    const LoadedKeyring Missing = LoadKeyringFile(Folder / "none.gpg");
    EXPECT_EQ(Missing.Read.Status, FileStatus::NotFound);
    ASSERT_TRUE(Folder.write("junk.gpg", "junk"));
    EXPECT_EQ(LoadKeyringFile(Folder / "junk.gpg").Problem, KeyringProblem::NotOpenPgp);
}

TEST(KeyStore, FolderFollowsXdgDataHome)
{
    const char *Saved = std::getenv("XDG_DATA_HOME");
    // The value is copied before the first setenv, which may invalidate the pointer from getenv.
    // Saved serves afterwards only to tell an unset variable from an empty one.
    const std::string Before = Saved ? Saved : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(KeyFolder(), "/data/home/kvsha1/keys");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    // The XDG rules ignore a relative path, so the folder falls back to .local/share under HOME.
    EXPECT_EQ(KeyFolder(), "/home/u/.local/share/kvsha1/keys");
    // The environment belongs to the whole process, so the variable is put back for the tests that
    // follow, and unset again if it was unset.
    if (Saved)
        ::setenv("XDG_DATA_HOME", Before.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// The status lines as gpgv 2.2 writes them (from runs of the real program), and forms a hostile
// signer or a damaged run could bring.
TEST(StatusLines, GiveOneVerdictPerRun)
{
    // The last 16 digits of each fingerprint are the key id in the lines below: E208A6AD855C0075
    // here, D1071DBA732FDCCB for Other.
    const std::string Fpr = "7605C08BCB54882B95557700E208A6AD855C0075";
    const std::string Other = "AA1CD9143D991BA8C0B05F27D1071DBA732FDCCB";
    // VALIDSIG's third field is the signing time, its fourth the expiry (0 for never), its eighth
    // the hash algorithm (8, SHA-256) and its last the primary key's fingerprint.
    const std::string Good = "[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG E208A6AD855C0075 Alice "
                             "%25 %0A<a@e.org>\n[GNUPG:] VALIDSIG " +
                             Fpr + " 2026-12-31 1798748786 0 4 0 22 8 00 " + Fpr + "\n";
    const std::string Unknown = "[GNUPG:] NEWSIG\n[GNUPG:] ERRSIG D1071DBA732FDCCB 22 8 00 "
                                "1609459200 9 " +
                                Other + "\n[GNUPG:] NO_PUBKEY D1071DBA732FDCCB\n";
    const std::string Bad = "[GNUPG:] NEWSIG\n[GNUPG:] BADSIG E208A6AD855C0075 Alice\n";
    // Joined strings stand for a file with several signatures, each opened by its own NEWSIG. The
    // hash number 2 gives WeakDigest from either place: the third field of ERRSIG or the eighth of
    // VALIDSIG. EXPKEYSIG and EXPSIG decide without a VALIDSIG line, while GOODSIG needs one.
    const struct {
        std::string Status;
        SignatureState Expected;
    } Cases[] = {
        {Good, SignatureState::Good},
        {Unknown, SignatureState::UnknownKey},
        {Bad, SignatureState::Bad},
        {Unknown + Good, SignatureState::Good},
        {Good + Bad, SignatureState::Bad},
        {"[GNUPG:] NEWSIG\n[GNUPG:] ERRSIG E208A6AD855C0075 22 2 00 1798748786 5 " + Fpr + "\n",
         SignatureState::WeakDigest},
        // gpgv let a SHA-1 signature pass: VALIDSIG's hash algorithm refuses it.
        {"[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG E208A6AD855C0075 A\n[GNUPG:] VALIDSIG " + Fpr +
             " 2026-12-31 1798748786 0 4 0 22 2 00 " + Fpr + "\n",
         SignatureState::WeakDigest},
        {"[GNUPG:] NEWSIG\n[GNUPG:] REVKEYSIG 15740624D8B03DBC Bob\n[GNUPG:] VALIDSIG " + Fpr +
             " 2026-12-31 1798748794 0 4 0 22 8 00 " + Fpr + "\n",
         SignatureState::Revoked},
        {"[GNUPG:] NEWSIG\n[GNUPG:] KEYEXPIRED 1591012800\n[GNUPG:] EXPKEYSIG 58769FA7D483FC08 "
         "Carol\n",
         SignatureState::ExpiredKey},
        {"[GNUPG:] NEWSIG\n[GNUPG:] EXPSIG D1071DBA732FDCCB Dave\n",
         SignatureState::ExpiredSignature},
        // A good signature that names no key in full is no verdict.
        {"[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG E208A6AD855C0075 Alice\n", SignatureState::Failed},
        // Only status lines count: not gpgv's messages, not a user id that holds a line.
        {"gpgv: Good signature\n[GNUPG:] GOODSIG E208A6AD855C0075 A\n", SignatureState::Failed},
        {"[GNUPG:] NODATA 1\n[GNUPG:] NODATA 2\n", SignatureState::NotASignature},
        {"[GNUPG:] UNEXPECTED 0\n", SignatureState::NotASignature},
        {"", SignatureState::Failed},
        {"[GNUPG:] NEWSIG\n[GNUPG:] VALIDSIG x\n[GNUPG:] ERRSIG\n", SignatureState::Failed},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(ParseStatusLines(Case.Status).State, Case.Expected) << Case.Status;

    const SignatureVerdict Verdict = ParseStatusLines(Good);
    // %25 becomes "%" and %0A a newline. Escapes must be undone only after the text is split into
    // lines, or a user id could add status lines of its own.
    EXPECT_EQ(Verdict.UserId, "Alice % \n<a@e.org>");
    EXPECT_EQ(Verdict.Fingerprint, Fpr);
    EXPECT_EQ(Verdict.Created, 1798748786);
    // No VALIDSIG comes for a key that gpgv lacks, so the fingerprint is taken from the last field
    // of ERRSIG.
    EXPECT_EQ(ParseStatusLines(Unknown).Fingerprint, Other);
    EXPECT_EQ(ParseStatusLines(Unknown).KeyId, "D1071DBA732FDCCB");
}

} // namespace

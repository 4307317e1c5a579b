// kvsha1sum -c with --keyring, run as a process on lists that the real gpg signed with throwaway
// keys: the verdict on standard error, the files checked only under a good signature, lines
// outside an inline signature left out, and the exit status; bad keyrings refused before anything
// is read.

#include "Process.h"
#include "testsupport/OpenPgpTestKeys.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using K = OpenPgpTestKeys;

// The content of image.iso, which no test changes, so its digest in the signed list stays right
// and only the signature or the added lines decide a result.
const std::string kIso = "an image\n";

// The keys, the folder and the list are made once and shared by the tests, so each test writes its
// lists under names of its own.
class CliSignature : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Both pointers are set before the first ASSERT, which returns from this function when it
        // fails.
        s_keys = new OpenPgpTestKeys;
        s_folder = new TempFolder;
        ASSERT_TRUE(s_keys->ok()) << s_keys->error();
        ASSERT_TRUE(s_folder->write("image.iso", kIso));
        const CommandOutput Sum = s_folder->run({"sha256sum", "image.iso"});
        ASSERT_EQ(Sum.Status, 0);
        s_list = Sum.Output;
        // Mallory is left out of keys.gpg on purpose: a signature by that key is the unknown-key
        // case.
        for (const K::Who Who : {K::Alice, K::Bob, K::Carol})
            s_keyring += s_keys->publicKey(Who);
        ASSERT_TRUE(s_folder->write("keys.gpg", s_keyring));
        ASSERT_TRUE(s_folder->write("alice.asc", s_keys->publicKey(K::Alice, true)));
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        delete s_keys;
    }

    // Signed writes the list under Name, signed by Who as How, and gives the signature's name.
    static std::string Signed(const std::string &Name, K::Who Who, K::Mode How = K::Detached,
                              std::vector<std::string> Extra = {}, const char *At = K::kSignedAt)
    {
        // EXPECT rather than ASSERT, since googletest's ASSERT macros need a function that returns
        // void.
        EXPECT_TRUE(s_folder->write(Name, s_list));
        // A detached signature becomes NAME.sign, which is found beside the list. A clear-signed
        // one holds the list itself, so the caller must check the returned name instead of Name.
        const std::string Sig = Name + (How == K::Clear ? ".clear" : ".sign");
        EXPECT_TRUE(s_keys->sign(Who, *s_folder / Name, *s_folder / Sig, How, Extra, At))
            << s_keys->error();
        return Sig;
    }

    static RunResult Run(std::vector<std::string> Args)
    {
        // The program goes in front as argv[0]. The run takes place in the shared folder, so the
        // tests name lists and keyrings without a path.
        Args.insert(Args.begin(), KVSHA1SUM);
        RunRequest Request;
        Request.Argv = std::move(Args);
        Request.Folder = s_folder->path();
        return RunProcess(Request);
    }

    static inline OpenPgpTestKeys *s_keys = nullptr;
    static inline TempFolder *s_folder = nullptr;
    static inline std::string s_list, s_keyring;
};

TEST_F(CliSignature, GoodSignatureThenTheCheck)
{
    Signed("GOOD", K::Alice);
    for (const std::string Keyring : {"keys.gpg", "alice.asc"}) {
        const RunResult R = Run({"-c", "GOOD", "--keyring", Keyring});
        EXPECT_EQ(R.Status, 0) << R.Err;
        // The whole of standard error is compared, so any further message would fail the test.
        EXPECT_EQ(R.Err, "kvsha1sum: GOOD: good signature by " + s_keys->userId(K::Alice) + " " +
                             s_keys->fingerprint(K::Alice) + "\n");
        EXPECT_EQ(R.Out, "image.iso: OK\n");
    }
    // Without --keyring, the check of GNU's tools alone.
    EXPECT_EQ(Run({"-c", "GOOD"}).Err, "");
}

TEST_F(CliSignature, NoFileCheckedWithoutAGoodSignature)
{
    const std::string Changed = Signed("CHANGED", K::Alice);
    // Written again after the signing, so CHANGED.sign covers the earlier bytes. The digest line
    // is still right: an added comment is enough for a BAD signature.
    ASSERT_TRUE(s_folder->write("CHANGED", s_list + "# added\n"));
    Signed("UNKNOWN", K::Mallory);
    Signed("REVOKED", K::Bob);
    // Signed on 2020-03-01, while Carol's key was valid until 2020-06-01. The list is refused all
    // the same, because the key has expired by the time of the check.
    Signed("EXPIRED", K::Carol, K::Detached, {}, "20200301T000000");
    // Alice's key is good, as the first test shows, so only the digest algorithm can cause the
    // refusal.
    Signed("WEAK", K::Alice, K::Detached, {"--digest-algo", "SHA1"});
    ASSERT_TRUE(s_folder->write("UNSIGNED", s_list));
    // Each message is the start of the expected text and is searched for, not compared whole, so
    // what follows it may differ.
    const struct {
        const char *List;
        std::string Message;
    } Cases[] = {
        {"CHANGED", "BAD signature: the list was changed after it was signed"},
        {"UNKNOWN",
         "signature by a key in none of the keyrings: " + s_keys->fingerprint(K::Mallory)},
        {"REVOKED", "signature by a REVOKED key: " + s_keys->userId(K::Bob)},
        {"EXPIRED", "signature by " + s_keys->userId(K::Carol) + " " +
                        s_keys->fingerprint(K::Carol) + ", whose key expired on 2020-06-01"},
        {"WEAK", "signature over SHA-1, refused as weak"},
        {"UNSIGNED", "no signature found"},
    };
    for (const auto &Case : Cases) {
        const RunResult R = Run({"-c", "--keyring", "keys.gpg", Case.List});
        EXPECT_EQ(R.Status, 1) << Case.List;
        // The digest of image.iso is right in every one of these lists, so an empty output shows
        // that the check did not run, not that it failed.
        EXPECT_EQ(R.Out, "") << Case.List;
        EXPECT_NE(R.Err.find(std::string("kvsha1sum: ") + Case.List + ": " + Case.Message),
                  std::string::npos)
            << R.Err;
    }
}

TEST_F(CliSignature, LinesOutsideAnInlineSignatureAreNotChecked)
{
    const std::string Sig = Signed("INLINE.txt", K::Alice, K::Clear);
    // 64 hex digits are the length of a SHA-256 digest (256 / 4), so the added lines read as
    // proper digest lines and not as badly formatted ones.
    const std::string Zeros(64, '0');
    const std::string Inline = K::readFile(*s_folder / Sig);
    const std::string Last = std::to_string(std::count(Inline.begin(), Inline.end(), '\n') + 2);
    // The first added line gives image.iso a wrong digest, so checking it would print a FAILED
    // line beside the OK of the signed one.
    ASSERT_TRUE(
        s_folder->write("ADDED", Zeros + "  image.iso\n" + Inline + Zeros + "  other.iso\n"));
    const RunResult R = Run({"-c", "--keyring=keys.gpg", "ADDED"});
    // The status is 1 although the one file checked is OK, because lines had to be left out.
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Out, "image.iso: OK\n");
    EXPECT_NE(R.Err.find("kvsha1sum: ADDED: good signature by"), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find("kvsha1sum: ADDED: 1: line outside the signature, not checked"),
              std::string::npos)
        << R.Err;
    EXPECT_NE(R.Err.find("ADDED: " + Last + ": line outside"), std::string::npos) << R.Err;
    // The signed list as it was: good, and passed.
    const RunResult Clean = Run({"-c", "--keyring=keys.gpg", Sig});
    // The same signed text without the added lines gives 0, so the failure above comes from those
    // lines alone.
    EXPECT_EQ(Clean.Status, 0) << Clean.Err;
}

TEST_F(CliSignature, BadKeyringsAreRefusedFirst)
{
    Signed("LIST", K::Alice);
    ASSERT_TRUE(s_folder->write("junk.gpg", "not a key\n"));
    // LIST.sign is real OpenPGP data, but a signature and not a key. No test creates none.gpg, so
    // its message carries the system's own reason.
    const struct {
        const char *Keyring;
        const char *Message;
    } Cases[] = {
        {"junk.gpg", "kvsha1sum: junk.gpg: not an OpenPGP keyring\n"},
        {"none.gpg", "kvsha1sum: none.gpg: No such file or directory\n"},
        {"LIST.sign", "kvsha1sum: LIST.sign: not an OpenPGP keyring\n"},
    };
    for (const auto &Case : Cases) {
        // The good keyring comes first and would be enough for LIST, which shows that one bad
        // keyring stops the whole run.
        const RunResult R = Run({"-c", "LIST", "--keyring", "keys.gpg", "--keyring", Case.Keyring});
        EXPECT_EQ(R.Status, 1);
        EXPECT_EQ(R.Out, "");
        // The message is the only one: no verdict on LIST comes before or after it.
        EXPECT_EQ(R.Err, Case.Message);
    }
    // Without -c the option is refused even though both the keyring and the list are good.
    const RunResult NotChecking = Run({"--keyring", "keys.gpg", "LIST"});
    EXPECT_EQ(NotChecking.Status, 1);
    EXPECT_NE(NotChecking.Err.find("--keyring option is meaningful only when verifying"),
              std::string::npos);
}

} // namespace

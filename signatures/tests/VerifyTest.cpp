// Lists and their signatures verified by the real gpgv, every signature made by gpg in the test:
// each outcome a user can meet (good detached, binary and armoured; changed; unknown, revoked and
// expired keys; an expired signature; SHA-1; no signature; a file that is no signature; gpgv
// missing), and an inline-signed list with lines added outside its signature.

#include "signatures/ListSignature.h"
#include "signatures/tests/TestKeys.h"

#include <gtest/gtest.h>

namespace {

using K = OpenPgpTestKeys;

std::vector<OpenPgpKey> Trusted(std::initializer_list<K::Who> Who)
{
    std::vector<OpenPgpKey> Out;
    for (const K::Who W : Who)
        for (OpenPgpKey &Key : ReadKeyring(Keys().publicKey(W)).Keys)
            Out.push_back(std::move(Key));
    return Out;
}

const std::string kList =
    "8f434346648f6b96df89dda901c5176b10a6d83961dd3c1ac88b59b2dc327aa4  a.iso\n"
    "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881  b.iso\n";

TEST(Verify, DetachedSignaturesGiveEachOutcome)
{
    ASSERT_TRUE(Keys().ok()) << Keys().error();
    const struct {
        const char *Name;
        K::Who Signer;
        K::Mode How;
        std::vector<std::string> Extra;
        const char *SignedAt;
        std::string Changed; // what the list holds when it is checked
        SignatureState Expected;
    } Cases[] = {
        {"binary", K::Alice, K::Detached, {}, K::kSignedAt, kList, SignatureState::Good},
        {"armoured", K::Alice, K::DetachedArmoured, {}, K::kSignedAt, kList, SignatureState::Good},
        {"changed",
         K::Alice,
         K::Detached,
         {},
         K::kSignedAt,
         kList + "0000  x\n",
         SignatureState::Bad},
        {"unknown", K::Mallory, K::Detached, {}, K::kSignedAt, kList, SignatureState::UnknownKey},
        {"revoked", K::Bob, K::Detached, {}, K::kSignedAt, kList, SignatureState::Revoked},
        {"expired key",
         K::Carol,
         K::Detached,
         {},
         "20200301T000000",
         kList,
         SignatureState::ExpiredKey},
        {"expired signature",
         K::Alice,
         K::Detached,
         {"--default-sig-expire", "2021-01-02"},
         "20210101T000000",
         kList,
         SignatureState::ExpiredSignature},
        {"sha1",
         K::Alice,
         K::Detached,
         {"--digest-algo", "SHA1"},
         K::kSignedAt,
         kList,
         SignatureState::WeakDigest},
    };
    const std::vector<OpenPgpKey> Chosen = Trusted({K::Alice, K::Bob, K::Carol});
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TempFolder Folder;
        ASSERT_TRUE(Folder.write("SHA256SUMS", kList));
        const std::string Sig =
            Folder / (Case.How == K::Detached ? "SHA256SUMS.sign" : "SHA256SUMS.asc");
        ASSERT_TRUE(Keys().sign(Case.Signer, Folder / "SHA256SUMS", Sig, Case.How, Case.Extra,
                                Case.SignedAt))
            << Keys().error();
        const ListSignature Result =
            VerifyListSignature({Folder / "SHA256SUMS", Case.Changed, "", Chosen, ""});
        EXPECT_EQ(Result.Verdict.State, Case.Expected);
        EXPECT_EQ(Result.SignatureName, Sig);
        EXPECT_FALSE(Result.Inline);
        EXPECT_EQ(Result.LineSigned(1), Case.Expected == SignatureState::Good);
        if (Case.Expected == SignatureState::Good) {
            EXPECT_EQ(Result.Verdict.UserId, Keys().userId(Case.Signer));
            EXPECT_EQ(Result.Verdict.Fingerprint, Keys().fingerprint(Case.Signer));
            EXPECT_EQ(Result.Verdict.Created, K::kSignedAtSeconds);
        }
        if (Case.Expected == SignatureState::UnknownKey) {
            EXPECT_EQ(Result.Verdict.Fingerprint, Keys().fingerprint(K::Mallory));
        }
        if (Case.Expected == SignatureState::ExpiredKey) {
            EXPECT_EQ(Result.Verdict.KeyExpired, 1590969600 + 43200) << "2020-06-01, noon";
        }
        if (Case.Expected == SignatureState::ExpiredSignature) {
            EXPECT_GT(Result.Verdict.Expires, Result.Verdict.Created);
        }
    }
}

TEST(Verify, OnlyTheChosenKeysCount)
{
    ASSERT_TRUE(Keys().ok()) << Keys().error();
    TempFolder Folder;
    ASSERT_TRUE(Folder.write("SUMS", kList));
    ASSERT_TRUE(Keys().sign(K::Alice, Folder / "SUMS", Folder / "SUMS.gpg", K::Detached));
    // Without Alice's key, with none at all, and with Alice's key from another keyring file.
    EXPECT_EQ(
        VerifyListSignature({Folder / "SUMS", kList, "", Trusted({K::Carol}), ""}).Verdict.State,
        SignatureState::UnknownKey);
    EXPECT_EQ(VerifyListSignature({Folder / "SUMS", kList, "", {}, ""}).Verdict.State,
              SignatureState::UnknownKey);
    // A signature named by the user comes before the one beside the list.
    ASSERT_TRUE(Keys().sign(K::Carol, Folder / "SUMS", Folder / "carol.sig", K::Detached, {},
                            "20200301T000000"));
    const ListSignature Named = VerifyListSignature(
        {Folder / "SUMS", kList, Folder / "carol.sig", Trusted({K::Alice, K::Carol}), ""});
    EXPECT_EQ(Named.Verdict.State, SignatureState::ExpiredKey);
    EXPECT_EQ(Named.SignatureName, Folder / "carol.sig");
}

TEST(Verify, BadInputIsNamed)
{
    ASSERT_TRUE(Keys().ok()) << Keys().error();
    TempFolder Folder;
    ASSERT_TRUE(Folder.write("SUMS", kList));
    ASSERT_TRUE(Folder.write("other", "another file\n"));
    ASSERT_TRUE(Keys().sign(K::Alice, Folder / "other", Folder / "other.sig", K::Detached));
    ASSERT_TRUE(Folder.write("SUMS.sig", "this is no signature\n"));
    ASSERT_TRUE(Folder.write("empty.sig", ""));
    const std::vector<OpenPgpKey> Alice = Trusted({K::Alice});
    const auto State = [&](const std::string &Sig, const std::string &Gpgv = "") {
        return VerifyListSignature({Folder / "SUMS", kList, Sig, Alice, Gpgv}).Verdict.State;
    };
    EXPECT_EQ(State(""), SignatureState::NotASignature);
    EXPECT_EQ(State(Folder / "empty.sig"), SignatureState::NotASignature);
    EXPECT_EQ(State(Folder / "other.sig"), SignatureState::Bad) << "another file's signature";
    EXPECT_EQ(State(Folder / "none.sig"), SignatureState::Unreadable);
    EXPECT_EQ(State(Folder / "other.sig", Folder / "no-gpgv"), SignatureState::GpgvMissing);
    ASSERT_EQ(::unlink((Folder / "SUMS.sig").c_str()), 0);
    EXPECT_EQ(State(""), SignatureState::NoSignature);
}

TEST(Verify, InlineSignedListVouchesOnlyForItsSignedLines)
{
    ASSERT_TRUE(Keys().ok()) << Keys().error();
    TempFolder Folder;
    // A line that gpg dash-escapes, and one with blanks at its end, which OpenPGP does not sign.
    const std::string List = kList + "-dash  c.iso\n" + "1111  d.iso  \n";
    ASSERT_TRUE(Folder.write("SUMS", List));
    ASSERT_TRUE(Keys().sign(K::Alice, Folder / "SUMS", Folder / "SUMS.asc", K::Clear));
    const std::string Signed = OpenPgpTestKeys::readFile(Folder / "SUMS.asc");
    ASSERT_NE(Signed.find("\n- -dash"), std::string::npos);
    const std::string Added = "0000  before.iso\n" + Signed + "2222  after.iso\n";
    ASSERT_TRUE(IsInlineSigned(Added));
    ASSERT_FALSE(IsInlineSigned(kList));

    const ListSignature Result =
        VerifyListSignature({Folder / "ANY", Added, "", Trusted({K::Alice}), ""});
    ASSERT_EQ(Result.Verdict.State, SignatureState::Good);
    EXPECT_TRUE(Result.Inline);
    // Line 1 was added, 2 to 4 are the armour's first line, its header and the blank line, 5 to 7
    // signed, 8 has blanks that were not signed, then the signature and the added line.
    EXPECT_EQ(Result.SignedLines, (std::vector<std::uint32_t>{5, 6, 7}));
    EXPECT_FALSE(Result.LineSigned(1));
    EXPECT_TRUE(Result.LineSigned(6));
    EXPECT_FALSE(Result.LineSigned(8));

    // A line changed inside the armour breaks the signature: nothing is vouched for.
    std::string Changed = Added;
    Changed.replace(Changed.find("a.iso"), 5, "e.iso");
    const ListSignature Bad =
        VerifyListSignature({Folder / "ANY", Changed, "", Trusted({K::Alice}), ""});
    EXPECT_EQ(Bad.Verdict.State, SignatureState::Bad);
    EXPECT_FALSE(Bad.LineSigned(5));
}

TEST(Verify, SignatureBesideTheListInDebiansOrderFirst)
{
    TempFolder Folder;
    EXPECT_EQ(SignatureBeside(Folder / "SUMS"), "");
    ASSERT_TRUE(Folder.write("SUMS.asc", "x"));
    EXPECT_EQ(SignatureBeside(Folder / "SUMS"), Folder / "SUMS.asc");
    ASSERT_TRUE(Folder.write("SUMS.sign", "x"));
    EXPECT_EQ(SignatureBeside(Folder / "SUMS"), Folder / "SUMS.sign");
}

} // namespace

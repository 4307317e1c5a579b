// OpenPgpTestKeys makes throwaway OpenPGP keys with the real gpg, in a home of their own, once for
// a whole test program (ed25519 keys take a few milliseconds each), and signs files with them, so
// that every signature a test verifies is one GnuPG made. Every key and every signature is made
// at a fixed time in the past (gpg's --faked-system-time), so dates in texts are fixed too, and an
// expired key or signature is expired on any day the tests run.
//
//     static OpenPgpTestKeys Keys;                    // in SetUpTestSuite or a static
//     Keys.sign(OpenPgpTestKeys::Alice, "/t/SUMS", "/t/SUMS.sign", OpenPgpTestKeys::Detached);
//     Folder.write("alice.gpg", Keys.publicKey(OpenPgpTestKeys::Alice));
//
// The keys: Alice, good; Bob, whose key is revoked (his public key comes with the revocation,
// while his signing home knows none, so that gpg still signs with it); Carol, whose key expired
// on 2020-06-01 and who signs on 2020-03-01; Mallory, whom no test trusts. Free of Qt.

#pragma once

#include "testsupport/TempFolder.h"

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>

class OpenPgpTestKeys {
public:
    enum Who { Alice, Bob, Carol, Mallory };
    enum Mode { Detached, DetachedArmoured, Clear };
    // When the keys were made, and when a signature is made unless the test says otherwise.
    static constexpr char kMadeAt[] = "20200101T000000";
    static constexpr char kSignedAt[] = "20240501T120000";
    static constexpr std::int64_t kSignedAtSeconds = 1714564800;

    OpenPgpTestKeys()
    {
        static constexpr std::array<const char *, 4> Names = {
            "Alice Good <alice@example.org>", "Bob Revoked <bob@example.org>",
            "Carol Expired <carol@example.org>", "Mallory Stranger <mallory@example.org>"};
        for (int I = 0; I < 4; ++I) {
            m_uids[std::size_t(I)] = Names[std::size_t(I)];
            if (!gpg({"--faked-system-time", kMadeAt, "--quick-gen-key", Names[std::size_t(I)],
                      "ed25519", "sign", I == Carol ? "2020-06-01" : "never"}))
                return;
            const CommandOutput Listed =
                m_home.run({"gpg", "--homedir", m_home.path(), "--with-colons", "--fingerprint",
                            "--list-keys", Names[std::size_t(I)]});
            const std::size_t Fpr = Listed.Output.find("\nfpr:::::::::");
            if (Fpr == std::string::npos)
                return;
            m_fingerprints[std::size_t(I)] = Listed.Output.substr(Fpr + 13, 40);
        }
        // Bob's public key with its revocation, made in a second home.
        const std::string Rev = m_home / ("openpgp-revocs.d/" + fingerprint(Bob) + ".rev");
        std::string Certificate = readFile(Rev);
        for (std::size_t At; (At = Certificate.find(":-----")) != std::string::npos;)
            Certificate.erase(At, 1);
        if (!m_revoked.write("bob.rev", Certificate) ||
            !gpg({"--export", "--output", m_revoked / "bob.gpg", fingerprint(Bob)}) ||
            !run(m_revoked, {"--import", m_revoked / "bob.gpg", m_revoked / "bob.rev"}))
            return;
        m_ok = true;
    }
    ~OpenPgpTestKeys()
    {
        for (const TempFolder *Home : {&m_home, &m_revoked})
            Home->run({"gpgconf", "--homedir", Home->path(), "--kill", "all"});
    }
    OpenPgpTestKeys(const OpenPgpTestKeys &) = delete;
    OpenPgpTestKeys &operator=(const OpenPgpTestKeys &) = delete;

    // ok tells whether every key was made; error holds gpg's words when one was not.
    bool ok() const { return m_ok; }
    const std::string &error() const { return m_error; }

    const std::string &fingerprint(Who Key) const { return m_fingerprints[std::size_t(Key)]; }
    const std::string &userId(Who Key) const { return m_uids[std::size_t(Key)]; }

    // publicKey is Key's public key as gpg --export gives it, binary or armoured.
    std::string publicKey(Who Key, bool Armoured = false) const
    {
        const TempFolder &Home = Key == Bob ? m_revoked : m_home;
        const std::string Out = Home / "export";
        std::vector<std::string> Args = {"--export", "--output", Out};
        if (Armoured)
            Args.push_back("--armor");
        Args.push_back(fingerprint(Key));
        return run(Home, Args) ? readFile(Out) : std::string();
    }

    // sign signs the file Data into Out as Mode asks, at SignedAt, with Extra options of gpg's
    // ("--digest-algo", "SHA1"); false when gpg refused.
    bool sign(Who Key, const std::string &Data, const std::string &Out, Mode How,
              std::vector<std::string> Extra = {}, const char *SignedAt = kSignedAt) const
    {
        std::vector<std::string> Args = {"--faked-system-time", SignedAt,   "--local-user",
                                         fingerprint(Key),      "--output", Out};
        Args.insert(Args.end(), Extra.begin(), Extra.end());
        if (How == Clear)
            Args.push_back("--clearsign");
        else
            Args.push_back("--detach-sign");
        if (How == DetachedArmoured)
            Args.push_back("--armor");
        Args.push_back(Data);
        return gpg(Args);
    }

    static std::string readFile(const std::string &Name)
    {
        std::ifstream In(Name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), {});
    }

private:
    bool gpg(const std::vector<std::string> &Args) const { return run(m_home, Args); }
    bool run(const TempFolder &Home, const std::vector<std::string> &Args) const
    {
        std::vector<std::string> Argv = {"gpg",       "--batch",      "--yes",
                                         "--homedir", Home.path(),    "--pinentry-mode",
                                         "loopback",  "--passphrase", ""};
        Argv.insert(Argv.end(), Args.begin(), Args.end());
        const CommandOutput Result = Home.run(Argv);
        if (Result.Status != 0)
            m_error += Result.Output;
        return Result.Status == 0;
    }

    TempFolder m_home, m_revoked;
    std::array<std::string, 4> m_fingerprints, m_uids;
    bool m_ok = false;
    mutable std::string m_error;
};

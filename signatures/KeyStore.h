// The keys a user chose to trust for lists: the program's own keyring folder, one file a key
// (its full fingerprint and ".gpg", binary), and keyring files the user names. Nothing here
// decides for the user: a key is stored only when the window or the command line asks after
// showing it, and Debian's role keys are offered, never read behind the user's back.

#pragma once

#include "fileio/FileAccess.h"
#include "signatures/OpenPgpKeys.h"

#include <string>
#include <string_view>
#include <vector>

// kDebianRoleKeys is the keyring of Debian's package debian-keyring that holds the keys that sign
// Debian's images (the CD signing keys among its role keys).
inline constexpr char kDebianRoleKeys[] = "/usr/share/keyrings/debian-role-keys.gpg";

// KeyFolder is the program's own keyring folder: $XDG_DATA_HOME/kvsha1/keys, or
// ~/.local/share/kvsha1/keys where XDG_DATA_HOME is unset or not absolute. Empty when neither
// that nor HOME tells where it is.
std::string KeyFolder();

// LoadedKeyring is a keyring file as read: its keys, or why it gave none.
struct LoadedKeyring {
    FileResult Read;                               // Done unless the file could not be read
    KeyringProblem Problem = KeyringProblem::None; // for a file that was read
    std::vector<OpenPgpKey> Keys;                  // empty unless both say so

    bool Succeeded() const { return Read.Succeeded() && Problem == KeyringProblem::None; }
};

// LoadKeyringFile reads Name (binary or armoured; up to 256 MiB, beyond Debian's whole keyring)
// and its keys.
LoadedKeyring LoadKeyringFile(const std::string &Name);

// StoredKeys gives the keys of Folder, by their fingerprints' order. A file that is no key, or
// whose name is not its key's fingerprint, is passed over: it was put there by hand.
std::vector<OpenPgpKey> StoredKeys(const std::string &Folder);

// StoreKey writes Key (its packets alone) to Folder/<fingerprint>.gpg, making the folders as
// needed; a key stored before is replaced by the newer copy, which may carry a revocation.
FileResult StoreKey(const std::string &Folder, const OpenPgpKey &Key);

// RemoveStoredKey removes the key of Fingerprint from Folder: NotFound when it is not there.
FileResult RemoveStoredKey(const std::string &Folder, std::string_view Fingerprint);

// FindKey is the key of Keys whose full fingerprint is Fingerprint, or nullptr.
const OpenPgpKey *FindKey(const std::vector<OpenPgpKey> &Keys, std::string_view Fingerprint);

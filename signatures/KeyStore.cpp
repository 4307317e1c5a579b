/*
 * Keeps public keys as files in one folder, one key to a file named by its fingerprint. The caller
 * takes the path from KeyFolder and hands it to the functions that list, store and remove.
 * StoreKey and RemoveStoredKey build the file name through KeyFileName, and StoredKeys reads each
 * file back with LoadKeyringFile. Nothing is cached between calls, so the folder itself is the
 * only state.
 */
#include "signatures/KeyStore.h"

#include "fileio/ReplaceFile.h"
#include "fileio/WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::uint64_t kLargestKeyring = std::uint64_t(256) << 20;
constexpr std::string_view kKeySuffix = ".gpg";

std::string KeyFileName(const std::string &Folder, std::string_view Fingerprint)
{
    return Folder + '/' + std::string(Fingerprint) + std::string(kKeySuffix);
}

} // namespace

std::string KeyFolder()
{
    // A relative path would make the folder depend on the working directory, so only an absolute
    // one counts; a variable that is set but empty fails the same test.
    const char *Data = std::getenv("XDG_DATA_HOME");
    if (Data && Data[0] == '/')
        return std::string(Data) + "/kvsha1/keys";
    const char *Home = std::getenv("HOME");
    if (Home && Home[0] == '/')
        return std::string(Home) + "/.local/share/kvsha1/keys";
    return {};
}

LoadedKeyring LoadKeyringFile(const std::string &Name)
{
    LoadedKeyring Result;
    if (!IsExistingFile(Name)) {
        Result.Read = {FileStatus::NotFound, ENOENT};
        return Result;
    }
    LockedReadFile File;
    Result.Read = File.Open(Name);
    if (!Result.Read.Succeeded())
        return Result;
    WholeFile Whole = ReadWholeFile(File, kLargestKeyring);
    Result.Read = Whole.Result;
    if (!Result.Read.Succeeded())
        return Result;
    OpenPgpKeyring Keyring = ReadKeyring(Whole.Bytes);
    Result.Problem = Keyring.Problem;
    Result.Keys = std::move(Keyring.Keys);
    return Result;
}

std::vector<OpenPgpKey> StoredKeys(const std::string &Folder)
{
    std::vector<OpenPgpKey> Keys;
    std::error_code Error;
    std::vector<std::string> Names;
    // The error_code forms do not throw: a missing folder sets Error and gives no names, and a
    // failure midway ends the walk with the names found so far.
    for (std::filesystem::directory_iterator It(Folder, Error), End; !Error && It != End;
         It.increment(Error))
        if (It->path().extension() == kKeySuffix)
            Names.push_back(It->path().filename().string());
    std::sort(Names.begin(), Names.end());
    for (const std::string &Name : Names) {
        LoadedKeyring Loaded = LoadKeyringFile(Folder + '/' + Name);
        // The count is checked before front(), which needs a key to be there. The name must match
        // in letter case too, so that RemoveStoredKey, which builds it from the fingerprint, finds
        // the key listed here.
        if (!Loaded.Succeeded() || Loaded.Keys.size() != 1 ||
            Name != Loaded.Keys.front().Fingerprint + std::string(kKeySuffix))
            continue;
        Keys.push_back(std::move(Loaded.Keys.front()));
    }
    return Keys;
}

FileResult StoreKey(const std::string &Folder, const OpenPgpKey &Key)
{
    // With an empty folder KeyFileName would give a path in the root directory.
    if (Folder.empty())
        return FileResult::Fail(ENOENT);
    std::error_code Error;
    std::filesystem::create_directories(Folder, Error);
    if (Error)
        return FileResult::Fail(Error.value());
    return ReplaceFile(KeyFileName(Folder, Key.Fingerprint), Key.Packets);
}

FileResult RemoveStoredKey(const std::string &Folder, std::string_view Fingerprint)
{
    // Only a fingerprint names a stored key, so no other text can reach outside the folder.
    if (Fingerprint.empty() ||
        Fingerprint.find_first_not_of("0123456789ABCDEF") != std::string_view::npos)
        return {FileStatus::NotFound, ENOENT};
    const std::string Name = KeyFileName(Folder, Fingerprint);
    if (::unlink(Name.c_str()) == 0)
        return {};
    if (errno == ENOENT)
        return {FileStatus::NotFound, ENOENT};
    return FileResult::Fail(errno);
}

// The pointer leads into Keys and holds only while that vector is unchanged.
const OpenPgpKey *FindKey(const std::vector<OpenPgpKey> &Keys, std::string_view Fingerprint)
{
    for (const OpenPgpKey &Key : Keys)
        if (SameFingerprint(Key.Fingerprint, Fingerprint))
            return &Key;
    return nullptr;
}

#include "lists/Storage.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace {

// The file system types (statfs's f_type) whose reads cross a network link. FUSE is among them on
// purpose: its daemons on a desktop are mostly remote (sshfs, GNOME's gvfs for SMB and SFTP,
// rclone) or drive a USB disk (ntfs-3g, exfat), and none tells which. Reading such a file system
// one file at a time costs at most the parallel speed-up; reading a remote or rotating one with
// every core costs seeks and queued requests, which is far worse.
constexpr std::array<unsigned long, 12> kNetworkTypes = {
    0x6969,     // NFS
    0x517B,     // SMB (the old smbfs)
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2 and SMB3
    0x01021997, // 9p (virtio and network)
    0x5346414F, // AFS (OpenAFS)
    0x6B414653, // kAFS
    0x00C36400, // Ceph
    0x0BD00BD0, // Lustre
    0x73757245, // Coda
    0x564C,     // NCP
    0x65735546, // FUSE
};

// BlockDeviceOfMount finds the block device that a file system without a device number of its own
// sits on: btrfs and others give their files an anonymous device (major 0), and the mount table
// names the real one as the mount's source.
bool BlockDeviceOfMount(dev_t Anonymous, dev_t &Device)
{
    std::ifstream Mounts("/proc/self/mountinfo");
    const std::string Wanted =
        std::to_string(major(Anonymous)) + ':' + std::to_string(minor(Anonymous));
    std::string Line;
    while (std::getline(Mounts, Line)) {
        // "36 35 0:31 / /home rw,relatime shared:1 - btrfs /dev/sda2 rw,..."
        std::istringstream Fields(Line);
        std::string Id, Parent, Numbers;
        if (!(Fields >> Id >> Parent >> Numbers) || Numbers != Wanted)
            continue;
        const std::size_t Separator = Line.find(" - ");
        if (Separator == std::string::npos)
            return false;
        std::istringstream Tail(Line.substr(Separator + 3));
        std::string Type, Source;
        Tail >> Type >> Source;
        struct stat Status {};
        if (Source.empty() || Source[0] != '/' || ::stat(Source.c_str(), &Status) != 0 ||
            !S_ISBLK(Status.st_mode))
            return false;
        Device = Status.st_rdev;
        return true;
    }
    return false;
}

// IsRotational reads the block layer's flag for Device. A partition has no queue of its own: its
// disk, one folder up in sysfs, has.
bool IsRotational(dev_t Device)
{
    const std::string Base =
        "/sys/dev/block/" + std::to_string(major(Device)) + ':' + std::to_string(minor(Device));
    for (const char *Queue : {"/queue/rotational", "/../queue/rotational"}) {
        std::ifstream Flag(Base + Queue);
        char Value = 0;
        if (Flag >> Value)
            return Value == '1';
    }
    return false;
}

} // namespace

StorageKind StorageOf(const std::string &Name)
{
    struct statfs System {};
    if (::statfs(Name.c_str(), &System) == 0 &&
        std::find(kNetworkTypes.begin(), kNetworkTypes.end(),
                  static_cast<unsigned long>(System.f_type) & 0xFFFFFFFFUL) != kNetworkTypes.end())
        return StorageKind::Network;

    struct stat Status {};
    if (::stat(Name.c_str(), &Status) != 0)
        return StorageKind::Parallel;
    dev_t Device = Status.st_dev;
    if (major(Device) == 0 && !BlockDeviceOfMount(Status.st_dev, Device))
        return StorageKind::Parallel;
    return IsRotational(Device) ? StorageKind::Rotating : StorageKind::Parallel;
}

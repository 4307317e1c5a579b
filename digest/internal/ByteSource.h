// The bytes of one file as the read-ahead reads them: reads at an offset through the system's page
// cache or past it, and what the cache holds. DigestFile reads the file that it opened through a
// FileSource; the read-ahead's tests put a scripted source in its place, which answers on any
// kernel as a test needs, and a slower disk is played by a source that wraps the file's own
// (SourceWrapper.h).

#pragma once

#include "fileio/FileAccess.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace kvsha1::internal {

// ByteSource has LockedReadFile's contract in each of its calls (see fileio/FileAccess.h), and
// stands for a file that was opened with Size bytes. ReadAt, ReadUncachedAt, InCache and
// AdviseWillNeed may be called from another thread than the one that made the source, one
// thread at a time.
class ByteSource {
public:
    using Residence = LockedReadFile::Residence;
    static constexpr std::size_t kUncachedAlignment = LockedReadFile::kUncachedAlignment;

    virtual ~ByteSource() = default;

    virtual std::uint64_t Size() const = 0;
    virtual ssize_t ReadAt(void *Buffer, std::size_t Count, std::uint64_t Offset) = 0;
    virtual Residence InCache(std::uint64_t Offset, std::uint64_t Length) = 0;
    virtual void AdviseWillNeed(std::uint64_t Offset, std::uint64_t Length) = 0;
    virtual bool OpenUncached() = 0;
    virtual ssize_t ReadUncachedAt(void *Buffer, std::size_t Count, std::uint64_t Offset) = 0;
};

// FileSource is the ByteSource of a file that a LockedReadFile holds open.
class FileSource final : public ByteSource {
public:
    explicit FileSource(LockedReadFile &File) : m_File(File) {}

    std::uint64_t Size() const override { return m_File.Size(); }
    ssize_t ReadAt(void *Buffer, std::size_t Count, std::uint64_t Offset) override
    {
        return m_File.ReadAt(Buffer, Count, Offset);
    }
    Residence InCache(std::uint64_t Offset, std::uint64_t Length) override
    {
        return m_File.InCache(Offset, Length);
    }
    void AdviseWillNeed(std::uint64_t Offset, std::uint64_t Length) override
    {
        m_File.AdviseWillNeed(Offset, Length);
    }
    bool OpenUncached() override { return m_File.OpenUncached(); }
    ssize_t ReadUncachedAt(void *Buffer, std::size_t Count, std::uint64_t Offset) override
    {
        return m_File.ReadUncachedAt(Buffer, Count, Offset);
    }

private:
    LockedReadFile &m_File;
};

} // namespace kvsha1::internal

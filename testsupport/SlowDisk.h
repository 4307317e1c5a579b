// SlowDisk plays a slower disk on a machine whose files are all cached: every read that a file
// digest given it makes of a file takes as much longer as its delay says. For the tests and the
// benchmark, to see how the digest, the list run and the windows behave while they wait for the
// disk.

#pragma once

#include "digest/internal/SourceWrapper.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

// SlowSource reads through Inner and then sleeps for DelayOf(the bytes delivered), after every
// read that does not fail.
class SlowSource final : public kvsha1::internal::ByteSource {
public:
    using Delay = std::function<std::chrono::duration<double>(std::size_t Bytes)>;

    SlowSource(ByteSource &Inner, Delay DelayOf) : m_Inner(Inner), m_DelayOf(std::move(DelayOf)) {}

    std::uint64_t Size() const override { return m_Inner.Size(); }
    ssize_t ReadAt(void *Buffer, std::size_t Count, std::uint64_t Offset) override
    {
        return slowed(m_Inner.ReadAt(Buffer, Count, Offset));
    }
    Residence InCache(std::uint64_t Offset, std::uint64_t Length) override
    {
        return m_Inner.InCache(Offset, Length);
    }
    void AdviseWillNeed(std::uint64_t Offset, std::uint64_t Length) override
    {
        m_Inner.AdviseWillNeed(Offset, Length);
    }
    bool OpenUncached() override { return m_Inner.OpenUncached(); }
    ssize_t ReadUncachedAt(void *Buffer, std::size_t Count, std::uint64_t Offset) override
    {
        return slowed(m_Inner.ReadUncachedAt(Buffer, Count, Offset));
    }

private:
    // A failed read is not slowed, so its errno reaches the reader as the source left it.
    ssize_t slowed(ssize_t Delivered) const
    {
        if (Delivered >= 0)
            std::this_thread::sleep_for(m_DelayOf(std::size_t(Delivered)));
        return Delivered;
    }

    ByteSource &m_Inner;
    const Delay m_DelayOf;
};

// SlowDisk is the source wrapper that has a file digest, a run or a window read every file through
// a SlowSource with DelayOf (digest/internal/SourceWrapper.h). A wrapper handed to a run is called
// from all its threads, and DelayOf with it.
inline kvsha1::internal::FileSourceWrapper SlowDisk(SlowSource::Delay DelayOf)
{
    return [DelayOf = std::move(DelayOf)](kvsha1::internal::ByteSource &File) {
        return std::make_unique<SlowSource>(File, DelayOf);
    };
}

// The memory of the read-ahead's ring: mapped apart from the heap, so that it can be aligned as
// reads past the page cache need and backed by a huge page where the system allows.

#pragma once

#include <cstddef>
#include <cstdint>

namespace kvsha1::internal {

// RingMemory maps Size bytes of anonymous memory aligned to Alignment (a power of two and a
// multiple of the page size) and gives them back when the object goes. data() is nullptr when the
// system had no memory to give. The system is asked to back the memory with huge pages; that is
// only a hint, and without it the memory works the same in small pages.
class RingMemory {
public:
    RingMemory(std::size_t Size, std::size_t Alignment);
    ~RingMemory();
    RingMemory(const RingMemory &) = delete;
    RingMemory &operator=(const RingMemory &) = delete;

    std::uint8_t *data() const { return m_Data; }

private:
    std::uint8_t *m_Data = nullptr;
    std::size_t m_Size;
};

} // namespace kvsha1::internal

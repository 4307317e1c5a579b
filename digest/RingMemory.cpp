#include "digest/internal/RingMemory.h"

#include <sys/mman.h>

namespace kvsha1::internal {

RingMemory::RingMemory(std::size_t Size, std::size_t Alignment) : m_Size(Size)
{
    // Mapped with the alignment to spare, and the spare unmapped again.
    const std::size_t Mapped = Size + Alignment;
    void *const Start =
        ::mmap(nullptr, Mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Start == MAP_FAILED)
        return;
    const auto Base = reinterpret_cast<std::uintptr_t>(Start);
    const std::uintptr_t Aligned = (Base + Alignment - 1) & ~(Alignment - 1);
    if (Aligned > Base)
        ::munmap(Start, Aligned - Base);
    if (const std::size_t Tail = Base + Mapped - (Aligned + Size); Tail > 0)
        ::munmap(reinterpret_cast<void *>(Aligned + Size), Tail);
    m_Data = reinterpret_cast<std::uint8_t *>(Aligned);
    ::madvise(m_Data, Size, MADV_HUGEPAGE);
}

RingMemory::~RingMemory()
{
    if (m_Data)
        ::munmap(m_Data, m_Size);
}

} // namespace kvsha1::internal

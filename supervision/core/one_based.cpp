/*
 * Backs the declarations in one_based.h: a process-wide counter of storage numbers, allocation of
 * blocks aligned to the large-page size with posix_memalign, their release with free, and an
 * madvise hint that asks the system to back a range with huge pages.
 */
#include "core/one_based.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace tessaly {

std::uint64_t next_storage_id() noexcept
{
    static std::atomic<std::uint64_t> last{0};
    // fetch_add returns the previous value, so the first number handed out is 1.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void advise_large_pages(void* data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // Only whole pages inside the range are advised: begin rounds up, end rounds down; with
    // 4096-byte pages, data 0x1100 and 0x3000 bytes give 0x2000..0x4000.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void* allocate_large_block(std::size_t bytes)
{
    void* block = nullptr;
    if (posix_memalign(&block, kLargePageBytes, bytes) != 0)
        throw std::bad_alloc();
    return block;
}

void free_large_block(void* block) noexcept
{
    std::free(block);
}

} // namespace tessaly

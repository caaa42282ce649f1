#include "platform/large_buffer.h"

#include <sys/mman.h>

namespace {

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
constexpr size_t kWorthIt = size_t(4) << 20;

}  // namespace

void ReserveLargeBuffer(std::vector<uint8_t>& bytes, size_t n) {
    const bool grows = n > bytes.capacity();
    bytes.reserve(n);
    if (!grows || n < kWorthIt) return;
    // Only whole huge pages inside the buffer: the advice is about memory, never its contents, and
    // the system may decline it.
    const uintptr_t start = reinterpret_cast<uintptr_t>(bytes.data());
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (start + bytes.capacity()) & ~(kHugePage - 1);
    if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

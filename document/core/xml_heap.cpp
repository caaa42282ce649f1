#include "document/core/xml_heap.h"

#include <libxml/xmlmemory.h>
#include <libxslt/xsltInternals.h>
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// What the libraries may take between the shortage and the step where a callback stops them: a
// parser's block of input and the records it is in, a validator's few batches and their trees on
// each worker. Mapped apart from the heap, it costs address space only until it is drawn on.
constexpr size_t kReserveBytes = size_t(16) << 20;
// A block of the reserve: its size before it, the alignment malloc gives kept.
constexpr size_t kHeader = 16;

std::atomic<void* (*)(size_t)> g_allocate{&std::malloc};
std::atomic<void* (*)(void*, size_t)> g_reallocate{&std::realloc};
std::atomic<void (*)(void*)> g_release{&std::free};

std::mutex g_scopes;       // taking and giving back the reserve
int g_holders = 0;         // scopes held, under g_scopes
std::atomic<char*> g_reserve{nullptr};      // the region, while held or while blocks of it live
std::atomic<char*> g_drawable{nullptr};     // the region while a scope holds it
std::atomic<size_t> g_used{0};              // bytes handed out of it
std::atomic<size_t> g_live{0};              // its blocks not yet freed
std::atomic<bool> g_short{false};
thread_local xsltTransformContextPtr t_transform = nullptr;

bool InReserve(const void* p) {
    const char* region = g_reserve.load();
    return region && p >= region && p < region + kReserveBytes;
}

// Gives the region back once no scope holds it and no block of it lives. Under g_scopes.
void ReleaseRegionIfDone() {
    if (g_holders > 0 || !g_reserve || g_live.load() != 0) return;
    munmap(g_reserve.exchange(nullptr), kReserveBytes);
}

void* Draw(size_t n) {
    char* region = g_drawable.load();
    if (!region) return nullptr;
    if (n > kReserveBytes - kHeader) return nullptr;
    const size_t size = (std::max<size_t>(n, 1) + kHeader - 1) / kHeader * kHeader + kHeader;
    // A block that does not fit leaves the room to the smaller ones after it.
    size_t at = g_used.load();
    do {
        if (size > kReserveBytes - at) return nullptr;
    } while (!g_used.compare_exchange_weak(at, at + size));
    std::memcpy(region + at, &n, sizeof n);
    g_live.fetch_add(1);
    return region + at + kHeader;
}

// The heap refused: noted, and the reserve stands in.
void* Short(size_t n) {
    g_short = true;
    if (t_transform) t_transform->state = XSLT_STATE_STOPPED;
    return Draw(n);
}

void Free(void* p) {
    if (!p) return;
    if (!InReserve(p)) {
        g_release.load()(p);
        return;
    }
    if (g_live.fetch_sub(1) == 1 && !g_drawable.load()) {
        std::lock_guard lock(g_scopes);
        ReleaseRegionIfDone();
    }
}

void* Malloc(size_t n) {
    if (void* p = g_allocate.load()(n ? n : 1)) return p;
    return Short(n);
}

void* Realloc(void* p, size_t n) {
    if (!p) return Malloc(n);
    if (!InReserve(p)) {
        if (void* moved = g_reallocate.load()(p, n ? n : 1)) return moved;
        void* drawn = Short(n);
        if (!drawn) return nullptr;
        std::memcpy(drawn, p, std::min(n, malloc_usable_size(p)));
        g_release.load()(p);
        return drawn;
    }
    size_t old = 0;
    std::memcpy(&old, static_cast<char*>(p) - kHeader, sizeof old);
    void* moved = Malloc(n);
    if (!moved) return nullptr;
    std::memcpy(moved, p, std::min(n, old));
    Free(p);
    return moved;
}

char* Strdup(const char* s) {
    const size_t n = std::strlen(s) + 1;
    auto* p = static_cast<char*>(Malloc(n));
    if (p) std::memcpy(p, s, n);
    return p;
}

// Once, before the libraries are given work by an operation: blocks they took before from malloc
// are freed through the source as ever.
void Install() {
    static std::once_flag once;
    std::call_once(once, [] { xmlMemSetup(&Free, &Malloc, &Realloc, &Strdup); });
}

// At the program's start, before any thread of it calls the libraries.
const bool g_installed = (Install(), true);

}  // namespace

void SetXmlHeapSource(const CXmlHeapSource& source) {
    g_allocate = source.allocate;
    g_reallocate = source.reallocate;
    g_release = source.release;
}

CXmlHeapReserve::CXmlHeapReserve() {
    Install();
    std::lock_guard lock(g_scopes);
    if (g_holders > 0) {
        ++g_holders;
        m_held = true;
        return;
    }
    if (!g_reserve.load()) {
        g_used = 0;
        void* region = mmap(nullptr, kReserveBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (region == MAP_FAILED) return;
        g_reserve = static_cast<char*>(region);
    }
    g_short = false;
    ++g_holders;
    m_held = true;
    g_drawable = g_reserve.load();
}

CXmlHeapReserve::~CXmlHeapReserve() {
    if (!m_held) return;
    std::lock_guard lock(g_scopes);
    if (--g_holders > 0) return;
    g_drawable = nullptr;
    ReleaseRegionIfDone();
}

bool XmlHeapRanShort() {
    return g_short.load(std::memory_order_relaxed);
}

void SetXmlHeapTransform(void* transformContext) {
    t_transform = static_cast<xsltTransformContextPtr>(transformContext);
}

// The program's heap through malloc with a hook on every block, for a program that counts its heap
// (a benchmark) or limits it (a test that runs out of memory on purpose): the global operators new
// and delete, and what libxml2's heap draws on once InstallXmlHeapHooks has run. One file of the
// program includes this and defines the two hooks.
#pragma once

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "document/core/xml_heap.h"

// A block was made (its usable size is malloc_usable_size's); false refuses it.
bool HeapTake(void* block);
// A block is about to be freed.
void HeapGive(void* block);

namespace heap_hooks {

inline void* Allocate(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (p && HeapTake(p)) return p;
    std::free(p);
    return nullptr;
}

inline void Free(void* p) {
    if (!p) return;
    HeapGive(p);
    std::free(p);
}

inline void* ThrowingAllocate(size_t n) {
    void* p = Allocate(n);
    if (!p) throw std::bad_alloc();
    return p;
}

// In place where it can be, as libxml2 grows its buffers often: a block that has grown cannot be
// refused after the fact, so a reallocation is never refused (a limit still counts what it takes).
inline void* XmlRealloc(void* p, size_t n) {
    if (!p) return Allocate(n);
    HeapGive(p);
    void* moved = std::realloc(p, n ? n : 1);
    HeapTake(moved ? moved : p);
    return moved;
}

}  // namespace heap_hooks

inline void InstallXmlHeapHooks() {
    SetXmlHeapSource({&heap_hooks::Allocate, &heap_hooks::XmlRealloc, &heap_hooks::Free});
}

void* operator new(size_t n) {
    return heap_hooks::ThrowingAllocate(n);
}
void* operator new[](size_t n) {
    return heap_hooks::ThrowingAllocate(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    return heap_hooks::Allocate(n);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return heap_hooks::Allocate(n);
}
void operator delete(void* p) noexcept {
    heap_hooks::Free(p);
}
void operator delete[](void* p) noexcept {
    heap_hooks::Free(p);
}
void operator delete(void* p, size_t) noexcept {
    heap_hooks::Free(p);
}
void operator delete[](void* p, size_t) noexcept {
    heap_hooks::Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    heap_hooks::Free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    heap_hooks::Free(p);
}

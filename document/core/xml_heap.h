// libxml2's and libxslt's heap. The libraries do not come through an allocation that fails unharmed,
// so they are never given one: while an operation that uses them holds a reserve (CXmlHeapReserve),
// an allocation the heap refuses is drawn from the reserve instead and the shortage is noted; the
// operation's own callbacks see it (XmlHeapRanShort), stop the parse or transform at the next step
// and tell the user that there is not enough memory. Only a single block larger than what is left
// of the reserve is still refused them.
#pragma once

#include <cstddef>

// Where the blocks come from: malloc, realloc and free, or functions that take their blocks from
// those (a program that counts or limits its heap puts its own here).
struct CXmlHeapSource {
    void* (*allocate)(size_t);
    void* (*reallocate)(void*, size_t);
    void (*release)(void*);
};
void SetXmlHeapSource(const CXmlHeapSource& source);

// Held for the length of an operation that hands work to libxml2 or libxslt; scopes nest, and the
// threads an operation starts share the outermost one's reserve. Held() is false when the reserve
// could not be taken: the operation then says at once that memory is short.
class CXmlHeapReserve {
public:
    CXmlHeapReserve();
    ~CXmlHeapReserve();
    CXmlHeapReserve(const CXmlHeapReserve&) = delete;
    CXmlHeapReserve& operator=(const CXmlHeapReserve&) = delete;
    bool Held() const { return m_held; }

private:
    bool m_held = false;
};

// The heap refused the libraries a block since the outermost reserve was taken.
bool XmlHeapRanShort();

// The transform running on this thread, stopped where the heap runs short (null: none).
void SetXmlHeapTransform(void* transformContext);

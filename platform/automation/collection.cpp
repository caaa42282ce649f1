/*
 * Implements the enumeration side of automation collections. Two enumerators share DoNext and
 * DoSkip over the subclass's EnumCount and EnumItem; they differ only in where the position lives.
 * The nested XEnumVARIANT moves the collection's own m_nPosition and borrows its reference count.
 * CWalk, made by GetNewEnum, keeps a private position and its own count, and holds the collection
 * through one reference. Every step runs through DualCall with the collection as target, so either
 * form follows the collection's dual-method rules.
 */
#include "platform/automation/collection.h"

#include <atomic>

// One client's walk: its own position over the collection, which it keeps alive.
class CAutoCollection::CWalk final : public IEnumVARIANT {
public:
    // Takes one collection reference for the walk's whole life and gives it back in the
    // destructor, so the collection outlives every walk.
    CWalk(CAutoCollection* owner, LONG position) : m_pOwner(owner), m_nPosition(position) {
        m_pOwner->ExternalAddRef();
    }
    CWalk(const CWalk&) = delete;
    CWalk& operator=(const CWalk&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IEnumVARIANT) return E_NOINTERFACE;
        *ppv = static_cast<IEnumVARIANT*>(this);
        AddRef();
        return S_OK;
    }
    // The walk's count is separate from the collection's: it starts at 1 for the creator, and the
    // walk deletes itself when it reaches 0.
    ULONG AddRef() override { return ++m_nRefs; }
    ULONG Release() override {
        const ULONG left = --m_nRefs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) override {
        return DualCall(m_pOwner, IID_IEnumVARIANT,
                        [&] { return m_pOwner->DoNext(m_nPosition, celt, rgVar, pCeltFetched); });
    }
    HRESULT Skip(ULONG celt) override {
        return DualCall(m_pOwner, IID_IEnumVARIANT, [&] { return m_pOwner->DoSkip(m_nPosition, celt); });
    }
    HRESULT Reset() override {
        return DualCall(m_pOwner, IID_IEnumVARIANT, [&] { m_nPosition = 0; });
    }
    // The copy starts where this walk stands, then moves on its own and holds its own collection
    // reference.
    HRESULT Clone(IEnumVARIANT** ppEnum) override {
        if (ppEnum == nullptr) return E_POINTER;
        *ppEnum = new CWalk(m_pOwner, m_nPosition);
        return S_OK;
    }

private:
    ~CWalk() { m_pOwner->ExternalRelease(); }

    CAutoCollection* m_pOwner;
    LONG m_nPosition;
    std::atomic<ULONG> m_nRefs{1};
};

IUnknown* CAutoCollection::GetInterface(REFIID iid) {
    if (iid == IID_IEnumVARIANT) return &m_xEnumVARIANT;
    return CCmdTarget::GetInterface(iid);
}

// The constructor's first reference goes to the caller; position 0 means a new walk starts at the
// first element whatever the collection's own position is.
IUnknown* CAutoCollection::GetNewEnum() {
    return new CWalk(this, 0);
}

// VT_I2 narrows the index to 16 bits before the bounds check; a failed conversion surfaces as
// VariantChangeType's HRESULT.
SHORT CAutoCollection::GetItemIndex(const VARIANT& index) {
    COleVariant v;
    HRESULT hr = VariantChangeType(&v, &index, 0, VT_I2);
    if (FAILED(hr)) AfxThrowOleException(hr);
    CheckItemIndex(v.iVal);
    return v.iVal;
}

void CAutoCollection::CheckItemIndex(LONG index) {
    if (index < 0 || index >= EnumCount())
        AfxThrowOleDispatchException(AFX_COLLECTION_BOUNDS_CODE, AFX_COLLECTION_BOUNDS_STRING);
}

CAutoCollection* CAutoCollection::EnumClone() {
    AfxThrowOleException(E_NOTIMPL);
}

HRESULT CAutoCollection::DoNext(LONG& position, ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) {
    // More than one item needs somewhere to report how many came; every slot is emptied before any
    // is filled.
    if (celt > 1 && pCeltFetched == nullptr) return E_INVALIDARG;
    if (pCeltFetched != nullptr) *pCeltFetched = 0;
    if (celt > 0 && rgVar == nullptr) return E_POINTER;
    for (ULONG i = 0; i < celt; ++i) VariantInit(&rgVar[i]);
    ULONG fetched = 0;
    try {
        // Stops at the end: with 3 elements, position 2 and celt 2, one item is fetched, the
        // position ends at 3 and S_FALSE is returned.
        while (fetched < celt && position < EnumCount()) {
            EnumItem(position, &rgVar[fetched]);
            ++position;
            ++fetched;
        }
    } catch (...) {
        // Nothing handed out on failure.
        for (ULONG i = 0; i < fetched; ++i) VariantClear(&rgVar[i]);
        // Rewinds by the items just cleared, so a failed call leaves the position where it began.
        position -= static_cast<LONG>(fetched);
        throw;
    }
    if (pCeltFetched != nullptr) *pCeltFetched = fetched;
    return fetched == celt ? S_OK : S_FALSE;
}

HRESULT CAutoCollection::DoSkip(LONG& position, ULONG celt) {
    LONG count = EnumCount();
    // Never skips past the end: with count 5, position 3 and celt 4, left is 2, the position ends
    // at 5 and S_FALSE reports the short skip.
    ULONG left = position < count ? static_cast<ULONG>(count - position) : 0;
    ULONG n = celt < left ? celt : left;
    position += static_cast<LONG>(n);
    return n == celt ? S_OK : S_FALSE;
}

HRESULT CAutoCollection::DoClone(IEnumVARIANT** ppEnum) {
    if (ppEnum == nullptr) return E_POINTER;
    *ppEnum = nullptr;
    // The base EnumClone throws instead of returning; an override returns a collection with one
    // reference for the caller.
    CAutoCollection* clone = EnumClone();
    if (clone == nullptr) return E_OUTOFMEMORY;
    clone->m_nPosition = m_nPosition;
    *ppEnum = &clone->m_xEnumVARIANT;  // the clone's first reference goes to the caller
    return S_OK;
}

// Shares the collection's count and interface map, so this interface lives exactly as long as the
// collection.
HRESULT CAutoCollection::XEnumVARIANT::QueryInterface(REFIID riid, void** ppv) {
    return m_pOwner->ExternalQueryInterface(riid, ppv);
}
ULONG CAutoCollection::XEnumVARIANT::AddRef() {
    return m_pOwner->ExternalAddRef();
}
ULONG CAutoCollection::XEnumVARIANT::Release() {
    return m_pOwner->ExternalRelease();
}

// Moves the collection's single m_nPosition, so every client holding this interface moves the same
// cursor.
HRESULT CAutoCollection::XEnumVARIANT::Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) {
    return DualCall(m_pOwner, IID_IEnumVARIANT,
                    [&] { return m_pOwner->DoNext(m_pOwner->m_nPosition, celt, rgVar, pCeltFetched); });
}
HRESULT CAutoCollection::XEnumVARIANT::Skip(ULONG celt) {
    return DualCall(m_pOwner, IID_IEnumVARIANT,
                    [&] { return m_pOwner->DoSkip(m_pOwner->m_nPosition, celt); });
}
HRESULT CAutoCollection::XEnumVARIANT::Reset() {
    return DualCall(m_pOwner, IID_IEnumVARIANT, [&] { m_pOwner->m_nPosition = 0; });
}
HRESULT CAutoCollection::XEnumVARIANT::Clone(IEnumVARIANT** ppEnum) {
    return DualCall(m_pOwner, IID_IEnumVARIANT, [&] { return m_pOwner->DoClone(ppEnum); });
}

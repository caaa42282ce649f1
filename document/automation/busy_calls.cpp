#include "document/automation/busy_calls.h"

#include "document/automation/application_automation.h"
#include "document/automation/documents_collection.h"
#include "document/core/document_automation.h"

namespace {

struct CRefusedMember {
    const IID* object;
    const char16_t* name;
    WORD flags;  // any of these
};

constexpr CRefusedMember kRefused[] = {
    {&IID_IApplication, u"Quit", DISPATCH_METHOD},
    {&IID_IDocuments, u"Add", DISPATCH_METHOD},
    {&IID_IDocuments, u"Open", DISPATCH_METHOD},
    {&IID_IDocuments, u"Close", DISPATCH_METHOD},
    {&IID_IDocument, u"Close", DISPATCH_METHOD},
    {&IID_IDocument, u"XML", DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF},
};

bool IsObjectOf(IDispatch* object, const IID& iid) {
    void* itf = nullptr;
    if (FAILED(object->QueryInterface(iid, &itf)) || itf == nullptr) return false;
    static_cast<IUnknown*>(itf)->Release();
    return true;
}

}  // namespace

bool ClosesOrOpensDocuments(IDispatch* object, DISPID member, WORD flags) {
    if (object == nullptr) return false;
    for (const CRefusedMember& refused : kRefused) {
        if ((flags & refused.flags) == 0 || !IsObjectOf(object, *refused.object)) continue;
        WString name(refused.name);
        LPOLESTR names[1] = {name.data()};
        DISPID id = DISPID_UNKNOWN;
        if (SUCCEEDED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)) && id == member)
            return true;
    }
    return false;
}

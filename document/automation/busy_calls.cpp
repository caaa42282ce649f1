#include "document/automation/busy_calls.h"

#include "platform/text.h"

namespace {

// By name on whichever object offers them: no object has a method of one of these names that only
// reads. The address browser edits and deletes addresses; an activated window takes the user's
// place in it.
constexpr const char16_t* kChangingMethods[] = {
    u"Add",   u"AddDialog", u"Delete", u"Save",       u"SaveAs",       u"Close",
    u"Open",  u"Quit",      u"BindColumn", u"ResetColumns", u"BrowseDialog", u"Activate",
};

}  // namespace

bool ChangesOrClosesDocuments(IDispatch* object, DISPID member, WORD flags) {
    if (object == nullptr) return false;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return true;
    // Whatever the flags: a method answers a call made as a property read too.
    for (const char16_t* method : kChangingMethods) {
        WString name(method);
        LPOLESTR names[1] = {name.data()};
        DISPID id = DISPID_UNKNOWN;
        if (SUCCEEDED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)) && id == member)
            return true;
    }
    return false;
}

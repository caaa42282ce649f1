// The address operations that involve the user: new, edit with its rename, delete by object.
#include "document/core/sheep_doc.h"
#include "platform/host.h"
#include "platform/strings.h"

namespace {
constexpr unsigned IDS_UPDATE_HISTORY = 55;
constexpr unsigned IDS_REPLACEMENTS_MADE = 56;
constexpr unsigned IDS_NAME_IN_USE = 54;
constexpr int32_t PARAMETER_ADDRESS = 2;
}  // namespace

// Compares stored object pointers, not names, so it finds the key an address is filed under even
// after its display name has changed. A null or unfiled address returns false and leaves *key
// untouched.
bool CSheepDoc::FindAddressKey(const CAddress* address, WString* key) const {
    if (!address) return false;
    for (const auto& [name, filed] : m_stores.Addresses()) {
        if (filed.Get() == address) {
            *key = name;
            return true;
        }
    }
    return false;
}

// Without an address book the type stays local and no dialog appears. With a book, a missing
// dialog interface or a cancelled choice returns null before any object is made. After a confirmed
// edit, the object is filed under its display name.
CAddress* CSheepDoc::NewAddress(long parentHandle, CDocView* sender) {
    int type = CAddress::typeLocal;
    if (GetAddressBook()) {
        IAddressDialogs* dialogs = GetAddressDialogs();
        if (!dialogs || !dialogs->ChooseAddressType(parentHandle, &type)) return nullptr;
    }
    // Adopt takes over the first reference of the new object. The local reference is released on
    // return, so the returned pointer does not own the object.
    CRefPtr<CAddress> address;
    if (type == CAddress::typeMAPI)
        address = CRefPtr<CAddress>::Adopt(new CMAPIAddress);
    else
        address = CRefPtr<CAddress>::Adopt(new CLocalAddress);
    // A cancelled edit files nothing, and the object goes with the local reference.
    if (address->EditNew(parentHandle, this) != IDOK) return nullptr;
    if (!m_stores.ReplaceAddress(address->GetDisplayName(), address)) return nullptr;
    // Views hear of the address only after the store has accepted it.
    UpdateAllViews(sender, HINT_ADDRESS_ADDED, address.Get());
    return address.Get();
}

// Works like NewAddress, minus the type choice. The name only seeds the dialog: the entry is filed
// under the display name left after editing, which may differ from name.
CAddress* CSheepDoc::NewLocalAddress(long parentHandle, const WString& name, CDocView* sender) {
    CRefPtr<CAddress> address = CRefPtr<CAddress>::Adopt(new CLocalAddress(name));
    if (address->EditNew(parentHandle, this) != IDOK) return nullptr;
    if (!m_stores.ReplaceAddress(address->GetDisplayName(), address)) return nullptr;
    UpdateAllViews(sender, HINT_ADDRESS_ADDED, address.Get());
    return address.Get();
}

bool CSheepDoc::EditAddress(CAddress* address, long parentHandle, CDocView* sender, bool askRename) {
    if (!address) return false;
    // Held while its window is up: whatever goes meanwhile, the window writes into no freed address.
    const CRefPtr<CAddress> held(address);
    // Taken before the edit, because afterwards the object only reports its new name.
    const WString oldName = address->GetDisplayName();
    // A local address has refused already; a book's entry was edited in the book, not here.
    if (address->Edit(parentHandle, this) != IDOK || address->RemovedWhileEdited()) return false;
    const WString newName = address->GetDisplayName();
    WString key;
    // The rename is offered only if it was asked for, the name changed, the address is filed, and
    // its key differs from the new name. Example: key "Smith", renamed "Smithson", so the user is
    // asked. The key, not oldName, is what moves and what the events hold.
    if (askRename && newName != oldName && FindAddressKey(address, &key) && key != newName &&
        CvlMessageBox(IDS_UPDATE_HISTORY, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // Another address filed under the new name would be dropped by the move: keep both.
        if (m_stores.LookupAddress(newName)) {
            CvlMessageBox(IDS_NAME_IN_USE, MB_OK | MB_ICONEXCLAMATION);
        } else {
            m_stores.RenameAddress(key, newName);
            // Every address parameter: the first of the movement events and those of list events.
            const std::map<WString, WString> rename{{key, newName}};
            // The one-pair map maps the old key to the new name. The sum counts replacements in
            // both parameter sets.
            const int count = ReplaceParameterValues(rename, PARAMETER_ADDRESS, 0) +
                              ReplaceParameterValues(rename, PARAMETER_ADDRESS, -1);
            CvlMessage msg;
            msg.stringId = IDS_REPLACEMENTS_MADE;
            msg.helpId = CVL_HELP_FROM_ID;
            // The loaded string is the format, and the count fills its placeholder.
            msg.text = FormatW(WToUtf8(LoadCvlString(IDS_REPLACEMENTS_MADE)).c_str(), count);
            CvlShowMessage(msg);
        }
    }
    // Marked modified even without a rename, since the confirmed edit changed the object itself.
    SetModifiedFlag();
    UpdateAllViews(sender, HINT_ADDRESS, address);
    return true;
}

// Only a refresh returning 1 with a non-empty new name that is not already filed moves an entry.
// Views get the reload hint even when nothing moved.
void CSheepDoc::RefreshMAPIAddresses() {
    std::map<WString, WString> renames;
    // The map changes below: walk a copy.
    const std::map<WString, CRefPtr<CAddress>> addresses = m_stores.Addresses();
    for (const auto& [key, address] : addresses) {
        if (address->GetType() != CAddress::typeMAPI) continue;
        WString newName;
        // A name already in use keeps the other entry. This address stays under its old key, and
        // its events keep the old name.
        if (address->RefreshName(key, &newName) != 1 || newName.empty() || m_stores.LookupAddress(newName))
            continue;
        m_stores.RenameAddress(key, newName);
        address->SetID(newName);
        // Collected so all renames rewrite the event parameters in one pass, after the walk.
        renames[key] = newName;
    }
    if (!renames.empty()) {
        ReplaceParameterValues(renames, PARAMETER_ADDRESS, 0);
        SetModifiedFlag();
    }
    UpdateAllViews(nullptr, HINT_ADDRESS_RELOADED);
}

// The raw pointer is read before the move, because address is empty afterwards.
bool CSheepDoc::ReplaceAddress(const WString& name, CRefPtr<CAddress> address) {
    CAddress* filed = address.Get();
    if (!m_stores.ReplaceAddress(name, std::move(address))) return false;
    UpdateAllViews(nullptr, HINT_ADDRESS, filed);
    return true;
}

// A lookup by object, then a delete by key. It returns false if the address is unfiled or the
// delete fails, and it notifies no views.
bool CSheepDoc::DeleteAddressObject(const CAddress* address) {
    WString key;
    return FindAddressKey(address, &key) && m_stores.DeleteAddress(key);
}

/*
 * Keeps the flock: animals sorted by tattoo ignoring case, an ear tag index, a map from electronic
 * ID to tattoo, the current animal by index and key, and the Back/Forward history. Additions,
 * removals and replacements follow the same steps so that these stay in step. Each one files or
 * unfiles the indexes, shifts the current index and history, marks removed animals and detaches
 * them, sets the modified flag and updates the views. CImportUndo snapshots this state before an
 * import and swaps it back. The rest passes calls on to the stores, the breed plug-in and the
 * shell.
 */
#include "document/core/sheep_doc.h"

#include <algorithm>
#include <stdexcept>

#include "document/core/doc_commands.h"
#include "document/core/midpoint_search.h"
#include "platform/host.h"
#include "platform/message_help.h"
#include "records/electronic_id.h"
#include "records/event.h"
#include "records/record_interfaces.h"
#include "records/sheep.h"

namespace {

constexpr unsigned IDS_OVERWRITE_SHEEP = 1040;
CVL_MESSAGE_HELP(IDS_OVERWRITE_SHEEP);
constexpr unsigned IDS_UPDATING_PARAMETERS = 52;
const char16_t kDefaultEartagTemplate[] = u"{nnn}";

WString EarTagKey(const CSheep& sheep) {
    return CEarTagIndex::MakeKey(sheep.GetEartagColour(), sheep.GetEartagNumber());
}

}  // namespace

CSheepDoc::CSheepDoc() {
    RegisterDocumentClipboardFormats();
    // A new document starts with the default ear tag template; DeleteContents puts it back.
    m_farmDetails[FARM_EARTAG_TEMPLATE] = kDefaultEartagTemplate;
}

CSheepDoc::~CSheepDoc() {
    // Animals still referenced elsewhere must not point back at the destroyed document.
    for (auto& sheep : m_flock) sheep->SetDocument(nullptr);
    m_flock.clear();
    UnloadBreedPlugIn();
}

// ---- views ------------------------------------------------------------------------------------------

void CSheepDoc::AddView(CDocView* view) {
    // Null and duplicate views are ignored, so each view is updated once.
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
}

void CSheepDoc::RemoveView(CDocView* view) {
    std::erase(m_views, view);
}

void CSheepDoc::UpdateAllViews(CDocView* sender, uint32_t hint, CObject* hintObject) {
    // A view may close itself on an update: walk a copy.
    std::vector<CDocView*> views = m_views;
    // A view removed by an earlier update in this walk is skipped, as is the sender.
    for (CDocView* view : views)
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->OnUpdate(sender, hint, hintObject);
}

// ---- queries ----------------------------------------------------------------------------------------

CSheep* CSheepDoc::GetSheepAt(int index) const {
    // -1 means no animal and gives null; any other index outside the flock throws.
    if (index == -1) return nullptr;
    if (index < 0 || index >= GetSheepCount()) throw std::invalid_argument("no animal at that index");
    return m_flock[size_t(index)].Get();
}

bool CSheepDoc::FindSheepIndex(const WString& key, int* index) const {
    // An import or a download adds animals mostly in key order: past the last, no search is needed.
    if (!m_flock.empty() && CompareNoCase(key, m_flock.back()->GetTattoo()) > 0) {
        *index = GetSheepCount();
        return false;
    }
    CCvlWaitCursor wait;
    // The probe compares the key with animal i. Taking r.cmp as that comparison at r.mid, a miss
    // gives the insertion point: for flock {A, C, E} and key D, a last probe at E (cmp < 0) gives
    // 2, and one at C (cmp > 0) gives 1 + 1 = 2.
    CMidpointResult r = MidpointSearch(
        GetSheepCount(), [&](int i) { return CompareNoCase(key, m_flock[size_t(i)]->GetTattoo()); });
    *index = r.found || r.cmp <= 0 ? r.mid : r.mid + 1;
    return r.found;
}

CSheep* CSheepDoc::FindSheep(const WString& key, int* index) const {
    int at = 0;
    bool found = FindSheepIndex(key, &at);
    // A miss still reports the insertion point through index.
    if (index) *index = at;
    return found ? m_flock[size_t(at)].Get() : nullptr;
}

CSheep* CSheepDoc::FindSheep(const WString& key) const {
    return FindSheep(key, nullptr);
}

bool CSheepDoc::FindEarTagRange(const WString& colour, const WString& number, int* first, int* count) const {
    return m_earTags.FindRange(CEarTagIndex::MakeKey(colour, number), first, count);
}

bool CSheepDoc::GetEarTagNames(const WString& colour, const WString& number,
                               std::vector<WString>* names) const {
    // Cleared first, so a miss leaves an empty list.
    names->clear();
    int first = 0, count = 0;
    if (!FindEarTagRange(colour, number, &first, &count)) return false;
    // The entries of one ear tag lie together in the index, and first and count span them.
    for (int i = first; i < first + count; ++i) names->push_back(m_earTags.Entries()[size_t(i)].m_strTattoo);
    return true;
}

bool CSheepDoc::LookupTattooByEID(uint64_t eid, WString* tattoo) const {
    auto it = m_eidMap.find(eid);
    if (it == m_eidMap.end()) return false;
    *tattoo = it->second;
    return true;
}

bool CSheepDoc::IsEIDHeldByOther(uint64_t eid, const WString& key, WString* holder) const {
    // EID 0 means none and is never held.
    if (eid == 0) return false;
    WString tattoo;
    if (!LookupTattooByEID(eid, &tattoo) || EqualsNoCase(tattoo, key)) return false;
    // An entry left by an animal that was made but never filed names nobody.
    const CSheep* other = FindSheep(tattoo);
    // The map entry counts only when that animal still wears the EID.
    if (other == nullptr || other->GetElectronicID() != eid) return false;
    if (holder) *holder = tattoo;
    return true;
}

// ---- changes ----------------------------------------------------------------------------------------

void CSheepDoc::InsertAt(int index, CSheep* sheep) {
    // The caller's reference is taken only once the slot is there: an insertion that runs out of
    // memory leaves it with the caller.
    m_flock.insert(m_flock.begin() + index, CRefPtr<CSheep>());
    m_flock[size_t(index)] = CRefPtr<CSheep>::Adopt(sheep);
    ShiftForInsertion(index);
}

void CSheepDoc::ShiftForInsertion(int index) {
    // The current index and the history entries at or behind the new slot move up one, so they
    // still name the same animals.
    if (m_nCurrent >= index) ++m_nCurrent;
    m_history.OnInserted(index);
}

void CSheepDoc::DropEIDHeldByOther(CSheep* sheep) {
    if (WString holder; IsEIDHeldByOther(sheep->GetElectronicID(), sheep->GetTattoo(), &holder)) {
        // Kept for TellDroppedEIDs with the holder's tattoo; the animal then loses the EID, so
        // that the map keeps one animal per EID.
        m_droppedEIDs.push_back({sheep->GetTattoo(), sheep->GetElectronicID(), holder});
        sheep->StoreElectronicID(0);
    }
}

void CSheepDoc::FileAdded(CSheep* sheep, bool earTagFiled) {
    FileSheep(sheep, earTagFiled);
    // While a CDroppedEIDReport is open (m_nEIDReports above zero), the message waits for the last
    // one to end, so a paste or import shows a single list.
    if (m_nEIDReports == 0) TellDroppedEIDs();
}

void CSheepDoc::FileSheep(CSheep* sheep, bool earTagFiled) {
    // earTagFiled: ReplaceSheep left the entry in place, so it must not be inserted twice.
    if (!earTagFiled) m_earTags.Insert(EarTagKey(*sheep), sheep->GetTattoo());
    // The last animal filed under an EID holds the map entry.
    if (sheep->GetElectronicID() != 0) m_eidMap[sheep->GetElectronicID()] = sheep->GetTattoo();
}

void CSheepDoc::SetCurrent(int index) {
    // Any out-of-range index, -1 included, clears both the current index and its key.
    if (index < 0 || index >= GetSheepCount()) {
        m_nCurrent = -1;
        m_strCurrent.clear();
        return;
    }
    m_nCurrent = index;
    m_strCurrent = m_flock[size_t(index)]->GetTattoo();
}

void CSheepDoc::RecordCurrent() {
    // Only a real current animal enters the history.
    if (m_nCurrent != -1) m_history.Record(m_nCurrent);
}

namespace {

// What an animal holds that an overwrite takes with it, in words: "6 events, her lambing record, ...".
WString WhatTheAnimalHolds(const CSheep& sheep) {
    std::vector<WString> parts;
    const auto counted = [&parts](int n, const char* one, const char* many) {
        // A count of one is written in words and a larger one as a number; zero adds nothing.
        if (n > 0) parts.push_back(n == 1 ? Utf8ToW(one) : FormatW("%d %s", n, many));
    };
    counted(sheep.GetEventCount(), "1 event", "events");
    counted(sheep.GetLambingCount(), "1 lambing record", "lambing records");
    counted(sheep.GetTuppingCount(), "1 tupping record", "tupping records");
    if (!sheep.GetEartagColour().empty() || !sheep.GetEartagNumber().empty())
        parts.push_back(u"its ear tag " + sheep.GetEartagColour() +
                        (sheep.GetEartagColour().empty() ? u"" : u" ") + sheep.GetEartagNumber());
    if (sheep.GetElectronicID() != 0) parts.push_back(u"its electronic ID " + FormatElectronicID(sheep.GetElectronicID()));
    if (!sheep.GetName().empty()) parts.push_back(u"its name " + sheep.GetName());
    if (!sheep.GetComments().empty()) parts.push_back(u"its comments");
    if (parts.empty()) return u"It holds nothing but its tattoo.";
    // Six events, one lambing record and ear tag Red 12 read: Yes replaces it with all it holds: 6
    // events, 1 lambing record and its ear tag Red 12.
    WString text = u"Yes replaces it with all it holds: ";
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? u"" : i + 1 == parts.size() ? u" and " : u", ") + parts[i];
    return text + u".";
}

}  // namespace

int CSheepDoc::AskOverwrite(const CSheep& existing, const WString& key) {
    CvlMessage question;
    question.stringId = IDS_OVERWRITE_SHEEP;
    question.args = {key, m_strTitle};
    // The formatted question is followed by what a Yes would discard.
    question.text = FormatCvlString(IDS_OVERWRITE_SHEEP, question.args) + u"\n\n" + WhatTheAnimalHolds(existing);
    question.type = MB_YESNO | MB_ICONQUESTION | MB_HELP;
    question.helpId = CVL_HELP_FROM_ID;
    return CvlShowMessage(question);
}

int CSheepDoc::AddSheep(CSheep* sheep, bool makeCurrent) {
    IFlockDocument* previousOwner = sheep->GetDocument();
    // Attached before the look-up and the overwrite question; CGiveBack restores the earlier owner
    // on any return or exception until the animal is filed.
    sheep->SetDocument(this);
    // Until the animal is in the flock, leaving (kept out or out of memory) gives it back its owner.
    struct CGiveBack {
        CSheep* sheep;
        IFlockDocument* owner;
        bool added = false;
        ~CGiveBack() {
            if (!added) sheep->SetDocument(owner);
        }
    } giveBack{sheep, previousOwner};
    const WString& key = sheep->GetTattoo();
    int index = 0;
    if (FindSheepIndex(key, &index)) {
        CSheep* existing = m_flock[size_t(index)].Get();
        // No keeps the existing animal, and the caller still holds the new one's reference.
        if (AskOverwrite(*existing, key) != IDYES) {
            // The new animal may have filed its EID under the existing key while it was being made;
            // the map goes back to naming only what the flock holds.
            uint64_t eid = sheep->GetElectronicID();
            auto it = eid ? m_eidMap.find(eid) : m_eidMap.end();
            if (it != m_eidMap.end() && EqualsNoCase(it->second, key)) {
                // When the existing animal wears the same EID, the entry gets its exact tattoo
                // back; otherwise the entry goes.
                if (existing->GetElectronicID() == eid)
                    it->second = existing->GetTattoo();
                else
                    m_eidMap.erase(it);
            }
            return -1;
        }
        // Yes deletes the existing animal first, and the insertion point is looked up again in the
        // flock without it.
        DeleteSheep(index);
        FindSheepIndex(key, &index);
    }
    // An EID new to the flock (most of a large import's) is filed in the one look-up that finds it new.
    const uint64_t eid = sheep->GetElectronicID();
    // try_emplace files the EID only when no entry exists yet, so a single look-up both tests and
    // files it.
    const bool newEID = eid != 0 && m_eidMap.try_emplace(eid, key).second;
    // An EID whose entry names another animal that really wears it is taken off the new animal; an
    // entry naming this key is left alone.
    if (!newEID) DropEIDHeldByOther(sheep);
    try {
        InsertAt(index, sheep);
    } catch (...) {
        // Removes the entry filed above, so the map names nothing outside the flock.
        if (newEID) m_eidMap.erase(eid);
        throw;
    }
    try {
        FileAdded(sheep);
    } catch (...) {
        // Not added after all: the animal and its reference go back to the caller, the flock is as
        // it was without it (an import's undo brings back an animal it replaced). The slot goes
        // first: unfiling may itself run out of memory, and the caller's reference must not stay
        // in the flock.
        m_flock[size_t(index)].Detach();
        m_flock.erase(m_flock.begin() + index);
        // History entries that InsertAt moved up move back down.
        m_history.OnRemoved(index);
        if (m_nCurrent > index) --m_nCurrent;
        if (newEID) m_eidMap.erase(eid);
        UnfileSheep(*sheep, false);
        throw;
    }
    // From here the animal stays with this document.
    giveBack.added = true;
    if (makeCurrent) {
        // The animal that was current enters the history before the new one takes its place.
        RecordCurrent();
        SetCurrent(index);
        UpdateAllViews(nullptr, HINT_SHEEP, sheep);
    }
    SetModifiedFlag();
    // The new animal's position; -1 above means the user kept the existing animal.
    return index;
}

// Snapshots the flock's containers, the current key and the modified flag as they stand before the
// import.
CImportUndo::CImportUndo(CSheepDoc& doc)
    : m_doc(doc),
      m_flock(doc.m_flock),
      m_earTags(doc.m_earTags),
      m_eidMap(doc.m_eidMap),
      m_addresses(doc.m_stores.AddressMap()),
      m_farmDetails(doc.m_farmDetails),
      m_strCurrent(doc.m_strCurrent),
      m_bModified(doc.IsModified()) {}

void CImportUndo::TakeBack() {
    CSheepDoc& doc = m_doc;
    // Swaps only: where memory ran out, nothing here may ask for more. What the import made goes
    // as removed; what it replaced, marked removed then, is filed again and answers as before.
    for (const CRefPtr<CSheep>& sheep : doc.m_flock) {
        // Animals in the flock now are the import's: they are detached and marked removed before
        // the swap.
        sheep->SetDocument(nullptr);
        sheep->MarkRemoved(true);
    }
    doc.m_flock.swap(m_flock);
    for (const CRefPtr<CSheep>& sheep : doc.m_flock) {
        sheep->SetDocument(&doc);
        sheep->MarkRemoved(false);
    }
    std::swap(doc.m_earTags, m_earTags);
    doc.m_eidMap.swap(m_eidMap);
    // Addresses that came with the import are marked detached, and the earlier ones are attached
    // again.
    for (const auto& [name, address] : doc.m_stores.AddressMap())
        if (address) address->MarkDetached();
    doc.m_stores.AddressMap().swap(m_addresses);
    for (const auto& [name, address] : doc.m_stores.AddressMap())
        if (address) address->MarkAttached();
    doc.m_farmDetails.swap(m_farmDetails);
    doc.m_droppedEIDs.clear();
    // Indexes in the history would no longer match the restored flock.
    doc.m_history.Clear();
    int current = -1;
    // The current animal is found again by its key; when it is gone there is none.
    if (!m_strCurrent.empty() && doc.FindSheepIndex(m_strCurrent, &current)) {
        doc.m_nCurrent = current;
        doc.m_strCurrent.swap(m_strCurrent);
    } else {
        doc.m_nCurrent = -1;
        doc.m_strCurrent.clear();
    }
    doc.SetModifiedFlag(m_bModified);
    // What the import made goes now, before the views ask for memory.
    std::vector<CRefPtr<CSheep>>().swap(m_flock);
    m_earTags.Clear();
    m_eidMap.clear();
    m_addresses.clear();
    // Every view redraws the flock and the current animal.
    doc.UpdateAllViews(nullptr, HINT_SHEEP_SET | HINT_SHEEP | HINT_CURRENT);
}

void CSheepDoc::UnfileSheep(const CSheep& sheep, bool searchOthers, bool keepEarTag) {
    // Only the entry that names this animal goes: another animal may have filed the same EID since.
    uint64_t eid = sheep.GetElectronicID();
    auto it = eid ? m_eidMap.find(eid) : m_eidMap.end();
    if (it != m_eidMap.end() && EqualsNoCase(it->second, sheep.GetTattoo())) {
        m_eidMap.erase(it);
        // A file written before EIDs were kept to one animal may give the same EID to another.
        if (searchOthers)
            for (const auto& other : m_flock)
                if (other.Get() != &sheep && other->GetElectronicID() == eid) {
                    // The first other animal in flock order that wears the EID takes over the
                    // entry.
                    m_eidMap[eid] = other->GetTattoo();
                    break;
                }
    }
    // keepEarTag leaves the entry where it is, for ReplaceSheep to reuse.
    if (!keepEarTag) m_earTags.Remove(EarTagKey(sheep), sheep.GetTattoo());
}

CRefPtr<CSheep> CSheepDoc::TakeOut(int index, bool searchOthers, int* previous, bool keepEarTag) {
    // previous is the current index as it will be once the slot is gone: current 5 with slot 2
    // removed gives 4, and the removed animal itself gives -1.
    UnfileSheep(*m_flock[size_t(index)], searchOthers, keepEarTag);
    *previous = m_nCurrent == index ? -1 : (m_nCurrent > index ? m_nCurrent - 1 : m_nCurrent);
    // Moved out, leaving a null slot that the caller erases or refills.
    return std::move(m_flock[size_t(index)]);
}

void CSheepDoc::FinishRemoval(int index, int previous, CRefPtr<CSheep> removed, bool slotKept) {
    // History entries for this index leave and those behind it move down, even when the slot is
    // kept; ReplaceSheep's ShiftForInsertion moves them up again.
    m_history.OnRemoved(index);
    // Whoever still holds it (a script, a window) finds it gone, and its events, lambings and
    // tuppings with it.
    removed->MarkRemoved(true);
    removed->SetDocument(nullptr);
    // Drops the reference the flock held.
    removed.Reset();

    // A kept slot still counts, so with it a count of one means no other animal is left.
    if (GetSheepCount() == (slotKept ? 1 : 0)) {
        SetCurrent(-1);
    } else {
        // The old current animal, in the new numbering, enters the history before its neighbour
        // becomes current.
        if (previous != -1) m_history.Record(previous);
        // The one before the gap, else the one after it; a kept slot still stands between them.
        const int next = index > 0 ? index - 1 : 0;
        SetCurrent(slotKept && next >= index ? next + 1 : next);
        // With a kept slot, m_nCurrent stays in the numbering without the slot, and ReplaceSheep's
        // ShiftForInsertion then adds one. Replacing index 0 of three animals sets the key of slot
        // 1, and m_nCurrent goes from 0 to 1.
        m_nCurrent = next;
    }
    SetModifiedFlag();
    UpdateAllViews(nullptr, HINT_SHEEP, nullptr);
}

void CSheepDoc::DeleteSheep(int index) {
    // Out-of-range indexes throw inside GetSheepAt; -1 gives null and throws here.
    if (!GetSheepAt(index)) throw std::invalid_argument("no animal at that index");
    int previous = -1;
    // Another animal that wears the same EID takes over its map entry.
    CRefPtr<CSheep> removed = TakeOut(index, true, &previous);
    m_flock.erase(m_flock.begin() + index);
    m_flock.shrink_to_fit();
    FinishRemoval(index, previous, std::move(removed), false);
}

void CSheepDoc::ReplaceSheep(int index, CSheep* sheep, bool eidNotShared) {
    CSheep* old = GetSheepAt(index);
    // The replacement must have the same key, compared ignoring case.
    if (!old || !EqualsNoCase(old->GetTattoo(), sheep->GetTattoo()))
        throw std::invalid_argument("the new animal does not take that place");
    // A deletion and an addition under the same key, without closing the gap the new animal fills.
    // The same tattoo under the same ear tag, last of those wearing it, keeps its entry where it is:
    // filed again it would come back to that place, after moving every entry behind it twice.
    const WString earTag = EarTagKey(*old);
    int first = 0, count = 0;
    // The entry is kept only when the ear tag key is not empty, the tattoo is exactly the same,
    // the tag is unchanged and the old entry is last in that tag's range.
    const bool keepEarTag = !earTag.empty() && old->GetTattoo() == sheep->GetTattoo() &&
                            EarTagKey(*sheep) == earTag && m_earTags.FindRange(earTag, &first, &count) &&
                            m_earTags.Entries()[size_t(first + count - 1)].m_strTattoo == old->GetTattoo();
    int previous = -1;
    // eidNotShared skips the search of the flock for another animal wearing the old EID.
    CRefPtr<CSheep> removed = TakeOut(index, !eidNotShared, &previous, keepEarTag);
    // Refills the slot TakeOut emptied, so the flock never closes the gap.
    m_flock[size_t(index)] = CRefPtr<CSheep>::Adopt(sheep);
    FinishRemoval(index, previous, std::move(removed), true);

    sheep->SetDocument(this);
    // The new animal's EID is dropped, and reported, when another animal holds it.
    DropEIDHeldByOther(sheep);
    ShiftForInsertion(index);
    FileAdded(sheep, keepEarTag);
    SetModifiedFlag();
}

void CSheepDoc::UpdateEarTagIndex(CSheep* sheep, const WString& colour, const WString& number) {
    if (sheep->GetEartagColour() == colour && sheep->GetEartagNumber() == number) return;
    int index = 0;
    // Only the object actually filed under its key has index entries; any other is just given the
    // new tag.
    bool inFlock = FindSheepIndex(sheep->GetTattoo(), &index) && m_flock[size_t(index)].Get() == sheep;
    // Removed under the old tag before StoreEarTag changes what EarTagKey reads.
    if (inFlock) m_earTags.Remove(EarTagKey(*sheep), sheep->GetTattoo());
    sheep->StoreEarTag(colour, number);
    if (!inFlock) return;
    m_earTags.Insert(CEarTagIndex::MakeKey(colour, number), sheep->GetTattoo());
    SetModifiedFlag();
}

void CSheepDoc::TellDroppedEIDs() {
    if (m_droppedEIDs.empty()) return;
    WString text =
        u"These animals were added without their electronic ID, because another animal already "
        u"holds it:\n";
    constexpr size_t kListed = 20;
    // At most 20 are listed: 23 dropped give 20 lines and "... and 3 more."
    for (size_t i = 0; i < m_droppedEIDs.size() && i < kListed; ++i) {
        const DroppedEID& d = m_droppedEIDs[i];
        text += u"\n" + d.tattoo + u": " + FormatElectronicID(d.eid) + u" (" + d.holder + u")";
    }
    if (m_droppedEIDs.size() > kListed)
        text += FormatW("\n... and %zu more.", m_droppedEIDs.size() - kListed);
    // Emptied before the box shows, so each dropped EID is reported once.
    m_droppedEIDs.clear();
    CvlMessageBoxText(text, MB_OK | MB_ICONEXCLAMATION);
}

CDroppedEIDReport::~CDroppedEIDReport() {
    // Only the last open report shows the list.
    if (--m_doc.m_nEIDReports > 0) return;
    try {
        m_doc.TellDroppedEIDs();
    } catch (...) {
        // Already unwinding from a failed paste or import: its own message matters more.
    }
}

void CSheepDoc::SetEIDTattoo(uint64_t eid, const WString& tattoo) {
    m_eidMap[eid] = tattoo;
}

void CSheepDoc::RemoveEID(uint64_t eid) {
    m_eidMap.erase(eid);
}

bool CSheepDoc::StillFiles(const CSheep* sheep) const {
    // Compared by pointer: null, or another animal now filed under the same key, fails.
    if (sheep && FindSheep(sheep->GetTattoo()) == sheep) return true;
    CvlMessageBoxText(
        u"This animal was removed from the flock while it was being edited. The changes were not saved.",
        MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// ---- selection and navigation ----------------------------------------------------------------------

bool CSheepDoc::SelectSheep(const WString& key, bool update, bool recordHistory, CDocView* sender) {
    int index = 0;
    // False only for an unknown key.
    if (!FindSheepIndex(key, &index)) return false;
    return SelectSheepAt(index, update, recordHistory, sender);
}

bool CSheepDoc::SelectSheepAt(int index, bool update, bool recordHistory, CDocView* sender) {
    // The animal current before the move enters the history.
    if (recordHistory) RecordCurrent();
    SetCurrent(index);
    if (update) UpdateAllViews(sender, HINT_CURRENT, GetCurrentSheep());
    return true;
}

void CSheepDoc::OnGoBack() {
    if (!CanGoBack()) return;
    // GoBack gives the entry at the cursor and only then steps back.
    SetCurrent(m_history.GoBack());
    UpdateAllViews(nullptr, HINT_CURRENT, GetCurrentSheep());
}

void CSheepDoc::OnGoForward() {
    if (!CanGoForward()) return;
    SetCurrent(m_history.GoForward());
    UpdateAllViews(nullptr, HINT_CURRENT, GetCurrentSheep());
}

// ---- farm details -----------------------------------------------------------------------------------

WString CSheepDoc::GetDocString(uint16_t key) const {
    auto it = m_farmDetails.find(key);
    // Missing keys read as empty.
    return it == m_farmDetails.end() ? WString() : it->second;
}

void CSheepDoc::SetAttribute(uint16_t key, const WString& text) {
    // Empty text erases the key, so it reads the same as one never set.
    if (text.empty())
        m_farmDetails.erase(key);
    else
        m_farmDetails[key] = text;
}

// ---- breed plug-in ----------------------------------------------------------------------------------

int CSheepDoc::LoadBreedPlugIn(const WString& breedName, bool takeVersion) {
    return m_plugIn.Load(breedName, takeVersion);
}

void CSheepDoc::UnloadBreedPlugIn() {
    m_plugIn.Unload();
}

WString CSheepDoc::BuildTattoo(int32_t first, int32_t second, const WString& parentA,
                               const WString& parentB) {
    // Each parent's interface is held for the one call.
    CRecordInterface<ISheep> a(FindSheep(parentA), IID_ISheep);
    CRecordInterface<ISheep> b(FindSheep(parentB), IID_ISheep);
    return m_plugIn.BuildTattoo(a.Get(), b.Get(), GetDocumentDual(), first, second);
}

void CSheepDoc::BuildReportsMenu(bool alsoToolbar) {
    if (m_pReportsSite) m_plugIn.BuildReportsMenu(*m_pReportsSite, alsoToolbar);
}

int CSheepDoc::ReplaceParameterValues(const std::map<WString, WString>& oldToNew, int32_t parameterType,
                                      int32_t parameterIndex) {
    auto getCount = m_plugIn.Get<PFN_CVLGetParameterCount>("CVLGetParameterCount");
    auto getType = m_plugIn.Get<PFN_CVLGetParameterType>("CVLGetParameterType");
    CCvlHost& host = CvlGetHost();
    // Another progress already shown is not ours to step or end.
    bool progress = host.BeginProgress(IDS_UPDATING_PARAMETERS, GetSheepCount());
    int replaced = 0;
    for (auto& sheep : m_flock) {
        if (progress) host.StepProgress();
        // Without either plug-in function no event changes, but progress still advances once per
        // animal.
        if (!getCount || !getType) continue;
        for (int e = 0; e < sheep->GetEventCount(); ++e) {
            const CEventValue* event = &sheep->GetEventValue(e);
            int32_t code = int32_t(event->GetCode());
            int32_t count = int32_t(getCount(code));
            std::vector<WString> parameters = event->GetParameters();
            int changed = 0;
            auto replace = [&](size_t i) {
                // Only exact keys of oldToNew are replaced: with {Ram A: Ram B}, parameters {Ram
                // A, x} become {Ram B, x} with changed 1.
                auto it = oldToNew.find(parameters[i]);
                if (it == oldToNew.end()) return;
                parameters[i] = it->second;
                ++changed;
            };
            // A given index replaces that one parameter when the event has it and its type
            // matches. -1 applies only to events whose parameter count is -1 and whose type at -1
            // matches, and then replaces every parameter.
            if (parameterIndex >= 0) {
                if (count > parameterIndex && getType(code, parameterIndex) == parameterType &&
                    size_t(parameterIndex) < parameters.size())
                    replace(size_t(parameterIndex));
            } else if (parameterIndex == -1 && count == -1 && getType(code, -1) == parameterType) {
                for (size_t i = 0; i < parameters.size(); ++i) replace(i);
            }
            // Events with no change are left untouched, so their edit time stays.
            if (!changed) continue;
            CRefPtr<CEvent> edited = sheep->GetEventAt(e);
            edited->SetParameters(std::move(parameters));
            edited->SetEditedNow();
            replaced += changed;
        }
    }
    if (progress) host.EndProgress();
    // The document is marked modified only when something was replaced.
    if (replaced) SetModifiedFlag();
    return replaced;
}

// ---- lifecycle --------------------------------------------------------------------------------------

void CSheepDoc::DeleteContents() {
    for (auto& sheep : m_flock) {
        // Anyone still holding an animal finds it removed and detached.
        sheep->MarkRemoved(true);
        sheep->SetDocument(nullptr);
    }
    m_flock.clear();
    m_earTags.Clear();
    m_eidMap.clear();
    m_history.Clear();
    m_nCurrent = -1;
    m_strCurrent.clear();
    // The next flock must not inherit this one's address or breed.
    m_farmDetails.clear();
    m_farmDetails[FARM_EARTAG_TEMPLATE] = kDefaultEartagTemplate;
    m_stores.RemoveAll();
    UnloadBreedPlugIn();
}

// ---- stores --------------------------------------------------------------------------------------

bool CSheepDoc::GetFieldCaption(int field, WString& caption) const {
    return CDocumentStores::GetFieldCaption(field, caption, [this](int32_t flag) {
        // Only the flag's value counts; the read-only output is discarded.
        int32_t readOnly = 0;
        return GetBreedFlag(flag, &readOnly);
    });
}

int CSheepDoc::GetColumns(const std::function<void(const WString&, uint32_t)>& insertColumn) {
    return m_stores.GetColumns(
        GetExtractionCriteria().m_nType,
        [this](int32_t flag) {
            int32_t readOnly = 0;
            return GetBreedFlag(flag, &readOnly);
        },
        insertColumn);
}

void CSheepDoc::SetColumns(const CDWordArray* columns) {
    // Columns are kept per extraction type.
    m_stores.SetColumns(GetExtractionCriteria().m_nType, columns);
    UpdateAllViews(nullptr, HINT_COLUMNS);
}

void CSheepDoc::EnableExtractionMenu(BOOL grey) {
    // Without a shell the menu is left as it is.
    if (IDocumentShell* shell = m_file.m_pShell) shell->EnableExtractionMenu(grey != FALSE);
}

int CSheepDoc::CountMatchingSheep() const {
    const CCriteria& criteria = *GetCriteria();
    return int(std::count_if(m_flock.begin(), m_flock.end(),
                             [&](const CRefPtr<CSheep>& sheep) { return sheep->MatchesCriteria(criteria); }));
}

CSignetData* CSheepDoc::GetSignetAverages(const CSheep* sheep) const {
    if (!sheep) return nullptr;
    // The averages are chosen by born-on-farm, birth date and sex.
    return m_stores.GetSignetAverages(sheep->IsBornOnFarm(), sheep->GetDateofBirth(), sheep->GetSex());
}

bool CSheepDoc::LookupAddress(const WString& name, WString* displayName) const {
    CAddress* address = m_stores.LookupAddress(name);
    if (!address) return false;
    if (displayName) *displayName = address->GetDisplayName();
    return true;
}

void CSheepDoc::RebuildEarTagIndex() {
    // Filing the animals one by one in flock order gives the stable sort of their entries.
    std::vector<CEarTagHashEntry> entries;
    entries.reserve(m_flock.size());
    for (auto& sheep : m_flock) {
        WString key = EarTagKey(*sheep);
        // Animals without an ear tag key are left out of the index.
        if (!key.empty()) entries.push_back({std::move(key), sheep->GetTattoo(), -1});
    }
    m_earTags.Assign(std::move(entries));
    m_earTags.Normalize();
}

void CSheepDoc::AttachLoadedFlock(std::vector<CRefPtr<CSheep>> flock, std::vector<CEarTagHashEntry> earTags,
                                  int currentIndex) {
    // Animals of the replaced flock are detached first.
    for (auto& sheep : m_flock) sheep->SetDocument(nullptr);
    m_flock = std::move(flock);
    // Null entries go before currentIndex is applied, so it counts positions among the remaining
    // animals.
    std::erase(m_flock, nullptr);
    // The current animal is held by pointer so that it can be found again after the sort.
    CSheep* current =
        currentIndex >= 0 && currentIndex < GetSheepCount() ? m_flock[size_t(currentIndex)].Get() : nullptr;
    auto byKey = [](const CRefPtr<CSheep>& a, const CRefPtr<CSheep>& b) {
        return CompareNoCase(a->GetTattoo(), b->GetTattoo()) < 0;
    };
    // Files written elsewhere may have sorted with another comparison.
    bool sorted = std::is_sorted(m_flock.begin(), m_flock.end(), byKey);
    // stable_sort keeps animals with equal keys in file order.
    if (!sorted) std::stable_sort(m_flock.begin(), m_flock.end(), byKey);
    m_earTags.Assign(std::move(earTags));
    // A flock that was sorted again, or an inconsistent index, makes the ear tag index be rebuilt
    // from the animals.
    if (!sorted || !m_earTags.IsConsistent()) RebuildEarTagIndex();

    m_eidMap.clear();
    for (auto& sheep : m_flock) {
        sheep->SetDocument(this);
        // When animals share an EID, the later one in flock order keeps the map entry.
        if (sheep->GetElectronicID() != 0) m_eidMap[sheep->GetElectronicID()] = sheep->GetTattoo();
    }
    m_history.Clear();
    auto it = std::find_if(m_flock.begin(), m_flock.end(),
                           [&](const CRefPtr<CSheep>& s) { return s.Get() == current; });
    SetCurrent(current ? int(it - m_flock.begin()) : -1);
    // The history starts with the current animal alone.
    if (m_nCurrent != -1) m_history.Record(m_nCurrent);
}

void CSheepDoc::RunMultiEventWizard(const std::vector<WString>& names, int32_t typeFilter) {
    // Without a shell no wizard runs.
    if (IDocumentShell* shell = m_file.m_pShell) shell->RunMultiEventWizard(*this, names, typeFilter);
}

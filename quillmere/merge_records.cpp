// How each kind of record in the merge tree assesses itself, shows itself, and takes or gives up
// the records below it.
#include <algorithm>
#include <optional>

#include "document/core/sheep_doc.h"
#include "platform/archive.h"
#include "platform/strings.h"
#include "quillmere/merge_tree.h"
#include "records/address.h"
#include "records/event.h"
#include "records/lambing.h"
#include "records/sheep.h"
#include "records/signet.h"
#include "records/tupping.h"

namespace {

constexpr unsigned IDS_NAME_SEX = 8;
constexpr unsigned IDS_UNKNOWN_NAME = 9;
constexpr unsigned IDS_RAM = 10;
constexpr unsigned IDS_EWE = 11;
constexpr unsigned IDS_LAMBING_DATA = 28;
constexpr unsigned IDS_IN_LAMB = 29;
constexpr unsigned IDS_FAILED_TO_LAMB = 30;
constexpr unsigned IDS_LAMBED_ON = 31;
constexpr unsigned IDS_TUPPED = 32;
constexpr unsigned IDS_INSEMINATED = 33;
constexpr unsigned IDS_ADDRESS_CODE = 34;
constexpr unsigned IDS_SIGNET_DATA = 35;
constexpr unsigned IDS_SIGNET_KEY = 36;

WString QString(unsigned id) {
    return LoadCvlString(CvlStringTable::Quillmere, id);
}

// printf-style "%s" and "%d" in order.
WString FormatPrintf(WString format, const std::vector<WString>& args) {
    WString out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size() && (format[i + 1] == u's' || format[i + 1] == u'd')) {
            if (next < args.size()) out += args[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

WString Number(long long n) {
    return Utf8ToW(std::to_string(n));
}

COleDateTime EditedOf(const CObject* r) {
    if (auto* e = dynamic_cast<const CEvent*>(r)) return e->GetEdited();
    if (auto* l = dynamic_cast<const CEweLambingData*>(r)) return l->GetEdited();
    if (auto* t = dynamic_cast<const CRamLambingData*>(r)) return t->GetEdited();
    if (auto* a = dynamic_cast<const CAddress*>(r)) return a->GetEdited();
    if (auto* s = dynamic_cast<const CSignetData*>(r)) return s->m_dtEdited;
    if (auto* sh = dynamic_cast<const CSheep*>(r)) return sh->GetEdited();
    return COleDateTime(0.0);
}

COleDateTime CreatedOf(const CObject* r) {
    if (auto* e = dynamic_cast<const CEvent*>(r)) return e->GetCreated();
    if (auto* l = dynamic_cast<const CEweLambingData*>(r)) return l->GetCreated();
    if (auto* t = dynamic_cast<const CRamLambingData*>(r)) return t->GetCreated();
    return COleDateTime(0.0);
}

void SetEditedOf(CObject* r, const COleDateTime& edited) {
    if (auto* e = dynamic_cast<CEvent*>(r)) e->SetEdited(edited);
    if (auto* l = dynamic_cast<CEweLambingData*>(r)) l->SetEdited(edited);
    if (auto* t = dynamic_cast<CRamLambingData*>(r)) t->SetEdited(edited);
    if (auto* a = dynamic_cast<CAddress*>(r)) a->SetEdited(edited);
    if (auto* s = dynamic_cast<CSignetData*>(r)) s->m_dtEdited = edited;
}

bool SameStamp(const COleDateTime& a, const COleDateTime& b) {
    if (a.GetStatus() != b.GetStatus()) return false;
    return a.GetStatus() == COleDateTime::null || (a.GetStatus() == COleDateTime::valid && a.m_dt == b.m_dt);
}

std::vector<uint8_t> StoredForm(const CObject& record) {
    std::vector<uint8_t> bytes;
    {
        CArchive out(bytes, CArchive::store);
        out.WriteObject(&record);
    }
    return bytes;
}

// Whether two records hold the same, whenever each was last edited; their stored forms as given.
bool SameRecordContent(const CObject& mine, const std::vector<uint8_t>& mineForm, const CObject& theirs,
                       const std::vector<uint8_t>& theirForm) {
    if (SameStamp(EditedOf(&mine), EditedOf(&theirs))) return mineForm == theirForm;
    CRefPtr<CObject> copy = CopyRecord(theirs);
    SetEditedOf(copy.Get(), EditedOf(&mine));
    if (auto* sheep = dynamic_cast<CSheep*>(copy.Get())) sheep->SetEdited(EditedOf(&mine));
    return mineForm == StoredForm(*copy);
}

bool SameRecordContent(const CObject& mine, const CObject& theirs) {
    return SameRecordContent(mine, StoredForm(mine), theirs, StoredForm(theirs));
}

// One list of an animal's records (events, lambings or tuppings) as the matching sees it.
struct CRecordList {
    std::vector<CObject*> records;
    std::vector<CRefPtr<CEvent>> events;  // made for the matching, held by the nodes after it
    // Each record's stored form, made once however many records it is compared with.
    mutable std::vector<std::optional<std::vector<uint8_t>>> forms;

    const std::vector<uint8_t>& Form(size_t i) const {
        if (forms.size() != records.size()) forms.resize(records.size());
        if (!forms[i]) forms[i] = StoredForm(*records[i]);
        return *forms[i];
    }
};

CRecordList EventsOf(const CSheep& s) {
    CRecordList l;
    for (int i = 0; i < s.GetEventCount(); ++i) {
        l.events.push_back(s.GetEventAt(i));
        l.records.push_back(l.events.back().Get());
    }
    return l;
}
CRecordList LambingsOf(const CSheep& s) {
    CRecordList l;
    for (int i = 0; i < s.GetLambingCount(); ++i) l.records.push_back(s.GetLambingAt(i));
    return l;
}
CRecordList TuppingsOf(const CSheep& s) {
    CRecordList l;
    for (int i = 0; i < s.GetTuppingCount(); ++i) l.records.push_back(s.GetTuppingAt(i));
    return l;
}

// A record's Created stamp is its identity once both copies held it: one made before the last
// reconciliation is the same record in both copies, whatever each did to it since, even where both
// edited it in the same second. A null or zero stamp (an old file's) identifies nothing.
bool IdentifiedByCreated(const COleDateTime& created, const CMergeContext& ctx) {
    return created.GetStatus() == COleDateTime::valid && created.m_dt != 0 &&
           ctx.reference.GetStatus() == COleDateTime::valid && !StampAfterReference(created, ctx);
}

// A record made after the last reconciliation, beyond any doubt about the stamp's time base, exists
// on one side only, however its other stamps compare.
bool MadeSince(const COleDateTime& created, const CMergeContext& ctx) {
    const COleDateTime& ref = ctx.reference;
    return created.GetStatus() == COleDateTime::valid && created.m_dt != 0 &&
           ref.GetStatus() == COleDateTime::valid && created.m_dt > ref.m_dt + std::max(ctx.window, 0.0);
}

// Records made in the same second (a lamb's wizard events, an imported animal's events, two
// weighings entered apart on each copy) share a Created stamp, so the stamp alone does not say
// which is which; records of an old file share a null one. Of those not yet paired and not holding
// the same as another (paired before), one of the same event code, one edited since on either side
// (another Edited stamp) first, in list order. Two that differ under the same Edited stamp are one
// record edited on both sides when the Created stamp identifies them, or when both were edited
// since and have no stamp to tell them apart; else they were made apart: no partners, and each
// copy gets the other's. A record made since has no partner but one that holds the same.
int FindPartner(const CObject* mine, const CRecordList& theirs, const std::vector<bool>& taken,
                const CMergeContext& ctx) {
    const COleDateTime created = CreatedOf(mine);
    if (MadeSince(created, ctx)) return -1;
    const bool identified = IdentifiedByCreated(created, ctx);
    const bool unstamped = created.GetStatus() != COleDateTime::valid || created.m_dt == 0;
    const bool editedHere = StampAfterReference(EditedOf(mine), ctx);
    const auto* event = dynamic_cast<const CEvent*>(mine);
    int best = -1, bestRank = 4;
    for (size_t i = 0; i < theirs.records.size(); ++i) {
        if (taken[i] || !SameStamp(CreatedOf(theirs.records[i]), created)) continue;
        const bool editedApart = !SameStamp(EditedOf(theirs.records[i]), EditedOf(mine));
        if (!editedApart && !identified && !(unstamped && editedHere)) continue;
        const auto* other = dynamic_cast<const CEvent*>(theirs.records[i]);
        const bool sameCode = !event || (other && other->GetCode() == event->GetCode());
        const int rank = (sameCode ? 0 : 2) + (editedApart ? 0 : 1);
        if (rank < bestRank) best = int(i), bestRank = rank;
    }
    return best;
}

// The Edited-stamp rule, and where both copies carry the same stamp but hold different records
// (both edited in the same second, or a difference an earlier update left), undecided rather than
// up to date. An animal's whole content is compared only when its stamp is after the last
// reconciliation, or that reconciliation left differences: its records and fields are compared one
// by one below it.
int32_t AssessEdited(const CObject& mine, const CObject& theirs, const CMergeContext& ctx) {
    const int32_t state = AssessStamps(EditedOf(&mine), EditedOf(&theirs), ctx);
    if (state == STATE_UP_TO_DATE &&
        (!dynamic_cast<const CSheep*>(&mine) || ctx.differencesLeft ||
         StampAfterReference(EditedOf(&mine), ctx)) &&
        !SameRecordContent(mine, theirs))
        return STATE_UNDECIDED;
    return state;
}

// Pairs one list of an animal's records: first each record with one of the same Created stamp
// that holds the same, so that an edited record cannot take another's unchanged partner; then the
// rest by FindPartner.
template <class Node>
void PairRecords(CSheepStateInfo& animal, const CRecordList& mine, const CRecordList& theirs,
                 CMergeContext& ctx, std::vector<std::unique_ptr<CStateInfo>>& out) {
    std::vector<bool> taken(theirs.records.size(), false);
    std::vector<int> partner(mine.records.size(), -1);
    // Paired here: the same content. Any pair made after holds different content, since a record
    // left unpaired here found no free one of its Created stamp that holds the same.
    std::vector<bool> same(mine.records.size(), false);
    for (size_t m = 0; m < mine.records.size(); ++m) {
        const COleDateTime created = CreatedOf(mine.records[m]);
        for (size_t i = 0; i < theirs.records.size(); ++i)
            if (!taken[i] && SameStamp(CreatedOf(theirs.records[i]), created) &&
                SameRecordContent(*mine.records[m], mine.Form(m), *theirs.records[i], theirs.Form(i))) {
                partner[m] = int(i);
                taken[i] = true;
                same[m] = true;
                break;
            }
    }
    for (size_t m = 0; m < mine.records.size(); ++m) {
        if (partner[m] >= 0) continue;
        partner[m] = FindPartner(mine.records[m], theirs, taken, ctx);
        if (partner[m] >= 0) taken[size_t(partner[m])] = true;
    }
    for (size_t m = 0; m < mine.records.size(); ++m) {
        auto node = std::make_unique<Node>(&animal);
        node->SetSide(SIDE_THIS, mine.records[m]);
        if (partner[m] >= 0) {
            node->SetSide(SIDE_OTHER, theirs.records[size_t(partner[m])]);
            node->AssessPair(ctx, same[m]);
        } else {
            node->SetAssessedState(STATE_ADD_THERE);
        }
        out.push_back(std::move(node));
    }
    for (size_t i = 0; i < theirs.records.size(); ++i) {
        if (taken[i]) continue;
        auto node = std::make_unique<Node>(&animal);
        node->SetSide(SIDE_OTHER, theirs.records[i]);
        node->SetAssessedState(STATE_ADD_HERE);
        out.push_back(std::move(node));
    }
}

CDocumentStateInfo* RootOf(const CStateInfo* node) {
    while (node && node->GetParent()) node = node->GetParent();
    return dynamic_cast<CDocumentStateInfo*>(const_cast<CStateInfo*>(node));
}

}  // namespace

// ---- animal --------------------------------------------------------------------------------------

CSheep* CSheepStateInfo::GetSheep(int side) const {
    return static_cast<CSheep*>(GetSide(side));
}

const std::vector<unsigned>& CSheepStateInfo::ComparedFields() {
    // Comments and the breed flags come last: a change to them on one side must reach the other.
    static const std::vector<unsigned> fields = [] {
        std::vector<unsigned> f = {SF_NAME, SF_SIRE, SF_DAM, SF_ONE_OF, SF_SEX};
        for (unsigned id = 16; id <= 30; ++id) f.push_back(id);
        // The ear tag, the dates and the departure: a sale on one copy must not give way to an
        // edit of another field on the other.
        for (unsigned id = SF_EARTAG_NUMBER; id <= SF_DEPART_REASON; ++id) f.push_back(id);
        f.push_back(SF_COMMENTS);
        for (unsigned id = SF_FLAG_FIRST; id <= SF_FLAG_LAST; ++id) f.push_back(id);
        return f;
    }();
    return fields;
}

void CSheepStateInfo::DetermineInitialMergeState(CMergeContext& ctx) {
    CSheep* mine = GetSheep(SIDE_THIS);
    CSheep* theirs = GetSheep(SIDE_OTHER);
    const int32_t byStamp = AssessEdited(*mine, *theirs, ctx);
    // An animal the last reconciliation left differences in is merged piece by piece while it
    // differs, whichever copy edited it since: an edit of another piece decides nothing of them.
    const std::set<unsigned>* left = ctx.PiecesLeftIn(mine->GetTattoo());
    const bool oneSided = byStamp == STATE_OVERWRITE_HERE || byStamp == STATE_OVERWRITE_THERE;
    if (byStamp != STATE_UNDECIDED && !(left && oneSided && !SameRecordContent(*mine, *theirs))) {
        SetAssessedState(byStamp);
        return;
    }
    SetAssessedState(STATE_UP_TO_DATE);
    std::vector<std::unique_ptr<CStateInfo>> nodes;
    PairRecords<CEventStateInfo>(*this, EventsOf(*mine), EventsOf(*theirs), ctx, nodes);
    PairRecords<CEweLambingDataStateInfo>(*this, LambingsOf(*mine), LambingsOf(*theirs), ctx, nodes);
    PairRecords<CRamLambingDataStateInfo>(*this, TuppingsOf(*mine), TuppingsOf(*theirs), ctx, nodes);
    for (unsigned id : ComparedFields()) {
        auto field = std::make_unique<CStaticStateInfo>(this, id);
        field->SetSide(SIDE_THIS, mine);
        field->SetSide(SIDE_OTHER, theirs);
        field->DetermineInitialMergeState(ctx);
        // A field left stays open; another that differs was changed since by the copy whose stamp
        // says so.
        if (left && field->GetAssessedState() != STATE_UP_TO_DATE) {
            const bool fieldLeft = left->contains(CPiecesLeft::kWholeAnimal) || left->contains(id);
            const int32_t state = fieldLeft ? STATE_UNDECIDED : oneSided ? byStamp : field->GetAssessedState();
            if (field->GetAssessedState() == STATE_UNDECIDED) field->RemoveOpenItem();
            field->SetAssessedState(state);
            if (state == STATE_UNDECIDED) field->AddOpenItem();
        }
        nodes.push_back(std::move(field));
    }
    for (auto& node : nodes) {
        CombineState(true, node->GetAssessedState());
        if (node->GetAssessedState() != STATE_UP_TO_DATE) AppendChild(std::move(node));
    }
    // A whole animal is never added where it exists: it replaces the other.
    if ((m_nAssessed & STATE_ACTION_MASK) == ACTION_ADD)
        m_nAssessed = (m_nAssessed & ~STATE_ACTION_MASK) | ACTION_OVERWRITE;
    m_nCurrent = m_nAssessed;
}

WString CSheepStateInfo::GetTitle() const {
    CSheep* s = GetSheep(SIDE_THIS) ? GetSheep(SIDE_THIS) : GetSheep(SIDE_OTHER);
    return s ? s->GetTattoo() : WString();
}

WString CSheepStateInfo::GetTooltip(int side) const {
    CSheep* s = GetSheep(side);
    if (!s) return {};
    const WString name = s->GetName().empty() ? QString(IDS_UNKNOWN_NAME) : s->GetName();
    return FormatPlaceholders(QString(IDS_NAME_SEX),
                              {name, QString(s->GetSex() == SEX_RAM ? IDS_RAM : IDS_EWE)});
}

COleDateTime CSheepStateInfo::GetModificationTime(int side) const {
    CSheep* s = GetSheep(side);
    return s ? s->GetEdited() : COleDateTime(0.0);
}

void CSheepStateInfo::DeleteFromChild(CStateInfo&, bool inThisCopy, CObject* object) {
    CSheep* target = GetSheep(inThisCopy ? SIDE_THIS : SIDE_OTHER);
    if (!target) return;
    auto removeFrom = [&](int count, auto at, auto remove) {
        for (int i = 0; i < count; ++i)
            if (at(i) == object) return remove(i), true;
        return false;
    };
    if (auto* event = dynamic_cast<CEvent*>(object)) {
        const int index = target->IndexOfEvent(*event);
        if (index >= 0) target->RemoveEventAt(index, true);
    } else if (dynamic_cast<CEweLambingData*>(object)) {
        removeFrom(
            target->GetLambingCount(), [&](int i) { return static_cast<CObject*>(target->GetLambingAt(i)); },
            [&](int i) { target->RemoveLambingAt(i); });
    } else if (dynamic_cast<CRamLambingData*>(object)) {
        removeFrom(
            target->GetTuppingCount(), [&](int i) { return static_cast<CObject*>(target->GetTuppingAt(i)); },
            [&](int i) { target->RemoveTuppingAt(i); });
    }
}

void CSheepStateInfo::InsertFromChild(CStateInfo& child, bool intoOtherCopy, CObject* object) {
    CSheep* target = GetSheep(intoOtherCopy ? SIDE_OTHER : SIDE_THIS);
    if (!target) return;
    if (auto* source = dynamic_cast<CSheep*>(object)) {
        if (auto* field = dynamic_cast<CStaticStateInfo*>(&child)) {
            const uint64_t eid = target->GetElectronicID();
            target->CopyFieldFrom(*source, field->GetFieldId());
            auto* document = dynamic_cast<CDocumentStateInfo*>(GetParent());
            if (document && document->GetDocument(intoOtherCopy ? SIDE_OTHER : SIDE_THIS))
                document->EIDChanged(*document->GetDocument(intoOtherCopy ? SIDE_OTHER : SIDE_THIS), eid,
                                     target->GetElectronicID());
        }
    } else if (dynamic_cast<CEvent*>(object)) {
        CRefPtr<CObject> copy = CopyRecord(*object);
        auto* event = static_cast<CEvent*>(copy.Get());
        try {
            target->AddEvent(event, false);
            copy.Detach();
        } catch (...) {
            // The animal refused it (an event it cannot take): the copy goes.
        }
    } else if (dynamic_cast<CEweLambingData*>(object) || dynamic_cast<CRamLambingData*>(object)) {
        InsertLambingSorted(*target, CopyRecord(*object));
    }
}

// ---- single field --------------------------------------------------------------------------------

void CStaticStateInfo::DetermineInitialMergeState(CMergeContext&) {
    const auto* mySheep = static_cast<CSheep*>(GetSide(SIDE_THIS));
    const auto* theirSheep = static_cast<CSheep*>(GetSide(SIDE_OTHER));
    const WString mine = mySheep->GetFieldText(m_nFieldId);
    const WString theirs = theirSheep->GetFieldText(m_nFieldId);
    // The text shows a date without its time and a figure to two places: the values decide too.
    if (mine == theirs && mySheep->CompareField(theirSheep, m_nFieldId, true) == 0)
        SetAssessedState(STATE_UP_TO_DATE);
    else if (mine.empty())
        SetAssessedState(STATE_OVERWRITE_HERE);
    else if (theirs.empty())
        SetAssessedState(STATE_OVERWRITE_THERE);
    else {
        SetAssessedState(STATE_UNDECIDED);
        AddOpenItem();
    }
}

WString CStaticStateInfo::GetTitle() const {
    WString caption;
    if (CDocumentStateInfo* root = RootOf(this); root && root->GetDocument(SIDE_THIS))
        root->GetDocument(SIDE_THIS)->GetFieldCaption(int(m_nFieldId), caption);
    return caption;
}

WString CStaticStateInfo::GetTooltip(int side) const {
    auto* s = static_cast<CSheep*>(GetSide(side));
    return s ? s->GetFieldText(m_nFieldId) : WString();
}

COleDateTime CStaticStateInfo::GetModificationTime(int side) const {
    auto* s = static_cast<CSheep*>(GetSide(side));
    return s ? s->GetEdited() : COleDateTime(0.0);
}

// ---- events, lambing and tupping records ---------------------------------------------------------

void CChildRecordStateInfo::DetermineInitialMergeState(CMergeContext& ctx) {
    SetAssessedState(AssessEdited(*GetSide(SIDE_THIS), *GetSide(SIDE_OTHER), ctx));
    if (m_nAssessed == STATE_UNDECIDED) AddOpenItem();
}

void CChildRecordStateInfo::AssessPair(const CMergeContext& ctx, bool sameContent) {
    int32_t state = AssessStamps(EditedOf(GetSide(SIDE_THIS)), EditedOf(GetSide(SIDE_OTHER)), ctx);
    if (state == STATE_UP_TO_DATE && !sameContent) state = STATE_UNDECIDED;
    SetAssessedState(state);
    if (m_nAssessed == STATE_UNDECIDED) AddOpenItem();
}

COleDateTime CChildRecordStateInfo::GetModificationTime(int side) const {
    return GetSide(side) ? EditedOf(GetSide(side)) : COleDateTime(0.0);
}

WString CEventStateInfo::GetTitle() const {
    auto* e = static_cast<CEvent*>(GetSide(SIDE_THIS) ? GetSide(SIDE_THIS) : GetSide(SIDE_OTHER));
    return e ? e->GetEventName() : WString();
}

WString CEventStateInfo::GetTooltip(int side) const {
    auto* e = static_cast<CEvent*>(GetSide(side));
    return e ? e->FormatText(true) : WString();
}

WString CEweLambingDataStateInfo::GetTitle() const {
    return QString(IDS_LAMBING_DATA);
}

WString CEweLambingDataStateInfo::GetTooltip(int side) const {
    auto* l = static_cast<CEweLambingData*>(GetSide(side));
    if (!l) return {};
    switch (l->GetMethod()) {
        case LAMBING_TUPPED:
            return QString(IDS_IN_LAMB);
        case LAMBING_FAILED:
            return QString(IDS_FAILED_TO_LAMB);
        default:
            return FormatPrintf(QString(IDS_LAMBED_ON),
                                {l->GetDate().Format("%x"), Number(l->GetLambCount())});
    }
}

WString CRamLambingDataStateInfo::GetTitle() const {
    return QString(IDS_LAMBING_DATA);
}

WString CRamLambingDataStateInfo::GetTooltip(int side) const {
    auto* t = static_cast<CRamLambingData*>(GetSide(side));
    if (!t) return {};
    const unsigned id = t->GetMethod() == TUPPING_NATURAL ? IDS_TUPPED
                        : t->GetMethod() == TUPPING_AI    ? IDS_INSEMINATED
                                                          : 0;
    if (!id) return {};
    return FormatPrintf(QString(id),
                        {Number(static_cast<long long>(t->GetEwes().size())), t->GetDateIn().Format("%x")});
}

// ---- addresses and Signet entries ----------------------------------------------------------------

void CKeyedStateInfo::DetermineInitialMergeState(CMergeContext& ctx) {
    SetAssessedState(AssessEdited(*GetSide(SIDE_THIS), *GetSide(SIDE_OTHER), ctx));
    if (m_nAssessed == STATE_UNDECIDED) AddOpenItem();
}

COleDateTime CKeyedStateInfo::GetModificationTime(int side) const {
    return GetSide(side) ? EditedOf(GetSide(side)) : COleDateTime(0.0);
}

WString CAddressStateInfo::GetTitle() const {
    auto* a = static_cast<CAddress*>(GetSide(SIDE_THIS) ? GetSide(SIDE_THIS) : GetSide(SIDE_OTHER));
    return a ? a->GetDisplayName() : WString();
}

WString CAddressStateInfo::GetTooltip(int side) const {
    return GetSide(side) ? FormatPlaceholders(QString(IDS_ADDRESS_CODE), {GetKey()}) : WString();
}

WString CSignetStateInfo::GetTitle() const {
    return FormatPrintf(QString(IDS_SIGNET_DATA), {KeyText(GetKey())});
}

WString CSignetStateInfo::KeyText(const WString& key) {
    const WString year = key.substr(0, 4);
    const bool ewes = key.size() > 4 && key[4] == u'E';
    return FormatPrintf(QString(IDS_SIGNET_KEY), {year, QString(ewes ? IDS_EWE : IDS_RAM)});
}

// ---- farm details --------------------------------------------------------------------------------

void CFarmDetailStateInfo::DetermineInitialMergeState(CMergeContext&) {
    SetAssessedState(STATE_UNDECIDED);
    AddOpenItem();
}

WString CFarmDetailStateInfo::GetTitle() const {
    switch (m_nKey) {
        case FARM_ADDRESS:
            return u"Farm address";
        case FARM_TELEPHONE:
            return u"Farm telephone";
        case FARM_FAX:
            return u"Farm fax";
        case FARM_EARTAG_TEMPLATE:
            return u"Ear tag number template";
        default:
            return u"Farm detail " + Number(m_nKey);
    }
}

WString CFarmDetailStateInfo::GetTooltip(int side) const {
    auto* detail = static_cast<CFarmDetail*>(GetSide(side));
    return detail ? detail->m_strText : WString();
}

WString CFarmDetailStateInfo::GetDescription(int side) const {
    const WString text = GetTooltip(side);
    return GetTitle() + u"\r\n" + (text.empty() ? WString(u"(none)") : text);
}

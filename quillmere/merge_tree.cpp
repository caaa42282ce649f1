/*
 * Builds and applies a tree of merge nodes that compares two copies of a flock document. The root
 * pairs animals by tattoo, Signet entries and addresses by map key, and farm details by key. Each
 * node holds one record per side plus an assessed and a current state: its action bits say add,
 * overwrite, merge, skip or unknown, and its STATE_TO_OTHER bit says which copy receives. Pairs
 * are judged by their Edited stamps against a reference date taken from the files, widened by a
 * window, and nodes left undecided raise an open-item count up the parent chain. ApplyChanges then
 * walks the tree, copying records through archive serialization and handing them to each parent's
 * Insert, Replace and DeleteFromChild hooks, while the root keeps a lazily built count of
 * electronic IDs per copy current; PiecesLeft records what a merge left unresolved, for
 * CMergeContext::PiecesLeftIn to reopen next time.
 */
#include "quillmere/merge_tree.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>

#include "document/core/sheep_doc.h"
#include "platform/archive.h"
#include "platform/strings.h"
#include "records/address.h"
#include "records/sheep.h"
#include "records/signet.h"

namespace {

// Identifiers into the Quillmere string table, loaded through QString below; the texts themselves
// live in that table.
constexpr unsigned IDS_MERGE = 2;
constexpr unsigned IDS_OVERWRITE = 3;
constexpr unsigned IDS_ADD = 4;
constexpr unsigned IDS_SKIP = 5;
constexpr unsigned IDS_CREATED = 6;
constexpr unsigned IDS_MODIFIED = 7;
constexpr unsigned IDS_UNKNOWN_ACTION = 13;
constexpr unsigned IDS_NON_EXISTING = 14;
constexpr unsigned IDS_LOADING = 15;
constexpr unsigned IDS_MERGING = 16;

WString QString(unsigned id) {
    return LoadCvlString(CvlStringTable::Quillmere, id);
}

// Joins parts with CRLF, adding a break only once something has been written: Joined({u"", u"x"})
// gives just "x", while an empty part after a non-empty one still adds a trailing break.
WString Joined(std::initializer_list<WString> parts) {
    WString out;
    for (const WString& p : parts) {
        if (!out.empty()) out += u"\r\n";
        out += p;
    }
    return out;
}

}  // namespace

// ---- context -------------------------------------------------------------------------------------

void CMergeContext::SetText(const WString& text) const {
    // Progress text is optional: with no progress sink set the call does nothing.
    if (progress) progress->SetText(text.c_str());
}

// Reports the index before advancing it, so the first call shows 0 and the last of N calls shows N
// - 1 of progressMax.
void CMergeContext::Step() {
    if (initiator) initiator->SetProgressFeedback(progressIndex, progressMax);
    ++progressIndex;
}

// Gives local time's offset east of UTC at that date, in days (COleDateTime's unit), for use as
// the stamp window: UTC+1 gives 3600 / 86400, about 0.0417. Setting tm_isdst to -1 lets mktime
// decide daylight saving for that date. Offsets west of UTC clamp to zero, and a date that cannot
// be converted gives 0.
double LocalUtcDistance(const COleDateTime& date) {
    struct tm when {};
    if (!date.GetAsTm(when)) return 0.0;
    when.tm_isdst = -1;
    const time_t t = mktime(&when);
    struct tm local {};
    if (t == time_t(-1) || !localtime_r(&t, &local)) return 0.0;
    return std::max(0.0, double(local.tm_gmtoff)) / 86400.0;
}

// Null when the last reconciliation left no differences. With differences but no per-animal list,
// every animal counts as left whole, through one static set shared by all callers; otherwise the
// animal's own set, or null where the list does not name it.
const std::set<unsigned>* CMergeContext::PiecesLeftIn(const WString& tattoo) const {
    static const std::set<unsigned> whole = {CPiecesLeft::kWholeAnimal};
    if (!differencesLeft) return nullptr;
    return piecesLeft ? piecesLeft->Of(tattoo) : &whole;
}

// ---- pieces left ---------------------------------------------------------------------------------

void CPiecesLeft::Add(const WString& tattoo, unsigned piece) {
    // Tattoos are keyed upper-cased, so Of finds an animal whatever case it is asked in; a piece
    // added twice is kept once.
    animals[ToUpper(tattoo)].insert(piece);
}

const std::set<unsigned>* CPiecesLeft::Of(const WString& tattoo) const {
    const auto found = animals.find(ToUpper(tattoo));
    return found == animals.end() ? nullptr : &found->second;
}

// Writes each animal's pieces as comma-separated "piece:hex" items, the tattoo as lower-case hex
// of its UTF-8 bytes so that commas or colons in it cannot break the format: piece 5 of tattoo
// "A1" becomes "5:4131". An animal with an empty set writes nothing.
std::string CPiecesLeft::Text() const {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (const auto& [tattoo, pieces] : animals) {
        std::string hex;
        for (unsigned char c : WToUtf8(tattoo)) hex += {kHex[c >> 4], kHex[c & 15]};
        for (unsigned piece : pieces) {
            if (!text.empty()) text += ',';
            text += std::to_string(piece) + ':' + hex;
        }
    }
    return text;
}

// Reads what Text writes, and any malformed item rejects the whole text; empty text gives no
// animals. Each item needs one to five decimal digits before the colon and an even count of
// lower-case hex digits after it: "5:4131" gives piece 5 of tattoo "A1", while "5:413", "a:41",
// upper-case hex or a trailing comma (which leaves an empty last item) all fail.
std::optional<CPiecesLeft> CPiecesLeft::FromText(const std::string& text) {
    CPiecesLeft left;
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    // The last item is read when at has moved past the final comma; after it at is size + 1 and
    // the loop ends.
    for (size_t at = 0; !text.empty() && at <= text.size();) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(at, end - at);
        at = end + 1;
        const size_t colon = item.find(':');
        // At most five digits keeps the piece within 99999, so the decimal sum below cannot
        // overflow.
        if (colon == 0 || colon == std::string::npos || colon > 5 || (item.size() - colon - 1) % 2)
            return std::nullopt;
        unsigned piece = 0;
        for (size_t i = 0; i < colon; ++i) {
            if (digit(item[i]) < 0 || digit(item[i]) > 9) return std::nullopt;
            piece = piece * 10 + unsigned(digit(item[i]));
        }
        std::string tattoo;
        for (size_t i = colon + 1; i < item.size(); i += 2) {
            // The even length checked above keeps item[i + 1] within the item.
            const int hi = digit(item[i]), lo = digit(item[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            tattoo += char(hi * 16 + lo);
        }
        left.Add(Utf8ToW(tattoo), piece);
    }
    return left;
}

// ---- node ----------------------------------------------------------------------------------------

CStateInfo::CStateInfo(CStateInfo* parent) : m_pParent(parent) {}

CStateInfo::~CStateInfo() = default;

WString CStateInfo::GetDescription(int) const {
    return {};
}

COleDateTime CStateInfo::GetModificationTime(int) const {
    return COleDateTime(0.0);
}

// Copies into a fixed caller buffer at most length - 1 characters plus a terminator and returns
// the count copied: length 4 with text "abcdef" writes "abc" and returns 3. A side without a
// record gives an empty string without calling the text overload.
int CStateInfo::GetTooltip(int side, char16_t* buffer, int length) const {
    if (!buffer || length <= 0) return 0;
    const WString text = GetSide(side) ? GetTooltip(side) : WString();
    const int n = std::min<int>(int(text.size()), length - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

// SIDE_THIS is held in m_right and the other side in m_left; a null object clears the side.
void CStateInfo::SetSide(int side, CObject* object) {
    (side == SIDE_THIS ? m_right : m_left) = CRefPtr<CObject>(object);
}

// Counts an open item on this node and on every ancestor, so the root's count is the whole tree's;
// each call must be matched by RemoveOpenItem on the same node when the item closes, or the
// ancestors' counts drift.
void CStateInfo::AddOpenItem() {
    for (CStateInfo* n = this; n; n = n->m_pParent) ++n->m_nOpen;
}

void CStateInfo::RemoveOpenItem() {
    for (CStateInfo* n = this; n; n = n->m_pParent) --n->m_nOpen;
}

// Rebuilds counts bottom-up from current states rather than through the incremental path. A
// non-root node whose action is decided (neither merge nor unknown) counts nothing, hiding any
// open children; an unknown leaf counts one; a merge node sums its children; the root always sums
// its children.
int CStateInfo::RecountOpenItems() {
    int open = 0;
    for (auto& child : m_children) open += child->RecountOpenItems();
    const int32_t action = m_nCurrent & STATE_ACTION_MASK;
    if (m_pParent && action != ACTION_MERGE && action != ACTION_UNKNOWN)
        open = 0;
    else if (m_pParent && m_children.empty() && action == ACTION_UNKNOWN)
        open = 1;
    return m_nOpen = open;
}

// Folds a child's state into its parent's. Undecided wins over all, then merge; an up-to-date
// parent takes the child's state; parent and child sending opposite ways become a merge, so
// OVERWRITE_THERE with ADD_HERE gives STATE_MERGE; otherwise the parent's state stands, so
// OVERWRITE_THERE with ADD_THERE stays OVERWRITE_THERE.
int32_t CStateInfo::CombinedState(int32_t p, int32_t c) {
    if (p == STATE_UNDECIDED || c == STATE_UNDECIDED) return STATE_UNDECIDED;
    if (p == STATE_MERGE || c == STATE_MERGE) return STATE_MERGE;
    if (p == STATE_UP_TO_DATE) return c;
    const bool pHere = p == STATE_ADD_HERE || p == STATE_OVERWRITE_HERE;
    const bool pThere = p == STATE_ADD_THERE || p == STATE_OVERWRITE_THERE;
    const bool cHere = c == STATE_ADD_HERE || c == STATE_OVERWRITE_HERE;
    const bool cThere = c == STATE_ADD_THERE || c == STATE_OVERWRITE_THERE;
    if ((pHere && cThere) || (pThere && cHere)) return STATE_MERGE;
    return p;
}

// The current state always takes the result; with alsoAssessed the assessed state is both the
// starting point and updated, which is how a node builds its initial state from its children.
void CStateInfo::CombineState(bool alsoAssessed, int32_t childState) {
    const int32_t result = CombinedState(alsoAssessed ? m_nAssessed : m_nCurrent, childState);
    m_nCurrent = result;
    if (alsoAssessed) m_nAssessed = result;
}

WString CStateInfo::GetActionText(int32_t state) {
    switch (state & STATE_ACTION_MASK) {
        case ACTION_SKIP:
            return QString(IDS_SKIP);
        case ACTION_ADD:
            return QString(IDS_ADD);
        case ACTION_OVERWRITE:
            return QString(IDS_OVERWRITE);
        case ACTION_MERGE:
            return QString(IDS_MERGE);
        default:
            return QString(IDS_UNKNOWN_ACTION);
    }
}

// A side without a record shows the title over the non-existing label instead of the node's
// description.
WString CStateInfo::GetSideText(int side) const {
    if (GetSide(side)) return GetDescription(side);
    return Joined({GetTitle(), QString(IDS_NON_EXISTING)});
}

// Title, then a modified or created label chosen by whether the side holds a record, then the
// stamp as local date and time; a null stamp leaves the last line empty and an invalid one shows a
// fixed text.
WString CStateInfo::RecordDescription(int side) const {
    const COleDateTime when = GetModificationTime(side);
    WString date;
    if (when.GetStatus() == COleDateTime::valid)
        date = when.Format("%x %X");
    else if (when.GetStatus() != COleDateTime::null)
        date = u"Invalid DateTime";
    return Joined({GetTitle(), QString(GetSide(side) ? IDS_MODIFIED : IDS_CREATED), date});
}

void CStateInfo::AppendChild(std::unique_ptr<CStateInfo> child) {
    m_children.push_back(std::move(child));
}

// Resets only this node's open count; ancestors that counted the removed children keep their
// counts until RecountOpenItems.
void CStateInfo::RemoveAllChildren() {
    m_children.clear();
    m_nOpen = 0;
}

// Carries out each child's current state, reporting its title as progress. With STATE_TO_OTHER
// this copy is the source and the other receives; without it the other copy is the source. Records
// go through this node's Insert, Replace and DeleteFromChild hooks, so the parent decides how a
// child's record enters its container. Merge children recurse; skip and unknown change nothing.
void CStateInfo::ApplyChanges(CMergeContext& ctx) {
    for (const auto& child : m_children) {
        CStateInfo& c = *child;
        ctx.SetText(FormatPlaceholders(QString(IDS_MERGING), {c.GetTitle()}));
        const int32_t state = c.GetCurrentState();
        const bool toOther = (state & STATE_TO_OTHER) != 0;
        switch (state & STATE_ACTION_MASK) {
            case ACTION_ADD: {
                CRefPtr<CObject> source(c.GetSide(toOther ? SIDE_THIS : SIDE_OTHER));
                if (source) InsertFromChild(c, toOther, source.Get());
                break;
            }
            case ACTION_OVERWRITE: {
                const int replaced = toOther ? SIDE_OTHER : SIDE_THIS;
                // Both records are held in local references for the whole step, since the side is
                // cleared below while they are still needed.
                CRefPtr<CObject> old(c.GetSide(replaced));
                CRefPtr<CObject> source(c.GetSide(toOther ? SIDE_THIS : SIDE_OTHER));
                if (!source) break;
                // The parent may replace the record where it stands; only where it does not is the
                // old record deleted from the receiving copy and the source inserted. The
                // receiving copy is the other one when toOther, hence !toOther as
                // DeleteFromChild's inThisCopy.
                const bool inPlace = old && ReplaceFromChild(c, toOther, old.Get(), source.Get());
                if (old && !inPlace) DeleteFromChild(c, !toOther, old.Get());
                // A field node's side is the animal itself, which stays.
                if (c.GetStateKind() != 6) c.SetSide(replaced, nullptr);
                if (!inPlace) InsertFromChild(c, toOther, source.Get());
                break;
            }
            case ACTION_MERGE:
                c.ApplyChanges(ctx);
                break;
            default:  // Skip, Unknown
                break;
        }
    }
}

// True when applying would leave the copies apart: some child is skipped or still unknown,
// searched for through merge children. Added and overwritten children count as settled.
bool CStateInfo::LeavesDifferences() const {
    for (const auto& child : m_children) {
        switch (child->GetCurrentState() & STATE_ACTION_MASK) {
            case ACTION_ADD:
            case ACTION_OVERWRITE:
                break;
            case ACTION_MERGE:
                if (child->LeavesDifferences()) return true;
                break;
            default:  // Skip, Unknown
                return true;
        }
    }
    return false;
}

bool StampAfterReference(const COleDateTime& s, const CMergeContext& ctx) {
    const COleDateTime& ref = ctx.reference;
    return s.GetStatus() == COleDateTime::valid && ref.GetStatus() == COleDateTime::valid &&
           s.m_dt > ref.m_dt - ctx.window;
}

// Decides a pair from Edited stamps alone. Equal stamps (both null, or valid and equal) are up to
// date; one copy edited after the reference while the other was not (null, or valid and not after)
// is written over the other; all else, both edited since, an invalid stamp, or an invalid
// reference with differing stamps, is undecided. Mine null and theirs after the reference gives
// STATE_OVERWRITE_HERE.
int32_t AssessStamps(const COleDateTime& mine, const COleDateTime& theirs, const CMergeContext& ctx) {
    using S = COleDateTime;
    const S& ref = ctx.reference;
    auto same = [](const S& a, const S& b) {
        if (a.GetStatus() != b.GetStatus()) return false;
        return a.GetStatus() == S::null || (a.GetStatus() == S::valid && a.m_dt == b.m_dt);
    };
    auto later = [&](const S& s) { return StampAfterReference(s, ctx); };
    // A stamp never set is a record not edited since it was made: no change after the last update.
    auto atOrBefore = [&](const S& s) {
        if (s.GetStatus() == S::null) return true;
        return s.GetStatus() == S::valid && ref.GetStatus() == S::valid && !later(s);
    };
    if (same(mine, theirs)) return STATE_UP_TO_DATE;
    if (later(mine) && atOrBefore(theirs)) return STATE_OVERWRITE_THERE;
    if (later(theirs) && atOrBefore(mine)) return STATE_OVERWRITE_HERE;
    return STATE_UNDECIDED;
}

// ---- records -------------------------------------------------------------------------------------

CRefPtr<CObject> CopyRecord(const CObject& record) {
    // Copies a record by storing it to an in-memory archive and reading it back as the same
    // runtime class, so the copy is rebuilt from the stored form; the returned reference adopts
    // the new object.
    std::vector<uint8_t> bytes;
    {
        CArchive out(bytes, CArchive::store);
        out.WriteObject(&record);
    }
    CArchive in{std::span<const uint8_t>(bytes)};
    return CRefPtr<CObject>::Adopt(in.ReadObject(record.GetRuntimeClass()));
}

namespace {

template <class T>
COleDateTime SortDate(const T& r);
template <>
COleDateTime SortDate(const CEweLambingData& r) {
    return r.GetDate();
}
template <>
COleDateTime SortDate(const CRamLambingData& r) {
    return r.GetDateIn();
}

// The position after every record that sorts at or before date; a null date goes last.
template <class T, class Get>
int SortedPosition(const T& record, int count, Get at) {
    const COleDateTime date = SortDate(record);
    if (date.GetStatus() != COleDateTime::valid) return count;
    // Upper-bound binary search, which assumes the list is already in date order with undated
    // records last; an undated entry compares later than any date. With dates [1, 3, 3, 5] a new 3
    // goes to position 3, after both 3s.
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const COleDateTime d = SortDate(*at(mid));
        if (d.GetStatus() == COleDateTime::valid && d.m_dt <= date.m_dt)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

// Inserts an ewe's lambing or a ram's tupping record at its date-ordered place in the animal; a
// record of any other class is ignored.
void InsertLambingSorted(CSheep& sheep, CRefPtr<CObject> record) {
    if (auto* lambing = dynamic_cast<CEweLambingData*>(record.Get())) {
        const int at =
            SortedPosition(*lambing, sheep.GetLambingCount(), [&](int i) { return sheep.GetLambingAt(i); });
        sheep.InsertLambingRecord(at, CRefPtr<CEweLambingData>(lambing));
    } else if (auto* tupping = dynamic_cast<CRamLambingData*>(record.Get())) {
        const int at =
            SortedPosition(*tupping, sheep.GetTuppingCount(), [&](int i) { return sheep.GetTuppingAt(i); });
        sheep.InsertTuppingRecord(at, CRefPtr<CRamLambingData>(tupping));
    }
}

// ---- root ----------------------------------------------------------------------------------------

COleDateTime CDocumentStateInfo::ReferenceDate() const {
    const COleDateTime& mine = m_pThis->GetFile().m_date;
    const COleDateTime& theirs = m_pOther->GetFile().m_date;
    // The reference is this file's date when valid, else the other's; a null result falls back to
    // now. When this file's date is not valid and the other's is invalid, that invalid date is
    // returned, and then no stamp counts as after it, so every differing pair is undecided.
    const COleDateTime& chosen = mine.GetStatus() == COleDateTime::valid ? mine : theirs;
    return chosen.GetStatus() == COleDateTime::null ? COleDateTime::GetCurrentTime() : chosen;
}

void CDocumentStateInfo::DetermineMergeState(CMergeContext& ctx) {
    CSheepDoc& mine = *m_pThis;
    CSheepDoc& theirs = *m_pOther;
    ctx.progressIndex = 0;
    // Progress counts each animal and address of both copies once; Signet entries pass counted as
    // false below, so they take no steps.
    ctx.progressMax = ULONG(mine.GetSheepCount() + theirs.GetSheepCount() +
                            mine.GetStores().Addresses().size() + theirs.GetStores().Addresses().size());
    ctx.reference = ReferenceDate();
    // A negative window means it has not been set; it then becomes the local UTC offset at the
    // reference date.
    if (ctx.window < 0) ctx.window = LocalUtcDistance(ctx.reference);
    const WString loading = QString(IDS_LOADING);

    // Nodes already up to date are dropped, so the root's children are only what needs a decision.
    auto keep = [this](std::unique_ptr<CStateInfo> node) {
        if (node->GetAssessedState() != STATE_UP_TO_DATE) AppendChild(std::move(node));
    };

    // Animals: matched by tattoo without regard to case, as the flock is searched.
    std::vector<bool> matched(size_t(theirs.GetSheepCount()), false);
    for (int i = 0; i < mine.GetSheepCount(); ++i) {
        ctx.Step();
        CSheep* sheep = mine.GetSheepAt(i);
        auto node = std::make_unique<CSheepStateInfo>(this);
        node->SetSide(SIDE_THIS, sheep);
        ctx.SetText(FormatPlaceholders(loading, {sheep->GetTattoo()}));
        int at = -1;
        // The matched flag stops the second loop from adding this animal of the other copy again.
        if (theirs.FindSheepIndex(sheep->GetTattoo(), &at)) {
            node->SetSide(SIDE_OTHER, theirs.GetSheepAt(at));
            node->DetermineInitialMergeState(ctx);
            matched[size_t(at)] = true;
        } else {
            node->SetAssessedState(STATE_ADD_THERE);
        }
        keep(std::move(node));
    }
    // Step runs before the matched check so that every animal of the other copy takes a step, as
    // progressMax counts them.
    for (int i = 0; i < theirs.GetSheepCount(); ++i) {
        ctx.Step();
        if (matched[size_t(i)]) continue;
        CSheep* sheep = theirs.GetSheepAt(i);
        auto node = std::make_unique<CSheepStateInfo>(this);
        node->SetSide(SIDE_OTHER, sheep);
        node->SetAssessedState(STATE_ADD_HERE);
        ctx.SetText(FormatPlaceholders(loading, {sheep->GetTattoo()}));
        keep(std::move(node));
    }

    // Signet entries and addresses: matched by their map key.
    auto pairMaps = [&](const auto& mineMap, const auto& theirMap, auto makeNode, bool counted) {
        std::vector<WString> matchedKeys;
        for (const auto& [key, record] : mineMap) {
            if (counted) ctx.Step();
            auto node = makeNode(key);
            node->SetSide(SIDE_THIS, record.Get());
            ctx.SetText(FormatPlaceholders(loading, {node->GetTitle()}));
            auto other = theirMap.find(key);
            if (other != theirMap.end()) {
                node->SetSide(SIDE_OTHER, other->second.Get());
                node->DetermineInitialMergeState(ctx);
                matchedKeys.push_back(key);
            } else {
                node->SetAssessedState(STATE_ADD_THERE);
            }
            keep(std::move(node));
        }
        for (const auto& [key, record] : theirMap) {
            if (counted) ctx.Step();
            if (std::find(matchedKeys.begin(), matchedKeys.end(), key) != matchedKeys.end()) continue;
            auto node = makeNode(key);
            node->SetSide(SIDE_OTHER, record.Get());
            node->SetAssessedState(STATE_ADD_HERE);
            ctx.SetText(FormatPlaceholders(loading, {node->GetTitle()}));
            keep(std::move(node));
        }
    };
    pairMaps(
        mine.GetStores().SignetAverages(), theirs.GetStores().SignetAverages(),
        [this](const WString& key) { return std::make_unique<CSignetStateInfo>(this, key); }, false);
    pairMaps(
        mine.GetStores().Addresses(), theirs.GetStores().Addresses(),
        [this](const WString& key) { return std::make_unique<CAddressStateInfo>(this, key); }, true);

    // Farm details that differ, the breed aside (a pair of another breed is never merged).
    std::set<uint16_t> keys;
    // A std::set gathers the keys of both copies once each, in ascending order, since a key may
    // exist on one side only; each side's text is then read through GetDocString by key.
    for (const auto* details : {&mine.GetFarmDetails(), &theirs.GetFarmDetails()})
        for (const auto& [key, text] : *details) keys.insert(key);
    for (uint16_t key : keys) {
        const WString mineText = mine.GetDocString(key), theirText = theirs.GetDocString(key);
        if (key == FARM_BREED || mineText == theirText) continue;
        auto node = std::make_unique<CFarmDetailStateInfo>(this, key);
        // Farm details have no record objects, so each side gets a new CFarmDetail carrying key
        // and text; these nodes bypass the keep filter, as equal texts were skipped above.
        node->SetSide(SIDE_THIS, MakeRef<CFarmDetail>(key, mineText).Get());
        node->SetSide(SIDE_OTHER, MakeRef<CFarmDetail>(key, theirText).Get());
        node->DetermineInitialMergeState(ctx);
        AppendChild(std::move(node));
    }
}

// Records, for each animal present in both copies, what the merge as currently chosen leaves
// unresolved: nothing when it is added or overwritten whole; under a merge, each child not added
// or overwritten, a field by its id and any record child as kRecordsLeft; any other action leaves
// the whole animal.
CPiecesLeft CDocumentStateInfo::PiecesLeft() const {
    CPiecesLeft left;
    for (const auto& child : GetChildren()) {
        const auto* animal = dynamic_cast<const CSheepStateInfo*>(child.get());
        if (!animal || !animal->GetSheep(SIDE_THIS) || !animal->GetSheep(SIDE_OTHER)) continue;
        // Both sides exist here, so GetTitle gives this side's tattoo.
        const WString tattoo = animal->GetTitle();
        switch (animal->GetCurrentState() & STATE_ACTION_MASK) {
            case ACTION_ADD:
            case ACTION_OVERWRITE:
                break;
            case ACTION_MERGE:
                for (const auto& piece : animal->GetChildren())
                    switch (piece->GetCurrentState() & STATE_ACTION_MASK) {
                        case ACTION_ADD:
                        case ACTION_OVERWRITE:
                            break;
                        default:
                            if (const auto* field = dynamic_cast<const CStaticStateInfo*>(piece.get()))
                                left.Add(tattoo, field->GetFieldId());
                            else
                                left.Add(tattoo, CPiecesLeft::kRecordsLeft);
                    }
                break;
            default:
                left.Add(tattoo, CPiecesLeft::kWholeAnimal);
        }
    }
    return left;
}

// Counts per copy how many animals hold each non-zero electronic ID, built on first use by one
// walk of the flock (m_nEIDWalks counts the walks) and kept current afterwards by EIDChanged. Slot
// 1 is the other copy, slot 0 any other document.
std::unordered_map<uint64_t, int>& CDocumentStateInfo::EIDHolders(const CSheepDoc& doc) {
    std::optional<std::unordered_map<uint64_t, int>>& holders = m_eidHolders[&doc == m_pOther ? 1 : 0];
    if (!holders) {
        ++m_nEIDWalks;
        holders.emplace();
        for (int i = 0; i < doc.GetSheepCount(); ++i)
            if (const uint64_t eid = doc.GetSheepAt(i)->GetElectronicID()) ++(*holders)[eid];
    }
    return *holders;
}

// Moves one animal's count from was to now, where zero means no EID. A count that reaches zero is
// erased, so a later find no longer sees the ID as held.
void CDocumentStateInfo::EIDChanged(const CSheepDoc& doc, uint64_t was, uint64_t now) {
    if (was == now) return;
    // Not counted yet: the count, when it is made, finds the flock as it is then.
    std::optional<std::unordered_map<uint64_t, int>>& holders = m_eidHolders[&doc == m_pOther ? 1 : 0];
    if (!holders) return;
    if (was) {
        const auto held = holders->find(was);
        if (held != holders->end() && --held->second <= 0) holders->erase(held);
    }
    if (now) ++(*holders)[now];
}

void CDocumentStateInfo::DeleteFromChild(CStateInfo& child, bool inThisCopy, CObject* object) {
    // Removes from the chosen copy the record the child names: an animal by its tattoo, first
    // dropping its EID from the count, or an address or Signet entry by the child's key. The copy
    // is marked modified even when nothing matched.
    CSheepDoc& doc = *(inThisCopy ? m_pThis : m_pOther);
    if (auto* sheep = dynamic_cast<CSheep*>(object)) {
        int at = -1;
        if (doc.FindSheepIndex(sheep->GetTattoo(), &at)) {
            EIDChanged(doc, doc.GetSheepAt(at)->GetElectronicID(), 0);
            doc.DeleteSheep(at);
        }
    } else if (dynamic_cast<CAddress*>(object)) {
        doc.GetStores().DeleteAddress(static_cast<CKeyedStateInfo&>(child).GetKey());
    } else if (dynamic_cast<CSignetData*>(object)) {
        doc.GetStores().SignetAverages().erase(static_cast<CKeyedStateInfo&>(child).GetKey());
    }
    doc.SetModifiedFlag();
}

// Replaces an animal where it stands, so it keeps its place in the flock; returning false makes
// ApplyChanges delete and insert instead. Refused when either record is not an animal, the old
// tattoo is not found, or the animal found has another tattoo than the source, ignoring case.
bool CDocumentStateInfo::ReplaceFromChild(CStateInfo&, bool inOtherCopy, CObject* old, CObject* object) {
    auto* oldSheep = dynamic_cast<CSheep*>(old);
    auto* source = dynamic_cast<CSheep*>(object);
    if (!oldSheep || !source) return false;
    CSheepDoc& doc = *(inOtherCopy ? m_pOther : m_pThis);
    const WString& key = source->GetTattoo();
    int at = -1;
    if (!doc.FindSheepIndex(oldSheep->GetTattoo(), &at) ||
        !EqualsNoCase(doc.GetSheepAt(at)->GetTattoo(), key))
        return false;
    // Only a key held once is sure to come back to the same place when deleted and added again.
    const auto sameKey = [&](int i) {
        return i >= 0 && i < doc.GetSheepCount() && EqualsNoCase(doc.GetSheepAt(i)->GetTattoo(), key);
    };
    if (sameKey(at - 1) || sameKey(at + 1)) return false;
    std::unordered_map<uint64_t, int>& holders = EIDHolders(doc);
    const uint64_t eid = doc.GetSheepAt(at)->GetElectronicID();
    const auto held = holders.find(eid);
    // Shared means at least one other animal in this copy holds the same EID; a zero EID is never
    // counted, so it is never shared. ReplaceSheep learns this through its last argument.
    const bool shared = held != holders.end() && held->second > 1;
    CRefPtr<CObject> copy = CopyRecord(*object);
    // The document takes the detached copy; the count then moves from the old EID to whatever the
    // new animal holds after ReplaceSheep.
    auto* sheep = static_cast<CSheep*>(copy.Detach());
    doc.ReplaceSheep(at, sheep, !shared);
    // The animal keeps an EID another holds only where the flock let it.
    EIDChanged(doc, eid, sheep->GetElectronicID());
    doc.SetModifiedFlag();
    return true;
}

void CDocumentStateInfo::InsertFromChild(CStateInfo& child, bool intoOtherCopy, CObject* object) {
    CSheepDoc& doc = *(intoOtherCopy ? m_pOther : m_pThis);
    if (dynamic_cast<CSheep*>(object)) {
        CRefPtr<CObject> copy = CopyRecord(*object);
        auto* sheep = static_cast<CSheep*>(copy.Detach());
        // One that takes another's place is counted again from the flock.
        if (int at = -1; doc.FindSheepIndex(sheep->GetTattoo(), &at)) ForgetSharedEIDs();
        // A negative result means the copy refused the animal, and the detached copy is released
        // here; otherwise its EID joins the count.
        if (doc.AddSheep(sheep, false) < 0)
            sheep->Release();
        else
            EIDChanged(doc, 0, sheep->GetElectronicID());
    } else if (auto* detail = dynamic_cast<CFarmDetail*>(object)) {
        // A farm detail is written back into the receiving copy as text under its key.
        doc.SetAttribute(detail->m_nKey, detail->m_strText);
    } else if (dynamic_cast<CAddress*>(object)) {
        CRefPtr<CObject> copy = CopyRecord(*object);
        doc.GetStores().SetAddressAt(static_cast<CKeyedStateInfo&>(child).GetKey(),
                                     CRefPtr<CAddress>(static_cast<CAddress*>(copy.Get())));
    } else if (dynamic_cast<CSignetData*>(object)) {
        // Signet entries are assigned as copies under the child's key, replacing any entry already
        // under it.
        CRefPtr<CObject> copy = CopyRecord(*object);
        doc.GetStores().SignetAverages()[static_cast<CKeyedStateInfo&>(child).GetKey()] =
            CRefPtr<CSignetData>(static_cast<CSignetData*>(copy.Get()));
    }
    doc.SetModifiedFlag();
}

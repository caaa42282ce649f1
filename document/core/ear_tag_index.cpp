/*
 * Keeps the entries sorted by key with CompareOrdinal, numbers each run of equal keys from its
 * first entry, and finds keys with MidpointSearch. While the entries are known to be consistent,
 * Insert only queues, and FindRange, Remove, IsConsistent and Normalize first file the queue
 * through FilePending. Once Assign marks the entries inconsistent, inserts go straight into place
 * until IsConsistent passes or Normalize runs. EraseAt keeps run offsets right after each single
 * removal, and RenumberRuns does so after bulk changes.
 */
#include "document/core/ear_tag_index.h"

#include <algorithm>
#include <iterator>

#include "document/core/midpoint_search.h"

// No separator goes between the parts: colour "RED" and number "12" give "RED12".
WString CEarTagIndex::MakeKey(WStringView colour, WStringView number) {
    WString key(colour);
    key.append(number);
    return key;
}

bool CEarTagIndex::FindRange(WStringView key, int* first, int* count) const {
    FilePending();
    return FindFiledRange(key, first, count);
}

// The hit's offset leads back toward its run's start, and the walks by key then fix both bounds.
// Example: keys A,B,B,B,C with a hit at 3 and offset 2 give start 1; entry 0 is A, so there is no
// step back, and three B's give first 1, count 3.
bool CEarTagIndex::FindFiledRange(WStringView key, int* first, int* count) const {
    CMidpointResult r = MidpointSearch(
        int(m_entries.size()), [&](int i) { return CompareOrdinal(key, m_entries[size_t(i)].m_strEarTag); });
    *first = r.mid;
    *count = 0;
    if (!r.found) return false;
    const CEarTagHashEntry& found = m_entries[size_t(r.mid)];
    if (found.m_nRunOffset == -1) {
        *count = 1;
        return true;
    }
    // The offset is stored data; never step outside the index on a bad one.
    int start = r.mid - found.m_nRunOffset;
    if (start < 0 || start > r.mid) start = r.mid;
    while (start > 0 && m_entries[size_t(start - 1)].m_strEarTag == key) --start;
    int n = 0;
    while (start + n < int(m_entries.size()) && m_entries[size_t(start + n)].m_strEarTag == key) ++n;
    *first = start;
    *count = n;
    return true;
}

void CEarTagIndex::Insert(WStringView key, WStringView tattoo) {
    if (key.empty()) return;
    // Queuing relies on FilePending's merge into sorted entries; entries not known to be
    // consistent take each insert at once.
    if (m_bConsistent)
        m_pending.push_back({WString(key), WString(tattoo), -1});
    else
        InsertNow(key, tattoo);
}

void CEarTagIndex::FilePending() const {
    if (m_pending.empty()) return;
    auto& self = const_cast<CEarTagIndex&>(*this);
    // The queue is emptied before filing, because InsertNow calls FindRange, which calls
    // FilePending again and would otherwise file the same entry twice.
    std::vector<CEarTagHashEntry> pending = std::move(m_pending);
    m_pending.clear();
    if (pending.size() == 1) {
        self.InsertNow(pending[0].m_strEarTag, pending[0].m_strTattoo);
        return;
    }
    const auto before = [](const CEarTagHashEntry& a, const CEarTagHashEntry& b) {
        return CompareOrdinal(a.m_strEarTag, b.m_strEarTag) < 0;
    };
    // Stable both ways: equal keys keep the order they were inserted in, behind the entries filed.
    std::stable_sort(pending.begin(), pending.end(), before);
    std::vector<CEarTagHashEntry> merged;
    merged.reserve(m_entries.size() + pending.size());
    std::merge(std::make_move_iterator(m_entries.begin()), std::make_move_iterator(m_entries.end()),
               std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()),
               std::back_inserter(merged), before);
    m_entries = std::move(merged);
    // The merge keeps the offsets as they were; this rewrites them all and marks the index
    // consistent.
    self.RenumberRuns();
}

void CEarTagIndex::InsertNow(WStringView key, WStringView tattoo) {
    CEarTagHashEntry entry{WString(key), WString(tattoo), -1};
    int first = 0, count = 0;
    if (FindRange(key, &first, &count)) {
        CEarTagHashEntry& head = m_entries[size_t(first)];
        // The head is set to 0 before the last entry is read, so for a run of one the new entry
        // gets 1, not 0.
        if (head.m_nRunOffset == -1) head.m_nRunOffset = 0;
        entry.m_nRunOffset = m_entries[size_t(first + count - 1)].m_nRunOffset + 1;
        m_entries.insert(m_entries.begin() + first + count, std::move(entry));
        return;
    }
    int at = 0;
    // On a miss, first is the last midpoint, and the key goes just before or after it. Example:
    // keys A,C and key B end at midpoint 1 (C); B < C, so B goes in at 1.
    if (!m_entries.empty())
        at = CompareOrdinal(key, m_entries[size_t(first)].m_strEarTag) < 0 ? first : first + 1;
    m_entries.insert(m_entries.begin() + at, std::move(entry));
}

bool CEarTagIndex::Remove(WStringView tattoo) {
    FilePending();
    bool removed = false;
    // The walk runs from the end, so an erase never shifts an entry not yet visited.
    for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
        if (!EqualsNoCase(m_entries[size_t(i)].m_strTattoo, tattoo)) continue;
        EraseAt(i);
        removed = true;
    }
    return removed;
}

bool CEarTagIndex::Remove(WStringView key, WStringView tattoo) {
    // Animals replaced in a merge are taken out and filed again one after another: what waits stays
    // waiting while none of it is under this key, as filing it later puts it where filing it now
    // would (the walk below, which may meet it, files it first). A few only, each looked at here.
    constexpr size_t kKeptWaiting = 256;
    if (m_pending.size() > kKeptWaiting ||
        std::any_of(m_pending.begin(), m_pending.end(),
                    [&](const CEarTagHashEntry& e) { return e.m_strEarTag == key; }))
        FilePending();
    int first = 0, count = 0;
    bool removed = false;
    // An empty key is never filed and goes straight to the full walk; a run without the animal
    // falls back to that walk too, which files whatever still waits.
    if (!key.empty() && FindFiledRange(key, &first, &count)) {
        for (int i = first + count - 1; i >= first; --i) {
            if (!EqualsNoCase(m_entries[size_t(i)].m_strTattoo, tattoo)) continue;
            EraseAt(i);
            removed = true;
        }
    }
    return removed || Remove(tattoo);
}

void CEarTagIndex::EraseAt(int position) {
    m_entries.erase(m_entries.begin() + position);
    // What is left of the run sits at position (after) or at position - 1 (before).
    if (position < int(m_entries.size())) RenumberRunAt(position);
    if (position > 0) RenumberRunAt(position - 1);
}

void CEarTagIndex::RenumberRunAt(int position) {
    const WString& key = m_entries[size_t(position)].m_strEarTag;
    int start = position, end = position + 1;
    while (start > 0 && m_entries[size_t(start - 1)].m_strEarTag == key) --start;
    while (end < int(m_entries.size()) && m_entries[size_t(end)].m_strEarTag == key) ++end;
    // A run shrunk to one entry goes back to -1.
    if (end - start == 1) {
        m_entries[size_t(start)].m_nRunOffset = -1;
        return;
    }
    for (int i = start; i < end; ++i) m_entries[size_t(i)].m_nRunOffset = i - start;
}

bool CEarTagIndex::IsConsistent() const {
    FilePending();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const CEarTagHashEntry& e = m_entries[i];
        bool sameAsPrevious = i > 0 && m_entries[i - 1].m_strEarTag == e.m_strEarTag;
        bool sameAsNext = i + 1 < m_entries.size() && m_entries[i + 1].m_strEarTag == e.m_strEarTag;
        if (i > 0 && CompareOrdinal(m_entries[i - 1].m_strEarTag, e.m_strEarTag) > 0) return false;
        if (!sameAsPrevious && !sameAsNext && e.m_nRunOffset != -1) return false;
        if (!sameAsPrevious && sameAsNext && e.m_nRunOffset != 0) return false;
        if (sameAsPrevious && e.m_nRunOffset != m_entries[i - 1].m_nRunOffset + 1) return false;
    }
    // Only a pass sets the flag; a failure leaves it as it was, so after Assign inserts stay
    // immediate.
    m_bConsistent = true;
    return true;
}

void CEarTagIndex::Normalize() {
    FilePending();
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const CEarTagHashEntry& a, const CEarTagHashEntry& b) {
                         return CompareOrdinal(a.m_strEarTag, b.m_strEarTag) < 0;
                     });
    RenumberRuns();
}

void CEarTagIndex::RenumberRuns() {
    for (size_t i = 0; i < m_entries.size();) {
        size_t end = i + 1;
        while (end < m_entries.size() && m_entries[end].m_strEarTag == m_entries[i].m_strEarTag) ++end;
        // Example: keys A,B,B give offsets -1,0,1.
        for (size_t j = i; j < end; ++j) m_entries[j].m_nRunOffset = end - i == 1 ? -1 : int32_t(j - i);
        i = end;
    }
    m_bConsistent = true;
}

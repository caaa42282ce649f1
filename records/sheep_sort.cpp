#include "records/sheep_sort.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "records/sheep.h"

namespace {

const CSheep* SheepOf(const CRefPtr<CObject>& row) {
    return static_cast<const CSheep*>(row.Get());
}

int Sign(long long v) {
    return (v > 0) - (v < 0);
}

// Sorts the rows by their keys, so that the comparisons run over a compact array rather than reach
// into every animal each time. `compare` gives the animal's own comparison of the field
// (CSheep::CompareField); the tests hold the two to the same order.
template <class Key, class Compare>
void SortByKeyList(std::vector<CRefPtr<CObject>>& rows, bool ascending, std::vector<Key> keys, Compare compare) {
    struct Item {
        Key key;
        size_t row;
    };
    std::vector<Item> items;
    items.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) items.push_back({std::move(keys[i]), i});
    keys = std::vector<Key>();
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        const int c = compare(a.key, b.key);
        return ascending ? c < 0 : c > 0;
    });
    std::vector<CRefPtr<CObject>> sorted;
    sorted.reserve(rows.size());
    for (const Item& item : items) sorted.push_back(std::move(rows[item.row]));
    rows = std::move(sorted);
}

// Keys taken from the animals once.
template <class Key, class Extract, class Compare>
void SortByKeys(std::vector<CRefPtr<CObject>>& rows, bool ascending, Extract extract, Compare compare) {
    std::vector<Key> keys;
    keys.reserve(rows.size());
    for (const CRefPtr<CObject>& row : rows) keys.push_back(extract(*SheepOf(row)));
    SortByKeyList(rows, ascending, std::move(keys), compare);
}

// Collation keys made once per row (collating every comparison afresh would be far slower): a long
// list makes them on several threads, each share's keys in one block rather than a block a key.
template <class Get>
void SortByText(std::vector<CRefPtr<CObject>>& rows, bool ascending, Get get) {
    constexpr size_t kRowsForThreads = 20000;
    const size_t threads =
        rows.size() >= kRowsForThreads ? std::min<size_t>(std::max(std::thread::hardware_concurrency(), 1u), 4) : 1;
    const size_t share = (rows.size() + threads - 1) / threads;
    std::vector<std::string> blocks(threads);
    std::vector<size_t> ends(rows.size());
    std::vector<std::exception_ptr> failures(threads);
    auto makeShare = [&](size_t t) {
        try {
            for (size_t i = t * share; i < std::min((t + 1) * share, rows.size()); ++i) {
                AppendCollationKey(get(*SheepOf(rows[i])), blocks[t]);
                ends[i] = blocks[t].size();
            }
        } catch (...) {
            failures[t] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads);
    for (size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(makeShare, t);
        } catch (...) {
            makeShare(t);  // no thread to be had, or no memory for one: this one makes that share too
        }
    }
    makeShare(0);
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);

    std::vector<std::string_view> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t t = i / share;
        const size_t start = i == t * share ? 0 : ends[i - 1];
        keys.emplace_back(blocks[t].data() + start, ends[i] - start);
    }
    SortByKeyList(rows, ascending, std::move(keys),
                  [](std::string_view a, std::string_view b) { return Sign(a.compare(b)); });
}

// A date's place: empty dates first, then the dates in order, then a damaged one (NaN) last, as
// CompareDates orders them; the day number is worked out once per row rather than per comparison.
struct DateKey {
    int rank;
    double day;
};

int CompareDateKeys(const DateKey& a, const DateKey& b) {
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    return a.rank != 1 || a.day == b.day ? 0 : (a.day < b.day ? -1 : 1);
}

template <class Get>
void SortByDate(std::vector<CRefPtr<CObject>>& rows, bool ascending, Get get) {
    SortByKeys<DateKey>(
        rows, ascending,
        [&](const CSheep& s) {
            const COleDateTime& date = get(s);
            if (date.GetStatus() == COleDateTime::null) return DateKey{0, 0};
            const double day = COleDateTime::DoubleFromDate(date.m_dt);
            return std::isnan(day) ? DateKey{2, 0} : DateKey{1, day};
        },
        CompareDateKeys);
}

template <class Get>
void SortByNumber(std::vector<CRefPtr<CObject>>& rows, bool ascending, Get get) {
    SortByKeys<long long>(
        rows, ascending, [&](const CSheep& s) { return static_cast<long long>(get(s)); },
        [](long long a, long long b) { return Sign(a - b); });
}

// Missing figures after every entered one, as the animal's own comparison has them.
void SortByFigure(std::vector<CRefPtr<CObject>>& rows, bool ascending, unsigned field) {
    SortByKeys<double>(
        rows, ascending, [field](const CSheep& s) { return s.GetFigureOfField(field); },
        [](double a, double b) {
            const bool na = std::isnan(a), nb = std::isnan(b);
            if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
            return a == b ? 0 : (a < b ? -1 : 1);
        });
}

}  // namespace

void SortSheepRows(std::vector<CRefPtr<CObject>>& rows, unsigned sortWord) {
    const unsigned kind = sortWord & ~SORT_ASCENDING;
    const bool ascending = (sortWord & SORT_ASCENDING) != 0;
    switch (kind) {
        case SF_KEY:
        case SF_TATTOO:
            return SortByText(rows, ascending,
                              [](const CSheep& s) -> const WString& { return s.GetTattoo(); });
        case SF_EARTAG_NUMBER:
            return SortByText(rows, ascending,
                              [](const CSheep& s) -> const WString& { return s.GetEartagNumber(); });
        case SF_EARTAG_COLOUR:
            return SortByText(rows, ascending,
                              [](const CSheep& s) -> const WString& { return s.GetEartagColour(); });
        case SF_SIRE:
            return SortByText(rows, ascending, [](const CSheep& s) -> const WString& { return s.GetSire(); });
        case SF_DAM:
            return SortByText(rows, ascending, [](const CSheep& s) -> const WString& { return s.GetDam(); });
        case SF_NAME:
            return SortByText(rows, ascending, [](const CSheep& s) -> const WString& { return s.GetName(); });
        case SF_COMMENTS:
            return SortByText(rows, ascending,
                              [](const CSheep& s) -> const WString& { return s.GetComments(); });
        case SF_DATE_OF_BIRTH:
            return SortByDate(rows, ascending,
                              [](const CSheep& s) -> const COleDateTime& { return s.GetDateofBirth(); });
        case SF_DATE_OF_PURCHASE:
            return SortByDate(rows, ascending,
                              [](const CSheep& s) -> const COleDateTime& { return s.GetDateofPurchase(); });
        case SF_DATE_OF_DEPART:
            return SortByDate(rows, ascending,
                              [](const CSheep& s) -> const COleDateTime& { return s.GetDateofDepart(); });
        case SF_DEPART_REASON:
            return SortByNumber(rows, ascending, [](const CSheep& s) { return s.GetDepartReason(); });
        case SF_SEX:
            return SortByNumber(rows, ascending, [](const CSheep& s) { return s.GetSex(); });
        case SF_ONE_OF:
            return SortByNumber(rows, ascending, [](const CSheep& s) { return s.GetOneOf(); });
        case SF_ELECTRONIC_ID:
            return SortByKeys<uint64_t>(
                rows, ascending, [](const CSheep& s) { return s.GetElectronicID(); },
                [](uint64_t a, uint64_t b) { return a == b ? 0 : (a < b ? -1 : 1); });
        case SF_GENETIC_SCRAPIE:
            // The genotype's rank, then its code: codes outside the table share one rank and go in
            // code order; a rank in the table has one code only.
            return SortByNumber(rows, ascending, [](const CSheep& s) {
                return static_cast<long long>(ScrapieRank(s.GetGeneticScrapie())) * (1LL << 32) +
                       s.GetGeneticScrapie();
            });
        default:
            if (kind >= SF_LEAN_INDEX && kind <= SF_AWT) return SortByFigure(rows, ascending, kind);
            if (kind >= SF_FLAG_FIRST && kind <= SF_FLAG_LAST)
                return SortByNumber(rows, ascending,
                                    [kind](const CSheep& s) { return s.TestFlag(kind - SF_FLAG_FIRST) ? 1 : 0; });
            // Any other id: the animal's own comparison (which finds every row equal).
            std::stable_sort(rows.begin(), rows.end(),
                             [kind, ascending](const CRefPtr<CObject>& a, const CRefPtr<CObject>& b) {
                                 return SheepOf(a)->CompareField(SheepOf(b), kind, ascending) < 0;
                             });
    }
}

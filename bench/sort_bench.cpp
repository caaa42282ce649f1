// Sorting the flock list by a column as the list does it (SortSheepRows on the animals), against
// sorting keys taken out of the animals beforehand, in the same order, in a plain vector. Texts sort
// in the user's collation (en_GB here, as a farmer's desktop has it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <vector>

#include "bench/bench_flock.h"
#include "records/sheep.h"
#include "records/sheep_sort.h"

namespace {

CSheepDoc& Flock() {
    static auto flock = bench::MakeOpenFlock();
    return *flock;
}

std::vector<CRefPtr<CObject>> Rows() {
    std::vector<CRefPtr<CObject>> rows;
    const CSheepDoc& doc = Flock();
    for (int i = 0; i < doc.GetSheepCount(); ++i) rows.emplace_back(doc.GetSheepAt(i));
    return rows;
}

// The animal's own comparison of a figure: missing figures after entered ones.
int CompareFigure(double a, double b) {
    const bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
    return a == b ? 0 : (a < b ? -1 : 1);
}

template <class Key, class Extract, class Compare>
void SortBench(benchmark::State& state, unsigned field, Extract extract, Compare compare) {
    const std::vector<CRefPtr<CObject>> rows = Rows();
    std::vector<std::pair<Key, const CObject*>> keys;
    keys.reserve(rows.size());
    for (const auto& row : rows) keys.emplace_back(extract(*static_cast<const CSheep*>(row.Get())), row.Get());

    // The quickest run of each: on a busy machine a run that lost the processor part-way says nothing
    // of the sort.
    double fieldSeconds = 1e9, keySeconds = 1e9;
    for (auto _ : state) {
        std::vector<CRefPtr<CObject>> byField = rows;
        auto start = std::chrono::steady_clock::now();
        SortSheepRows(byField, field | SORT_ASCENDING);
        const double f = bench::Seconds(start);

        std::vector<std::pair<Key, const CObject*>> byKey = keys;
        start = std::chrono::steady_clock::now();
        std::stable_sort(byKey.begin(), byKey.end(),
                         [&](const auto& a, const auto& b) { return compare(a.first, b.first) < 0; });
        const double k = bench::Seconds(start);

        benchmark::DoNotOptimize(byField.data());
        benchmark::DoNotOptimize(byKey.data());
        if (!std::equal(byField.begin(), byField.end(), byKey.begin(),
                        [](const auto& a, const auto& b) { return a.Get() == b.second; }))
            state.SkipWithError("the two sorts disagree");
        fieldSeconds = std::min(fieldSeconds, f);
        keySeconds = std::min(keySeconds, k);
        state.SetIterationTime(f);
    }
    state.counters["animals"] = double(rows.size());
    state.counters["field_ms"] = fieldSeconds * 1e3;
    state.counters["keys_ms"] = keySeconds * 1e3;
    state.counters["ratio"] = fieldSeconds / keySeconds;
    state.counters["goal"] = 3;
}

void BM_SortByText(benchmark::State& state) {
    SortBench<std::string>(
        state, SF_EARTAG_NUMBER, [](const CSheep& s) { return CollationKey(s.GetEartagNumber()); },
        [](const std::string& a, const std::string& b) { return a.compare(b); });
}
void BM_SortByDate(benchmark::State& state) {
    SortBench<COleDateTime>(
        state, SF_DATE_OF_BIRTH, [](const CSheep& s) { return s.GetDateofBirth(); },
        [](const COleDateTime& a, const COleDateTime& b) { return CompareDates(a, b); });
}
// A Signet figure: most animals have none.
void BM_SortByFigure(benchmark::State& state) {
    SortBench<double>(
        state, SF_LEAN_INDEX, [](const CSheep& s) { return s.GetFigure(FIG_LEAN_INDEX); }, CompareFigure);
}
// The EID: nearly every animal has its own.
void BM_SortByNumber(benchmark::State& state) {
    SortBench<uint64_t>(
        state, SF_ELECTRONIC_ID, [](const CSheep& s) { return s.GetElectronicID(); },
        [](uint64_t a, uint64_t b) { return a == b ? 0 : (a < b ? -1 : 1); });
}

BENCHMARK(BM_SortByText)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SortByDate)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SortByFigure)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SortByNumber)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    if (!std::setlocale(LC_COLLATE, "en_GB.UTF-8")) std::fprintf(stderr, "no en_GB.UTF-8 collation\n");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

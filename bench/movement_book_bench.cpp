// The movement book of the generated 100,000-animal, 1,000,000-event flock for one year, against one
// pass over every animal's events that reads their dates and codes and asks once per animal whether
// it was born on the farm. The flock has the shipped breed, as a farmer's book is made: the breed
// says which animals were born on the farm. Each is timed in several runs, taken in turns; the
// median run of each counts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "bench_flock.h"
#include "document/reports/report_rows.h"
#include "platform/settings.h"
#include "records/event.h"
#include "records/sheep.h"

namespace {

constexpr double kGoal = 1.8;
constexpr int kRuns = 5;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path settings = fs::read_symlink("/proc/self/exe").parent_path() / "cvl_bench_movement_settings";
    fs::create_directories(settings / "machine");
    fs::create_directories(settings / "user");
    setenv("CVL_MACHINE_CONFIG_DIR", (settings / "machine").c_str(), 1);
    setenv("CVL_USER_CONFIG_DIR", (settings / "user").c_str(), 1);
    CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", u"General Sheep", Utf8ToW(CVL_GENERAL_BREED));

    const std::unique_ptr<CSheepDoc> flock = bench::MakeOpenFlock();
    if (flock->LoadBreedPlugIn(u"General Sheep", true) != BREED_LOADED) {
        std::fprintf(stderr, "the shipped breed did not load\n");
        return 1;
    }
    flock->SetAttribute(FARM_BREED, u"General Sheep");
    const CSheepDoc& doc = *flock;

    // The busiest year of the flock.
    std::map<int, int> perYear;
    for (int i = 0; i < doc.GetSheepCount(); ++i) {
        const CSheep* sheep = doc.GetSheepAt(i);
        for (int e = 0; e < sheep->GetEventCount(); ++e)
            ++perYear[sheep->GetEventValue(e).GetDate().GetYear()];
    }
    int year = 2000, most = -1;
    for (const auto& [y, n] : perYear)
        if (n > most) year = y, most = n;

    double sum = 0;
    uint64_t codes = 0;
    int born = 0;
    size_t rowCount = 0;
    std::vector<double> passes, books;
    for (int run = 0; run < kRuns; ++run) {
        auto start = std::chrono::steady_clock::now();
        sum = 0;
        codes = 0;
        born = 0;
        for (int i = 0; i < doc.GetSheepCount(); ++i) {
            const CSheep* sheep = doc.GetSheepAt(i);
            born += sheep->IsBornOnFarm() ? 1 : 0;
            for (int e = 0; e < sheep->GetEventCount(); ++e) {
                const CEventValue* event = &sheep->GetEventValue(e);
                sum += event->GetDate().m_dt;
                codes += event->GetCode();
            }
        }
        passes.push_back(bench::Seconds(start));

        start = std::chrono::steady_clock::now();
        const auto rows = BuildMovementBook(doc, year);
        books.push_back(bench::Seconds(start));
        rowCount = rows.size();
    }
    const double pass = Median(passes), book = Median(books);

    const double ratio = book / pass;
    std::printf(
        "movement book: %d, %zu rows in %.3f s; one pass %.3f s (%d born, %llu, %.0f); ratio %.2f (goal %.1f: "
        "%s)\n",
        year, rowCount, book, pass, born, static_cast<unsigned long long>(codes), sum, ratio, kGoal,
        ratio <= kGoal ? "met" : "missed");
    return 0;
}

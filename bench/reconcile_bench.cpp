// Reconciling two copies of a 100,000-animal flock, against opening and saving both copies once
// through the document, timed in the same run. Two cases: the copies differ in 1,000 animals (500
// changed in each copy since they were paired); and both copies changed the same 1,000 animals in
// different fields (a name on one, comments on the other), so that each animal is merged field by
// field. The reconcile is the host's update of the pair: the fingerprints, the reconciler's load of
// both copies, the merge and the writing of both.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_flock.h"
#include "platform/settings.h"
#include "quillmere/replica_host.h"
#include "records/sheep.h"

namespace fs = std::filesystem;

namespace {

constexpr int kChangedEachSide = 500;
constexpr int kRuns = 3;
constexpr double kGoal = 1.8;
const WString kEmpty;

class CQuietUI : public IReplicaHostUI {
public:
    void Report(Severity severity, const std::string& text) override {
        if (severity != info) std::fprintf(stderr, "%s\n", text.c_str());
    }
    int ShowMessage(const std::string& caption, const std::string& text, UINT) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return 1;
    }
    UINT Decisions() override { return IReconcileOwner::stopWhenUndecided; }
};

fs::path WorkFolder() {
    const fs::path dir = fs::read_symlink("/proc/self/exe").parent_path() / "cvl_bench_reconcile_files";
    fs::remove_all(dir);
    fs::create_directories(dir / "stick");
    fs::create_directories(dir / "settings" / "machine");
    fs::create_directories(dir / "settings" / "user");
    return dir;
}

// Opens the copy through the document, sets the field of count animals, every step-th from first,
// with a stamp after the last reconcile, and saves it.
void ChangeAnimals(const std::string& path, int first, int step, int count, unsigned field, double stamp) {
    CSheepDoc doc;
    if (!doc.OnOpenDocument(path)) throw std::runtime_error("cannot open " + path);
    int changed = 0;
    for (int i = first; i < doc.GetSheepCount() && changed < count; i += step, ++changed) {
        CSheep* sheep = doc.GetSheepAt(i);
        const WString text = u"Changed " + Utf8ToW(std::to_string(i));
        sheep->SetFieldValue(field, &text);
        sheep->SetEdited(COleDateTime(stamp));
    }
    if (!doc.OnSaveDocument(path)) throw std::runtime_error("cannot save " + path);
}

void OpenAndSave(const std::string& path) {
    CSheepDoc doc;
    if (!doc.OnOpenDocument(path) || !doc.OnSaveDocument(path))
        throw std::runtime_error("cannot open or save " + path);
}

}  // namespace

int main() {
    const fs::path dir = WorkFolder();
    setenv("CVL_MACHINE_CONFIG_DIR", (dir / "settings" / "machine").c_str(), 1);
    setenv("CVL_USER_CONFIG_DIR", (dir / "settings" / "user").c_str(), 1);
    // The host's record of the pairs it made goes here, not among the user's.
    setenv("XDG_STATE_HOME", (dir / "settings" / "state").c_str(), 1);
    CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", u"General Sheep", Utf8ToW(CVL_GENERAL_BREED));

    const std::string original = (dir / "flock.cvl").string(),
                      replica = (dir / "stick" / "flock.cvl").string();
    const std::string record = (dir / "stick" / CSyncRecord::kFileName).string();
    // This computer's record of the pair goes back with the stick's, as both say what was last in step.
    const std::string known = CKnownPairs::Path();
    {
        auto doc = bench::MakeOpenFlock();
        doc->SetAttribute(FARM_BREED, u"General Sheep");
        // The fields the copies fill in start empty, as a farmer fills them in.
        const int every = bench::kAnimals / (4 * kChangedEachSide);
        for (int i = 0; i < doc->GetSheepCount(); i += every) {
            CSheep* sheep = doc->GetSheepAt(i);
            const COleDateTime edited = sheep->GetEdited();
            for (unsigned field : {unsigned(SF_NAME), unsigned(SF_COMMENTS)}) sheep->SetFieldValue(field, &kEmpty);
            sheep->SetEdited(edited);
        }
        if (!doc->OnSaveDocument(original)) throw std::runtime_error("cannot save " + original);
    }
    CQuietUI ui;
    CReplicaHost host(CVL_QUILLMERE_LIBRARY, ui);
    if (!host.MakeReplica(original, replica)) return 1;
    double reference = 0;
    {
        CSheepDoc doc;
        doc.OnOpenDocument(replica);
        reference = doc.GetFile().m_date.m_dt;
    }
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const int step = bench::kAnimals / (2 * kChangedEachSide);
    const Case cases[] = {
        {"1,000 animals differ, 500 changed in each copy",
         [&] {
             ChangeAnimals(replica, 0, step, kChangedEachSide, SF_NAME, reference + 0.001);
             ChangeAnimals(original, step / 2, step, kChangedEachSide, SF_NAME, reference + 0.002);
         }},
        {"the same 1,000 animals changed in both copies, in different fields",
         [&] {
             ChangeAnimals(replica, 0, step / 2, 2 * kChangedEachSide, SF_NAME, reference + 0.001);
             ChangeAnimals(original, 0, step / 2, 2 * kChangedEachSide, SF_COMMENTS, reference + 0.002);
         }},
    };
    for (const std::string& p : {original, replica, record, known}) fs::copy_file(p, p + ".paired");
    for (const Case& k : cases) {
        for (const std::string& p : {original, replica, record, known})
            fs::copy_file(p + ".paired", p, fs::copy_options::overwrite_existing);
        k.change();
        for (const std::string& p : {original, replica, record, known})
            fs::copy_file(p, p + ".pristine", fs::copy_options::overwrite_existing);
        auto restore = [&] {
            for (const std::string& p : {original, replica, record, known})
                fs::copy_file(p + ".pristine", p, fs::copy_options::overwrite_existing);
        };

        std::vector<double> baseline, reconcile;
        for (int run = 0; run < kRuns; ++run) {
            restore();
            auto start = std::chrono::steady_clock::now();
            OpenAndSave(original);
            OpenAndSave(replica);
            baseline.push_back(bench::Seconds(start));

            restore();
            start = std::chrono::steady_clock::now();
            const bool ok = host.UpdateFolder((dir / "stick").string());
            reconcile.push_back(bench::Seconds(start));
            if (!ok) {
                std::fprintf(stderr, "%s: the update did not bring the copies into step\n", k.what);
                return 1;
            }
        }
        std::sort(baseline.begin(), baseline.end());
        std::sort(reconcile.begin(), reconcile.end());
        const double b = baseline[kRuns / 2], r = reconcile[kRuns / 2];
        std::printf("%s: open and save both copies once %.2f s, reconcile %.2f s, ratio %.2f (goal %g: %s)\n",
                    k.what, b, r, r / b, kGoal, r / b <= kGoal ? "met" : "missed");
    }
    fs::remove_all(dir);
    return 0;
}

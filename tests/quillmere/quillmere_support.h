// Flocks for the reconciler's tests: documents made in memory, and data files written by the
// program's own save.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "document/core/data_file.h"
#include "document/core/sheep_doc.h"
#include "platform/archive.h"
#include "quillmere/com_object.h"
#include "quillmere/merge_tree.h"
#include "quillmere/reconciler_abi.h"
#include "records/address.h"
#include "records/event.h"
#include "records/sheep.h"

// Dates as days: the reference of a pair and stamps before and after it.
constexpr double kReference = 46000.5;
// Worked values: kBefore is 45990.5, ten days before the reference, and kAfter is 46001.5, one day
// after it, so a stamp falls on a known side of the last-reconciled date.
constexpr double kBefore = kReference - 10;
constexpr double kAfter = kReference + 1;

// The file's m_date is the date the tests treat as the flock's last reconciliation, so it defaults
// to kReference.
inline CRefPtr<CSheepDoc> NewFlock(double lastReconciled = kReference) {
    auto doc = CRefPtr<CSheepDoc>::Adopt(new CSheepDoc);
    doc->GetFile().m_date = COleDateTime(lastReconciled);
    return doc;
}

// Each animal is a ewe; its edited stamp is set last, so SetName cannot leave a later stamp than
// the one asked for.
inline CSheep* AddAnimal(CSheepDoc& doc, const char16_t* tattoo, double edited = kBefore,
                         const char16_t* name = u"") {
    auto* sheep = new CSheep(tattoo, SEX_EWE, nullptr);
    // Only the first character is tested: the default empty name leaves the animal unnamed.
    if (*name) sheep->SetName(name);
    sheep->SetEdited(COleDateTime(edited));
    // A negative index from AddSheep fails the test but still returns the animal.
    EXPECT_GE(doc.AddSheep(sheep, false), 0);
    return sheep;
}

inline CEvent* AddEvent(CSheep& sheep, uint32_t code, double created, double edited,
                        const char16_t* text = nullptr) {
    auto* event = new CEvent(COleDateTime(created), code, text);
    event->SetCreated(COleDateTime(created));
    event->SetEdited(COleDateTime(edited));
    // Whatever sheep.AddEvent does to the animal's edited stamp is undone, so adding events never
    // moves an animal across the reference.
    const COleDateTime keep = sheep.GetEdited();
    sheep.AddEvent(event, false);
    sheep.SetEdited(keep);
    return event;
}

inline CLocalAddress* AddAddress(CSheepDoc& doc, const char16_t* key, double edited) {
    auto address = MakeRef<CLocalAddress>(WString(key));
    address->SetEdited(COleDateTime(edited));
    // Created is fixed at 100 days before kBefore, earlier than every edit stamp the tests use.
    address->SetCreated(COleDateTime(kBefore - 100));
    doc.GetStores().SetAddressAt(key, address);
    return address.Get();
}

class CTempFolder {
public:
    CTempFolder() {
        // The static counter together with the process id keeps folders unique within a run and
        // across runs that share the temp directory.
        static int n = 0;
        m_dir = std::filesystem::path(testing::TempDir()) /
                ("quillmere_" + std::to_string(getpid()) + "_" + std::to_string(++n));
        std::filesystem::create_directories(m_dir);
    }
    ~CTempFolder() {
        // The error_code overload keeps the destructor from throwing if the folder is already gone
        // or cannot be removed.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

private:
    std::filesystem::path m_dir;
};

// Saves a flock through the program's own save; the document (and its lock) is gone afterwards.
inline void SaveFlock(const std::string& path, const std::function<void(CSheepDoc&)>& fill) {
    auto doc = NewFlock();
    fill(*doc);
    // A failed ASSERT here returns only from this helper; the calling test goes on with whatever
    // file is or is not on disk.
    ASSERT_TRUE(doc->OnSaveDocument(path));
}

// The flock held in a data file, read without its breed plug-in.
inline CRefPtr<CSheepDoc> ReadFlock(const std::string& path) {
    auto doc = NewFlock();
    std::vector<uint8_t> contents = ReadDataFile(path, nullptr);
    // The bytes are read into memory first and the archive loads from that span, so no file handle
    // stays open while the flock is read.
    CArchive ar{std::span<const uint8_t>(contents)};
    doc->Serialize(ar);
    return doc;
}

inline std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<WString> Tattoos(const CSheepDoc& doc) {
    std::vector<WString> out;
    for (int i = 0; i < doc.GetSheepCount(); ++i) out.push_back(doc.GetSheepAt(i)->GetTattoo());
    return out;
}

// An owner that records the boxes and answers with the decisions asked for.
class CRecordingOwner : public IReconcileOwner {
public:
    // With no argument, decisions come back as acceptAssessed, the same default the tests' CCopies
    // uses.
    explicit CRecordingOwner(UINT decisions = acceptAssessed) : m_decisions(decisions) {}
    int ShowMessage(LPCOLESTR caption, LPCOLESTR text, UINT) override {
        boxes.push_back({caption, text});
        // Every message box is recorded and answered with 1, whatever the buttons.
        return 1;
    }
    UINT GetDecisions() override { return m_decisions; }
    // The merge dialog is never shown to anyone: it is always cancelled.
    int RunMergeDialog(IMergeList*) override { return IDCANCEL; }
    std::vector<std::pair<WString, WString>> boxes;  // caption, text

private:
    UINT m_decisions;
};

class CRecordingInitiator : public CSingleInterfaceObject<IReconcileInitiator> {
public:
    ~CRecordingInitiator() override = default;
    HRESULT SetAbortCallback(IUnknown*) override { return S_OK; }
    // Each progress report is kept as an (n, max) pair in call order.
    HRESULT SetProgressFeedback(ULONG n, ULONG max) override {
        calls.push_back({n, max});
        return S_OK;
    }
    std::vector<std::pair<ULONG, ULONG>> calls;

protected:
    const IID& InterfaceId() const override { return IID_IReconcileInitiator; }
};

class CRecordingText : public IProgressText {
public:
    void SetText(LPCOLESTR text) override { texts.emplace_back(text); }
    std::vector<WString> texts;
};

// Pairs two flocks under a root with no slack around the reference.
struct CPair {
    CRefPtr<CSheepDoc> mine = NewFlock();
    CRefPtr<CSheepDoc> theirs = NewFlock();
    CDocumentStateInfo root;
    CMergeContext ctx;

    CPair() {
        root.SetDocument(SIDE_THIS, mine.Get());
        root.SetDocument(SIDE_OTHER, theirs.Get());
        ctx.window = 0;
    }
    // Assess must run before Apply, which writes the assessed changes into the two documents
    // through the same context.
    void Assess() { root.DetermineMergeState(ctx); }
    void Apply() { root.ApplyChanges(ctx); }
    // Searches only the root's direct children and returns the first whose title matches, or
    // nullptr if none does.
    CStateInfo* Node(const WString& title) const {
        for (const auto& c : root.GetChildren())
            if (c->GetTitle() == title) return c.get();
        return nullptr;
    }
};

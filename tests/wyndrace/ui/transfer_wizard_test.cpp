// The transfer page and the upload wizard on real windows against the simulated reader: what the
// reader receives byte for byte, the pages the wizard moves to by itself, and every way a running
// transfer is stopped (Cancel, Back, a session lock, the port removed).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <set>

#include "document/core/sheep_doc.h"
#include "platform/session_lock.h"
#include "records/sheep.h"
#include "support/event_loop.h"
#include "support/modal_script.h"
#include "support/scripted_host_fixture.h"
#include "wyndrace/reader_fixture.h"
#include "wyndrace/upload_wizard.h"

namespace {

// The window that supplies the animals: rows of tattoos, some selected, answering as a list does.
struct FakeSource {
    std::vector<WString> rows;
    std::set<int> selected;
    const EIDTransferPage* page = nullptr;
    int pageMessages = 0;
    bool offThread = false;

    static intptr_t Send(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam) {
        auto* self = static_cast<FakeSource*>(context);
        if (!wxIsMainThread()) self->offThread = true;
        if (message == WM_EIDTRANSFERPAGE) {
            self->page = reinterpret_cast<const EIDTransferPage*>(lParam);
            ++self->pageMessages;
            return 0;
        }
        auto* item = reinterpret_cast<EIDSourceItem*>(lParam);
        const bool sel = item->universe == EIDSOURCE_SELECTED;
        switch (wParam) {
            case EIDSOURCE_BEGIN: item->index = -1; return 0;
            case EIDSOURCE_COUNT: return sel ? intptr_t(self->selected.size()) : intptr_t(self->rows.size());
            case EIDSOURCE_NEXT: {
                int row = item->index + 1;
                while (sel && row < int(self->rows.size()) && !self->selected.count(row)) ++row;
                if (row >= int(self->rows.size())) {
                    item->index = -1;
                    return 0;
                }
                item->index = row;
                const WString& t = self->rows[size_t(row)];
                // The row's text is copied into the item and ended with a zero at its length.
                std::copy(t.begin(), t.end(), item->text);
                item->text[t.size()] = 0;
                return 1;
            }
            default: return 0;
        }
    }
    // The list's handle is left null; the tests reach the rows only through this object as context
    // and Send as the callback.
    EIDSourceWindow Window() { return EIDSourceWindow{nullptr, this, &FakeSource::Send}; }
};

// A page that stands for one of the download's later pages.
class MarkerPage : public CCvlPropertyPage {
public:
    // The page only carries a template id, so a test can see which id the transfer page jumps to
    // after a download.
    explicit MarkerPage(unsigned id) : CCvlPropertyPage(id) {}

protected:
    // The page has no controls; it is never looked at beyond its id.
    void OnCreateControls(wxPanel*) override {}
};

// The session-lock double: the page's watcher, fired by the test.
struct LockDouble {
    // Holds the callback the page handed to the factory. The watcher's destructor clears it, so an
    // empty value means the page no longer watches the session.
    std::function<void()> fire;
    // Counts watchers still alive: raised in the watcher's constructor and lowered in its
    // destructor, so it returns to 0 once the page drops its watcher.
    int watchers = 0;
    LockDouble() {
        // The factory stays installed for this object's lifetime. Each call stores the page's lock
        // callback and returns a watcher tied to this object.
        SetSessionLockFactory([this](std::function<void()> onLock) {
            struct Watcher : ISessionLockWatcher {
                LockDouble* owner;
                explicit Watcher(LockDouble* o) : owner(o) { ++owner->watchers; }
                ~Watcher() override {
                    --owner->watchers;
                    owner->fire = nullptr;
                }
            };
            fire = std::move(onLock);
            return std::make_unique<Watcher>(this);
        });
    }
    // An empty factory is put back so that no page made after this test reaches a destroyed
    // double.
    ~LockDouble() { SetSessionLockFactory({}); }
};

// A 15-digit EID; Record pads it with zeros to 22 digits.
constexpr uint64_t kEidA = 826000000000001ull;

class TransferWizard : public ReaderTest {
protected:
    // Every question a message box asks is answered Yes unless a test sets Answer() to something
    // else.
    void SetUp() override {
        ReaderTest::SetUp();
        Answer() = IDYES;
    }
    void Add(const char16_t* tattoo, uint64_t eid) {
        // The sheep is built against the document and then added; ASSERT_GE here only ends this
        // helper, not the calling test.
        auto* sheep = new CSheep(tattoo, SEX_EWE, &doc);
        // An EID of 0 leaves the animal without one. The first test shows such an animal is never
        // sent to the reader.
        if (eid) sheep->SetElectronicID(eid);
        ASSERT_GE(doc.AddSheep(sheep, false), 0);
    }
    // Gives the text of each message shown during the test, in the order shown.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const ShownMessage& m : Messages()) texts.push_back(m.text);
        return texts;
    }
    static CUploadWizard& Sheet(wxDialog& dialog) { return dynamic_cast<CUploadWizard&>(dialog); }
    // Gives 0 when the flow has no active page, for example after the sheet has ended.
    static unsigned ActiveId(wxDialog& dialog) {
        CSheetPage* page = Sheet(dialog).GetFlow().GetActivePage();
        return page ? page->GetTemplateId() : 0;
    }
    // Until the transfer page has handed on to another page (or the sheet ended).
    static bool LeavesTransfer(wxDialog& dialog) {
        // Pumps events until the condition holds and returns whether it did. The tests expect
        // true, so the worker has finished and moved the wizard.
        return PumpUntil([&] {
            return Sheet(dialog).GetFlow().IsEnded() || ActiveId(dialog) != kTransferPageId;
        });
    }
    // The script's step runs once the wizard's modal dialog is up, and its return value closes it.
    // The tests show RunUploadWizard returning 1 after Finish and 0 after Cancel.
    int RunUpload(std::function<int(wxDialog&)> step) {
        ModalScript script({std::move(step)});
        const EIDSourceWindow window = source.Window();
        return RunUploadWizard(&window, Port().c_str(), &config, doc.GetDocumentDual());
    }
    // Builds one upload record as the reader should receive it: Record(7, "C3") gives "[EA" plus
    // twenty-one zeros and a 7, then "|C3]".
    static std::string Record(uint64_t eid, const char* tattoo) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%022llu", static_cast<unsigned long long>(eid));
        return std::string("[EA") + digits + "|" + tattoo + "]";
    }

    CScopedScriptedHost host;
    CSheepDoc doc;
    FakeSource source;
};

// A1 has an EID, B2 has none, GONE is unknown to the document and C3 has EID 7. Only A1 and C3
// reach the reader, so the finish page reports 2.
TEST_F(TransferWizard, UploadsEveryShownAnimalWithAnEidAndFinishesWithTheCount) {
    Add(u"A1", kEidA);
    Add(u"B2", 0);
    Add(u"C3", 7);
    // A row the document does not know is passed over.
    source.rows = {u"A1", u"B2", u"GONE", u"C3"};
    int finished = RunUpload([&](wxDialog& dialog) {
        CUploadWizard& sheet = Sheet(dialog);
        EXPECT_EQ(dialog.GetTitle(), "Wyndrace 2S Upload Wizard");
        EXPECT_EQ(ActiveId(dialog), 106u);
        EXPECT_FALSE(sheet.IsHeaderShown());
        EXPECT_FALSE(sheet.GetBackButton()->IsEnabled());
        EXPECT_TRUE(sheet.GetNextButton()->IsEnabled());
        sheet.PressNext();
        EXPECT_EQ(ActiveId(dialog), 109u);
        EXPECT_EQ(sheet.GetShownHeaderTitle(), u"Select data to download");
        auto* choice = dynamic_cast<CUploadWizard2*>(sheet.GetFlow().GetActivePage());
        EXPECT_TRUE(choice->GetAllButton()->GetValue());
        sheet.PressNext();
        EXPECT_EQ(ActiveId(dialog), kTransferPageId);
        EXPECT_EQ(sheet.GetShownHeaderTitle(), u"Uploading Data to Reader");
        auto* transfer = dynamic_cast<CUploadWizard10*>(sheet.GetFlow().GetActivePage());
        // The range counts every shown row, the unknown one too, so it is 4 here.
        EXPECT_EQ(transfer->GetProgress()->GetRange(), 4);
        EXPECT_EQ(transfer->GetPercent()->GetLabel(), "0% Complete");
        // The transfer starts by itself; the buttons are off while it runs, then Next is pressed.
        EXPECT_TRUE(LeavesTransfer(dialog));
        // The bar stops at 3 of 4, which the label shows as 75%, with the last sent animal named
        // in the status.
        EXPECT_EQ(transfer->GetProgress()->GetValue(), 3);
        EXPECT_EQ(transfer->GetPercent()->GetLabel(), "75% Complete");
        EXPECT_EQ(transfer->GetStatus()->GetLabel(), "Uploading sheep C3");
        EXPECT_EQ(ActiveId(dialog), 108u);
        auto* finish = dynamic_cast<CUploadWizard20*>(sheet.GetFlow().GetActivePage());
        EXPECT_EQ(finish->GetCountText()->GetLabel(), "2 records were uploaded to the reader.");
        EXPECT_EQ(dynamic_cast<wxButton*>(dialog.FindWindow(wxID_CANCEL))->GetLabel(), "Close");
        EXPECT_TRUE(sheet.GetBackButton()->IsEnabled());
        EXPECT_TRUE(sheet.GetFinishButton()->IsShown());
        sheet.PressFinish();
        return int(wxID_OK);
    });
    // 1 is what the wizard returns when it ends through Finish.
    EXPECT_EQ(finished, 1);
    // The reader gets two [CSS] and one [CEE] before any record, then the records in row order,
    // with no separator between them.
    EXPECT_EQ(reader.Received(),
              "[CSS][CSS][CEE]\r\n" + Record(kEidA, "A1") + Record(7, "C3"));
    EXPECT_TRUE(Messages().empty());
    // Every call to the source window came on the user-interface thread, even though the transfer
    // runs on a worker.
    EXPECT_FALSE(source.offThread);
    // The page was announced to the window and withdrawn when it went.
    EXPECT_EQ(source.pageMessages, 2);
    EXPECT_EQ(source.page, nullptr);
}

// With "selected only" chosen and no row selected, the reader is still cleared, and the finish
// page reports zero records.
TEST_F(TransferWizard, OnlySelectedWithNothingSelectedClearsTheReaderAndReportsNone) {
    Add(u"A1", kEidA);
    source.rows = {u"A1"};
    int finished = RunUpload([&](wxDialog& dialog) {
        CUploadWizard& sheet = Sheet(dialog);
        sheet.PressNext();
        auto* choice = dynamic_cast<CUploadWizard2*>(sheet.GetFlow().GetActivePage());
        Click(choice->GetSelectedButton());
        sheet.PressNext();
        EXPECT_TRUE(LeavesTransfer(dialog));
        EXPECT_EQ(sheet.universe, EIDSOURCE_SELECTED);
        auto* finish = dynamic_cast<CUploadWizard20*>(sheet.GetFlow().GetActivePage());
        EXPECT_EQ(finish->GetCountText()->GetLabel(), "0 records were uploaded to the reader.");
        // Back from the finish page gives Cancel its name again; Cancel then ends the wizard.
        sheet.PressBack();
        EXPECT_EQ(dynamic_cast<wxButton*>(dialog.FindWindow(wxID_CANCEL))->GetLabel(), "Cancel");
        sheet.PressCancel();
        return int(wxID_CANCEL);
    });
    // 0 is what the wizard returns when it ends through Cancel.
    EXPECT_EQ(finished, 0);
    // The clearing commands are all the reader gets when no animal is sent.
    EXPECT_EQ(reader.Received(), "[CSS][CSS][CEE]\r\n");
}

// When the reader does not answer its first [CSS], the wizard never leaves the choice page (id
// 109), and its message names the port path.
TEST_F(TransferWizard, AReaderThatDoesNotAnswerKeepsTheChoicePage) {
    Add(u"A1", kEidA);
    source.rows = {u"A1"};
    reader.SetReply("[CSS]", std::nullopt);
    RunUpload([&](wxDialog& dialog) {
        CUploadWizard& sheet = Sheet(dialog);
        sheet.PressNext();
        sheet.PressNext();
        EXPECT_EQ(ActiveId(dialog), 109u);
        sheet.PressCancel();
        return int(wxID_CANCEL);
    });
    EXPECT_EQ(Texts(), std::vector<std::string>{"Failed to receive a response from the Wyndrace. Please check that "
                                                "it is switched on and connected to " + reader.Path()});
    // The single [CSS] shows that nothing was sent after the failed check.
    EXPECT_EQ(reader.Received(), "[CSS]");
}

// A transfer that fails is reported and the wizard goes back to the choice.
TEST_F(TransferWizard, FailuresAreShownAndTheWizardGoesBack) {
    // Each case names itself, sets up a fault on a fresh simulator, and gives the one message
    // expected and the bytes the reader should have got up to the failure.
    struct Case {
        const char* name;
        std::function<void(CReaderSimulator&)> fault;
        const char* message;
        std::string received;
    } cases[] = {
        {"silent", [](CReaderSimulator& r) { r.SetReply("[CSS]", std::nullopt); },
         "Failed to connect to Wyndrace. Please ensure it is connected correctly and powered on", "[CSS]"},
        {"clear refused", [](CReaderSimulator& r) { r.SetReply("[CEE]", std::string("[CEE][CEEERR]\r\n")); },
         "The Wyndrace returned an error. Please ensure it is connected correctly and powered on",
         "[CSS][CEE]\r\n"},
        {"bad echo", [](CReaderSimulator& r) { r.CorruptEchoAt(0); },
         "The Wyndrace returned an error. Please ensure it is connected correctly and powered on",
         "[CSS][CEE]\r\n" + Record(kEidA, "A1")},
    };
    Add(u"A1", kEidA);
    Add(u"B2", 9);
    source.rows = {u"A1", u"B2"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new simulator for each case, so neither faults nor received bytes carry over from one
        // case to the next.
        CReaderSimulator faulty;
        c.fault(faulty);
        // Cleared so that each case sees only its own message.
        Messages().clear();
        // The sheet is built by hand rather than through RunUploadWizard, so that the transfer
        // page talks to this case's faulty simulator.
        CUploadWizard sheet(nullptr, u"Wyndrace 2S Upload Wizard");
        CUploadWizard2 choice(sheet, Utf8ToW(faulty.Path()), &config);
        const EIDSourceWindow window = source.Window();
        CUploadWizard10 transfer(sheet, window, Utf8ToW(faulty.Path()), &config, doc.GetDocumentDual());
        CUploadWizard20 finish(sheet);
        sheet.AddPage(&choice);
        sheet.AddPage(&transfer);
        sheet.AddPage(&finish);
        // DoModal gets 1, the position of the transfer page among the pages added, so the script
        // finds the transfer already started.
        ModalScript script({[&](wxDialog& dialog) {
            EXPECT_TRUE(LeavesTransfer(dialog));
            EXPECT_EQ(ActiveId(dialog), 109u);
            EXPECT_TRUE(sheet.GetNextButton()->IsEnabled());
            sheet.PressCancel();
            return int(wxID_CANCEL);
        }});
        // Once Cancel is pressed on the choice page, the sheet ends with SHEET_CANCEL.
        EXPECT_EQ(sheet.DoModal(1), SHEET_CANCEL);
        EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(faulty.Received(), c.received);
    }
}

// A tattoo the record cannot carry as it is: one that would split its record, or one with
// characters outside the reader's code page, which would reach it as '?'.
TEST_F(TransferWizard, ATattooTheRecordCannotCarryIsNamedBeforeTheReaderIsCleared) {
    // For each case, named is the tattoo the message must contain and notNamed one it must not
    // contain.
    const struct {
        std::vector<std::pair<const char16_t*, uint64_t>> animals;
        const char* named;
        const char* notNamed;
    } cases[] = {
        // Without an EID it is never sent, so it stands in no one's way.
        {{{u"A1", kEidA}, {u"N|0", 0}, {u"X]9", 5}}, "X]9", "N|0"},
        {{{u"Zoë", 6}, {u"Łukasz", 7}}, "Łukasz", "Zoë"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        // The document keeps the animals of earlier cases; resetting the rows limits what is shown
        // to this case's animals.
        source.rows.clear();
        for (const auto& [tattoo, eid] : c.animals) {
            Add(tattoo, eid);
            source.rows.push_back(tattoo);
        }
        Messages().clear();
        // Cleared so that the "[CSS]" check below sees only this case's bytes.
        reader.ClearReceived();
        RunUpload([&](wxDialog& dialog) {
            CUploadWizard& sheet = Sheet(dialog);
            sheet.PressNext();
            sheet.PressNext();
            EXPECT_TRUE(LeavesTransfer(dialog));
            EXPECT_EQ(ActiveId(dialog), 109u);
            sheet.PressCancel();
            return int(wxID_CANCEL);
        });
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_NE(Messages()[0].text.find(c.named), std::string::npos) << Messages()[0].text;
        EXPECT_EQ(Messages()[0].text.find(c.notNamed), std::string::npos) << Messages()[0].text;
        // The reader got only [CSS], so the tattoos were checked before the clearing [CEE] was
        // sent.
        EXPECT_EQ(reader.Received(), "[CSS]");
    }
}

// Ten thousand animals, each with its own EID, so that an upload is still running when a test
// interrupts it.
class LongUpload : public TransferWizard {
protected:
    void SetUp() override {
        TransferWizard::SetUp();
        for (int i = 0; i < kAnimals; ++i) {
            // Tattoos run T0 to T9999 and EIDs 1000 to 10999, so no two animals share either.
            const WString tattoo = u"T" + Utf8ToW(std::to_string(i));
            auto* sheep = new CSheep(tattoo.c_str(), SEX_RAM, &doc);
            sheep->SetElectronicID(uint64_t(1000 + i));
            ASSERT_GE(doc.AddSheep(sheep, false), 0);
            source.rows.push_back(tattoo);
        }
    }
    // On the transfer page with some animals sent.
    static bool Uploading(wxDialog& dialog, CReaderSimulator& reader) {
        Sheet(dialog).PressNext();
        Sheet(dialog).PressNext();
        return PumpUntil([&] { return reader.Uploaded().size() >= 50; });
    }
    static constexpr int kAnimals = 10000;
};

// Back first asks a question. No leaves the upload running; Yes stops the worker, waits for it
// while still serving the event loop, and returns to the choice page with the lock watcher gone.
TEST_F(LongUpload, BackDuringTheUploadAsksThenStopsItAndGoesBack) {
    LockDouble lock;
    RunUpload([&](wxDialog& dialog) {
        CUploadWizard& sheet = Sheet(dialog);
        EXPECT_TRUE(Uploading(dialog, reader));
        auto* transfer = dynamic_cast<CUploadWizard10*>(sheet.GetFlow().GetActivePage());
        EXPECT_FALSE(sheet.GetBackButton()->IsEnabled());
        // No keeps the transfer going with its buttons off.
        Answer() = IDNO;
        // A refused press returns false and leaves the page, and its disabled buttons, as they
        // were.
        EXPECT_FALSE(sheet.PressButtonForProgram(true));
        EXPECT_TRUE(transfer->IsTransferring());
        EXPECT_FALSE(sheet.GetNextButton()->IsEnabled());
        // A call queued for the user-interface thread runs while Back waits for the worker.
        bool served = false;
        dialog.CallAfter([&] { served = true; });
        Answer() = IDYES;
        EXPECT_TRUE(sheet.PressButtonForProgram(true));
        EXPECT_TRUE(served);
        EXPECT_FALSE(transfer->IsTransferring());
        EXPECT_EQ(ActiveId(dialog), 109u);
        EXPECT_EQ(lock.watchers, 0);
        // Nothing of the stopped worker moves the wizard later: what it left queued is served.
        const size_t sent = reader.Uploaded().size();
        ServeEvents();
        EXPECT_EQ(ActiveId(dialog), 109u);
        EXPECT_EQ(reader.Uploaded().size(), sent);
        EXPECT_LT(sent, size_t(kAnimals));
        sheet.PressCancel();
        return int(wxID_CANCEL);
    });
    // The question appears once for each press of Back, whichever way it was answered.
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "The download will be stopped and all changes lost. Are you sure you want to continue?",
                           "The download will be stopped and all changes lost. Are you sure you want to continue?"}));
    EXPECT_FALSE(source.offThread);
}

// Cancel during the upload shows a warning and does not end the sheet. When the worker ends, the
// wizard returns to the choice page, and a second Cancel then closes it.
TEST_F(LongUpload, CancelDuringTheUploadIsRefusedWithAWarningAndTheWizardGoesBack) {
    int result = RunUpload([&](wxDialog& dialog) {
        CUploadWizard& sheet = Sheet(dialog);
        EXPECT_TRUE(Uploading(dialog, reader));
        sheet.PressCancel();
        EXPECT_FALSE(sheet.GetFlow().IsEnded());
        EXPECT_TRUE(LeavesTransfer(dialog));
        EXPECT_EQ(ActiveId(dialog), 109u);
        // With no transfer running, Cancel closes.
        sheet.PressCancel();
        EXPECT_TRUE(sheet.GetFlow().IsEnded());
        return int(wxID_CANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"The Wyndrace 2S will be left in an indeterminate state. Please "
                                                "complete a download before using it"});
    EXPECT_LT(reader.Uploaded().size(), size_t(kAnimals));
}

// Firing the lock callback stops the upload and returns to the choice page without showing any
// message.
TEST_F(LongUpload, ALockOfTheSessionStopsTheUploadWithoutAWord) {
    LockDouble lock;
    RunUpload([&](wxDialog& dialog) {
        EXPECT_TRUE(Uploading(dialog, reader));
        EXPECT_EQ(lock.watchers, 1);
        // A watcher must exist while the upload runs; the guard keeps a missing callback from
        // being called.
        EXPECT_TRUE(lock.fire);
        if (lock.fire) lock.fire();
        EXPECT_TRUE(LeavesTransfer(dialog));
        EXPECT_EQ(ActiveId(dialog), 109u);
        Sheet(dialog).PressCancel();
        return int(wxID_CANCEL);
    });
    EXPECT_TRUE(Messages().empty());
    EXPECT_LT(reader.Uploaded().size(), size_t(kAnimals));
}

// A removal during the upload shows its message and, once the worker stops, the warning about the
// reader's state. A second removal on the choice page ends the wizard.
TEST_F(LongUpload, ThePortRemovedDuringTheUploadAbortsTheWizard) {
    RunUpload([&](wxDialog& dialog) {
        EXPECT_TRUE(Uploading(dialog, reader));
        EXPECT_NE(source.page, nullptr);
        if (!source.page) return int(wxID_CANCEL);
        // The removal callback travels in the page struct the window was given, together with the
        // context it must be called with.
        source.page->deviceRemoved(source.page->context);
        // Cancel is refused while the worker runs; its end takes the wizard back.
        EXPECT_TRUE(LeavesTransfer(dialog));
        EXPECT_EQ(ActiveId(dialog), 109u);
        // While the page exists, a removal ends the wizard.
        source.page->deviceRemoved(source.page->context);
        EXPECT_TRUE(Sheet(dialog).GetFlow().IsEnded());
        return int(wxID_CANCEL);
    });
    const std::string removed = "The communications port has just been removed. This wizard will now abort";
    EXPECT_EQ(Texts(), (std::vector<std::string>{removed,
                                                 "The Wyndrace 2S will be left in an indeterminate state. Please "
                                                 "complete a download before using it",
                                                 removed}));
}

// The download modes: the records arrive in the sheet and the page jumps by what came.
TEST_F(TransferWizard, DownloadsKeepTheRecordsAndGoOnByWhatArrived) {
    // Each case gives the transfer mode, the records the reader holds, whether erasing after
    // download is asked for, and the page id expected next.
    struct Case {
        int mode;
        std::vector<std::string> records;
        bool erase;
        unsigned next;
    } cases[] = {
        {EID_TRANSFER_EQUIVALENCE, {Record(kEidA, "A1")}, false, kReviewPageId},
        {EID_TRANSFER_EQUIVALENCE, {}, false, kEmptyDownloadPageId},
        {EID_TRANSFER_CONTROL, {"[A|0000000826000000000001|20250301|101500|A1|55.5]"}, true, kEventTypePageId},
        {EID_TRANSFER_CONTROL, {}, false, kEmptyDownloadPageId},
    };
    for (const Case& c : cases) {
        // mode * 10 plus the record count tells the four cases apart in a failure trace.
        SCOPED_TRACE(c.mode * 10 + int(c.records.size()));
        CReaderSimulator device;
        // The simulator gets the same records for both modes; the sheet's mode decides which set
        // is read.
        device.SetEquivalenceRecords(c.records);
        device.SetControlRecords(c.records);
        CUploadWizard sheet(nullptr, u"Wyndrace 2S Download Wizard");
        sheet.mode = c.mode;
        sheet.eraseAfterDownload = c.erase;
        // The marker with id 111 sits first, so the transfer page is at position 1, the one
        // DoModal opens on.
        MarkerPage before(111), empty(kEmptyDownloadPageId), review(kReviewPageId), events(kEventTypePageId);
        const EIDSourceWindow window = source.Window();
        CUploadWizard10 transfer(sheet, window, Utf8ToW(device.Path()), &config, doc.GetDocumentDual());
        for (CSheetPage* page : std::initializer_list<CSheetPage*>{&before, &transfer, &empty, &review, &events})
            sheet.AddPage(page);
        ModalScript script({[&](wxDialog& dialog) {
            EXPECT_TRUE(LeavesTransfer(dialog));
            EXPECT_EQ(ActiveId(dialog), c.next);
            sheet.PressCancel();
            return int(wxID_CANCEL);
        }});
        sheet.DoModal(1);
        std::vector<WString> expected;
        for (const std::string& r : c.records) expected.push_back(Utf8ToW(r));
        // The reader's closing OK line is kept with the records and counted in transferred as
        // well.
        expected.push_back(c.mode == EID_TRANSFER_EQUIVALENCE ? u"[CSEOK]" : u"[CSWOK]");
        EXPECT_EQ(sheet.receivedRecords, expected);
        EXPECT_EQ(sheet.transferred, int(expected.size()));
        // The reader's control records are erased only in the case where erasing after download
        // was asked for.
        EXPECT_EQ(device.ControlErased(), c.erase);
        EXPECT_TRUE(Messages().empty());
    }
}

}  // namespace

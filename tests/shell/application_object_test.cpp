/*
 * Drives the program's automation Application object as a script would, by property and method
 * names, to test who owns the running program. SetUp registers the general breed plug-in and saves
 * a two-ewe flock file. Each test starts the shell either normally or with --automation, takes the
 * Application dispatch, and opens the flock through Documents.Open. A user-started program
 * survives the last script letting go, a hidden automation start quits without asking, and a
 * changed document that was once shown brings the save question.
 */
#include <wx/docview.h>

#include "document/core/sheep_doc.h"
#include "document/core/ui/wx_strings.h"
#include "platform/settings.h"
#include "records/event.h"
#include "records/sheep.h"
#include "shell/application_site.h"
#include "support/shell_fixture.h"
#include "views/sheep_document.h"

#ifdef CVL_GENERAL_BREED

namespace {

// Used both as the registry name and as the farm's breed attribute, so the document names the
// library registered for it.
constexpr const char16_t* kBreed = u"General Sheep";

class ApplicationObjectTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Registers the built general breed library under kBreed, the same name written into the
        // new document below.
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", kBreed, Utf8ToW(CVL_GENERAL_BREED));
        fixture = folders.Root() / "flock.cvl";
        CRefPtr<CSheepDoc> doc = CRefPtr<CSheepDoc>::Adopt(new CSheepDoc);
        doc->SetAttribute(FARM_BREED, kBreed);
        ASSERT_EQ(doc->LoadBreedPlugIn(kBreed, true), BREED_LOADED);
        for (const char16_t* tattoo : {u"AB001", u"AB002"})
            ASSERT_GE(doc->AddSheep(new CSheep(tattoo, SEX_EWE, doc.Get()), false), 0);
        // The saved file is what every test reopens, so each starts from the same two ewes.
        ASSERT_TRUE(doc->OnSaveDocument(fixture.string()));
    }

    // The registered Application, as a script holds it.
    COleDispatchDriver Application() { return COleDispatchDriver(AfxOleGetApplicationDispatch()); }

    // Opens the fixture through Documents.Open and marks the document changed.
    CSheepDoc* OpenChanged(COleDispatchDriver& app) {
        // Get returns a VARIANT whose dispatch pointer is detached into its own driver, and the
        // Documents collection is then called through that driver.
        COleDispatchDriver documents(app.Get(u"Documents").Detach().pdispVal);
        COleVariant opened = documents.Call(u"Open", {COleVariant(WString(Utf8ToW(fixture.string())))});
        // Maps the returned dispatch back to the C++ document; anything that is not a CSheepDoc
        // gives null, and the flag is then left alone.
        auto* doc = dynamic_cast<CSheepDoc*>(CCmdTarget::FromIDispatch(opened.pdispVal));
        // The changed flag gives a later close something either to discard or to ask about.
        if (doc) doc->SetModifiedFlag(true);
        // Pump runs the events the open queued before the caller looks at the frame.
        Pump();
        return doc;
    }

    std::filesystem::path fixture;
};

TEST_F(ApplicationObjectTest, AUserStartIsTheUsers) {
    ASSERT_TRUE(Start());
    COleDispatchDriver app = Application();
    ASSERT_NE(app.m_lpDispatch, nullptr);
    EXPECT_EQ(BstrToW(app.Get(u"Caption").bstrVal), FromWx(Frame()->GetTitle()));
    app.Put(u"Caption", COleVariant(u"Lambing 2026"));
    EXPECT_EQ(Frame()->GetTitle(), "Lambing 2026");
    EXPECT_EQ(app.Get(u"UserControl").boolVal, VARIANT_TRUE);
    // Even when a script sets Visible to false, a user-started frame stays shown.
    app.Put(u"Visible", COleVariant(SHORT(0), VT_BOOL));
    EXPECT_TRUE(Frame()->IsShown());
    // Nothing is open yet, so both active properties are null.
    EXPECT_EQ(app.Get(u"ActiveDocument").pdispVal, nullptr);
    EXPECT_EQ(app.Get(u"ActiveWindow").pdispVal, nullptr);
    // A script letting go never ends a program the user started.
    App().OnLastClientGone();
    Pump();
    EXPECT_NE(Frame(), nullptr);
}

TEST_F(ApplicationObjectTest, AHiddenAutomationStartDiscardsWhatNobodySaw) {
    // The --automation argument starts the program hidden and with UserControl false.
    ASSERT_TRUE(Start(wxArrayString(1, "--automation")));
    COleDispatchDriver app = Application();
    EXPECT_EQ(app.Get(u"Visible").boolVal, VARIANT_FALSE);
    EXPECT_EQ(app.Get(u"UserControl").boolVal, VARIANT_FALSE);
    CSheepDoc* doc = OpenChanged(app);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(CCmdTarget::FromIDispatch(app.Get(u"ActiveDocument").pdispVal), doc);
    app.Call(u"Quit");
    EXPECT_NE(Frame(), nullptr);  // the close comes after the call has returned
    Pump();
    EXPECT_EQ(Frame(), nullptr);
    // No message at all: the changed document nobody saw is dropped without the save question.
    EXPECT_TRUE(host.Messages().empty());
    // The program's objects refuse a script that still holds them.
    EXPECT_EQ(AfxOleGetApplication(), nullptr);
    EXPECT_THROW(app.Get(u"Caption"), COleDispatchException);
}

TEST_F(ApplicationObjectTest, ADocumentTheUserSawGetsTheSaveQuestion) {
    // Each pass starts a fresh program and stops it at the end, so the two answers run the same
    // path independently.
    for (int answer : {IDCANCEL, IDNO}) {
        ASSERT_TRUE(Start(wxArrayString(1, "--automation")));
        COleDispatchDriver app = Application();
        CSheepDoc* doc = OpenChanged(app);
        ASSERT_NE(doc, nullptr);
        // Showing the frame once and hiding it again is enough for the document to count as seen.
        app.Put(u"Visible", COleVariant(SHORT(VARIANT_TRUE), VT_BOOL));
        EXPECT_TRUE(Frame()->IsShown());
        app.Put(u"Visible", COleVariant(SHORT(0), VT_BOOL));
        EXPECT_FALSE(Frame()->IsShown());
        // The reply is queued before the close so that it answers the save question.
        host.Reply(answer);
        App().OnLastClientGone();
        Pump();
        EXPECT_EQ(host.Messages().size(), 1u);
        // Cancel keeps the program and the document; No lets it end.
        EXPECT_EQ(Frame() != nullptr, answer == IDCANCEL);
        // After Cancel the document is still changed; clearing the flag lets Stop close it without
        // asking again.
        if (Frame()) doc->SetModifiedFlag(false);
        host.Clear();
        // The driver is released before Stop so no script reference outlives the program.
        app.ReleaseDispatch();
        Stop();
    }
}

}  // namespace

#endif

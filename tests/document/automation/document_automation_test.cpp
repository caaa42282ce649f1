/*
 * Exercises the sheep document's automation surface two ways: by name through a dispatch driver,
 * and by vtable slot through the dual IDocument pointer. The fixture builds a titled document for
 * each test, holds one reference through each route, and releases both in TearDown. CFakeFrame
 * stands in for the program's windows; only tests that call SetFrame see saves, closes, visibility
 * and window creation, and the rest see those calls refused. Other tests cover collections kept
 * across reads, XML exchange, summary text encoding, breed and signet lookups, collections
 * outliving their document, and a breed plug-in consulted while matching criteria.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "document/core/sheep_doc.h"
#include "platform/automation/slot_call.h"
#include "platform/testing/scripted_host.h"
#include "records/addresses_collection.h"
#include "records/breeds.h"
#include "records/criteria.h"
#include "records/criteria_automation.h"
#include "records/event.h"
#include "records/records_collection.h"
#include "records/sheep.h"
#include "records/signet.h"
#include "support/scripted_host_fixture.h"

namespace {

// The program's windows as the document sees them, scripted.
class CFakeFrame : public IDocumentFrame {
public:
    WString GetPathName() const override { return path; }
    bool IsFirstViewVisible() const override { return visible; }
    void ShowFirstView(bool show) override { visible = show; }
    void ActivateFirstView() override { ++activated; }
    // Every requested target is recorded, even when the save is refused, so tests can count
    // attempts. Only a successful save moves path to the new name, and later reads of Path and
    // ReadOnly see that name.
    bool SaveDocument(const WString& to) override {
        saves.push_back(to);
        if (!saveWorks) return false;
        path = to;
        return true;
    }
    void CloseDocument() override { ++closed; }
    // Counts each creation, so a test can tell whether the document reuses the windows object it
    // was given.
    IDispatch* CreateWindows() override {
        ++windowsMade;
        auto* windows = new CCmdTarget;
        windows->EnableAutomation();
        IDispatch* p = windows->GetIDispatch(false);  // the new object's one reference goes out
        return p;
    }
    // With no scripted answer the browser reports a cancel and leaves name untouched.
    bool RunAddressBrowser(long, WString* name) override {
        if (!browserAnswer) return false;
        *name = *browserAnswer;
        return true;
    }

    // Returned by GetPathName; an empty value means the document has never been saved.
    WString path;
    bool visible = false;
    int activated = 0;
    std::vector<WString> saves;
    bool saveWorks = true;
    int closed = 0;
    int windowsMade = 0;
    // Unset means the address browser is cancelled.
    std::optional<WString> browserAnswer;
};

class DocumentAutomationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before anything reads Name, so the title is the name that the tests expect.
        doc_.SetTitle(u"Home Flock");
        // AttachDispatch takes over this reference, and TearDown gives it back through
        // ReleaseDispatch.
        disp_.AttachDispatch(doc_.GetIDispatch(true));
        // Detaching leaves dual_ holding its own reference, which TearDown releases.
        dual_ = CRecordInterface<IDocument>(&doc_, IID_IDocument).Detach();
    }
    void TearDown() override {
        // Both references are dropped here, before the members are destroyed at the end of the
        // test.
        dual_->Release();
        disp_.ReleaseDispatch();
    }
    // The status a dispatch call failed with (S_OK when it did not fail).
    HRESULT Failure(const std::function<void()>& call) {
        try {
            call();
        } catch (const COleDispatchException& e) {
            // A nonzero m_wCode becomes 0x80040000 with 0x200 added to the code; for example 383
            // gives 0x200 + 383 = 0x37F, so 0x8004037F, the value the read-only puts expect. A
            // zero code returns the stored m_scError unchanged.
            return e.m_wCode ? HRESULT(0x80040000 | (0x200 + e.m_wCode)) : e.m_scError;
        }
        return S_OK;
    }

    // Declared first, so it is constructed before doc_ and destroyed after it.
    CScopedScriptedHost host_;
    CSheepDoc doc_;
    COleDispatchDriver disp_;
    IDocument* dual_ = nullptr;
    // Attached only where a test calls SetFrame; without it the frame-dependent calls fail with
    // E_NOTIMPL.
    CFakeFrame frame_;
};

TEST_F(DocumentAutomationTest, DispatchIdsArePositions) {
    const char16_t* names[] = {u"Attribute",
                               u"DefaultEartagColour",
                               u"Name",
                               u"FullName",
                               u"Author",
                               u"Comments",
                               u"Keywords",
                               u"Application",
                               u"Parent",
                               u"Records",
                               u"Criteria",
                               u"Saved",
                               u"ReadOnly",
                               u"Path",
                               u"Visible",
                               u"Addresses",
                               u"Windows",
                               u"XML",
                               u"LookupSignetAverages",
                               u"Save",
                               u"SaveAs",
                               u"Close",
                               u"Print",
                               u"Activate",
                               u"PrintOut"};
    DISPID id = 1;
    // Dispatch ids are 1-based positions in the list above; id is incremented after each
    // comparison.
    for (const char16_t* name : names) EXPECT_EQ(disp_.GetIDOfName(name), id++) << WToUtf8(name);
    // DISPID_VALUE, the default property, reads the same text as Name.
    EXPECT_EQ(BstrToW(disp_.GetProperty(DISPID_VALUE).bstrVal), u"Home Flock");
    EXPECT_THROW(disp_.GetIDOfName(u"Breed"), COleException);  // on the dual interface only
}

TEST_F(DocumentAutomationTest, ANewUnsavedDocument) {
    // With no file, Name falls back to the title while FullName and Path stay empty.
    EXPECT_EQ(BstrToW(disp_.Get(u"Name").bstrVal), u"Home Flock");
    EXPECT_EQ(BstrToW(disp_.Get(u"FullName").bstrVal), u"");
    EXPECT_EQ(BstrToW(disp_.Get(u"Path").bstrVal), u"");
    // A document with no file reports read-only, matching the missing-file case in the next test.
    EXPECT_EQ(disp_.Get(u"ReadOnly").boolVal, VARIANT_TRUE);
    EXPECT_EQ(disp_.Get(u"Saved").boolVal, VARIANT_TRUE);
    doc_.SetModifiedFlag(true);
    // Saved is the inverse of the modified flag.
    EXPECT_EQ(disp_.Get(u"Saved").boolVal, VARIANT_FALSE);
    // Read-only properties refuse a put with the framework's error.
    for (const char16_t* name : {u"Name", u"FullName", u"Saved", u"ReadOnly", u"Path", u"Records"})
        EXPECT_EQ(Failure([&] { disp_.Put(name, COleVariant(u"x")); }), HRESULT(0x80040000 | (0x200 + 383)))
            << WToUtf8(name);
}

TEST_F(DocumentAutomationTest, ReadOnlyFollowsTheFile) {
    doc_.SetFrame(&frame_);
    // The process id in the folder name keeps concurrent test runs from sharing files.
    const auto dir = std::filesystem::temp_directory_path() / ("docauto_ro_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "flock.cvl";
    // The file must exist and be writable for ReadOnly to read false.
    std::ofstream(file) << "x";
    frame_.path = Utf8ToW(file.string());
    EXPECT_EQ(disp_.Get(u"ReadOnly").boolVal, VARIANT_FALSE);
    EXPECT_EQ(BstrToW(disp_.Get(u"Path").bstrVal), frame_.path);
    // Removing write permission is enough to make ReadOnly true.
    chmod(file.c_str(), 0444);
    EXPECT_EQ(disp_.Get(u"ReadOnly").boolVal, VARIANT_TRUE);
    frame_.path = Utf8ToW((dir / "missing.cvl").string());
    // A path that names no file also reports read-only.
    EXPECT_EQ(disp_.Get(u"ReadOnly").boolVal, VARIANT_TRUE);
    std::filesystem::remove_all(dir);
}

TEST_F(DocumentAutomationTest, FarmDetailsAndYearColours) {
    // Attribute is an indexed property: the put passes the attribute id first, then the value.
    disp_.InvokeHelper(disp_.GetIDOfName(u"Attribute"), DISPATCH_PROPERTYPUT,
                       {COleVariant(SHORT(FARM_TELEPHONE)), COleVariant(u"01234 567")});
    EXPECT_EQ(doc_.GetDocString(FARM_TELEPHONE), u"01234 567");
    EXPECT_EQ(BstrToW(disp_
                          .InvokeHelper(disp_.GetIDOfName(u"Attribute"), DISPATCH_PROPERTYGET,
                                        {COleVariant(SHORT(FARM_TELEPHONE))})
                          .bstrVal),
              u"01234 567");

    CComBSTR red(u"Red");
    EXPECT_EQ(dual_->put_DefaultEartagColour(2003, red), S_OK);
    // Colours are kept under the year as text, so 2003 is stored under the key "2003".
    EXPECT_EQ(doc_.GetStores().YearColours().at(u"2003"), u"Red");
    CComBSTR got;
    EXPECT_EQ(dual_->get_DefaultEartagColour(2003, &got), S_OK);
    EXPECT_EQ(got.ToW(), u"Red");
    CComBSTR none;
    // A year with no colour still succeeds and returns an empty string.
    EXPECT_EQ(dual_->get_DefaultEartagColour(1999, &none), S_OK);
    EXPECT_EQ(none.ToW(), u"");
}

TEST_F(DocumentAutomationTest, SignetAveragesByYearAndSex) {
    auto rams = MakeRef<CSignetData>();
    auto ewes = MakeRef<CSignetData>();
    doc_.GetStores().SetSignetAverages(2003, SEX_RAM, rams);
    doc_.GetStores().SetSignetAverages(2003, SEX_EWE, ewes);
    const struct {
        SHORT sex;
        CSignetData* expected;
    } cases[] = {{1, rams.Get()}, {0, ewes.Get()}, {2, ewes.Get()}};
    for (const auto& c : cases) {
        IDispatch* found = nullptr;
        ASSERT_EQ(dual_->LookupSignetAverages(c.sex, 2003, &found), S_OK);
        EXPECT_EQ(CCmdTarget::FromIDispatch(found), c.expected) << c.sex;
        // Each successful lookup hands out a reference that the caller must release.
        found->Release();
    }
    // The out pointer starts non-null so the test can see that a failed lookup clears it.
    IDispatch* found = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(dual_->LookupSignetAverages(1, 2004, &found), E_INVALIDARG);
    EXPECT_EQ(found, nullptr);
    // Through the dispatch route the same failure arrives as the exception's scode, which Failure
    // returns as is.
    EXPECT_EQ(Failure([&] {
                  disp_.Call(u"LookupSignetAverages", {COleVariant(SHORT(1)), COleVariant(SHORT(2004))});
              }),
              E_INVALIDARG);
}

TEST_F(DocumentAutomationTest, CollectionsAreMadeOnceAndKept) {
    for (const char16_t* name : {u"Records", u"Criteria", u"Addresses"}) {
        // Detach takes the pointer out of the VARIANT, so the test owns the reference and releases
        // it itself.
        IDispatch* first = disp_.Get(name).Detach().pdispVal;
        CCmdTarget* object = CCmdTarget::FromIDispatch(first);
        first->Release();
        IDispatch* second = disp_.Get(name).Detach().pdispVal;
        EXPECT_EQ(CCmdTarget::FromIDispatch(second), object) << WToUtf8(name);
        second->Release();
        // After both reads are released a count of one shows that repeated reads neither create a
        // second object nor keep extra references.
        EXPECT_EQ(object->GetRefCount(), 1u) << WToUtf8(name);  // the document's own
    }
    EXPECT_EQ(doc_.GetRecordsObject()->GetCount(), 0);
    // The criteria collection copies the document's extraction criteria.
    doc_.GetExtractionCriteria().m_nType = CRITERIA_SOLD;
    // Adopt takes over the reference returned by AddCriteria without adding another one.
    CRefPtr<CComCriteria> added = CRefPtr<CComCriteria>::Adopt(doc_.GetCriteriaObject()->AddCriteria(u"S"));
    EXPECT_EQ(added->GetType(), CRITERIA_SOLD);
    // The document's criteria pointer is the extraction criteria itself, not a copy.
    EXPECT_EQ(doc_.GetCriteria(), &doc_.GetExtractionCriteria());
}

TEST_F(DocumentAutomationTest, TheXMLPropertyReadsAndWritesTheExchangeFile) {
    disp_.Put(u"XML", COleVariant(u"<Corvalen xmlns=\"http://corvalen.example/Schemas/Corvalen\">"
                                  u"<Attribute ID=\"1030\">\u00e9t\u00e9</Attribute></Corvalen>"));
    // Attribute text read from the exchange file keeps its non-ASCII characters.
    EXPECT_EQ(doc_.GetDocString(1030), u"\u00e9t\u00e9");
    const WString text = BstrToW(disp_.Get(u"XML").bstrVal);
    EXPECT_NE(text.find(u"<Attribute ID=\"1030\">\u00e9t\u00e9</Attribute>"), WString::npos);
    // The written file ends with CRLF line breaks after its closing tags.
    EXPECT_NE(text.find(u"</Definition>\r\n</Corvalen>\r\n"), WString::npos);
}

TEST_F(DocumentAutomationTest, WhatIsNotThereYetIsRefusedClearly) {
    // Print and PrintOut fail with E_NOTIMPL whether or not a frame is set.
    EXPECT_EQ(Failure([&] { disp_.Call(u"Print", {}); }), E_NOTIMPL);
    EXPECT_EQ(Failure([&] { disp_.Call(u"PrintOut", {}); }), E_NOTIMPL);
    // Without the program's windows.
    for (const char16_t* name : {u"Save", u"Activate"})
        EXPECT_EQ(Failure([&] { disp_.Call(name, {}); }), E_NOTIMPL) << WToUtf8(name);
    // No frame is set in this test, so these calls have no windows to act on and report E_NOTIMPL.
    EXPECT_EQ(Failure([&] { disp_.Call(u"Close", {}); }), E_NOTIMPL);
    EXPECT_EQ(Failure([&] { disp_.Get(u"Visible"); }), E_NOTIMPL);
    EXPECT_EQ(Failure([&] { disp_.Get(u"Windows"); }), E_NOTIMPL);
}

TEST_F(DocumentAutomationTest, SummaryTextsInTheAnsiCodePage) {
    const struct {
        const char16_t* name;
        // Member pointers let one loop check each summary field.
        std::string CSummaryInfo::*field;
    } texts[] = {{u"Author", &CSummaryInfo::m_author},
                 {u"Comments", &CSummaryInfo::m_comments},
                 {u"Keywords", &CSummaryInfo::m_keywords}};
    for (const auto& t : texts) {
        disp_.Put(t.name, COleVariant(u"M\u00fcller \u20ac"));
        // The stored narrow text is in the ANSI code page: ü becomes byte 0xFC and € becomes byte
        // 0x80, and reading converts both back unchanged.
        EXPECT_EQ(doc_.GetSummaryInfo().*t.field, "M\xfcller \x80") << WToUtf8(t.name);
        EXPECT_EQ(BstrToW(disp_.Get(t.name).bstrVal), u"M\u00fcller \u20ac") << WToUtf8(t.name);
    }
    // Setting summary texts does not mark the document as modified.
    EXPECT_FALSE(doc_.IsModified());
    CComBSTR author;
    EXPECT_EQ(dual_->get_Author(&author), S_OK);
    EXPECT_EQ(author.ToW(), u"M\u00fcller \u20ac");
}

TEST_F(DocumentAutomationTest, TheBreedOfTheDocument) {
    doc_.SetAttribute(FARM_BREED, u"Texel");
    IDispatch* breed = nullptr;
    ASSERT_EQ(dual_->get_Breed(&breed), S_OK);
    ASSERT_NE(breed, nullptr);
    // The false argument stops the driver from releasing breed; the test does that itself at the
    // end.
    COleDispatchDriver texel(breed, false);
    EXPECT_EQ(BstrToW(texel.Get(u"Name").bstrVal), u"Texel");
    EXPECT_EQ(CCmdTarget::FromIDispatch(texel.Get(u"Parent").pdispVal), static_cast<CCmdTarget*>(&doc_));
    IDispatch* again = nullptr;
    ASSERT_EQ(dual_->get_Breed(&again), S_OK);
    // While the breed attribute is unchanged, the same object comes back.
    EXPECT_EQ(again, breed);
    again->Release();
    doc_.SetAttribute(FARM_BREED, u"Lleyn");
    ASSERT_EQ(dual_->get_Breed(&again), S_OK);
    // Changing the breed attribute produces a new breed object.
    EXPECT_NE(again, breed);
    again->Release();
    // The old breed object refuses further calls.
    EXPECT_THROW(texel.Get(u"Name"), COleDispatchException);
    breed->Release();
}

TEST_F(DocumentAutomationTest, SaveCloseAndWindowsThroughTheFrame) {
    doc_.SetFrame(&frame_);
    // Never saved: there is no name to save under.
    EXPECT_EQ(Failure([&] { disp_.Call(u"Save", {}); }), E_INVALIDARG);
    // SaveAs succeeds through the frame, which records the new path, so the following Save has a
    // name to use.
    disp_.Call(u"SaveAs", {COleVariant(u"/tmp/a.cvl")});
    disp_.Call(u"Save", {});
    disp_.Call(u"SaveAs", {});  // omitted: as Save
    // Three saves are recorded: SaveAs, then Save, then SaveAs with no argument, all under the
    // same name.
    EXPECT_EQ(frame_.saves, (std::vector<WString>{u"/tmp/a.cvl", u"/tmp/a.cvl", u"/tmp/a.cvl"}));
    frame_.saveWorks = false;
    // A save refused by the frame is reported as E_FAIL.
    EXPECT_EQ(Failure([&] { disp_.Call(u"Save", {}); }), E_FAIL);

    // Close with no arguments discards the changes.
    frame_.saves.clear();
    doc_.SetModifiedFlag(true);
    disp_.Call(u"Close", {});
    EXPECT_FALSE(doc_.IsModified());
    EXPECT_TRUE(frame_.saves.empty());
    EXPECT_EQ(frame_.closed, 1);
    frame_.saveWorks = true;
    // A true first argument saves under the given name before closing, so one save and a second
    // close are recorded.
    disp_.Call(u"Close", {COleVariant(SHORT(-1), VT_BOOL), COleVariant(u"/tmp/b.cvl")});
    EXPECT_EQ(frame_.saves, (std::vector<WString>{u"/tmp/b.cvl"}));
    EXPECT_EQ(frame_.closed, 2);
    doc_.SetModifiedFlag(true);
    // A false first argument also closes without saving and clears the modified flag.
    disp_.Call(u"Close", {COleVariant(SHORT(0), VT_BOOL)});
    EXPECT_FALSE(doc_.IsModified());

    // VT_BOOL -1 is VARIANT_TRUE, so the first view is shown.
    disp_.Put(u"Visible", COleVariant(SHORT(-1), VT_BOOL));
    EXPECT_TRUE(frame_.visible);
    EXPECT_EQ(disp_.Get(u"Visible").boolVal, VARIANT_TRUE);
    EXPECT_EQ(dual_->put_Visible(1), S_OK);  // only -1 shows
    EXPECT_FALSE(frame_.visible);
    disp_.Call(u"Activate", {});
    EXPECT_EQ(frame_.activated, 1);
    // Two reads but only one creation, so the document keeps the windows object after the first
    // read.
    disp_.Get(u"Windows");
    disp_.Get(u"Windows");
    EXPECT_EQ(frame_.windowsMade, 1);
}

TEST_F(DocumentAutomationTest, DualSlots) {
    EXPECT_TRUE(IsSlotSafeInterface<IDocument>());
    // Slots start at 7 because IUnknown takes three vtable entries and IDispatch four. put_XML
    // comes last, at 39, after PrintOut.
    EXPECT_EQ(SlotIndexOf(&IDocument::get_Name), 7u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_FullName), 8u);
    EXPECT_EQ(SlotIndexOf(&IDocument::put_Attribute), 9u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_Attribute), 10u);
    EXPECT_EQ(SlotIndexOf(&IDocument::put_Author), 11u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_Author), 12u);
    EXPECT_EQ(SlotIndexOf(&IDocument::put_Comments), 13u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_Comments), 14u);
    EXPECT_EQ(SlotIndexOf(&IDocument::put_Keywords), 15u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_Keywords), 16u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_Application), 17u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_Parent), 18u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_Records), 19u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_Criteria), 20u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_Saved), 21u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_ReadOnly), 22u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_Path), 23u);
    EXPECT_EQ(SlotIndexOf(&IDocument::put_Visible), 24u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_Visible), 25u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_Windows), 26u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_Addresses), 27u);
    EXPECT_EQ(SlotIndexOf(&IDocument::put_DefaultEartagColour), 28u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_DefaultEartagColour), 29u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_XML), 30u);
    EXPECT_EQ(SlotIndexOf(&IDocument::get_Breed), 31u);
    EXPECT_EQ(SlotIndexOf(&IDocument::LookupSignetAverages), 32u);
    EXPECT_EQ(SlotIndexOf(&IDocument::Save), 33u);
    EXPECT_EQ(SlotIndexOf(&IDocument::SaveAs), 34u);
    EXPECT_EQ(SlotIndexOf(&IDocument::Close), 35u);
    EXPECT_EQ(SlotIndexOf(&IDocument::Print), 36u);
    EXPECT_EQ(SlotIndexOf(&IDocument::Activate), 37u);
    EXPECT_EQ(SlotIndexOf(&IDocument::PrintOut), 38u);
    EXPECT_EQ(SlotIndexOf(&IDocument::put_XML), 39u);

    IDocument* dual = doc_.GetDocumentDual();
    EXPECT_EQ(static_cast<void*>(dual), static_cast<void*>(dual_));
    BSTR name = nullptr;
    // CallSlot calls by vtable index without the typed declarations, so these calls check the
    // layout itself.
    ASSERT_EQ(CallSlot(dual, 7, &name), S_OK);
    EXPECT_EQ(BstrToW(name), u"Home Flock");
    SysFreeString(name);
    CComBSTR fax(u"0987");
    // Slot 9 is put_Attribute, taking the attribute id and then the text.
    EXPECT_EQ(CallSlot(dual, 9, SHORT(FARM_FAX), static_cast<BSTR>(fax)), S_OK);
    BSTR got = nullptr;
    EXPECT_EQ(CallSlot(dual, 10, SHORT(FARM_FAX), &got), S_OK);
    EXPECT_EQ(BstrToW(got), u"0987");
    SysFreeString(got);
    const struct {
        std::size_t slot;
        void* expected;
    } objects[] = {
        {19, doc_.GetRecordsObject()->GetInterface(IID_IRecords)},
        {20, doc_.GetCriteriaObject()->GetInterface(IID_ICriterias)},
        {27, doc_.GetAddressesObject()->GetInterface(IID_IAddresses)},
    };
    for (const auto& o : objects) {
        IDispatch* p = nullptr;
        ASSERT_EQ(CallSlot(dual, o.slot, &p), S_OK) << o.slot;
        // Each collection slot must return exactly the interface that the collection gives for its
        // own IID.
        EXPECT_EQ(static_cast<void*>(p), o.expected) << o.slot;
        p->Release();
    }
    VARIANT_BOOL b = 0;
    EXPECT_EQ(CallSlot(dual, 21, &b), S_OK);
    // A new document reads as saved in slot 21 and as read-only in slot 22.
    EXPECT_EQ(b, VARIANT_TRUE);
    EXPECT_EQ(CallSlot(dual, 22, &b), S_OK);
    EXPECT_EQ(b, VARIANT_TRUE);
    VARIANT none[3];
    for (VARIANT& v : none) {
        VariantInit(&v);
        // An omitted optional argument is passed as VT_ERROR carrying DISP_E_PARAMNOTFOUND.
        v.vt = VT_ERROR;
        v.scode = DISP_E_PARAMNOTFOUND;
    }
    EXPECT_EQ(CallSlot(dual, 36, none[0], none[1], none[2]), E_NOTIMPL);
    EXPECT_EQ(CallSlot(dual, 38, none[0], none[1], none[2]), E_NOTIMPL);
    // The XML property: a text that brings nothing in, and the document's exchange file out.
    CComBSTR xml(u"<x/>");
    // Text that brings nothing in is still accepted, and the call returns S_OK.
    EXPECT_EQ(CallSlot(dual, 39, static_cast<BSTR>(xml)), S_OK);
    EXPECT_EQ(CallSlot(dual, 30, &got), S_OK);
    // rfind starting at position 0 tests only for a prefix: the XML declaration and the opening
    // root tag.
    EXPECT_EQ(BstrToW(got).rfind(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Corvalen ", 0), 0u);
    SysFreeString(got);

    doc_.SetFrame(&frame_);
    frame_.path = u"/tmp/c.cvl";
    EXPECT_EQ(CallSlot(dual, 33), S_OK);
    EXPECT_EQ(CallSlot(dual, 34, none[0]), S_OK);
    EXPECT_EQ(CallSlot(dual, 37), S_OK);
    EXPECT_EQ(CallSlot(dual, 35, none[0], none[1]), S_OK);
    // Save and SaveAs with an omitted name each save once; Close with both arguments omitted saves
    // nothing.
    EXPECT_EQ(frame_.saves.size(), 2u);
    EXPECT_EQ(frame_.activated, 1);
    EXPECT_EQ(frame_.closed, 1);

    ISupportErrorInfo* support = QueryInterfaceAs<ISupportErrorInfo>(dual, IID_ISupportErrorInfo);
    // Rich error information is claimed for IDocument but not for IRecords.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDocument), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IRecords), S_FALSE);
    support->Release();
}

TEST(DocumentLifetime, CollectionsOutliveTheirDocumentSafely) {
    CScopedScriptedHost host;
    IDispatch* records = nullptr;
    IDispatch* criterias = nullptr;
    {
        CSheepDoc doc;
        // Each getter hands out a reference that is still held after the document is destroyed.
        records = doc.GetRecords();
        criterias = doc.GetCriteriaCollection();
    }
    // These drivers release the two references when they go out of scope.
    COleDispatchDriver r(records), c(criterias);
    // Once the document is gone, the kept collections refuse calls with a dispatch exception.
    EXPECT_THROW(r.Get(u"Count"), COleDispatchException);
    EXPECT_THROW(c.Call(u"Add", {COleVariant(u"x")}), COleDispatchException);
}

}  // namespace

namespace {

TEST(DocumentCriteria, TheBreedPlugInAnswersForABirthWithBothInterfaces) {
    CScopedScriptedHost host;
    CSheepDoc doc;
    // The test breed plug-in exports logging functions that are looked up by name below.
    ASSERT_EQ(doc.GetBreedPlugIn().LoadFile(CVL_DOCAUTO_BREED, true), BREED_LOADED);
    auto log = reinterpret_cast<const char* (*)()>(doc.GetBreedProc("TestBreedLog"));
    auto clear = reinterpret_cast<void (*)()>(doc.GetBreedProc("TestBreedClearLog"));
    ASSERT_TRUE(log && clear);
    auto* lamb = new CSheep(u"LAMB1", SEX_EWE, nullptr);
    // A negative result would mean the sheep was not added.
    ASSERT_GE(doc.AddSheep(lamb, false), 0);
    // Born on 1 March 2003, four and a half months before the criteria date.
    lamb->AddEvent(new CEvent(COleDateTime(2003, 3, 1, 0, 0, 0), EVENT_BORN), false);
    CCriteria criteria;
    criteria.m_dtDate = COleDateTime(2003, 7, 15, 0, 0, 0);
    // Clearing the log first leaves only the calls made by this match.
    clear();
    EXPECT_TRUE(lamb->MatchesCriteria(criteria));
    // One BornOnFarm call, made with both the document and the sheep, shows that matching
    // consulted the plug-in.
    EXPECT_EQ(std::string(log()), "BornOnFarm(doc,sheep);");
    doc.UnloadBreedPlugIn();
    // With the plug-in unloaded the same sheep no longer matches, so the earlier match depended on
    // it.
    EXPECT_FALSE(lamb->MatchesCriteria(criteria));
}

}  // namespace

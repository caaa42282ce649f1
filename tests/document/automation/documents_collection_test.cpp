/*
 * Drives the documents collection through its dispatch names, its enumerator and its dual vtable
 * slots, against a list of open documents held in memory. The fixture puts two titled documents
 * into the list, wraps the list in a CDocuments and attaches a dispatch driver to the collection.
 * Each test then calls members and checks the list's vector and counters to see what reached it.
 * TitleOf turns a returned dispatch variant back into its document's title, so results can be
 * compared as text. Changes made through the collection show up in the vector, and changes to the
 * vector show up in Count and the enumerator.
 */
#include "document/automation/documents_collection.h"

#include <gtest/gtest.h>

#include "document/core/sheep_doc.h"
#include "platform/automation/slot_call.h"
#include "platform/settings.h"
#include "records/record_interfaces.h"
#include "support/enum_walk.h"
#include "support/scripted_host_fixture.h"

namespace {

// The program's open documents, as a list the test fills.
class CDocumentList : public IOpenDocuments {
public:
    int GetDocumentCount() override { return static_cast<int>(docs.size()); }
    CSheepDoc* GetDocumentAt(int index) override {
        // Any index outside the vector, negative included, gives null rather than throwing; the
        // bound follows the vector's current size.
        return index >= 0 && index < GetDocumentCount() ? docs[index].Get() : nullptr;
    }
    CSheepDoc* CreateDocument() override {
        // New documents go to the back, so Count grows by one and earlier indexes keep their
        // documents.
        docs.push_back(MakeRef<CSheepDoc>());
        docs.back()->SetTitle(u"Untitled");
        return docs.back().Get();
    }
    CSheepDoc* OpenDocument(const WString& path) override {
        // Every path is recorded before the check, so a refused empty path still shows in opened,
        // as OpenGivesTheDocumentOrFails expects.
        opened.push_back(path);
        // An empty path is the one failure this list models: it returns null and adds no document.
        if (path.empty()) return nullptr;
        docs.push_back(MakeRef<CSheepDoc>());
        docs.back()->SetTitle(path);
        return docs.back().Get();
    }
    void CloseDocument(CSheepDoc* doc) override {
        // Counted even when doc is not in the list, so the counter shows calls, not removals.
        ++closedOne;
        // Matches by pointer, so only the document passed is removed.
        std::erase_if(docs, [&](const CRefPtr<CSheepDoc>& d) { return d.Get() == doc; });
    }
    // Leaves closedOne alone, so a test can tell one-by-one closing from closing everything.
    void CloseAllDocuments() override { docs.clear(); }

    std::vector<CRefPtr<CSheepDoc>> docs;
    std::vector<WString> opened;
    int closedOne = 0;
};

class DocumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char16_t* title : {u"First", u"Second"}) {
            list_.docs.push_back(MakeRef<CSheepDoc>());
            list_.docs.back()->SetTitle(title);
        }
        // The collection keeps a pointer to list_, which is declared earlier and so is destroyed
        // after it.
        documents_ = CRefPtr<CDocuments>::Adopt(new CDocuments(&list_));
        disp_.AttachDispatch(documents_->GetIDispatch(true));
    }
    WString TitleOf(const VARIANT& v) {
        // When the dispatch maps to no CSheepDoc the helper returns (none), so a wrong result
        // reads as a title mismatch.
        auto* doc = dynamic_cast<CSheepDoc*>(CCmdTarget::FromIDispatch(v.pdispVal));
        return doc ? doc->GetTitle() : WString(u"(none)");
    }

    CScopedScriptedHost host_;
    CDocumentList list_;
    CRefPtr<CDocuments> documents_;
    COleDispatchDriver disp_;
};

TEST_F(DocumentsTest, CountAndItemInTheListsOrder) {
    const std::pair<const char16_t*, DISPID> members[] = {
        {u"Application", 1}, {u"Parent", 2}, {u"Count", 3}, {u"Item", 4},
        {u"Add", 5},         {u"Open", 6},   {u"Close", 7}, {u"_NewEnum", DISPID_NEWENUM}};
    // The streamed name in the failure message tells which member has the wrong id.
    for (const auto& [name, id] : members) EXPECT_EQ(disp_.GetIDOfName(name), id) << WToUtf8(name);
    EXPECT_EQ(disp_.Get(u"Count").lVal, 2);
    // Item counts from zero: index 0 gives the first document.
    EXPECT_EQ(TitleOf(disp_.Call(u"Item", {COleVariant(SHORT(0))})), u"First");
    // DISPID_VALUE as a method reaches Item; the text "1" is converted to an index and gives the
    // second document.
    EXPECT_EQ(TitleOf(disp_.InvokeHelper(DISPID_VALUE, DISPATCH_METHOD, {COleVariant(u"1")})), u"Second");
    // 2 is one past the end and -1 below the start; both raise the same exception code 160 and
    // description.
    for (SHORT index : {SHORT(2), SHORT(-1)}) {
        try {
            disp_.Call(u"Item", {COleVariant(index)});
            ADD_FAILURE() << index;
        } catch (const COleDispatchException& e) {
            EXPECT_EQ(e.m_wCode, 160);
            EXPECT_EQ(e.m_strDescription, u"Invalid Argument");
        }
    }
    try {
        // Text that is no number cannot become an index, and Item does not look documents up by
        // title, so this is a type mismatch.
        disp_.Call(u"Item", {COleVariant(u"First")});
        ADD_FAILURE();
    } catch (const COleDispatchException& e) {
        EXPECT_EQ(e.m_scError, DISP_E_TYPEMISMATCH);
    }
    // Close with no arguments empties the list, so Count reads 0.
    disp_.Call(u"Close", {});
    EXPECT_EQ(disp_.Get(u"Count").lVal, 0);
}

TEST_F(DocumentsTest, Enumerator) {
    // The enumerator comes from the collection's own QueryInterface, not from _NewEnum.
    IEnumVARIANT* e = QueryInterfaceAs<IEnumVARIANT>(documents_->GetControllingUnknown(), IID_IEnumVARIANT);
    VARIANT v[2];
    // More than one element with a null fetched-count pointer is refused and does not advance, so
    // the next call still yields First.
    EXPECT_EQ(e->Next(2, v, nullptr), E_INVALIDARG);
    ASSERT_EQ(e->Next(1, v, nullptr), S_OK);
    EXPECT_EQ(TitleOf(v[0]), u"First");
    VariantClear(&v[0]);
    IEnumVARIANT* clone = nullptr;
    // The clone starts where e stands, after First.
    ASSERT_EQ(e->Clone(&clone), S_OK);
    ULONG got = 0;
    // Two asked, one left: S_FALSE, got set to 1 and only v[0] filled.
    EXPECT_EQ(clone->Next(2, v, &got), S_FALSE);
    ASSERT_EQ(got, 1u);
    EXPECT_EQ(TitleOf(v[0]), u"Second");
    VariantClear(&v[0]);
    // e is still after First, its clone having moved on its own; skipping two passes the end.
    EXPECT_EQ(e->Skip(2), S_FALSE);
    // A document that comes restarts an enumeration that had run out.
    disp_.Call(u"Open", {COleVariant(u"/tmp/third.cvl")});
    // After the restart the next element is First again, not the new third document.
    ASSERT_EQ(e->Next(1, v, nullptr), S_OK);
    EXPECT_EQ(TitleOf(v[0]), u"First");
    VariantClear(&v[0]);
    clone->Release();
    e->Release();
}

TEST_F(DocumentsTest, AddLoadsTheBreedOrDiscardsTheDocument) {
    // Registers Texel under the Breeds key with the value CVL_DOCAUTO_BREED, so Add can load a
    // breed for it.
    ASSERT_TRUE(
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", u"Texel", Utf8ToW(CVL_DOCAUTO_BREED)));
    COleVariant added = disp_.Call(u"Add", {COleVariant(u"Texel")});
    auto* doc = dynamic_cast<CSheepDoc*>(CCmdTarget::FromIDispatch(added.pdispVal));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetDocString(FARM_BREED), u"Texel");
    EXPECT_TRUE(doc->GetBreedPlugIn().IsLoaded());
    // The document was created through the list, so it became the third entry.
    EXPECT_EQ(list_.docs.size(), 3u);

    // An unregistered breed: the created document is closed again through CloseDocument, Add
    // returns a null dispatch and the host shows message id 112.
    COleVariant refused = disp_.Call(u"Add", {COleVariant(u"Unknown Breed")});
    EXPECT_EQ(refused.pdispVal, nullptr);
    EXPECT_EQ(list_.docs.size(), 3u);
    EXPECT_EQ(list_.closedOne, 1);
    EXPECT_EQ(host_.MessageIds(), (std::vector<unsigned>{112}));
}

TEST_F(DocumentsTest, OpenGivesTheDocumentOrFails) {
    // The list titles an opened document by its path, so the title shows which path reached it.
    EXPECT_EQ(TitleOf(disp_.Call(u"Open", {COleVariant(u"/tmp/x.cvl")})), u"/tmp/x.cvl");
    // A file that does not open is the caller's failure, not a Nothing it must think to test.
    EXPECT_THROW(disp_.Call(u"Open", {COleVariant(u"")}), COleDispatchException);
    EXPECT_EQ(list_.opened, (std::vector<WString>{u"/tmp/x.cvl", u""}));
}

TEST_F(DocumentsTest, DualSlots) {
    // Slots count from the start of the vtable; 7 is the first after IUnknown's three and
    // IDispatch's four.
    EXPECT_TRUE(IsSlotSafeInterface<IDocuments>());
    EXPECT_EQ(SlotIndexOf(&IDocuments::Item), 7u);
    EXPECT_EQ(SlotIndexOf(&IDocuments::get_Application), 8u);
    EXPECT_EQ(SlotIndexOf(&IDocuments::get_Parent), 9u);
    EXPECT_EQ(SlotIndexOf(&IDocuments::get_Count), 10u);
    EXPECT_EQ(SlotIndexOf(&IDocuments::get__NewEnum), 11u);
    EXPECT_EQ(SlotIndexOf(&IDocuments::Add), 12u);
    EXPECT_EQ(SlotIndexOf(&IDocuments::Open), 13u);
    EXPECT_EQ(SlotIndexOf(&IDocuments::Close), 14u);

    // Detach hands the raw interface to the test, which releases it at the end.
    IDocuments* dual = CRecordInterface<IDocuments>(documents_.Get(), IID_IDocuments).Detach();
    const COleVariant one(SHORT(1)), two(SHORT(2));
    IDispatch* doc = nullptr;
    // Slot 7 is Item; index 1 gives the second document's dual interface, compared by address.
    ASSERT_EQ(CallSlot(dual, 7, static_cast<const VARIANT&>(one), &doc), S_OK);
    EXPECT_EQ(static_cast<void*>(doc), static_cast<void*>(list_.docs[1]->GetDocumentDual()));
    doc->Release();
    // Index 2 is past the end; the raw slot returns 0x800402A0 instead of throwing.
    EXPECT_EQ(CallSlot(dual, 7, static_cast<const VARIANT&>(two), &doc), HRESULT(0x800402A0));
    LONG count = 0;
    EXPECT_EQ(CallSlot(dual, 10, &count), S_OK);
    EXPECT_EQ(count, 2);
    IUnknown* unk = nullptr;
    ASSERT_EQ(CallSlot(dual, 11, &unk), S_OK);
    ExpectWalkOfItsOwn(unk, documents_->GetControllingUnknown());
    unk->Release();
    CComBSTR breed(u"Nobody"), file(u"/tmp/y.cvl");
    // A non-null starting value shows that Add writes null on refusal rather than leaving the out
    // value alone.
    doc = reinterpret_cast<IDispatch*>(1);
    // Slot 12 is Add; Nobody is not registered, so the call succeeds with no document.
    EXPECT_EQ(CallSlot(dual, 12, static_cast<BSTR>(breed), &doc), S_OK);
    EXPECT_EQ(doc, nullptr);
    ASSERT_EQ(CallSlot(dual, 13, static_cast<BSTR>(file), &doc), S_OK);
    ASSERT_NE(doc, nullptr);
    doc->Release();
    // Slot 14 is Close with no arguments, which empties the list.
    EXPECT_EQ(CallSlot(dual, 14), S_OK);
    EXPECT_TRUE(list_.docs.empty());
    ISupportErrorInfo* support = QueryInterfaceAs<ISupportErrorInfo>(dual, IID_ISupportErrorInfo);
    // Error information is declared for IDocuments only; the document's own interface gets
    // S_FALSE.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDocuments), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDocument), S_FALSE);
    support->Release();
    dual->Release();
}

}  // namespace

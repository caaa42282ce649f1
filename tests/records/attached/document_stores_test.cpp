/*
 * Tests the document's side stores through CDocumentStores, alone and inside a CSheepDoc:
 * eartag-number templates, column layouts with their captions, the address book, Signet averages,
 * year colours, parse-error text and page setups. A store given an IFlockDocument reports changes
 * through SetModifiedFlag, and ModifiedFlagDoc records that flag. Address replacement asks a
 * question, and CScopedScriptedHost answers it ahead of time. In the document tests, views added
 * to the CSheepDoc receive the update hints.
 */
#include "document/core/document_stores.h"

#include <gtest/gtest.h>

#include "document/core/sheep_doc.h"
#include "records/flock_document.h"
#include "records/sheep.h"
#include "support/attached_records.h"
#include "support/scripted_host_fixture.h"

using namespace r2;

namespace {

// A flock document with nothing in it: every lookup fails or returns null. SetModifiedFlag only
// records its argument, so a test can see whether a store marked the document changed.
class ModifiedFlagDoc : public IFlockDocument {
public:
    bool modified = false;
    bool LookupTattooByEID(uint64_t, WString*) const override { return false; }
    void SetEIDTattoo(uint64_t, const WString&) override {}
    void RemoveEID(uint64_t) override {}
    void UpdateEarTagIndex(CSheep*, const WString&, const WString&) override {}
    CSheep* FindSheep(const WString&) const override { return nullptr; }
    bool LookupAddress(const WString&, WString*) const override { return false; }
    void* GetBreedProc(const char*) override { return nullptr; }
    IDocument* GetDocumentDual() override { return nullptr; }
    CCriteria* GetCriteria() const override { return nullptr; }
    void SetModifiedFlag(bool m) override { modified = m; }
};

// Copies out the array's vector so the layout can be compared with a plain std::vector.
std::vector<uint32_t> Fields(const CDWordArray& a) {
    return a.m_data;
}

// Flags 0 and 1 get a name and any other flag gets an empty one. The caption tests depend on this
// split.
WString FlagName(int32_t flag) {
    return flag < 2 ? FormatW("Flag %d", flag) : WString();
}

}  // namespace

// The template cases in this table can be traced one by one. 12345 under {nnn} gives 2345, and -3
// gives 003. A null date is read as year -1, which is written as -001, 01 and 1 under {yyyy}, {yy}
// and {y}.
TEST(EartagNumber, TemplateTable) {
    struct Case {
        const char16_t* templ;
        int year;  // 0: no date
        int number;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"{yy}-{nnn}", 2003, 7, u"03-007"},
        {u"{nnn}", 2003, 12345, u"2345"},
        {u"{yyyy}/{nnnn}", 2003, 42, u"2003/0042"},
        {u"{y}{n}", 2003, 42, u"32"},
        {u"{nn}", 2003, 7, u"07"},
        {u"UK {yy}{nnn} x", 1999, 5, u"UK 99005 x"},
        {u"{yyyy}{yy}{y}", 0, 1, u"-001011"},  // a date that is not set gives the year -1
        {u"{nnn}", 2003, -3, u"003"},
    };
    for (const Case& c : cases) {
        // A year of 0 in the table means a null date, not the year 0.
        COleDateTime date = c.year ? COleDateTime(c.year, 5, 1, 0, 0, 0) : COleDateTime::Null();
        EXPECT_EQ(FormatEartagNumber(c.templ, date, c.number), c.expected)
            << WToUtf8(c.templ) << " " << c.number;
    }
}

TEST(ColumnLayouts, DefaultsPerSelectionKind) {
    // Every kind starts from these seven fields and appends its own after them. An unrecognised
    // kind, such as 9, gets the base layout alone.
    const std::vector<uint32_t> base = {1, 2, 3, 8, 12, 10, 11};
    auto with = [&](std::initializer_list<uint32_t> extra) {
        auto v = base;
        v.insert(v.end(), extra);
        return v;
    };
    EXPECT_EQ(Fields(*CDocumentStores::MakeDefaultColumns(CRITERIA_ON_FARM)), base);
    EXPECT_EQ(Fields(*CDocumentStores::MakeDefaultColumns(CRITERIA_ALL)), base);
    EXPECT_EQ(Fields(*CDocumentStores::MakeDefaultColumns(CRITERIA_BORN)), with({4}));
    EXPECT_EQ(Fields(*CDocumentStores::MakeDefaultColumns(CRITERIA_SOLD)), with({6}));
    EXPECT_EQ(Fields(*CDocumentStores::MakeDefaultColumns(CRITERIA_PURCHASED)), with({5}));
    EXPECT_EQ(Fields(*CDocumentStores::MakeDefaultColumns(CRITERIA_DIED)), with({6, 7}));
    EXPECT_EQ(Fields(*CDocumentStores::MakeDefaultColumns(9)), base);
}

TEST(ColumnLayouts, DiedKindShowsNineCaptionedColumns) {
    CDocumentStores stores;
    std::vector<WString> captions;
    // The callback runs once for each captioned field, and the return value is the index of the
    // last field. Died is the base seven plus 6 and 7, so nine captions and a last index of 8.
    const int last = stores.GetColumns(
        CRITERIA_DIED, FlagName, [&](const WString& caption, uint32_t) { captions.push_back(caption); });
    EXPECT_EQ(last, 8);
    ASSERT_EQ(captions.size(), 9u);
    EXPECT_EQ(captions[0], u"Tattoo");
    EXPECT_EQ(captions[7], u"Date of Depart");
    EXPECT_EQ(captions[8], u"Reason for Depart");
    EXPECT_EQ(stores.ColumnLayouts().count(CRITERIA_DIED), 1u);  // the layout was stored
}

TEST(ColumnLayouts, FieldsWithoutCaptionAreSkippedButCounted) {
    CDocumentStores stores;
    CDWordArray columns;
    // Of these six fields only 1, 31 and 27 get a caption. 33 is a flag that FlagName leaves
    // unnamed, and 0 and 39 have no caption at all. The return value still counts every field, so
    // the last index is 5.
    for (uint32_t f : {1u, 31u, 33u, 0u, 39u, 27u}) columns.Add(f);
    stores.SetColumns(CRITERIA_ALL, &columns);
    std::vector<std::pair<WString, uint32_t>> inserted;
    const int last = stores.GetColumns(CRITERIA_ALL, FlagName,
                                       [&](const WString& c, uint32_t f) { inserted.emplace_back(c, f); });
    EXPECT_EQ(last, 5);
    ASSERT_EQ(inserted.size(), 3u);
    EXPECT_EQ(inserted[1], (std::pair<WString, uint32_t>{u"Flag 0", 31}));
    EXPECT_EQ(inserted[2].first, u"Signet Fat Depth");

    // Passing null puts back the kind's default layout, which is the seven base fields for
    // CRITERIA_ALL.
    stores.SetColumns(CRITERIA_ALL, nullptr);
    EXPECT_EQ(stores.GetColumnLayout(CRITERIA_ALL).GetSize(), 7u);
    // The stored layout is a copy.
    columns.Add(2);
    stores.SetColumns(CRITERIA_BORN, &columns);
    columns.RemoveAll();
    EXPECT_EQ(stores.GetColumnLayout(CRITERIA_BORN).GetSize(), 7u);
}

TEST(ColumnLayouts, CaptionTable) {
    WString caption;
    EXPECT_TRUE(CDocumentStores::GetFieldCaption(18, caption, FlagName));
    EXPECT_EQ(caption, u"Signet Fat Depth");
    EXPECT_TRUE(CDocumentStores::GetFieldCaption(22, caption, FlagName));
    EXPECT_EQ(caption, u"Signet Muscle Weight EBV");
    EXPECT_TRUE(CDocumentStores::GetFieldCaption(30, caption, FlagName));
    EXPECT_EQ(caption, u"Scrapie Genotype");
    EXPECT_TRUE(CDocumentStores::GetFieldCaption(32, caption, FlagName));
    EXPECT_EQ(caption, u"Flag 1");
    // Field 34 is a flag, but FlagName returns an empty name for it, so it has no caption.
    EXPECT_FALSE(CDocumentStores::GetFieldCaption(34, caption, FlagName));  // the breed names no such flag
    EXPECT_FALSE(CDocumentStores::GetFieldCaption(0, caption, FlagName));
    EXPECT_FALSE(CDocumentStores::GetFieldCaption(39, caption, FlagName));
    // With no flag-naming function a flag field gets no caption, and the caption is left empty.
    EXPECT_FALSE(CDocumentStores::GetFieldCaption(31, caption, nullptr));
    EXPECT_EQ(caption, u"");
}

TEST(AddressStore, ReplacingAsksAndNoKeepsTheOldAddress) {
    CScopedScriptedHost host;
    ModifiedFlagDoc doc;
    CDocumentStores stores(&doc);
    auto first = MakeRef<CLocalAddress>(u"Mart");
    first->SetAddress(u"1 Lane");
    EXPECT_TRUE(stores.ReplaceAddress(u"Mart", first));
    EXPECT_TRUE(doc.modified);
    doc.modified = false;

    auto pasted = MakeRef<CLocalAddress>(u"Mart");
    // The scripted host answers the next box shown with help context 123. The checks below expect
    // the box's help id to be that context plus 0x30000.
    host.Reply(123, IDNO);
    EXPECT_FALSE(stores.ReplaceAddress(u"Mart", pasted));
    EXPECT_EQ(stores.LookupAddress(u"Mart"), first.Get());
    EXPECT_FALSE(doc.modified);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text,
              u"An address 1 Lane is already defined for Mart. Do you want to overwrite it?");
    // Only the button set and the help flag are compared, so the box's icon bits make no
    // difference.
    EXPECT_EQ(host.Messages()[0].type & (MB_TYPEMASK | MB_HELP), MB_YESNO | MB_HELP);
    EXPECT_EQ(host.Messages()[0].helpId, 0x30000u + 123);

    host.Reply(123, IDYES);
    EXPECT_TRUE(stores.ReplaceAddress(u"Mart", pasted));
    EXPECT_EQ(stores.LookupAddress(u"Mart"), pasted.Get());
    // The replaced address is detached once the new one takes its name.
    EXPECT_TRUE(first->IsDetached());
    EXPECT_TRUE(doc.modified);
    // Lookup is by exact name, so a different case finds nothing.
    EXPECT_EQ(stores.LookupAddress(u"mart"), nullptr);  // names keep their case
}

TEST(AddressStore, RenameAndDelete) {
    CDocumentStores stores;
    auto a = MakeRef<CLocalAddress>(u"Old");
    stores.SetAddressAt(u"Old", a);
    EXPECT_TRUE(stores.RenameAddress(u"Old", u"New"));
    EXPECT_EQ(stores.LookupAddress(u"Old"), nullptr);
    EXPECT_EQ(stores.LookupAddress(u"New"), a.Get());
    // The old name is gone after the first rename, so renaming it again fails.
    EXPECT_FALSE(stores.RenameAddress(u"Old", u"Other"));
    EXPECT_TRUE(stores.DeleteAddress(u"New"));
    EXPECT_TRUE(a->IsDetached());
    EXPECT_FALSE(stores.DeleteAddress(u"New"));
    EXPECT_TRUE(stores.Addresses().empty());
}

TEST(SignetStore, AveragesByBirthYearAndSex) {
    CDocumentStores stores;
    auto ewes = MakeRef<CSignetData>();
    auto rams = MakeRef<CSignetData>();
    stores.SetSignetAverages(2003, 0, ewes);
    stores.SetSignetAverages(2003, 1, rams);
    // The key is the year followed by R for sex 1 and E otherwise, so -1 also gives E.
    EXPECT_EQ(CDocumentStores::SignetKey(2003, 0), u"2003E");
    EXPECT_EQ(CDocumentStores::SignetKey(2003, 1), u"2003R");
    EXPECT_EQ(CDocumentStores::SignetKey(2003, -1), u"2003E");
    const COleDateTime born(2003, 4, 2, 0, 0, 0);
    EXPECT_EQ(stores.GetSignetAverages(true, born, 0), ewes.Get());
    EXPECT_EQ(stores.GetSignetAverages(true, born, 1), rams.Get());
    // A false first argument, a null birth date or a year with no stored entry all return null.
    EXPECT_EQ(stores.GetSignetAverages(false, born, 0), nullptr);
    EXPECT_EQ(stores.GetSignetAverages(true, COleDateTime::Null(), 0), nullptr);
    EXPECT_EQ(stores.GetSignetAverages(true, COleDateTime(2004, 1, 1, 0, 0, 0), 0), nullptr);

    auto replacement = MakeRef<CSignetData>();
    stores.SetSignetAverages(2003, 0, replacement);
    EXPECT_TRUE(ewes->IsDetached());
    EXPECT_EQ(stores.GetSignetAverages(true, born, 0), replacement.Get());
}

TEST(YearColours, EntriesAreCopiedIntoTheMap) {
    ModifiedFlagDoc doc;
    CDocumentStores stores(&doc);
    stores.YearColours()[u"2002"] = u"Red";
    // The incoming entries overwrite matching keys (2002 becomes Green) and add new ones (2003),
    // and the document is marked modified.
    stores.SetEartagColourMap({{u"2003", u"Blue"}, {u"2002", u"Green"}});
    EXPECT_TRUE(doc.modified);
    EXPECT_EQ(stores.YearColours(), (std::map<WString, WString>{{u"2002", u"Green"}, {u"2003", u"Blue"}}));
}

TEST(ParseError, MessageWithAndWithoutReason) {
    CXmlParseErrorInfo none;
    WString file = u"flock.xml";
    // With no error code or reason the message is just the load line. With a null file name it
    // reads "Application Data", and the code appears in lower-case hex.
    EXPECT_EQ(FormatParseError(&file, none), u"Failed to load flock.xml\n");
    CXmlParseErrorInfo err{u"file:///a.xml", static_cast<int32_t>(0xC00CE502), u"bad end tag", 3, 14};
    EXPECT_EQ(FormatParseError(nullptr, err),
              u"Failed to load Application Data\nError file:///a.xml\n (c00ce502)\nbad end tag\nat line 3 "
              u"column 14 ");
}

namespace {
// Records every hint it is sent, in order, so a test can see which updates reached the views.
class HintRecorder : public CDocView {
public:
    std::vector<uint32_t> hints;
    void OnUpdate(CDocView*, uint32_t hint, CObject*) override { hints.push_back(hint); }
};
}  // namespace

TEST(DocumentStoresInTheDocument, AddressesColumnsAndEmptying) {
    CScopedScriptedHost host;
    CSheepDoc doc;
    HintRecorder view;
    doc.AddView(&view);
    auto mapi = MakeRef<CMAPIAddress>(u"Smith");
    EXPECT_TRUE(doc.ReplaceAddress(u"Smith", mapi));
    EXPECT_TRUE(doc.IsModified());
    // The views follow an address filed from anywhere.
    EXPECT_EQ(view.hints, std::vector<uint32_t>{HINT_ADDRESS});
    view.hints.clear();
    WString shown;
    EXPECT_TRUE(static_cast<const IFlockDocument&>(doc).LookupAddress(u"Smith", &shown));
    EXPECT_EQ(shown, u"Smith");  // an entry the book cannot give keeps its stored name
    EXPECT_FALSE(static_cast<const IFlockDocument&>(doc).LookupAddress(u"Jones", &shown));

    doc.GetExtractionCriteria().m_nType = CRITERIA_SOLD;
    // Null resets the layout for the document's current criteria kind, here Sold, and sends
    // HINT_COLUMNS. Sold has eight fields, so the last index is 7.
    doc.SetColumns(nullptr);
    EXPECT_EQ(view.hints, std::vector<uint32_t>{HINT_COLUMNS});
    std::vector<WString> captions;
    EXPECT_EQ(doc.GetColumns([&](const WString& c, uint32_t) { captions.push_back(c); }), 7);
    EXPECT_EQ(captions.back(), u"Date of Depart");

    doc.SetSignetAverages(2003, 0, MakeRef<CSignetData>());
    CSheep ewe(u"E1", SEX_EWE, nullptr);
    const COleDateTime born(2003, 4, 1, 0, 0, 0);
    ewe.SetFieldValue(SF_DATE_OF_BIRTH, &born);
    // This document has no breed plug-in, so no sheep counts as born on the farm and no averages
    // are returned.
    EXPECT_EQ(doc.GetSignetAverages(&ewe), nullptr);  // no breed plug-in: not born on the farm

    // Before FARM_EARTAG_TEMPLATE is set, the document formats 12345 as 2345, the same result the
    // table gives for {nnn}.
    EXPECT_EQ(doc.FormatEartagNumber(born, 12345), u"2345");
    doc.SetAttribute(FARM_EARTAG_TEMPLATE, u"{yy}-{nnn}");
    EXPECT_EQ(doc.FormatEartagNumber(born, 7), u"03-007");

    // Emptying the document detaches its addresses and clears the Signet averages.
    doc.DeleteContents();
    EXPECT_TRUE(mapi->IsDetached());
    EXPECT_EQ(doc.LookupAddress(u"Smith"), nullptr);
    EXPECT_TRUE(doc.GetStores().SignetAverages().empty());
    doc.RemoveView(&view);
}

namespace {
// A view whose only job is to report the kind it was constructed with.
class KindView : public CDocView {
public:
    explicit KindView(int kind) : m_kind(kind) {}
    int GetViewKind() const override { return m_kind; }
    void OnUpdate(CDocView*, uint32_t, CObject*) override {}

private:
    int m_kind;
};
}  // namespace

TEST(PageSetupStore, OnePerViewKindKeptWhenEmptied) {
    CSheepDoc doc;
    // A new document starts with five page setups, and the flock kind's setup is the one at index
    // 1.
    EXPECT_EQ(doc.GetStores().PageSetups().size(), 5u);
    KindView flock(VIEW_KIND_FLOCK), pedigree(VIEW_KIND_ANTECEDANTS), other(VIEW_KIND_OTHER);
    CPageSetup* flockSetup = doc.GetPageSetup(&flock);
    EXPECT_EQ(flockSetup, doc.GetStores().PageSetups()[1].Get());
    EXPECT_NE(doc.GetPageSetup(&pedigree), flockSetup);
    // A view of the other kind and a null view both throw std::invalid_argument.
    EXPECT_THROW(doc.GetPageSetup(&other), std::invalid_argument);
    EXPECT_THROW(doc.GetPageSetup(nullptr), std::invalid_argument);
    EXPECT_EQ(flockSetup->m_nTopMargin, CPageSetup().m_nTopMargin);  // made with the defaults

    CDocumentStores stores;
    stores.PageSetups().clear();  // as a file with fewer page setups leaves them
    // Asking for kind 7 on an empty list grows it to eight entries and makes that setup. A second
    // request returns the same object.
    CPageSetup* made = stores.GetPageSetup(7);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(stores.PageSetups().size(), 8u);
    EXPECT_EQ(stores.GetPageSetup(7), made);

    // Emptying the document keeps its page setups: the flock view gets the same object back.
    doc.DeleteContents();
    EXPECT_EQ(doc.GetPageSetup(&flock), flockSetup);
}

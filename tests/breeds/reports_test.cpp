/*
 * Checks the breed plug-in's report exports. The enumeration must yield exactly four reports with
 * ids 0 to 3 in a fixed order, each with a definition, toolbar answers and a title built from
 * type, selection and year. CVLBuildReportColumns must bind each report's columns to a report view
 * reached through its dispatch interface. A third test checks the flag names, that the breed adds
 * no wizard or options pages, and that it reports itself as a Unicode plug-in.
 */
#include <set>

#include "support/breed_plugin.h"

namespace {

// Resolves each report export once per test. Definition and Title go through BreedPlugin::Fetch,
// whose buffer-size argument the lambdas ignore because these two exports take no size.
struct ReportExports {
    PFN_CVLInitEnumReports initEnum = BreedExport<PFN_CVLInitEnumReports>("CVLInitEnumReports");
    PFN_CVLEnumReports enumReports = BreedExport<PFN_CVLEnumReports>("CVLEnumReports");
    PFN_CVLEndEnumReports endEnum = BreedExport<PFN_CVLEndEnumReports>("CVLEndEnumReports");
    PFN_CVLReportDefinition definition = BreedExport<PFN_CVLReportDefinition>("CVLReportDefinition");
    PFN_CVLReportTitle title = BreedExport<PFN_CVLReportTitle>("CVLReportTitle");
    PFN_CVLBuildReportColumns columns = BreedExport<PFN_CVLBuildReportColumns>("CVLBuildReportColumns");
    PFN_CVLPrepareReportToolbar prepare = BreedExport<PFN_CVLPrepareReportToolbar>("CVLPrepareReportToolbar");
    PFN_CVLUpdateReportToolbar update = BreedExport<PFN_CVLUpdateReportToolbar>("CVLUpdateReportToolbar");

    std::u16string Definition(int32_t id) const {
        // The export's third out-value is written but not checked; only the returned text matters
        // here.
        int32_t ignored = 0;
        return BreedPlugin::Fetch([&](char16_t* b, int32_t) { return definition(id, b, &ignored); });
    }
    std::u16string Title(int32_t type, const char16_t* selection, int32_t year) const {
        return BreedPlugin::Fetch([&](char16_t* b, int32_t) { return title(type, selection, year, b); });
    }
};

TEST(BreedReports, TheReportViewsFourReports) {
    ReportExports x;
    std::vector<std::pair<int32_t, std::u16string>> reports;
    uint32_t handle = 77;
    x.initEnum(&handle);
    int32_t id = -1;
    char16_t name[32];
    int32_t capacity = 32;
    // capacity goes in as the buffer size and comes back as the name's length, so it is checked
    // against the real length and reset to 32 before each call. The cap of 16 stops the loop if
    // the enumeration never returns false.
    while (x.enumReports(&handle, &id, name, &capacity) && reports.size() < 16) {
        EXPECT_EQ(capacity, int32_t(std::char_traits<char16_t>::length(name)));
        reports.emplace_back(id, name);
        capacity = 32;
    }
    // endEnum gets the same handle the walk advanced, after the loop has stopped for either
    // reason.
    x.endEnum(handle);
    ASSERT_EQ(reports.size(), 4u);
    const char16_t* names[] = {u"Tupping", u"Lambing", u"Movement Book", u"Address Events"};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(reports[size_t(i)].first, i);
        EXPECT_EQ(reports[size_t(i)].second, names[i]);
        EXPECT_FALSE(x.Definition(i).empty());
        // Every report but the address's is for one year (that one lists every year's dealings with
        // the address); the tupping and the address reports also use the third list.
        EXPECT_EQ(x.update(i, 4), i == 3 ? 0 : 1);
        EXPECT_EQ(x.update(i, 2), (i == 0 || i == 3) ? 1 : 0);
    }
    // An unknown id such as 9 is answered rather than refused: update gives 0 and the definition
    // is empty.
    EXPECT_EQ(x.update(9, 4), 0);
    EXPECT_EQ(x.Definition(9), u"");

    // For the tupping report the selection's first letter is capitalised, so "ewes" gives "Ewes".
    // An empty or null selection drops the ": selection" part. The address report never shows the
    // year and writes "(no address)" for an empty selection. An unknown type yields an empty
    // string.
    EXPECT_EQ(x.Title(0, u"Rams", 2026), u"Tupping Report: Rams 2026");
    EXPECT_EQ(x.Title(0, u"ewes", 2026), u"Tupping Report: Ewes 2026");
    EXPECT_EQ(x.Title(1, u"", 2025), u"Lambing Report 2025");
    EXPECT_EQ(x.Title(2, nullptr, 2026), u"Movement Book 2026");
    EXPECT_EQ(x.Title(3, u"Hill Farm", 2026), u"Events of Hill Farm");
    EXPECT_EQ(x.Title(3, u"", 2026), u"Events of (no address)");
    EXPECT_EQ(x.Title(1, u"", -1), u"Lambing Report");  // no year in the list yet
    EXPECT_EQ(x.Title(7, u"", 2026), u"");

    // The toolbar lists are filled by the program's windows; the call must be safe without them.
    x.prepare(nullptr, 0, nullptr, nullptr);
}

TEST(BreedReports, ColumnsAreBoundThroughTheReportView) {
    ReportExports x;
    struct Case {
        int32_t type;
        const char16_t* selection;
        std::vector<int32_t> kinds;
    };
    const Case cases[] = {
        {0, u"Rams", {1, 12, 3, 2, 4}},
        {0, u"Ewes", {1, 3, 2, 100}},
        {1, u"", {1, 100, 101, 103, 104, 105, 106, 107, 108, 109, 110, 111}},
        {2, u"", {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}},
        {3, u"K1", {100, 101, 102, 103}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A fresh view for each case, so resets, columns and references count only this one call.
        fakes::FakeReportView view;
        x.columns(AsDispatch(view), c.type, c.selection);
        EXPECT_EQ(view.resets, 1);
        std::vector<int32_t> kinds;
        for (size_t i = 0; i < view.columns.size(); ++i) {
            kinds.push_back(view.columns[i].kind);
            // Columns must arrive at consecutive positions 0, 1, 2… in the listed kind order, each
            // with a title. The tupping kinds differ between the Rams and Ewes selections.
            EXPECT_EQ(view.columns[i].position, int32_t(i));
            EXPECT_FALSE(view.columns[i].title.empty());
        }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(view.references, 1);
    }
    // Type 5 is unknown and adds no columns, and a null view must be tolerated without a crash.
    fakes::FakeReportView none;
    x.columns(AsDispatch(none), 5, u"");
    EXPECT_TRUE(none.columns.empty());
    x.columns(nullptr, 0, u"Rams");
}

TEST(BreedFlagsAndPages, FlagNamesFourToSeven) {
    auto flag = BreedExport<PFN_CVLGetBreedFlag>("CVLGetBreedFlag");
    std::set<std::u16string> names;
    // Flags 0 to 9 are asked. Only 4 to 7 have names, and those names are distinct, since the set
    // must end with four entries.
    for (int32_t f = 0; f < 10; ++f) {
        SCOPED_TRACE(f);
        char16_t buffer[64];
        // Filling with '#' exposes an untouched buffer. A length of 64 or more would mean no
        // terminator was written, and a flag without a name must still write an empty string.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        // The sentinel 99 shows that readOnly is written, and it must be 0 for every flag.
        int32_t readOnly = 99;
        flag(f, buffer, &readOnly);
        std::u16string name(buffer);
        EXPECT_LT(name.size(), 64u);
        EXPECT_EQ(readOnly, 0);
        if (f >= 4 && f <= 7) {
            EXPECT_FALSE(name.empty());
            names.insert(name);
        } else {
            EXPECT_TRUE(name.empty());
        }
        // The same call must accept a null readOnly pointer.
        flag(f, buffer, nullptr);
    }
    EXPECT_EQ(names.size(), 4u);

    // The breed adds no pages to the new-database wizard or the options sheet.
    fakes::FakeDocument doc;
    EXPECT_EQ(BreedExport<PFN_CVLLoadNewDocWizardSheets>("CVLLoadNewDocWizardSheets")(0, AsDocument(doc)),
              nullptr);
    EXPECT_EQ(BreedExport<PFN_CVLLoadFarmOptsSheets>("CVLLoadFarmOptsSheets")(0, AsDocument(doc)), nullptr);
    EXPECT_EQ(BreedExport<PFN_IsUnicodeDLL>("IsUnicodeDLL")(), 1);
}

}  // namespace

// The flock list's text and CSV exports: File Import reads back what they write, whatever the cells
// hold, and a failing disk never costs the file that was there.
#include <bit>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>

#include "document/core/sheep_doc.h"
#include "document/exchange/file_exchange.h"
#include "platform/safe_save.h"
#include "platform/settings.h"
#include "records/criteria.h"
#include "records/event.h"
#include "records/sheep.h"
#include "records/signet.h"
#include "support/faulty_file_ops.h"
#include "support/shell_fixture.h"
#include "views/file_commands.h"
#include "views/flock_view.h"
#include "views/sheep_document.h"

namespace {

// The fields the text import has a place for, and two it has none for.
constexpr uint32_t kImportedFields[] = {
    SF_TATTOO,           SF_EARTAG_NUMBER,  SF_EARTAG_COLOUR, SF_SEX, SF_ONE_OF, SF_DATE_OF_BIRTH,
    SF_DATE_OF_PURCHASE, SF_DATE_OF_DEPART, SF_DEPART_REASON, SF_DAM, SF_SIRE,   SF_NAME};

// Reads a file's bytes unchanged; a file that cannot be opened gives an empty string, because the
// stream iterator is at its end at once.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fixture that gives each test its own folder made by mkdtemp and removes the folder and
// everything in it in TearDown.
class TextExportTest : public FlockListTest {
protected:
    void SetUp() override {
        FlockListTest::SetUp();
        // If the base fixture failed fatally, no folder is made and the test stops here.
        if (HasFatalFailure()) return;
        // mkdtemp rewrites the six X's in place, so the template must be a writable array and not
        // a string literal.
        char tmpl[] = "/tmp/cvl-text-export-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        FlockListTest::TearDown();
    }
    // Builds the column layout as the leading column, then each imported field, then the extras.
    // With the 12 imported fields plus SF_COMMENTS that is 1 + 12 + 1 = 14 columns, which the
    // first test asserts.
    void ShowColumns(std::initializer_list<uint32_t> extra) {
        CDWordArray layout;
        layout.Add(14);  // Row: the import has no field for it
        for (uint32_t field : kImportedFields) layout.Add(field);
        for (uint32_t field : extra) layout.Add(field);
        // A layout belongs to the kind of criteria it is set for.
        core().GetExtractionCriteria().m_nType = CRITERIA_ALL;
        core().SetColumns(&layout);
        ShowWholeFlock();
    }
    std::string folder;
};

// One row of test data: the text fields, the sex and one-of values, dates as ISO text (empty for
// none), the depart reason and the parentage and name.
struct Animal {
    WString tattoo, number, colour;
    int32_t sex, oneOf;
    const char* born;  // dates as ISO text, "" for none
    const char* bought;
    const char* left;
    int32_t reason;
    WString dam, sire, name;
};

// Builds a sheep from an Animal. Birth and purchase dates become EVENT_BORN and EVENT_PURCHASED
// events, while the depart date is set straight into its field. The depart reason is always set,
// even when it is -1.
CSheep* Make(CSheepDoc& doc, const Animal& a) {
    auto* sheep = new CSheep(a.tattoo.c_str(), a.sex, &doc);
    sheep->SetFieldValue(SF_EARTAG_NUMBER, &a.number);
    sheep->SetFieldValue(SF_EARTAG_COLOUR, &a.colour);
    sheep->SetOneOf(a.oneOf);
    auto date = [](const char* iso) {
        COleDateTime d;
        // A date that fails to parse is reported with its text, and the unparsed object is still
        // returned, so the test goes on.
        EXPECT_TRUE(d.ParseDateTime(Utf8ToW(iso), VAR_DATEVALUEONLY)) << iso;
        return d;
    };
    if (*a.born) sheep->AddEvent(new CEvent(date(a.born), EVENT_BORN, u"Unknown"), false);
    if (*a.bought) sheep->AddEvent(new CEvent(date(a.bought), EVENT_PURCHASED, u"???", u"0"), false);
    if (*a.left) {
        const COleDateTime left = date(a.left);
        sheep->SetFieldValue(SF_DATE_OF_DEPART, &left);
    }
    sheep->SetFieldValue(SF_DEPART_REASON, &a.reason);
    sheep->SetDam(a.dam);
    sheep->SetSire(a.sire);
    sheep->SetName(a.name);
    return sheep;
}

}  // namespace

// Each row carries text that is hard to write as CSV or tab text: quotes and commas in the key,
// tabs, CRLF line breaks, a CDATA end, markup, characters outside Windows-1252 and a
// 5000-character field. Every one of the 12 imported fields must come back with the same text.
TEST_F(TextExportTest, WhatTheListExportsAsTextOrCSVImportsBackUnchanged) {
    const WString awkward = u"say \"hi\", then\ttab; ]]> & <b>";
    const WString lines = u"first\r\nsecond\r\n";
    const WString outside = u"\u03A9 \u4E2D \U0001F411";  // no byte in Windows-1252
    const WString longText(5000, u'x');
    const Animal flock[] = {
        {u"A1", u"042", u"Red", SEX_RAM, 2, "2022-03-20", "", "", -1, u"D1", u"S1", u"Samson"},
        {u"A,2", u"7\"", u"Bl\tue", SEX_EWE, 1, "2021-04-01", "2021-09-01", "2024-05-01", DEPART_SOLD,
         awkward, lines, outside},
        {u"A\"3", u"", u"", SEX_EWE, 0, "", "", "2024-06-01", DEPART_DIED, u"", u"", u""},
        {u"Zo\u00EB", u"\u00E9", u"\u20AC", SEX_RAM, 0, "", "", "2024-07-01", DEPART_KILLED, longText, u"]]>",
         u"\r\n"},
    };
    for (const Animal& a : flock) ASSERT_GE(core().AddSheep(Make(core(), a), false), 0);
    ShowColumns({SF_COMMENTS});

    ASSERT_EQ(view->GetColumnCount(), 14);
    // The uppercase .CSV checks that the extension's case does not change the round trip.
    for (const char* name : {"flock.csv", "flock.txt", "flock.CSV"}) {
        SCOPED_TRACE(name);
        const std::string path = folder + "/" + name;
        // The export returns the number of rows it wrote: here all 4 animals.
        ASSERT_EQ(ExportToPath(core(), view, path), 4);
        // A fresh document for each file, so the rows of an earlier import cannot count toward
        // this one.
        CSheepDoc copy;
        host.Clear();
        EXPECT_EQ(ImportTextFile(copy, path), 4);
        EXPECT_TRUE(host.Messages().empty());
        ASSERT_EQ(copy.GetSheepCount(), 4);
        for (const Animal& a : flock) {
            CSheep* original = core().FindSheep(a.tattoo);
            CSheep* back = copy.FindSheep(a.tattoo);
            ASSERT_NE(back, nullptr) << WToUtf8(a.tattoo);
            for (uint32_t field : kImportedFields)
                EXPECT_EQ(WToUtf8(back->GetFieldText(field)), WToUtf8(original->GetFieldText(field)))
                    << WToUtf8(a.tattoo) << " field " << field;
        }
    }
}

// An older data file may hold values that no road takes now (a script could store a negative litter
// size or a Signet figure of 1e23). The data file keeps them; the text and XML exports write them as
// not set (a litter size empty or 0, a figure left out), so that what they write imports back whole.
TEST_F(TextExportTest, ValuesAnOlderFileHoldsOutsideTheRulesExportAsNotSet) {
    // The exchange file's import needs the schema and the flock's breed.
    InstallSchema(CVL_XML_SCHEMA_FILE);
    const WString breed = u"General Sheep";
    CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", breed, Utf8ToW(CVL_GENERAL_BREED));
    core().SetAttribute(FARM_BREED, breed);
    ASSERT_EQ(core().LoadBreedPlugIn(breed, true), BREED_LOADED);
    // none is what an unset figure reads as. An awtBack of none means the XML import must leave
    // the figure unset, while infinity is compared as a value.
    const double none = NotEnteredDouble(), inf = std::numeric_limits<double>::infinity();
    const struct Held {
        const char16_t* tattoo;
        int32_t oneOf;
        double awt;
        int32_t oneOfBack;
        double awtBack;
    } flock[] = {
        {u"A1", -1, 1e23, 0, none},
        {u"A2", INT32_MIN, -5e15, 0, none},
        {u"A3", 3, 12.5, 3, 12.5},
        {u"A4", INT32_MAX, -999999999999999.0, INT32_MAX, -999999999999999.0},
        {u"A5", 0, inf, 0, inf},  // an infinite figure of an older file is still read
    };
    for (const Held& h : flock) {
        auto* sheep = new CSheep(h.tattoo, SEX_EWE, &core());
        sheep->SetOneOf(h.oneOf);
        sheep->SetFigure(FIG_AWT, h.awt);
        ASSERT_GE(core().AddSheep(sheep, false), 0);
    }
    ShowColumns({});
    const std::string older = folder + "/older.cvl";
    // The native data file is saved and reopened first. This proves it keeps each odd value
    // exactly; bit_cast compares bit patterns, so infinity and 1e23 must match to the last bit.
    ASSERT_TRUE(core().OnSaveDocument(older));
    {
        CRefPtr<CSheepDoc> saved = CRefPtr<CSheepDoc>::Adopt(new CSheepDoc);
        ASSERT_TRUE(saved->OnOpenDocument(older));
        for (const Held& h : flock) {
            CSheep* sheep = saved->FindSheep(h.tattoo);
            ASSERT_NE(sheep, nullptr);
            EXPECT_EQ(sheep->GetOneOf(), h.oneOf);
            EXPECT_EQ(std::bit_cast<uint64_t>(sheep->GetFigure(FIG_AWT)), std::bit_cast<uint64_t>(h.awt));
        }
        saved->OnCloseDocument();
    }
    for (const char* name : {"flock.txt", "flock.csv", "flock.xml"}) {
        SCOPED_TRACE(name);
        const std::string path = folder + "/" + name;
        // Each export writes all 5 animals, including those whose values are out of range.
        ASSERT_EQ(ExportToPath(core(), view, path), 5);
        CSheepDoc copy;
        host.Clear();
        // The XML import needs the breed plug-in loaded and the farm breed set on the fresh copy,
        // as on the source document.
        if (std::string_view(name).ends_with(".xml")) {
            ASSERT_EQ(copy.LoadBreedPlugIn(breed, true), BREED_LOADED);
            copy.SetAttribute(FARM_BREED, breed);
            EXPECT_TRUE(ImportFile(copy, path));
        } else {
            EXPECT_EQ(ImportTextFile(copy, path), 5);
        }
        for (const CvlMessage& m : host.Messages()) ADD_FAILURE() << "said: " << WToUtf8(m.text);
        ASSERT_EQ(copy.GetSheepCount(), 5);
        for (const Held& h : flock) {
            CSheep* back = copy.FindSheep(h.tattoo);
            ASSERT_NE(back, nullptr) << WToUtf8(h.tattoo);
            EXPECT_EQ(back->GetOneOf(), h.oneOfBack) << WToUtf8(h.tattoo);
            // ShowColumns({}) adds no figure column, so only the XML file is checked for the AWT
            // figure; the text files are checked for the one-of value alone.
            if (std::string_view(name).ends_with(".xml"))
                EXPECT_EQ(std::bit_cast<uint64_t>(back->GetFigure(FIG_AWT)), std::bit_cast<uint64_t>(h.awtBack))
                    << WToUtf8(h.tattoo);
        }
    }
}

// Injects ENOSPC at file operation failAt, for failAt = 0, 1, 2 and upward. The loop ends once an
// export gets past every operation, with 50 as an upper bound.
TEST_F(TextExportTest, AFailingDiskLeavesTheOldExportAndIsReported) {
    ASSERT_GE(core().AddSheep(new CSheep(u"A1", SEX_EWE, &core()), false), 0);
    ShowWholeFlock();
    const std::string path = folder + "/flock.csv", old = "\"old\",\"export\"\r\n";
    bool succeeded = false;
    for (int failAt = 0; !succeeded && failAt < 50; ++failAt) {
        SCOPED_TRACE(failAt);
        // The old export is written back before each attempt, so every failure is checked against
        // the same bytes.
        std::ofstream(path, std::ios::binary) << old;
        FaultyOps ops;
        ops.failAt = failAt;
        ops.err = ENOSPC;
        core().SetFileOps(&ops);
        host.Clear();
        const int written = ExportToPath(core(), view, path);
        core().SetFileOps(nullptr);
        // No .tmp file may be left in the folder after any attempt, whether it failed or not.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
        if (host.Messages().empty()) {
            // Nothing failed, or only the flush of the folder once the new file was in place.
            succeeded = ops.calls <= failAt;
            EXPECT_EQ(written, 1);
            EXPECT_NE(ReadAll(path).find("\"A1\""), std::string::npos);
            continue;
        }
        // A reported failure returns -1, leaves the earlier file byte for byte, and gives exactly
        // one message carrying the system's text for ENOSPC.
        EXPECT_EQ(written, -1);
        EXPECT_EQ(ReadAll(path), old);
        ASSERT_EQ(host.Messages().size(), 1u);
        EXPECT_NE(host.Messages()[0].text.find(u"No space left on device"), WString::npos);
    }
    EXPECT_TRUE(succeeded);
}

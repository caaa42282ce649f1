// The flock list's text and CSV exports: File Import reads back what they write, whatever the cells
// hold, and a failing disk never costs the file that was there.
#include <filesystem>
#include <fstream>

#include "document/core/sheep_doc.h"
#include "document/exchange/file_exchange.h"
#include "platform/safe_save.h"
#include "records/criteria.h"
#include "records/event.h"
#include "records/sheep.h"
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

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TextExportTest : public FlockListTest {
protected:
    void SetUp() override {
        FlockListTest::SetUp();
        if (HasFatalFailure()) return;
        char tmpl[] = "/tmp/cvl-text-export-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        FlockListTest::TearDown();
    }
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

struct Animal {
    WString tattoo, number, colour;
    int32_t sex, oneOf;
    const char* born;  // dates as ISO text, "" for none
    const char* bought;
    const char* left;
    int32_t reason;
    WString dam, sire, name;
};

CSheep* Make(CSheepDoc& doc, const Animal& a) {
    auto* sheep = new CSheep(a.tattoo.c_str(), a.sex, &doc);
    sheep->SetFieldValue(SF_EARTAG_NUMBER, &a.number);
    sheep->SetFieldValue(SF_EARTAG_COLOUR, &a.colour);
    sheep->SetOneOf(a.oneOf);
    auto date = [](const char* iso) {
        COleDateTime d;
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
    for (const char* name : {"flock.csv", "flock.txt", "flock.CSV"}) {
        SCOPED_TRACE(name);
        const std::string path = folder + "/" + name;
        ASSERT_EQ(ExportToPath(core(), view, path), 4);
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

TEST_F(TextExportTest, AFailingDiskLeavesTheOldExportAndIsReported) {
    ASSERT_GE(core().AddSheep(new CSheep(u"A1", SEX_EWE, &core()), false), 0);
    ShowWholeFlock();
    const std::string path = folder + "/flock.csv", old = "\"old\",\"export\"\r\n";
    bool succeeded = false;
    for (int failAt = 0; !succeeded && failAt < 50; ++failAt) {
        SCOPED_TRACE(failAt);
        std::ofstream(path, std::ios::binary) << old;
        FaultyOps ops;
        ops.failAt = failAt;
        ops.err = ENOSPC;
        core().SetFileOps(&ops);
        host.Clear();
        const int written = ExportToPath(core(), view, path);
        core().SetFileOps(nullptr);
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
        if (host.Messages().empty()) {
            // Nothing failed, or only the flush of the folder once the new file was in place.
            succeeded = ops.calls <= failAt;
            EXPECT_EQ(written, 1);
            EXPECT_NE(ReadAll(path).find("\"A1\""), std::string::npos);
            continue;
        }
        EXPECT_EQ(written, -1);
        EXPECT_EQ(ReadAll(path), old);
        ASSERT_EQ(host.Messages().size(), 1u);
        EXPECT_NE(host.Messages()[0].text.find(u"No space left on device"), WString::npos);
    }
    EXPECT_TRUE(succeeded);
}

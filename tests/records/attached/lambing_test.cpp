/*
 * Tests the ewe lambing record (CEweLambingData) and its lambs (CLambData) in each form the record
 * takes outside memory: the binary archive, the setters that stamp Edited, the Lambing page's
 * detail text, the XML writer and reader, and the tree the page builds. Most tests start from
 * MakeLambing, a two-lamb record whose archive is spelled out byte by byte in kLambingBytes. A
 * store must match those bytes exactly, and a load of them must restore the same fields. The XML
 * tests pin the time zone with ScopedTimeZone because the written stamps depend on it. Reading
 * goes through TestXmlReader with a CEweLambingData top object, and the tree tests capture every
 * InsertItem call in RecordingTree.
 */
#include "records/lambing.h"

#include <gtest/gtest.h>

#include "platform/settings.h"
#include "support/attached_records.h"

using namespace r2;

namespace {

// 2003-07-15 06:00, 2003-06-28 12:00, 2003-07-15, 2003-07-16 18:00.
constexpr double kEdited = 37817.25, kCreated = 37800.5, kDay = 37817.0, kLambEdited = 37818.75;

// Builds the shared record: normally lambed, tupped by R7, with two lambs added in order, so L1 is
// index 0. L1 gets every field through SetAll (sex 1, empty comments, weight "4.5") and its own
// Edited stamp. L2 keeps its constructor defaults apart from a null Edited, so it covers the unset
// sex and the null stamp in every format. The record's stamps are set after the Store calls, so
// whatever those calls do, the stamps end up at the values the expected bytes and XML carry.
CRefPtr<CEweLambingData> MakeLambing() {
    auto rec = MakeRef<CEweLambingData>();
    rec->StoreComments(u"Twins");
    rec->StoreTup(u"R7");
    rec->StoreMethod(LAMBING_NORMAL);
    rec->StoreDate(COleDateTime(kDay));
    rec->SetEdited(COleDateTime(kEdited));
    rec->SetCreated(COleDateTime(kCreated));
    auto a = MakeRef<CLambData>(u"L1");
    a->SetAll(u"L1", 1, u"", u"4.5");
    a->SetEdited(COleDateTime(kLambEdited));
    a->SetCreated(COleDateTime(kDay));
    auto b = MakeRef<CLambData>(u"L2");
    b->SetEdited(COleDateTime::Null());
    b->SetCreated(COleDateTime(kDay));
    rec->AddLamb(a);
    rec->AddLamb(b);
    return rec;
}

// Edited, Created, Comments, Tup, Method, Date, then the lambs as an object array; each lamb is
// Edited, Created, Tattoo, BirthWeight, Comments, Sex.
const char* const kLambingBytes =
    "00000000 0000000028 77E240"         // Edited: valid 37817.25
    "00000000 0000000010 75E240"         // Created: valid 37800.5
    "FFFEFF 05 5400770069006E007300"     // "Twins"
    "FFFEFF 02 52003700"                 // "R7"
    "01000000"                           // Method 1
    "00000000 0000000020 77E240"         // Date: valid 37817
    "0200"                               // two lambs
    "FFFF 0100 0900 434C616D6244617461"  // new class CLambData, schema 1
    "00000000 0000000058 77E240"         // Edited 37818.75
    "00000000 0000000020 77E240"         // Created 37817
    "FFFEFF 02 4C003100"                 // "L1"
    "FFFEFF 03 34002E003500"             // "4.5"
    "FFFEFF 00"                          // no comments
    "01000000"                           // Ram
    "0180"                               // class CLambData again (index 1)
    "02000000 0000000000000000"          // Edited: null, 0.0
    "00000000 0000000020 77E240"         // Created 37817
    "FFFEFF 02 4C003200"                 // "L2"
    "FFFEFF 00 FFFEFF 00"                // no weight, no comments
    "FFFFFFFF";                          // Sex not set

}  // namespace

// Compared as hex strings so that a failing run prints both byte runs readably and shows where
// they part.
TEST(LambingArchive, StoresTheFieldsInTheirFileOrder) {
    auto rec = MakeLambing();
    EXPECT_EQ(ToHex(Store(*rec)), ToHex(Hex(kLambingBytes)));
}

// Loading the reference bytes must restore every field, keep L1 before L2, and bring back L2's
// null stamp and unset sex unchanged. Storing the loaded record must then give the very same
// bytes, so load and store are exact inverses for this record.
TEST(LambingArchive, LoadsWhatItStoresAndKeepsTheLambsInOrder) {
    CEweLambingData rec;
    Load(rec, Hex(kLambingBytes));
    EXPECT_EQ(rec.GetComments(), u"Twins");
    EXPECT_EQ(rec.GetTup(), u"R7");
    EXPECT_EQ(rec.GetMethod(), LAMBING_NORMAL);
    EXPECT_EQ(rec.GetDate().m_dt, kDay);
    EXPECT_EQ(rec.GetEdited().m_dt, kEdited);
    EXPECT_EQ(rec.GetCreated().m_dt, kCreated);
    ASSERT_EQ(rec.GetLambCount(), 2);
    EXPECT_EQ(rec.GetLambAt(0)->GetTattoo(), u"L1");
    EXPECT_EQ(rec.GetLambAt(0)->GetBirthWeight(), u"4.5");
    EXPECT_EQ(rec.GetLambAt(0)->GetSex(), 1);
    EXPECT_EQ(rec.GetLambAt(1)->GetTattoo(), u"L2");
    EXPECT_EQ(rec.GetLambAt(1)->GetEdited().GetStatus(), COleDateTime::null);
    EXPECT_EQ(rec.GetLambAt(1)->GetSex(), LAMB_SEX_NOT_SET);
    EXPECT_EQ(ToHex(Store(rec)), ToHex(Hex(kLambingBytes)));
}

// Dropping three bytes leaves only one byte of the final four-byte Sex field, so the input runs
// out partway through a value. The load must throw CArchiveException and not return a half-read
// record.
TEST(LambingArchive, ShortInputThrows) {
    auto bytes = Hex(kLambingBytes);
    bytes.resize(bytes.size() - 3);
    CEweLambingData rec;
    EXPECT_THROW(Load(rec, bytes), CArchiveException);
}

// Each Set* returns whether the value really changed and stamps Edited only then. The cases are:
// null onto null is no change; an invalid date always counts as a change, even onto another
// invalid one; the tup comparison is case-sensitive; the default method and empty comments on a
// new record are no change.
TEST(LambingSetters, ReportAndStampOnlyRealChanges) {
    CEweLambingData rec;
    const COleDateTime old(1000.0);
    // Restores the same old stamp before each case, so comparing Edited against old shows whether
    // the last setter stamped.
    auto reset = [&] { rec.SetEdited(old); };

    reset();
    EXPECT_FALSE(rec.SetDate(COleDateTime::Null()));  // null on null
    EXPECT_EQ(rec.GetEdited(), old);
    EXPECT_TRUE(rec.SetDate(COleDateTime(kDay)));
    EXPECT_NE(rec.GetEdited(), old);

    reset();
    EXPECT_FALSE(rec.SetDate(COleDateTime(kDay)));
    EXPECT_EQ(rec.GetEdited(), old);
    // Same day as the stored date but marked invalid, so only the status can make SetDate report a
    // change.
    COleDateTime bad(kDay);
    bad.SetStatus(COleDateTime::invalid);
    EXPECT_TRUE(rec.SetDate(bad));
    reset();
    EXPECT_TRUE(rec.SetDate(bad));  // two invalid dates never compare equal
    EXPECT_NE(rec.GetEdited(), old);

    // StoreTup sets the tup before the reset, so the next SetTup compares against "ab12" starting
    // from the old stamp.
    rec.StoreTup(u"ab12");
    reset();
    EXPECT_FALSE(rec.SetTup(u"ab12"));
    EXPECT_EQ(rec.GetEdited(), old);
    EXPECT_TRUE(rec.SetTup(u"AB12"));  // case counts
    EXPECT_NE(rec.GetEdited(), old);

    reset();
    EXPECT_FALSE(rec.SetMethod(LAMBING_TUPPED));
    EXPECT_TRUE(rec.SetMethod(LAMBING_FAILED));
    reset();
    EXPECT_FALSE(rec.SetComments(u""));
    EXPECT_EQ(rec.GetEdited(), old);
    EXPECT_TRUE(rec.SetComments(u"x"));
    EXPECT_NE(rec.GetEdited(), old);
}

// A new record starts tupped, with a null Date and Edited but a Created stamp that is already
// valid. A new lamb likewise has no sex and a null Edited, while its Created is valid from
// construction.
TEST(LambingRecord, NewRecordDefaults) {
    CEweLambingData rec;
    EXPECT_EQ(rec.GetMethod(), LAMBING_TUPPED);
    EXPECT_EQ(rec.GetDate().GetStatus(), COleDateTime::null);
    EXPECT_EQ(rec.GetEdited().GetStatus(), COleDateTime::null);
    EXPECT_EQ(rec.GetCreated().GetStatus(), COleDateTime::valid);
    CLambData lamb;
    EXPECT_EQ(lamb.GetSex(), LAMB_SEX_NOT_SET);
    EXPECT_EQ(lamb.GetEdited().GetStatus(), COleDateTime::null);
    EXPECT_EQ(lamb.GetCreated().GetStatus(), COleDateTime::valid);
}

// Assigning over a record that already holds a lamb must replace its list, not append to it, so
// the count stays 2. The copy must also get its own lamb objects: the pointers differ, and
// changing the copy's lamb leaves the source's L1 as it was. The copy constructor is then checked
// by storing both records and comparing the bytes.
TEST(LambingRecord, AssignmentCopiesTheLambsDeeply) {
    auto src = MakeLambing();
    CEweLambingData copy;
    copy.AddLamb(MakeRef<CLambData>(u"OLD"));
    copy = *src;
    ASSERT_EQ(copy.GetLambCount(), 2);
    EXPECT_NE(copy.GetLambAt(0), src->GetLambAt(0));
    copy.GetLambAt(0)->SetTattoo(u"CHANGED");
    EXPECT_EQ(src->GetLambAt(0)->GetTattoo(), u"L1");
    CEweLambingData copied(*src);
    EXPECT_EQ(ToHex(Store(copied)), ToHex(Store(*src)));
}

// A lamb taken out of a record is marked detached while another CRefPtr still keeps it alive. This
// happens both through RemoveLambAt and when rec.Reset releases the record, so holders can tell
// the lamb no longer belongs to a record.
TEST(LambingRecord, RemovedLambsAreDetachedForClientsStillHoldingThem) {
    auto rec = MakeLambing();
    CRefPtr<CLambData> held(rec->GetLambAt(1));
    rec->RemoveLambAt(1);
    EXPECT_EQ(rec->GetLambCount(), 1);
    EXPECT_TRUE(held->IsDetached());
    CRefPtr<CLambData> first(rec->GetLambAt(0));
    rec.Reset();
    EXPECT_TRUE(first->IsDetached());
}

// The Lambing page's details: the lambing by its method (the comment after a lambing), or a lamb.
TEST(LambingRecord, DescribesItsTreeItems) {
    // The method selects the text. Tupped gives only the tup line. Normal and cesarian give the
    // lambing-date, tup and comment lines joined by CRLF. Failed gives a fixed line, and an
    // unknown value (9) gives the corrupted-data text. The first argument true asks for the record
    // itself, with -1 in place of a lamb index.
    auto rec = MakeLambing();
    struct Case {
        int32_t method;
        const char16_t* text;
    };
    for (const Case& c :
         {Case{LAMBING_TUPPED, u"Tupped by R7"},
          Case{LAMBING_NORMAL, u"Lambed normally on 15/07/2003\r\nTupped by R7\r\nComment: Twins"},
          Case{LAMBING_CESARIAN, u"Lambed by cesarian on 15/07/2003\r\nTupped by R7\r\nComment: Twins"},
          Case{LAMBING_FAILED, u"Failed to lamb"}, Case{9, u"Corrupted Data"}}) {
        rec->StoreMethod(c.method);
        EXPECT_EQ(rec->DescribeTreeItem(true, -1), c.text) << c.method;
    }
    // With empty comments the Comment line is dropped but the CRLF after the tup line stays.
    // Asking for lamb index 5, which the record does not have, gives an empty string.
    rec->StoreComments(u"");
    rec->StoreMethod(LAMBING_NORMAL);
    EXPECT_EQ(rec->DescribeTreeItem(true, -1), u"Lambed normally on 15/07/2003\r\nTupped by R7\r\n");
    EXPECT_EQ(rec->DescribeTreeItem(false, 5), u"");
    // A lamb's birth weight as History shows a weighing: in the user's unit, the unit after it.
    const struct {
        const char16_t* unit;
        int lamb;
        const char16_t* text;
    } lambs[] = {
        {u"lb", 0, u"Tattoo: L1\r\nSex: Ram\r\nBirth Weight: 2.12 lb\r\nComment: "},
        {u"kg", 0, u"Tattoo: L1\r\nSex: Ram\r\nBirth Weight: 4.50 kg\r\nComment: "},
        {u"kg", 1, u"Tattoo: L2\r\nSex: \r\nBirth Weight: \r\nComment: "},  // none weighed: no unit
    };
    for (const auto& c : lambs) {
        SCOPED_TRACE(WToUtf8(c.unit));
        // Written before each call, because the text is formatted from the setting at the time
        // DescribeTreeItem runs.
        CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", c.unit);
        EXPECT_EQ(rec->DescribeTreeItem(false, c.lamb), c.text);
    }
}

// Pins the escaping rules. The tup is entity-escaped, while comments go in CDATA, with any "]]>"
// split across two sections so the terminator never appears inside one. The method and sex are
// written as words. A lamb's Weight attribute appears only when a weight is set and its Edited
// only when not null. An empty comment writes no Comment element, as L1 shows.
TEST(LambingXml, WritesTheElementExactly) {
    ScopedTimeZone tz("UTC0");
    auto rec = MakeLambing();
    rec->StoreTup(u"R<7>&");
    rec->StoreComments(u"a ]]> b");
    rec->GetLambAt(1)->SetComments(u"weak \u00e9");
    rec->GetLambAt(1)->SetEdited(COleDateTime::Null());
    EXPECT_EQ(
        rec->WriteXML(),
        "<LambingData Method=\"Normal\" Created=\"2003-06-28T12:00:00\" Edited=\"2003-07-15T06:00:00\">\r\n"
        "<Date>2003-07-15</Date>\r\n"
        "<Tup>R&lt;7&gt;&amp;</Tup>\r\n"
        "<Comment><![CDATA[a ]]]]><![CDATA[> b]]></Comment>\r\n"
        "<Lamb Sex=\"Ram\"  Created=\"2003-07-15T00:00:00\" Edited=\"2003-07-16T18:00:00\" "
        "Weight=\"4.5\">\r\n"
        "<LambTattoo>L1</LambTattoo>\r\n"
        "</Lamb>\r\n"
        "<Lamb Sex=\"\"  Created=\"2003-07-15T00:00:00\">\r\n"
        "<LambTattoo>L2</LambTattoo>\r\n"
        "<Comment><![CDATA[weak \xC3\xA9]]></Comment>\r\n"
        "</Lamb>\r\n"
        "</LambingData>\r\n");
}

// An unknown method value writes an empty Method word, and a null date writes no Date element.
// With an empty tup, no comments and no lambs, only the opening and closing tags are written.
TEST(LambingXml, UndatedRecordWithUnknownMethodLeavesOutDateAndWord) {
    ScopedTimeZone tz("UTC0");
    CEweLambingData rec;
    rec.StoreMethod(7);
    rec.SetCreated(COleDateTime(kCreated));
    rec.SetEdited(COleDateTime(kEdited));
    EXPECT_EQ(rec.WriteXML(),
              "<LambingData Method=\"\" Created=\"2003-06-28T12:00:00\" Edited=\"2003-07-15T06:00:00\">\r\n"
              "</LambingData>\r\n");
}

// The round trip must hold with a zone other than UTC in effect, so stamps are read back in the
// same zone they were written in. Comments containing "]]>" and "&", and a lamb comment with angle
// brackets, must come back unchanged.
TEST(LambingXml, ReadsBackWhatItWrites) {
    ScopedTimeZone tz("Europe/London");
    auto rec = MakeLambing();
    rec->StoreComments(u"a ]]> b & c");
    rec->GetLambAt(1)->SetComments(u"<weak>");
    rec->GetLambAt(1)->SetEdited(COleDateTime::Null());
    // MakeTop tells the reader which type to build for the top element. FinishedAs hands back the
    // built record as that type, and the result is checked to be non-null before use.
    TestXmlReader reader(MakeTop<CEweLambingData>());
    ASSERT_TRUE(reader.Parse(rec->WriteXML())) << WToUtf8(reader.ErrorText());
    auto* read = reader.FinishedAs<CEweLambingData>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetComments(), u"a ]]> b & c");
    EXPECT_EQ(read->GetTup(), u"R7");
    EXPECT_EQ(read->GetMethod(), LAMBING_NORMAL);
    EXPECT_EQ(read->GetDate(), COleDateTime(kDay));
    EXPECT_EQ(read->GetCreated(), COleDateTime(kCreated));
    EXPECT_EQ(read->GetEdited(), COleDateTime(kEdited));
    ASSERT_EQ(read->GetLambCount(), 2);
    EXPECT_EQ(read->GetLambAt(0)->GetTattoo(), u"L1");
    EXPECT_EQ(read->GetLambAt(0)->GetSex(), 1);
    EXPECT_EQ(read->GetLambAt(0)->GetBirthWeight(), u"4.5");
    EXPECT_EQ(read->GetLambAt(0)->GetEdited(), COleDateTime(kLambEdited));
    EXPECT_EQ(read->GetLambAt(1)->GetSex(), LAMB_SEX_NOT_SET);
    EXPECT_EQ(read->GetLambAt(1)->GetComments(), u"<weak>");
    EXPECT_EQ(read->GetLambAt(1)->GetEdited().GetStatus(), COleDateTime::null);
}

// A method or a lamb's sex without a word is written empty and reads back as not set; a word the
// record does not know is refused for the method and taken as a ewe for a lamb.
TEST(LambingXml, ValuesWithoutAWordReadBackAsNotSet) {
    struct Case {
        const char* xml;
        bool ok;
        int32_t method;
        int32_t lambSex;
    };
    // Method and sex words are matched without regard to case ("failed", "eWe"). An empty word
    // gives the not-set value in both fields.
    const Case cases[] = {
        {"<LambingData Method=\"\"><Lamb Sex=\"\"/></LambingData>", true, LAMBING_METHOD_NOT_SET,
         LAMB_SEX_NOT_SET},
        {"<LambingData Method=\"failed\"><Lamb Sex=\"eWe\"/></LambingData>", true, LAMBING_FAILED, 0},
        {"<LambingData Method=\"Normal\"><Lamb Sex=\"Gimmer\"/></LambingData>", true, LAMBING_NORMAL, 0},
        {"<LambingData Method=\"Breech\"><Lamb Sex=\"Ram\"/></LambingData>", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        TestXmlReader reader(MakeTop<CEweLambingData>());
        ASSERT_EQ(reader.Parse(c.xml), c.ok);
        // A refused parse leaves no record to inspect.
        if (!c.ok) continue;
        auto* read = reader.FinishedAs<CEweLambingData>();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetMethod(), c.method);
        ASSERT_EQ(read->GetLambCount(), 1);
        EXPECT_EQ(read->GetLambAt(0)->GetSex(), c.lambSex);
    }
}

// Missing stamps are handled differently for the record and its lambs. The record's Created and
// Edited come out as the zero date. A lamb keeps its constructor values: a null Edited, and a
// Created of the current time, checked here to within one minute (1/24/60 of a day).
TEST(LambingXml, MissingStampsAndMethodWords) {
    TestXmlReader reader(MakeTop<CEweLambingData>());
    ASSERT_TRUE(reader.Parse("<LambingData Method=\"cesarian\"><Lamb Sex=\"rAM\"/></LambingData>"));
    auto* read = reader.FinishedAs<CEweLambingData>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetMethod(), LAMBING_CESARIAN);
    EXPECT_EQ(read->GetCreated(), COleDateTime(0.0));
    EXPECT_EQ(read->GetEdited(), COleDateTime(0.0));
    ASSERT_EQ(read->GetLambCount(), 1);
    const CLambData* lamb = read->GetLambAt(0);
    EXPECT_EQ(lamb->GetSex(), 1);
    EXPECT_EQ(lamb->GetEdited().GetStatus(), COleDateTime::null);
    const double now = COleDateTime::GetCurrentTime().m_dt;
    EXPECT_NEAR(lamb->GetCreated().m_dt, now, 1.0 / 24 / 60);
}

// Attribute errors carry a number and a message that names both the attribute and the element: 7
// for a value the attribute cannot take, 6 for an attribute the element does not define. A Created
// value with a space in place of the T separator is refused. A bad Date element's text fails the
// parse with number 0 and an empty message.
TEST(LambingXml, RefusedInput) {
    struct Case {
        const char* xml;
        unsigned number;
        const char* message;
    };
    const Case cases[] = {
        {"<LambingData Method=\"Caesarian\"/>", 7,
         "The 'Method' attribute does not take a value of 'Caesarian'"},
        {"<LambingData Colour=\"x\"/>", 6,
         "The attribute 'Colour' is not defined on the object 'LambingData'"},
        {"<LambingData Created=\"2003-07-15 09:30:00\"/>", 7,
         "The 'Created' attribute does not take a value of '2003-07-15 09:30:00'"},
        {"<LambingData><Lamb Colour=\"x\"/></LambingData>", 6,
         "The attribute 'Colour' is not defined on the object 'Lamb'"},
        {"<LambingData><Date>not a date</Date></LambingData>", 0, ""},
    };
    for (const Case& c : cases) {
        TestXmlReader reader(MakeTop<CEweLambingData>());
        EXPECT_FALSE(reader.Parse(c.xml)) << c.xml;
        EXPECT_EQ(reader.ErrorNumber(), c.number) << c.xml;
        EXPECT_EQ(WToUtf8(reader.ErrorText()), c.message) << c.xml;
    }
}

// An unknown child element is skipped together with its content, and the elements after it are
// still read.
TEST(LambingXml, UnknownChildElementsAreIgnored) {
    TestXmlReader reader(MakeTop<CEweLambingData>());
    ASSERT_TRUE(
        reader.Parse("<LambingData Method=\"Failed\"><Colour>red</Colour><Tup>R1</Tup></LambingData>"));
    EXPECT_EQ(reader.FinishedAs<CEweLambingData>()->GetTup(), u"R1");
}

namespace {
// Tree sink that records every InsertItem call in order. It returns the item's 1-based position as
// its handle, so handles are never null and a child's parent can be compared with an earlier
// return.
struct RecordingTree : CLambingTreeSink {
    struct Item {
        void* parent;
        WString text;
        int image, selected;
        void* data;
    };
    std::vector<Item> items;
    void* InsertItem(void* parent, const WString& text, int image, int selected, void* data) override {
        items.push_back({parent, text, image, selected, data});
        return reinterpret_cast<void*>(items.size());  // any distinct handle
    }
};
}  // namespace

// A dated record inserts one root item, labelled with the date and the tup and carrying the record
// as its data, then one child per lamb. A lamb's image follows its sex: 1 for L1 (sex 1) and 2 for
// L2, whose sex is not set. Lamb items also carry the record, not the lamb, as data.
TEST(LambingTree, LambedRecordShowsDateTupAndLambs) {
    auto rec = MakeLambing();
    RecordingTree tree;
    tree.items.reserve(8);
    rec->AddToTree(tree);
    ASSERT_EQ(tree.items.size(), 3u);
    EXPECT_EQ(tree.items[0].text, u"15/07/2003: R7");
    EXPECT_EQ(tree.items[0].parent, nullptr);
    EXPECT_EQ(tree.items[0].image, 0);
    EXPECT_EQ(tree.items[0].data, rec.Get());
    EXPECT_EQ(tree.items[1].text, u"L1");
    EXPECT_EQ(tree.items[1].image, 1);
    EXPECT_EQ(tree.items[1].selected, 1);
    EXPECT_EQ(tree.items[2].image, 2);  // sex not set shows as a ewe
    EXPECT_NE(tree.items[1].parent, nullptr);
    EXPECT_EQ(tree.items[2].data, rec.Get());
}

// Without a date the record shows only a "Tupped by" root item, and none of its two lambs are
// inserted.
TEST(LambingTree, UndatedRecordShowsTuppedByAndNoLambs) {
    auto rec = MakeLambing();
    rec->StoreDate(COleDateTime::Null());
    RecordingTree tree;
    rec->AddToTree(tree);
    ASSERT_EQ(tree.items.size(), 1u);
    EXPECT_EQ(tree.items[0].text, u"Tupped by R7");
}

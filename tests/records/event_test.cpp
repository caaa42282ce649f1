/*
 * Tests the event record: how it fills a plug-in template with its parameters, orders events by
 * date and then text, and writes and reads itself as archive bytes and as XML. Each test builds
 * events through the fixture's Make, which ties them to one ewe in a fake document; that
 * document's plug-in supplies names, templates and flags, and SetTestCode gives a code its name
 * and template. A scripted host is installed for each test, so checks can count the messages the
 * code raised. The weight unit lives in the settings store and is written before formatting,
 * because weight text reads it.
 */
#include "records/event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "fake_document.h"
#include "fake_reader.h"
#include "platform/archive.h"
#include "platform/settings.h"
#include "platform/testing/scripted_host.h"
#include "records/sheep.h"

namespace {

// Default date for every event Make builds; the date-prefix, archive and XML tests compare against
// it directly.
const COleDateTime kDay(2003, 7, 15, 0, 0, 0);

// An animal in the fake document; the events made here belong to it.
class EventTest : public ::testing::Test {
protected:
    // The breed's plug-in must load before any event can look up its text, and dlerror gives the
    // loader's reason when it did not; kg is set so that each test starts from kilograms.
    void SetUp() override {
        ASSERT_NE(RecordsTestBreed(), nullptr) << dlerror();
        // Released in TearDown, so each test gets a fresh ewe that no earlier test has touched.
        sheep_ = new CSheep(u"A1", SEX_EWE, &doc_);
        CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"kg");
    }
    void TearDown() override { sheep_->Release(); }

    // An event owned by the animal but not in its list (the caller releases it).
    CRefPtr<CEvent> Make(uint32_t code, std::vector<WString> params = {}, COleDateTime date = kDay) {
        // Parameters and owner are set after construction; the owner is what links the event to
        // doc_ and its plug-in, which FormatText, GetEventName and HasFlag consult, as
        // WithoutPlugInTheTextSaysSo shows by turning it off.
        auto event = MakeRef<CEvent>(date, code);
        event->SetParameters(std::move(params));
        event->SetOwner(sheep_);
        return event;
    }

    // Tests vary the fake's addresses map and its withPlugIn flag to steer what events see.
    CFakeDocument doc_;
    CSheep* sheep_ = nullptr;
    CScriptedHost host_;
    // scope_ takes host_ by reference, so it must be declared after host_: members are constructed
    // in declaration order.
    CCvlHostScope scope_{host_};
};

// One formatting case: the unit setting, the event's code and parameters, and the whole text
// expected; what labels the case in failure output.
struct TextCase {
    const char* what;
    uint32_t code;
    std::vector<WString> params;
    const char* unit;
    const char16_t* expected;
};

TEST_F(EventTest, FormatTextFillsTheTemplate) {
    doc_.addresses[u"K1"] = u"Smith Farm";
    // Its case expects "%2 then ab then %1" from parameters a and b, which pins down what a
    // template whose placeholders are out of order yields.
    SetTestCode(40, u"Swapped", u"%2 then %1", 2);
    // The all-ones count stands for a list of any length; its case shows that such a template
    // keeps %1 unreplaced.
    SetTestCode(41, u"Listed", u"List %1", 0xFFFFFFFFu);
    // %1 appears twice; its case shows that only the first is filled and the second is left as
    // written.
    SetTestCode(42, u"Mixed", u"In %1 out %1 and %2", 2);
    // Weights show two decimals and only their first parameter, and "LB" in capitals still selects
    // pounds. Codes 1 and 0 look a parameter up in doc_.addresses and fall back to the key itself,
    // while code 30 never looks it up. A missing parameter leaves its placeholder empty, and extra
    // ones are dropped.
    const TextCase cases[] = {
        {"weighing in kg", 4, {u"10"}, "kg", u"Weighed 10.00 kg today"},
        {"weighing in lb", 4, {u"10"}, "LB", u"Weighed 4.72 lb today"},
        {"weighing shows only its first parameter", 4, {u"10", u"20"}, "kg", u"Weighed 10.00 kg today"},
        {"weighing without parameters", 4, {}, "lb", u"Weighed  today"},
        {"address key found", 1, {u"K1"}, "kg", u"Bought from Smith Farm"},
        {"address key missing", 1, {u"K2"}, "kg", u"Bought from K2"},
        {"address only for the address codes", 30, {u"K1", u"K1"}, "kg", u"Treated with K1 for K1"},
        {"missing second parameter", 30, {u"Ivomec"}, "kg", u"Treated with Ivomec for "},
        {"extra parameters are not shown", 0, {u"K9", u"x"}, "kg", u"Sold to K9"},
        {"no placeholder for 2", 31, {u"a", u"b"}, "kg", u"ERROR: Require 2 placeholders daily"},
        {"no text from the plug-in", 32, {}, "kg", u"Failed to retrieve message for Event 32"},
        {"no parameters expected", 2, {u"x"}, "kg", u"Died"},
        {"placeholders out of order", 40, {u"a", u"b"}, "kg", u"%2 then ab then %1"},
        {"a list of any length runs no placeholder", 41, {u"a"}, "kg", u"List %1"},
        {"only the first of a repeated placeholder", 42, {u"a", u"b"}, "kg", u"In a out %1 and b"},
    };
    for (const TextCase& c : cases) {
        // Rewritten on every pass because the cases switch between kg and lb and the weight text
        // reads the setting each time.
        CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", W(c.unit));
        // Compared as UTF-8 so that a failure prints readable text.
        EXPECT_EQ(WToUtf8(Make(c.code, c.params)->FormatText(false)), WToUtf8(c.expected)) << c.what;
    }
}

TEST_F(EventTest, FormatTextDatePrefix) {
    auto born = Make(EVENT_BORN);
    // With true, the date formatted by %x and a tab come before the text; a null date keeps the
    // tab with nothing in front of it.
    EXPECT_EQ(born->FormatText(true), kDay.Format("%x") + u"\tBorn");
    EXPECT_EQ(Make(EVENT_BORN, {}, COleDateTime::Null())->FormatText(true), u"\tBorn");
    // The error replaces the date too.
    EXPECT_EQ(Make(31, {u"a"})->FormatText(true), u"ERROR: Require 2 placeholders daily");
}

TEST_F(EventTest, WeighingTemplateWithoutPlaceholderKeepsItsText) {
    SetTestCode(4, u"Weighed", u"Weight", 1);
    // Without %1 in the template, the formatted weight is appended straight after the template
    // text, with no space.
    EXPECT_EQ(Make(4, {u"10"})->FormatText(false), u"Weight10.00 kg");
    // Puts back the weighing template that the other checks in this file expect.
    SetTestCode(4, u"Weighed", u"Weighed %1 today", 1);
}

TEST_F(EventTest, WithoutPlugInTheTextSaysSo) {
    // Without the plug-in, the text falls back to the failure message, the name is empty and flags
    // read 0, all without raising a message.
    doc_.withPlugIn = false;
    EXPECT_EQ(Make(EVENT_BORN)->FormatText(false), u"Failed to retrieve message for Event 9");
    EXPECT_EQ(Make(EVENT_BORN)->GetEventName(), u"");
    EXPECT_EQ(Make(30)->HasFlag(0x20), 0u);
    EXPECT_TRUE(host_.Messages().empty());
}

TEST_F(EventTest, NamesAndFlagsComeFromThePlugIn) {
    EXPECT_EQ(Make(EVENT_WEIGHED)->GetEventName(), u"Weighed");
    // HasFlag returns the masked bits rather than a bool, so it is compared with the flag value
    // itself.
    EXPECT_EQ(Make(30)->HasFlag(EVENT_FLAG_REPORT_DELETE), EVENT_FLAG_REPORT_DELETE);
    EXPECT_EQ(Make(EVENT_BORN)->HasFlag(EVENT_FLAG_REPORT_DELETE), 0u);
    EXPECT_EQ(Make(30)->GetParameterCount(), 2);
    EXPECT_TRUE(host_.Messages().empty());

    // Code 33 has no flags set, so even asking for every bit gives 0; in that case exactly one
    // informational message with a help button is raised, naming the event.
    EXPECT_EQ(Make(33)->HasFlag(0xFFFFFFFFu), 0u);
    ASSERT_EQ(host_.Messages().size(), 1u);
    const CvlMessage& m = host_.Messages()[0];
    EXPECT_EQ(m.stringId, 1034u);
    EXPECT_EQ(m.text, u"The flags for Unflagged have not been set");
    EXPECT_EQ(m.type & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_TRUE(m.type & MB_HELP);
    EXPECT_EQ(m.helpId, 0x30000u + 1034u);
}

TEST_F(EventTest, SystemEventCodes) {
    // Each code from 0 to 39 is checked, and exactly six of them count as system events.
    for (uint32_t code = 0; code < 40; ++code) {
        const bool expected = code == 0 || code == 1 || code == 2 || code == 5 || code == 9 || code == 21;
        EXPECT_EQ(Make(code)->IsSystemEvent(), expected) << code;
    }
}

TEST_F(EventTest, CompareOrdersByDateThenText) {
    const COleDateTime later(2003, 7, 16, 0, 0, 0);
    const COleDateTime null = COleDateTime::Null();
    struct Case {
        uint32_t a;
        COleDateTime da;
        uint32_t b;
        COleDateTime db;
        int expected;
    } cases[] = {
        {EVENT_BORN, kDay, EVENT_DIED, kDay, -1},  // "Born" < "Died"
        {EVENT_DIED, kDay, EVENT_BORN, kDay, 1},
        {EVENT_BORN, kDay, EVENT_BORN, kDay, 0},
        {EVENT_DIED, kDay, EVENT_BORN, later, -1},  // the date decides before the text
        {EVENT_BORN, later, EVENT_DIED, kDay, 1},
        {EVENT_BORN, null, EVENT_DIED, null, -1},  // two null dates: by text
        {EVENT_BORN, kDay, EVENT_BORN, null, -1},  // undated after dated
        {EVENT_BORN, null, EVENT_BORN, kDay, 1},
        {EVENT_DIED, kDay, EVENT_BORN, null, -1},  // whatever the texts
    };
    // Each pair gets freshly made events with the same owner, so only date and text decide the
    // result.
    for (const Case& c : cases) {
        EXPECT_EQ(Make(c.a, {}, c.da)->Compare(*Make(c.b, {}, c.db)), c.expected)
            << c.a << " " << WToUtf8(c.da.Format("%x")) << " vs " << c.b << " " << WToUtf8(c.db.Format("%x"));
    }
}

// Sorts and binary searches over events need a strict weak order. Random sets of events with
// shared dates, unreadable and missing dates, and texts that do not tell their parameters apart.
TEST_F(EventTest, CompareIsAStrictWeakOrderAndTheListIsTheSameWhateverTheInsertOrder) {
    SetTestCode(41, u"Listed", u"List %1", 0xFFFFFFFFu);  // shows no parameter
    // Invalid and error dates keep kDay's number but change its status; mixing them in lets the
    // checks compare every combination of status.
    COleDateTime invalid = kDay;
    invalid.SetStatus(COleDateTime::invalid);
    COleDateTime unreadable = kDay;
    unreadable.SetStatus(COleDateTime::error);
    // A NaN date is included beside the valid, null, invalid and error ones.
    const COleDateTime dates[] = {kDay,    COleDateTime(2003, 7, 16, 0, 0, 0), COleDateTime(1899, 12, 29, 18, 0, 0),
                                  COleDateTime(std::nan("")), COleDateTime::Null(), invalid, unreadable};
    const uint32_t codes[] = {EVENT_BORN, EVENT_DIED, 30, 41};
    // Together with code 41, which shows no parameters, these lists give distinct events whose
    // texts are equal, so Compare often ties.
    const WString params[] = {u"", u"a", u"b", u"ab"};

    // The gtest seed is used so that a failing run can be repeated with --gtest_random_seed; the
    // trace prints it with the round.
    const unsigned seed = ::testing::UnitTest::GetInstance()->random_seed();
    std::mt19937 random(seed);
    // Gives a uniform index from 0 to n-1; n must be at least 1.
    const auto pick = [&random](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
    // Maps any int to -1, 0 or 1.
    const auto sign = [](int c) { return (c > 0) - (c < 0); };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
        std::vector<CRefPtr<CEvent>> events;
        for (int i = 0; i < 14; ++i) {
            std::vector<WString> p;
            // Gives each event zero to two parameters.
            for (size_t n = pick(3); n > 0; --n) p.push_back(params[pick(std::size(params))]);
            events.push_back(Make(codes[pick(std::size(codes))], p, dates[pick(std::size(dates))]));
        }
        const size_t n = events.size();
        // Stores Compare for every ordered pair, row i and column j, so the property checks below
        // read results without comparing again.
        std::vector<int> c(n * n);
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) c[i * n + j] = events[i]->Compare(*events[j]);
        for (size_t i = 0; i < n; ++i) {
            // Reflexive: every event compares equal to itself.
            ASSERT_EQ(c[i * n + i], 0) << i;
            for (size_t j = 0; j < n; ++j) {
                ASSERT_TRUE(c[i * n + j] == -1 || c[i * n + j] == 0 || c[i * n + j] == 1);
                // Antisymmetric: swapping the two events flips the sign.
                ASSERT_EQ(c[i * n + j], -c[j * n + i]) << i << " " << j;
                for (size_t k = 0; k < n; ++k) {
                    const int ij = c[i * n + j], jk = c[j * n + k];
                    // Both "before" and "the same" carry over.
                    if (ij <= 0 && jk <= 0) {
                        // Transitive for both "before" and "the same": if ij = -1 and jk = 0, then
                        // i against k must be -1; if both are 0, it must be 0.
                        ASSERT_EQ(sign(c[i * n + k]), std::min(ij, jk)) << i << " " << j << " " << k;
                    }
                }
            }
        }

        // An animal given the events in two different orders lists them alike, in order.
        const auto listed = [&](const std::vector<CRefPtr<CEvent>>& order) {
            auto* sheep = new CSheep(u"B1", SEX_EWE, &doc_);
            // Each ewe gets its own copies, so the two lists never share event objects.
            for (const CRefPtr<CEvent>& e : order) sheep->AddEvent(new CEvent(*e), false);
            // Adjacent events never go backwards, which shows that AddEvent placed each one by
            // Compare.
            for (int i = 1; i < sheep->GetEventCount(); ++i)
                EXPECT_LE(sheep->GetEventAt(i - 1)->Compare(*sheep->GetEventAt(i)), 0) << i;
            return sheep;
        };
        CSheep* first = listed(events);
        // Shuffled with the same generator, so the whole run stays reproducible from the seed.
        std::shuffle(events.begin(), events.end(), random);
        CSheep* second = listed(events);
        EXPECT_EQ(first->GetEventCount(), second->GetEventCount());
        // Positions are matched by Compare rather than by identity, because events that compare
        // equal may sit in either order.
        for (int i = 0; i < std::min(first->GetEventCount(), second->GetEventCount()); ++i)
            EXPECT_EQ(first->GetEventAt(i)->Compare(*second->GetEventAt(i)), 0) << i;
        first->Release();
        second->Release();
    }
}

TEST_F(EventTest, ConstructorsStampCreatedInUtc) {
    const COleDateTime before = COleDateTime::GetCurrentTimeUtc();
    CRefPtr<CEvent> plain = MakeRef<CEvent>();
    const COleDateTime after = COleDateTime::GetCurrentTimeUtc();
    // Created is stamped in UTC at construction, so it falls between two UTC readings taken around
    // it.
    EXPECT_TRUE(before <= plain->GetCreated() && plain->GetCreated() <= after);
    EXPECT_EQ(plain->GetDate().GetStatus(), COleDateTime::null);
    EXPECT_EQ(plain->GetEdited().GetStatus(), COleDateTime::null);
    EXPECT_EQ(plain->GetCode(), EVENT_CODE_NONE);

    // The null among the texts is skipped: three text arguments give two parameters.
    CRefPtr<CEvent> texts = MakeRef<CEvent>(kDay, 5u, u"Red", nullptr, u"x");
    EXPECT_EQ(texts->GetParameters(), (std::vector<WString>{u"Red", u"x"}));

    texts->SetEditedNow();
    CRefPtr<CEvent> copy = MakeRef<CEvent>(*texts);
    EXPECT_EQ(copy->GetParameters(), texts->GetParameters());
    // The copy keeps the source's Created and Edited instead of stamping new ones.
    EXPECT_EQ(copy->GetCreated(), texts->GetCreated());
    EXPECT_EQ(copy->GetEdited(), texts->GetEdited());
    EXPECT_EQ(copy->GetDate(), kDay);
}

TEST_F(EventTest, ArchiveFormRoundTrips) {
    auto event = Make(EVENT_RETAG, {u"Red", u"12"});
    // A fixed Created makes the value read back predictable.
    event->SetCreated(COleDateTime(2003, 7, 1, 8, 0, 0));
    std::vector<uint8_t> bytes;
    {
        CArchive ar(bytes, CArchive::store);
        event->Serialize(ar);
    }
    // Date (status, double), the string array, the code, Created, Edited (null).
    std::vector<uint8_t> expected = {0, 0, 0, 0};
    // The double is copied in host byte order, so the expected bytes match only if the archive
    // writes the date the same way.
    const double day = kDay.m_dt;
    expected.insert(expected.end(), reinterpret_cast<const uint8_t*>(&day),
                    reinterpret_cast<const uint8_t*>(&day) + 8);
    expected.insert(expected.end(), {2,    0,    0xFF, 0xFE, 0xFF, 3, 'R', 0, 'e', 0, 'd', 0,
                                     0xFF, 0xFE, 0xFF, 2,    '1',  0, '2', 0, 5,   0, 0,   0});
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + expected.size()), expected);
    // Created and Edited fill the 24 bytes after the code, 12 each like the leading date: 4 status
    // bytes and an 8-byte double; their values are checked by reading back rather than byte by
    // byte.
    EXPECT_EQ(bytes.size(), expected.size() + 24);

    CRefPtr<CEvent> back = MakeRef<CEvent>();
    CArchive in{std::span<const uint8_t>(bytes)};
    back->Serialize(in);
    EXPECT_EQ(back->GetDate(), kDay);
    EXPECT_EQ(back->GetCode(), EVENT_RETAG);
    EXPECT_EQ(back->GetParameters(), event->GetParameters());
    EXPECT_EQ(back->GetCreated(), event->GetCreated());
    EXPECT_EQ(back->GetEdited().GetStatus(), COleDateTime::null);
    // Nothing is left over, so reading takes exactly what writing produced.
    EXPECT_EQ(in.GetRemaining(), 0u);
}

TEST_F(EventTest, StoredAsAChildObjectWithItsClass) {
    auto event = Make(EVENT_BORN);
    std::vector<uint8_t> bytes;
    {
        CArchive ar(bytes, CArchive::store);
        ar.WriteObject(event.Get());
    }
    // WriteObject puts a class tag naming CEvent ahead of the event's own fields, which is what
    // lets ReadObjectAs build the right type.
    const std::vector<uint8_t> tag = {0xFF, 0xFF, 1, 0, 6, 0, 'C', 'E', 'v', 'e', 'n', 't'};
    ASSERT_GT(bytes.size(), tag.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + tag.size()), tag);
    CArchive in{std::span<const uint8_t>(bytes)};
    CRefPtr<CEvent> back = in.ReadObjectAs<CEvent>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetCode(), EVENT_BORN);
    EXPECT_EQ(back->GetDate(), kDay);
}

TEST_F(EventTest, XmlElementSkipsEmptyParametersAndRecordsAddresses) {
    // The empty second parameter is left out, but the third keeps ID 2, so IDs are positions. "&"
    // stays raw inside CDATA, and "]]>" is split across two CDATA sections.
    auto event = Make(EVENT_PURCHASED, {u"K&1", u"", u"a]]>b \u0141"});
    event->SetCreated(COleDateTime(2003, 7, 15, 9, 30, 0));
    CAddressKeySet keys;
    // Created is written three hours later than stored; XmlElementIsReadBack reads it back three
    // hours earlier.
    EXPECT_EQ(event->WriteXML(keys),
              "<Event Type=\"Purchased\" Created=\"2003-07-15T12:30:00\">\r\n"
              "<Date>2003-07-15</Date>\r\n"
              "<Parameter ID=\"0\"><![CDATA[K&1]]></Parameter>\r\n"
              "<Parameter ID=\"2\"><![CDATA[a]]]]><![CDATA[>b \xc5\x81]]></Parameter>\r\n"
              "</Event>\r\n");
    // Only the first parameter of a purchase goes into keys, as an address key.
    EXPECT_EQ(keys, (CAddressKeySet{{u"K&1", 1}}));

    auto weighed = Make(EVENT_WEIGHED, {u"10"}, COleDateTime::Null());
    weighed->SetCreated(COleDateTime(2003, 7, 15, 9, 30, 0));
    weighed->SetEditedNow();
    CAddressKeySet none;
    const std::string xml = weighed->WriteXML(none);
    EXPECT_NE(xml.find("<Event Type=\"Weighed\" Created=\"2003-07-15T12:30:00\" Edited=\""),
              std::string::npos);
    // An undated event writes an empty Date element, and Edited appears only once it has been set.
    EXPECT_NE(xml.find("<Date></Date>\r\n"), std::string::npos);
    EXPECT_TRUE(none.empty());
}

// A writing run asks the plug-in for each name once; what it writes is what the plain element
// gives, and a name the plug-in changes shows in the next run.
TEST_F(EventTest, AWritingRunsNamesAreTheElementsNamesAndANewRunSeesARename) {
    auto weighed = Make(EVENT_WEIGHED, {u"10"});
    auto treated = Make(30, {u"Drench & <dose>", u"worms"});
    // One names object is shared across three events, with weighed appearing twice.
    const auto written = [&](CEventXmlNames* names) {
        std::string out;
        CAddressKeySet keys;
        for (const CEvent* event : {weighed.Get(), treated.Get(), weighed.Get()})
            event->Value().AppendXML(event->GetDocument(), out, keys, names);
        return out;
    };
    const auto plain = [&] {
        CAddressKeySet keys;
        return weighed->WriteXML(keys) + treated->WriteXML(keys) + weighed->WriteXML(keys);
    };
    CEventXmlNames first;
    EXPECT_EQ(written(&first), plain());
    EXPECT_NE(plain().find("Type=\"Weighed\""), std::string::npos);

    // The new name has quotes, angle brackets, an ampersand and an apostrophe, each of which must
    // be escaped inside the attribute.
    SetTestCode(EVENT_WEIGHED, u"Weighed \"<kg>\" & 'lb'", u"Weighed %1 today", 1, 0x2);
    CEventXmlNames second;
    const std::string renamed = written(&second);
    // The usual name is restored before the checks, so a failed check does not leave the renamed
    // code behind.
    SetTestCode(EVENT_WEIGHED, u"Weighed", u"Weighed %1 today", 1, 0x2);
    EXPECT_NE(renamed.find("Type=\"Weighed &quot;&lt;kg&gt;&quot; &amp; &apos;lb&apos;\""), std::string::npos)
        << renamed;
    // second was fresh, so it fetched the new name and kept no trace of the old one.
    EXPECT_EQ(renamed.find("Type=\"Weighed\""), std::string::npos);

    // Names kept for one document are not handed to another's events.
    CFakeDocument bare;
    bare.withPlugIn = false;
    CSheep* other = new CSheep(u"B1", SEX_EWE, &bare);
    auto unnamed = MakeRef<CEvent>(kDay, EVENT_WEIGHED);
    unnamed->SetOwner(other);
    std::string out;
    CAddressKeySet keys;
    // first already holds a name for doc_'s weighing, yet it is not used for an event of the bare
    // document.
    unnamed->Value().AppendXML(unnamed->GetDocument(), out, keys, &first);
    // Without a name the code's number stands for it.
    EXPECT_EQ(out.rfind("<Event Type=\"4\" ", 0), 0u) << out;
    unnamed->SetOwner(nullptr);
    other->Release();
}

TEST_F(EventTest, XmlElementIsReadBack) {
    CFakeReader reader;
    reader.document = &doc_;
    bool ok = true;
    CRefPtr<CEvent> event = CRefPtr<CEvent>::Adopt(
        new CEvent(&reader, u"Event", {{u"TYPE", u"Weighed"}, {u"Created", u"2003-07-15T12:30:00"}}, &ok));
    ASSERT_TRUE(ok);
    EXPECT_EQ(event->GetCode(), EVENT_WEIGHED);
    EXPECT_EQ(event->GetCreated(), COleDateTime(2003, 7, 15, 9, 30, 0));
    EXPECT_EQ(event->GetEdited().GetStatus(), COleDateTime::null);

    EXPECT_TRUE(event->OnEndElement(&reader, u"Date", u""));  // what an undated event writes
    EXPECT_EQ(event->GetDate().GetStatus(), COleDateTime::null);
    EXPECT_TRUE(event->OnEndElement(&reader, u"Date", u"2003-07-15"));
    EXPECT_EQ(event->GetDate(), kDay);
    // One Parameter with ID 3 gives four positions, the first three empty; a later one at 1 fills
    // its gap, and one repeated keeps its last text. They are set when the event's element ends.
    EXPECT_TRUE(event->OnStartChildElement(&reader, u"parameter", {{u"Whatever", u"3"}}));
    EXPECT_TRUE(event->OnEndElement(&reader, u"Parameter", u"x"));
    EXPECT_TRUE(event->OnStartChildElement(&reader, u"Parameter", {{u"ID", u"1"}}));
    EXPECT_TRUE(event->OnEndElement(&reader, u"Parameter", u"y"));
    // A second end of the same Parameter overwrites y with z.
    EXPECT_TRUE(event->OnEndElement(&reader, u"Parameter", u"z"));
    // The end of an unknown element is accepted and ignored.
    EXPECT_TRUE(event->OnEndElement(&reader, u"Unknown", u""));
    EXPECT_TRUE(event->OnEndElement(&reader, u"Event", u""));
    EXPECT_EQ(event->GetParameters(), (std::vector<WString>{u"", u"z", u"", u"x"}));
    // Only the Event end pops the reader, and it does so once.
    EXPECT_EQ(reader.popped, std::vector<WString>{u"Event"});
    EXPECT_EQ(reader.errorNumber, 0u);
}

// A code the breed has no name for is written as its number and read back by it; an empty last
// parameter is written, so the event keeps its count; an empty Type is refused.
TEST_F(EventTest, ACodeWithoutANameAndAnEmptyLastParameterComeBack) {
    auto unnamed = Make(77, {u"", u"a", u""});
    CAddressKeySet keys;
    const std::string xml = unnamed->WriteXML(keys);
    EXPECT_EQ(xml.rfind("<Event Type=\"77\" ", 0), 0u) << xml;
    EXPECT_EQ(xml.find("<Parameter ID=\"0\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Parameter ID=\"2\"><![CDATA[]]></Parameter>"), std::string::npos) << xml;

    struct Case {
        const char16_t* type;
        bool ok;
        uint32_t code;
    };
    // A number reads as that code and a name is looked up through the plug-in. The all-ones text,
    // a value beyond 32 bits and an unknown name all give EVENT_CODE_NONE; only an empty Type
    // fails, with error 7.
    const Case cases[] = {
        {u"77", true, 77},
        {u"Weighed", true, EVENT_WEIGHED},
        {u"4294967295", true, EVENT_CODE_NONE},
        {u"4294967296", true, EVENT_CODE_NONE},
        {u"Sheared", true, EVENT_CODE_NONE},
        {u"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WToUtf8(c.type));
        CFakeReader reader;
        reader.document = &doc_;
        bool ok = true;
        CRefPtr<CEvent> event =
            CRefPtr<CEvent>::Adopt(new CEvent(&reader, u"Event", {{u"Type", c.type}}, &ok));
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(reader.errorNumber, c.ok ? 0u : 7u);
        if (c.ok) {
            EXPECT_EQ(event->GetCode(), c.code);
        }
    }
}

TEST_F(EventTest, XmlElementRefusesBadInput) {
    {
        CFakeReader reader;
        bool ok = true;
        CRefPtr<CEvent> event =
            CRefPtr<CEvent>::Adopt(new CEvent(&reader, u"Event", {{u"Colour", u"Red"}}, &ok));
        EXPECT_FALSE(ok);
        EXPECT_EQ(reader.errorNumber, 6u);
        EXPECT_EQ(reader.errorText, u"The attribute 'Colour' is not defined on the object 'Event'");
    }
    {
        CFakeReader reader;
        bool ok = true;
        CRefPtr<CEvent> event =
            CRefPtr<CEvent>::Adopt(new CEvent(&reader, u"Event", {{u"Edited", u"2003-07-15"}}, &ok));
        EXPECT_FALSE(ok);
        EXPECT_EQ(reader.errorNumber, 7u);
    }
    {
        CFakeReader reader;
        CRefPtr<CEvent> event = MakeRef<CEvent>();
        // The date that does not parse fails and leaves the date with invalid status rather than
        // null.
        EXPECT_FALSE(event->OnEndElement(&reader, u"Date", u"not a date"));
        EXPECT_EQ(event->GetDate().GetStatus(), COleDateTime::invalid);
    }
    // A Parameter ID outside 0..255 would write outside the list or ask for billions of texts.
    for (const char16_t* id : {u"-1", u"256", u"2000000000"}) {
        CFakeReader reader;
        CRefPtr<CEvent> event = MakeRef<CEvent>();
        EXPECT_FALSE(event->OnStartChildElement(&reader, u"Parameter", {{u"ID", id}})) << WToUtf8(id);
        EXPECT_EQ(reader.errorNumber, 7u);
        // A refused ID leaves the parameter list untouched and empty.
        EXPECT_TRUE(event->GetParameters().empty());
    }
}

}  // namespace

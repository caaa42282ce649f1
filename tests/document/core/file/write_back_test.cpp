// The History page's write-back through real data files: an edit in the list changes the event the
// user touched and nothing else, whatever the file held; saved and opened again, every untouched
// event and the fields set apart from the events are as they were.
#include <gtest/gtest.h>

#include <functional>

#include "document/core/data_file.h"
#include "document/core/event_history.h"
#include "document/core/sheep_doc.h"
#include "file_fixtures.h"
#include "platform/module.h"
#include "records/event.h"
#include "records/sheep.h"
#include "support/scripted_host_fixture.h"

using namespace serial;

namespace {

constexpr uint32_t kNote = 18;  // the shipped breed's note

double Day(int year, int month, int day) {
    return COleDateTime(year, month, day, 0, 0, 0).m_dt;
}

struct StoredEvent {
    double date;
    uint32_t code;
    std::vector<std::u16string> parameters;
};

// One ewe E1 of the shipped breed holding events as written, with the ear tag and birth date kept
// apart from them as given.
std::vector<uint8_t> OneEweFlock(const std::vector<StoredEvent>& events, const std::u16string& colour,
                                 const std::u16string& number, double birth) {
    CModuleVersion general;
    EXPECT_TRUE(ReadModuleVersion(CVL_BREED_GENERAL, general));
    Bytes b;
    b.U32(0);
    b.Count(2);
    b.U16(0).Text(u"General Sheep");
    b.U16(4).Text(u"{nnn}");
    b.U32(1).U32(general.LeastSignificant()).U32(general.MostSignificant());
    b.Count(1);
    b.Object("CSheep");
    b.Text(u"E1").I32(-1).I32(0).Text(u"").Text(u"").Text(u"");
    b.Text(colour).Text(number).I32(1).Date(Day(2023, 1, 1)).Date(birth).NullDate().NullDate();
    b.Text(u"");
    for (int i = 0; i < 13; ++i) b.NotEntered();
    b.U64(0).I32(127).U32(0);
    b.Count(uint32_t(events.size()));
    for (const StoredEvent& e : events) {
        b.Object("CEvent").Date(e.date).Count(uint32_t(e.parameters.size()));
        for (const auto& p : e.parameters) b.Text(p);
        b.I32(int32_t(e.code)).Date(e.date + 0.5).NullDate();
    }
    b.Count(0).Count(0);  // tuppings, lambings
    b.Count(1).Text(colour + number).Text(u"E1").I32(-1);
    b.Count(0).Count(0);  // year colours, column layouts
    b.Count(5);
    for (int i = 0; i < 5; ++i) {
        b.Object("CPageSetup");
        PageSetupBody(b);
    }
    b.Count(0).Count(0);
    b.I32(0).U32(0).U32(0);
    for (int i = 0; i < 2; ++i) Font(b, -16, 7, 700, 0, 0, 0x22, {'S', 'y', 's', 't', 'e', 'm'});
    b.NullDate();
    return b;
}

struct Seen {
    double date;
    uint32_t code;
    std::vector<WString> parameters;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> EventsOf(const CSheep& sheep) {
    std::vector<Seen> seen;
    for (const CEventValue& e : sheep.GetEvents())
        seen.push_back({e.GetDate().m_dt, e.GetCode(), e.GetParameters()});
    return seen;
}

std::vector<Seen> Without(std::vector<Seen> events, const WString& note) {
    std::erase_if(events, [&](const Seen& e) {
        return e.code == kNote && !e.parameters.empty() && e.parameters[0] == note;
    });
    return events;
}

}  // namespace

TEST(HistoryWriteBack, OnlyTheEventTheUserTouchedChangesThroughSaveAndReopen) {
    ScratchFolder folder;
    CScopedScriptedHost host;
    // Ear-tag events as earlier writers left them (empty trailing parameters left out), a birth and a
    // purchase, a full tagging event whose tag a script has since replaced (0099), and a birth date a
    // script moved off the birth event's.
    const std::vector<StoredEvent> stored = {
        {Day(2020, 3, 1), EVENT_BORN, {}},
        {Day(2020, 4, 1), EVENT_RETAG, {u"Red"}},
        {Day(2020, 5, 1), EVENT_RETAG, {}},
        {Day(2020, 6, 1), EVENT_RETAG, {u"Red", u"0001"}},
        {Day(2020, 7, 1), EVENT_PURCHASED, {u"Market", u"100"}},
        {Day(2021, 1, 1), kNote, {u"old note"}},
    };
    const double birth = Day(2020, 3, 2);
    const struct {
        const char* name;
        std::function<void(CEventHistoryList&)> edit;
        std::vector<WString> notes;  // the notes the ewe holds afterwards
    } cases[] = {
        {"add",
         [](CEventHistoryList& list) {
             list.Add(MakeRef<CEvent>(COleDateTime(2022, 2, 2, 0, 0, 0), kNote, u"new note"));
         },
         {u"old note", u"new note"}},
        {"edit",
         [](CEventHistoryList& list) {
             for (int i = 0; i < list.GetCount(); ++i)
                 if (list.GetAt(i)->GetCode() == kNote)
                     list.Replace(i, MakeRef<CEvent>(list.GetAt(i)->GetDate(), kNote, u"edited note"));
         },
         {u"edited note"}},
        {"delete",
         [](CEventHistoryList& list) {
             for (int i = 0; i < list.GetCount(); ++i)
                 if (list.GetAt(i)->GetCode() == kNote) list.RemoveAt(i);
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Seen> untouched;
        const std::string path = folder.Path(std::string(c.name) + ".cvl");
        CSummaryInfo summary;
        WriteBytes(path, BuildDataFile(OneEweFlock(stored, u"Red", u"0099", birth), &summary));
        {
            CSheepDoc doc;
            ASSERT_TRUE(doc.OnOpenDocument(path));
            CSheep* ewe = doc.FindSheep(u"E1");
            ASSERT_NE(ewe, nullptr);
            untouched = Without(EventsOf(*ewe), u"old note");
            ASSERT_EQ(untouched.size(), 5u);
            CEventHistoryList list;
            list.Load(ewe);
            c.edit(list);
            list.Save(&doc, nullptr);
            const auto check = [&](const CSheep& sheep) {
                std::vector<Seen> rest = EventsOf(sheep);
                std::vector<WString> notes;
                for (const Seen& e : rest)
                    if (e.code == kNote) notes.push_back(e.parameters.at(0));
                EXPECT_EQ(notes, c.notes);
                std::erase_if(rest, [](const Seen& e) { return e.code == kNote; });
                EXPECT_EQ(rest, untouched);
                EXPECT_EQ(sheep.GetEartagColour(), u"Red");
                EXPECT_EQ(sheep.GetEartagNumber(), u"0099");
                EXPECT_EQ(sheep.GetDateofBirth().m_dt, birth);
            };
            check(*ewe);
            ASSERT_TRUE(doc.OnSaveDocument(path));
            CSheepDoc reopened;
            ASSERT_TRUE(reopened.OnOpenDocument(path));
            ASSERT_NE(reopened.FindSheep(u"E1"), nullptr);
            check(*reopened.FindSheep(u"E1"));
        }
    }
}

// Which ear tag is current: the tag of the latest tagging event by date, then by the order entered,
// whichever road added the events, on the open flock, after the flock is saved and opened again,
// and after an export is imported.
#include <gtest/gtest.h>

#include <functional>

#include "document/core/event_history.h"
#include "document/core/sheep_doc.h"
#include "document/core/xml_exchange.h"
#include "document/exchange/file_exchange.h"
#include "exchange_fixture.h"
#include "records/event.h"
#include "records/sheep.h"

using namespace exchange;

namespace {

COleDateTime Day(int month, int day) {
    return COleDateTime(2024, month, day, 0, 0, 0);
}

CRefPtr<CEvent> Tagging(int month, int day, const char16_t* colour, const char16_t* number, int enteredMinute) {
    auto event = MakeRef<CEvent>(Day(month, day), EVENT_RETAG, colour, number);
    event->SetCreated(COleDateTime(2024, 7, 1, 9, enteredMinute, 0));
    return event;
}

std::string Tag(const CSheep& sheep) {
    return WToUtf8(sheep.GetEartagColour() + u" " + sheep.GetEartagNumber());
}

}  // namespace

TEST_F(ExchangeTest, TheCurrentEarTagIsTheLatestTaggingEventsOnEveryRoad) {
    // The events a lamb has, added one by one in this order (the minute each was entered), and the
    // tag it shows after each road.
    struct Added {
        int month, day;
        const char16_t* colour;
        const char16_t* number;
        int minute;
    };
    const struct {
        const char* what;
        std::vector<Added> events;
        int removed;  // the index (in the order added) taken out at the end, or -1
        const char* tag;
    } cases[] = {
        {"an earlier tagging event added after the lamb's own", {{3, 1, u"Red", u"0001", 1}, {1, 1, u"Blue", u"0050", 2}}, -1,
         "Red 0001"},
        {"a later one", {{3, 1, u"Red", u"0001", 1}, {6, 1, u"Blue", u"0060", 2}}, -1, "Blue 0060"},
        {"two on one day: the one entered last",
         {{3, 1, u"Red", u"0002", 2}, {3, 1, u"Blue", u"0001", 1}}, -1, "Red 0002"},
        {"the current one taken out", {{3, 1, u"Red", u"0001", 1}, {6, 1, u"Blue", u"0060", 2}, {1, 1, u"Green", u"0070", 3}}, 1,
         "Red 0001"},
    };
    const struct {
        const char* name;
        std::function<void(CSheepDoc&, CSheep&, const CRefPtr<CEvent>&)> add;
    } roads[] = {
        {"added to the animal (a script, Multiple Data Entry)",
         [](CSheepDoc&, CSheep& sheep, const CRefPtr<CEvent>& event) { sheep.AddEvent(event, true); }},
        {"the History page",
         [](CSheepDoc& doc, CSheep& sheep, const CRefPtr<CEvent>& event) {
             CEventHistoryList list;
             list.Load(&sheep);
             list.Add(event);
             list.Save(&doc, nullptr);
         }},
    };
    for (const auto& road : roads) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << road.name);
            host.Clear();
            CSheepDoc doc;
            BindBreed(doc, kGeneral);
            ASSERT_GE(doc.AddSheep(new CSheep(u"001/24", SEX_EWE, &doc), false), 0);
            CSheep* lamb = doc.FindSheep(u"001/24");
            std::vector<CRefPtr<CEvent>> added;
            for (const Added& a : c.events) {
                added.push_back(Tagging(a.month, a.day, a.colour, a.number, a.minute));
                road.add(doc, *lamb, added.back());
            }
            if (c.removed >= 0) lamb->RemoveEventAt(lamb->IndexOfEvent(*added[size_t(c.removed)]), true);
            EXPECT_EQ(Tag(*lamb), c.tag) << "open";
            // The flock finds it by that tag alone.
            std::vector<WString> names;
            EXPECT_TRUE(doc.GetEarTagNames(lamb->GetEartagColour(), lamb->GetEartagNumber(), &names));
            EXPECT_EQ(names, std::vector<WString>{u"001/24"});
            EXPECT_EQ(doc.GetEarTagIndex().GetCount(), 1);

            const std::string path = folder.Path("flock.cvl");
            ASSERT_TRUE(doc.OnSaveDocument(path));
            CSheepDoc reopened;
            ASSERT_TRUE(reopened.OnOpenDocument(path));
            ASSERT_NE(reopened.FindSheep(u"001/24"), nullptr);
            EXPECT_EQ(Tag(*reopened.FindSheep(u"001/24")), c.tag) << "reopened";

            const std::string exported = WriteFlockXML(doc, false);
            CSheepDoc imported;
            BindBreed(imported, kGeneral);
            ASSERT_TRUE(ImportFile(imported, folder.Write("flock.xml", exported)));
            ASSERT_NE(imported.FindSheep(u"001/24"), nullptr);
            EXPECT_EQ(Tag(*imported.FindSheep(u"001/24")), c.tag) << "imported";
            EXPECT_EQ(WriteFlockXML(imported, false), exported) << "export, import, export";
        }
    }
}

// A tag a script set stands over the tagging events it differs from, through the export too.
TEST_F(ExchangeTest, AScriptsEarTagComesBackFromTheExport) {
    CSheepDoc doc;
    BindBreed(doc, kGeneral);
    auto* sheep = new CSheep(u"A1", SEX_EWE, &doc);
    ASSERT_GE(doc.AddSheep(sheep, false), 0);
    sheep->AddEvent(Tagging(3, 1, u"Red", u"0001", 1), true);
    const WString number = u"0099";
    sheep->SetFieldValue(SF_EARTAG_NUMBER, &number);
    ASSERT_EQ(Tag(*sheep), "Red 0099");
    CSheepDoc imported;
    BindBreed(imported, kGeneral);
    ASSERT_TRUE(ImportFile(imported, folder.Write("flock.xml", WriteFlockXML(doc, false))));
    ASSERT_EQ(imported.GetSheepCount(), 1);
    EXPECT_EQ(Tag(*imported.GetSheepAt(0)), "Red 0099");
}

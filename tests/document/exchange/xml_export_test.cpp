// The exchange file as written: its exact bytes around the animals, which farm details go out, the
// excluded event codes, and the address of each referring event written once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "document/core/sheep_doc.h"
#include "document/core/xml_exchange.h"
#include "exchange_fixture.h"
#include "records/address.h"
#include "records/app_services.h"
#include "records/event.h"
#include "records/sheep.h"

using namespace exchange;

namespace {

// Animal gives a sheep with only its tattoo set, as a reference that Add then hands to the
// document.
CRefPtr<CSheep> Animal(const WString& tattoo) {
    auto sheep = MakeRef<CSheep>();
    sheep->SetTattoo(tattoo);
    return sheep;
}

// Add asserts that the document took the sheep (an index of 0 or more), then detaches the local
// reference so that the sheep is left to the document.
void Add(CSheepDoc& doc, CRefPtr<CSheep> sheep) {
    ASSERT_GE(doc.AddSheep(sheep.Get(), false), 0);
    sheep.Detach();
}

// Each search restarts one past the last match, so overlapping matches count too: "aa" in "aaa"
// gives 2.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class XmlExport : public ExchangeTest {};

}  // namespace

// The expected frame keeps attributes 1025 and 32767 but leaves out 1024, 32768 and the empty
// 1030. The address keeps its line break and goes into a CDATA section with its angle brackets
// escaped. The unit read from the registry is escaped as plain text.
TEST_F(XmlExport, AnEmptySelectionStillGivesTheWholeFrameByteForByte) {
    CSheepDoc doc;
    BindBreed(doc, kGeneral);
    doc.SetAttribute(FARM_ADDRESS, u"Hill <Farm>\r\nDale");
    doc.SetAttribute(FARM_TELEPHONE, u"01234");
    doc.SetAttribute(1024, u"program's own");
    doc.SetAttribute(1025, u"A&B");
    doc.SetAttribute(32767, u"last");
    doc.SetAttribute(32768, u"never");  // negative as a signed 16-bit key
    doc.SetAttribute(1030, u"");
    CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"k<g");
    // The plug-in version is widened to int64_t before to_string, as the program's version is in
    // the expected text.
    const std::string dll = std::to_string(static_cast<int64_t>(doc.GetBreedPlugIn().GetVersion()));

    EXPECT_EQ(WriteFlockXML(doc, false),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<Corvalen xmlns=\"" + std::string(kCvlXmlNamespace) + "\"><Definition>\r\n"
              "<Breed>General Sheep</Breed>\r\n"
              "<Post><![CDATA[Hill &lt;Farm&gt;\r\nDale]]></Post>\r\n"
              "<Telephone>01234</Telephone>\r\n"
              "<AppVersion>" + std::to_string(static_cast<int64_t>(CvlProgramFileVersion())) + "</AppVersion>\r\n"
              "<DllVersion>" + dll + "</DllVersion>\r\n"
              "<DisplayWeightUnit>k&lt;g</DisplayWeightUnit>\r\n"
              "<Attribute ID=\"1025\">A&amp;B</Attribute>\r\n"
              "<Attribute ID=\"32767\">last</Attribute>\r\n"
              "</Definition>\r\n"
              "</Corvalen>\r\n");
    // The namespace has the path the format fixes, whatever its host.
    EXPECT_NE(std::string(kCvlXmlNamespace).find("/Schemas/Corvalen"), std::string::npos);
}

TEST_F(XmlExport, TheStyleSheetInstructionComesOnlyWhenAsked) {
    const WString sheet = u"file:///usr/share/report & co.xsl";
    // The '&' in the sheet's path comes out as &amp;, and the header stops straight after the
    // root's start tag, with no line break.
    EXPECT_EQ(WriteXMLHeader(&sheet),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<?xml-stylesheet type=\"text/xsl\" href=\"file:///usr/share/report &amp; co.xsl\"?>\r\n"
              "<Corvalen xmlns=\"" + std::string(kCvlXmlNamespace) + "\">");
    EXPECT_EQ(WriteXMLHeader(nullptr).find("xml-stylesheet"), std::string::npos);
}

TEST_F(XmlExport, ExcludedCodesSelectionAndAddressesFollowTheCallerTable) {
    CSheepDoc doc;
    BindBreed(doc, kGeneral);
    auto address = MakeRef<CLocalAddress>(u"K1");
    address->SetAddress(u"Low Farm");
    doc.ReplaceAddress(u"K1", address);
    const COleDateTime day(2024, 5, 1, 0, 0, 0);
    for (const char16_t* tattoo : {u"A1", u"A2"}) {
        auto sheep = Animal(tattoo);
        sheep->AddEvent(new CEvent(day, EVENT_PURCHASED, u"K1", u"AML 1"), false);
        sheep->AddEvent(new CEvent(day, EVENT_WEIGHED, u"21.5"), false);
        sheep->AddEvent(new CEvent(day, 10), false);
        Add(doc, sheep);
    }
    // Not on the farm any more: out of the current selection.
    auto gone = Animal(u"A3");
    gone->AddEvent(new CEvent(day, EVENT_DIED, u"Unknown"), false);
    Add(doc, gone);
    // Only animals on the farm at the given date are selected, so A3, whose last event is a death,
    // is left out of every write below.
    doc.GetExtractionCriteria().m_nType = CRITERIA_ON_FARM;
    doc.GetExtractionCriteria().m_dtDate = COleDateTime(2025, 1, 1, 0, 0, 0);

    std::string all = WriteFlockXML(doc, false);
    EXPECT_EQ(Count(all, "<Dedov "), 2u);
    EXPECT_EQ(Count(all, "<Tattoo>A3</Tattoo>"), 0u);
    EXPECT_EQ(Count(all, "<Event Type=\"Weighed\""), 2u);
    EXPECT_EQ(Count(all, "<Address "), 1u);  // two animals refer to it, it goes once, after them
    // The address element comes after the last animal's closing tag.
    EXPECT_LT(all.rfind("</Dedov>"), all.find("<Address "));

    // The excluded codes are read from the registry on each write. With "4,10" set, the second
    // write drops both weighings and code-10 events, leaving one purchase for each animal.
    CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"XML Excluded Events", u"4,10");
    std::string kept = WriteFlockXML(doc, false);
    EXPECT_EQ(Count(kept, "<Event Type=\"Weighed\""), 0u);
    EXPECT_EQ(Count(kept, "<Event "), 2u);

    // The XML property reads the same text, widened.
    EXPECT_EQ(WToUtf8(doc.GetXML()), kept);
}

// An invalid date is left out while a valid one is written as yyyy-mm-dd. The genotype (7 << 3) |
// 1 is 57, with 7 in its upper part, and the test expects no Genetics element for it.
TEST_F(XmlExport, AnInvalidDateAndAGenotypeOutsideTheTableAreLeftOut) {
    CSheepDoc doc;
    BindBreed(doc, kGeneral);
    auto sheep = Animal(u"A1");
    COleDateTime invalid(2024, 1, 1, 0, 0, 0);
    invalid.SetStatus(COleDateTime::invalid);
    const COleDateTime valid(2024, 2, 3, 0, 0, 0);
    sheep->SetFieldValue(SF_DATE_OF_BIRTH, &invalid);
    sheep->SetFieldValue(SF_DATE_OF_PURCHASE, &valid);
    sheep->SetGeneticScrapie((7 << 3) | 1);
    Add(doc, sheep);
    const std::string text = WriteFlockXML(doc, false);
    EXPECT_EQ(text.find("<BirthDate>"), std::string::npos);
    EXPECT_NE(text.find("<PurchaseDate>2024-02-03</PurchaseDate>"), std::string::npos);
    EXPECT_EQ(text.find("<Genetics>"), std::string::npos);
}

// The XML property refers to pictures as the file export does, in the export's image folder, and
// copies nothing.
TEST_F(XmlExport, ThePropertyRefersToPicturesInTheImageFolder) {
    std::filesystem::create_directories(folder.Path("pictures"));
    // One picture has a numbered suffix and an upper-case extension, the other is the bare tattoo;
    // both must be found for A1.
    std::ofstream(folder.Path("pictures/A1_1.JPG"), std::ios::binary) << "p";
    std::ofstream(folder.Path("pictures/A1.jpg"), std::ios::binary) << "q";
    CSheepAppServices::Get().SetImageSearchPath({Utf8ToW(folder.Path("pictures"))});
    CSheepDoc doc;
    BindBreed(doc, kGeneral);
    Add(doc, Animal(u"A1"));

    const std::string text = doc.GetXMLText();
    // The search path belongs to the shared services, so it is cleared straight after the read to
    // keep it from reaching other tests.
    CSheepAppServices::Get().SetImageSearchPath({});
    EXPECT_EQ(Count(text, "<Image ID="), 2u);
    EXPECT_NE(text.find("<![CDATA[Images/A1_1.JPG]]>"), std::string::npos) << text;
    EXPECT_NE(text.find("<![CDATA[Images/A1.jpg]]>"), std::string::npos) << text;
    // The text names only the relative Images/ path, never the search folder, and no Images folder
    // is made on disk.
    EXPECT_EQ(text.find(folder.Path("pictures")), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("Images")));
}

TEST_F(XmlExport, EveryEventOfAManyAnimalFlockIsWrittenAsItWritesItselfWithItsStampsInUtc) {
    // The fixture's zone is three hours behind UTC; more animals and events than are fetched ahead.
    CSheepDoc doc;
    BindBreed(doc, kGeneral);
    std::vector<CEvent*> events;
    // 12 animals of 30 events each give 360 events to compare.
    for (int a = 0; a < 12; ++a) {
        auto sheep = Animal(u"A" + Utf8ToW(std::to_string(a)));
        for (int e = 0; e < 30; ++e) {
            // Dates cycle through days 1 to 28, so one animal has several weighings on the same
            // day; each parameter a * 100 + e still differs.
            auto* event = new CEvent(COleDateTime(2024, 5, 1 + e % 28, 0, 0, 0), EVENT_WEIGHED,
                                     Utf8ToW(std::to_string(a * 100 + e)).c_str());
            // The creation stamp takes its minute from the animal and its second from the event,
            // so each pair gives its own stamp. Every third event also gets an edit stamp late on
            // the year's last day.
            event->SetCreated(COleDateTime(2024, 5, 1, 10, a, e));
            if (e % 3 == 0) event->SetEdited(COleDateTime(2025, 12, 31, 23, a, e));
            sheep->AddEvent(event, false);
            events.push_back(event);
        }
        Add(doc, sheep);
    }
    const std::string file = WriteFlockXML(doc, false);
    EXPECT_EQ(Count(file, "<Event "), events.size());
    CAddressKeySet keys;
    // Each event's own WriteXML text must appear exactly once in the file, so the file holds every
    // event as it writes itself. The keys start from an empty set.
    for (const CEvent* event : events) EXPECT_EQ(Count(file, event->WriteXML(keys)), 1u);
    // Worked for a = 11, e = 7: 10:11:07 local plus three hours gives 13:11:07. For e = 6, an
    // edited event, 2025-12-31 23:11:06 becomes 2026-01-01 02:11:06, crossing the year.
    EXPECT_EQ(Count(file, "Created=\"2024-05-01T13:11:07\""), 1u);
    EXPECT_EQ(Count(file, "Edited=\"2026-01-01T02:11:06\""), 1u);
}

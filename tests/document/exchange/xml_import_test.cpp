// Reading exchange files back: a flock exported and imported again is the same flock; a file is
// refused, with its reason and place, before anything is read from it; hostile files change nothing;
// the document's hooks for farm details, addresses and the file's definition.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "document/core/sheep_doc.h"
#include "document/core/xml_exchange.h"
#include "exchange_fixture.h"
#include "platform/install.h"
#include "records/address.h"
#include "records/event.h"
#include "records/lambing.h"
#include "records/sheep.h"
#include "records/tupping.h"

using namespace exchange;

namespace {

std::string Ns() {
    return kCvlXmlNamespace;
}

// A file as the export writes it around the given animals and addresses.
std::string FlockFile(const std::string& body, const std::string& breed = "General Sheep",
                      const std::string& app = "1", const std::string& dll = "1",
                      const std::string& root = "<Corvalen xmlns=\"" + Ns() + "\">") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + root + "<Definition>\r\n<Breed>" + breed +
           "</Breed>\r\n<Telephone>555</Telephone>\r\n<AppVersion>" + app + "</AppVersion>\r\n<DllVersion>" + dll +
           "</DllVersion>\r\n<DisplayWeightUnit>kg</DisplayWeightUnit>\r\n"
           "<Attribute ID=\"1025\">A&amp;B</Attribute>\r\n</Definition>\r\n" +
           body + "</Corvalen>\r\n";
}

std::string Animal(const std::string& tattoo, const std::string& inner = "") {
    return "<Dedov Sex=\"Ewe\" Edited=\"2026-03-01T10:00:00\" Flags=\"0\">\r\n<Tattoo>" + tattoo +
           "</Tattoo>\r\n<OneOf>0</OneOf>\r\n" + inner + "</Dedov>\r\n";
}

std::string Event(const std::string& type, const std::string& params = "") {
    return "<Event Type=\"" + type + "\" Created=\"2026-01-01T00:00:00\">\r\n<Date>2026-01-01</Date>\r\n" + params +
           "</Event>\r\n";
}

// A flock with the texts and values that are easy to lose on the way.
void FillTrickyFlock(CSheepDoc& doc) {
    auto address = MakeRef<CLocalAddress>(u"K&1 \"<Smith>\"");
    address->SetAddress(u"Low Farm\r\n]]> Dale & Sons");
    address->SetTelephone(u"01234 'night'");
    doc.ReplaceAddress(address->GetID(), address);

    auto ewe = MakeRef<CSheep>();
    ewe->SetTattoo(u"UK 0123/45");
    ewe->SetSire(u"RAM1");
    ewe->SetDam(u"D <9> & \"x\" 'y'");
    ewe->SetComments(u"quiet ]]> ewe\r\nline two: \u03a9 \u96ea \U0001F411 & <tag>");
    ewe->SetElectronicID(UINT64_MAX);
    ewe->SetOneOf(2);
    ewe->SetFigure(FIG_AWT, 2.01);
    ewe->SetFigure(FIG_FAT_DEPTH_ACTUAL, -0.5);
    ewe->SetGeneticScrapie((1 << 3) | 2);
    ewe->SetFlags(0x15);
    ewe->SetEartagColour(u"Red");
    ewe->SetEartagNumber(u"042");
    const COleDateTime born(2022, 3, 20, 0, 0, 0), bought(2023, 9, 1, 0, 0, 0);
    ewe->AddEvent(new CEvent(born, EVENT_BORN, u"Unknown"), false);
    ewe->AddEvent(new CEvent(bought, EVENT_PURCHASED, address->GetID().c_str(), u"AML & 1"), false);
    auto undated = new CEvent(COleDateTime::Null(), 4, u"21.5");
    ewe->AddEvent(undated, false);
    auto lambing = MakeRef<CEweLambingData>();
    lambing->SetDate(COleDateTime(2025, 3, 15, 0, 0, 0));
    lambing->SetTup(u"RAM1");
    lambing->SetComments(u"assisted & <fine>");
    auto lamb = MakeRef<CLambData>(u"001/25");
    lamb->SetAll(u"001/25", 1, u"big \"one\"", u"10.6");
    lambing->AddLamb(lamb);
    ewe->AddLambingRecord(lambing);
    ASSERT_GE(doc.AddSheep(ewe.Get(), false), 0);
    ewe.Detach();

    auto ram = MakeRef<CSheep>();
    ram->SetTattoo(u"RAM1");
    ram->SetSex(SEX_RAM);
    auto tupping = MakeRef<CRamLambingData>();
    tupping->SetDateIn(COleDateTime(2024, 10, 20, 0, 0, 0));
    tupping->AddEwe(u"UK 0123/45");
    ram->AddTuppingRecord(tupping);
    ASSERT_GE(doc.AddSheep(ram.Get(), false), 0);
    ram.Detach();
}

class XmlImport : public ExchangeTest {
protected:
    // The document's state that a refused file must leave alone.
    static std::string Snapshot(CSheepDoc& doc) {
        std::string s = WriteFlockXML(doc, false);
        for (const auto& [key, value] : doc.GetFarmDetails()) s += std::to_string(key) + "=" + WToUtf8(value) + ";";
        return s + std::to_string(doc.GetStores().Addresses().size());
    }
};

}  // namespace

TEST_F(XmlImport, AnExportReadIntoAnEmptyFlockOfTheBreedIsTheSameFlock) {
    CSheepDoc source;
    BindBreed(source, kGeneral);
    FillTrickyFlock(source);
    const std::string exported = WriteFlockXML(source, false);
    const std::string path = folder.Write("flock.xml", exported);

    CSheepDoc target;
    BindBreed(target, kGeneral);
    ASSERT_TRUE(target.ImportXML(path)) << (host.Messages().empty() ? "" : WToUtf8(host.Messages()[0].text));
    EXPECT_TRUE(host.Messages().empty());
    // Written again, the imported flock gives the same bytes.
    EXPECT_EQ(WriteFlockXML(target, false), exported);

    ASSERT_EQ(target.GetSheepCount(), 2);
    for (int i = 0; i < 2; ++i) {
        CSheep* a = source.GetSheepAt(i);
        CSheep* b = target.GetSheepAt(i);
        for (unsigned field = 1; field <= SF_FLAG_LAST; ++field) {
            if (field == SF_NAME) continue;  // the element carries no name
            EXPECT_EQ(a->GetFieldText(field), b->GetFieldText(field)) << "field " << field;
        }
        ASSERT_EQ(a->GetEventCount(), b->GetEventCount());
        for (int e = 0; e < a->GetEventCount(); ++e) {
            EXPECT_EQ(a->GetEventAt(e)->GetCode(), b->GetEventAt(e)->GetCode());
            EXPECT_EQ(a->GetEventAt(e)->GetParameters(), b->GetEventAt(e)->GetParameters());
            EXPECT_EQ(a->GetEventAt(e)->GetDate().GetStatus(), b->GetEventAt(e)->GetDate().GetStatus());
        }
    }
    CSheep* ewe = target.FindSheep(u"UK 0123/45");
    ASSERT_NE(ewe, nullptr);
    EXPECT_EQ(ewe->GetComments(), u"quiet ]]> ewe\r\nline two: \u03a9 \u96ea \U0001F411 & <tag>");
    EXPECT_EQ(ewe->GetElectronicID(), UINT64_MAX);
    EXPECT_TRUE(std::isnan(ewe->GetFigure(FIG_LEAN_INDEX)));
    EXPECT_EQ(ewe->GetDateofDepart().GetStatus(), COleDateTime::null);
    ASSERT_EQ(ewe->GetLambingCount(), 1);
    EXPECT_EQ(ewe->GetLambingAt(0)->GetLambAt(0)->GetComments(), u"big \"one\"");
    // The imported animals are in the indexes at once.
    WString tattoo;
    EXPECT_TRUE(target.LookupTattooByEID(UINT64_MAX, &tattoo));
    EXPECT_EQ(tattoo, u"UK 0123/45");
    std::vector<WString> names;
    EXPECT_TRUE(target.GetEarTagNames(u"Red", u"042", &names));
    CAddress* address = target.LookupAddress(u"K&1 \"<Smith>\"");
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->GetAddress(), u"Low Farm\r\n]]> Dale & Sons");
    EXPECT_EQ(target.GetDocString(1025), WString());  // the source had none
    EXPECT_TRUE(target.IsModified());
    // The last animal read is current.
    EXPECT_EQ(target.GetCurrentKey(), u"UK 0123/45");
}

// The farm's details travel with an export: a new flock ("Load A Data File" of the New Database
// wizard) takes the postal address with the telephone and fax; a flock with an address keeps its own.
TEST_F(XmlImport, ANewFlockTakesTheFarmsAddressWithTheFile) {
    CSheepDoc source;
    BindBreed(source, kGeneral);
    FillTrickyFlock(source);
    const WString address = u"High Farm\r\n]]> Dale & <Sons>, \u00c5sby";
    source.SetAttribute(FARM_ADDRESS, address);
    source.SetAttribute(FARM_TELEPHONE, u"01234 567");
    source.SetAttribute(FARM_FAX, u"01234 568");
    const std::string path = folder.Write("flock.xml", WriteFlockXML(source, false));
    struct Row {
        const char* what;
        const char16_t* own;  // the address the flock had
        WString kept;
    };
    for (const Row& row :
         {Row{"a new flock", u"", address}, Row{"a flock with its address", u"Low Farm", u"Low Farm"}}) {
        SCOPED_TRACE(row.what);
        CSheepDoc target;
        BindBreed(target, kGeneral);
        target.SetAttribute(FARM_ADDRESS, row.own);
        ASSERT_TRUE(target.ImportXML(path));
        EXPECT_EQ(target.GetDocString(FARM_ADDRESS), row.kept);
        EXPECT_EQ(target.GetDocString(FARM_TELEPHONE), u"01234 567");
        EXPECT_EQ(target.GetDocString(FARM_FAX), u"01234 568");
    }
}

TEST_F(XmlImport, RefusedFilesSayWhyAndChangeNothing) {
    struct Case {
        const char* what;
        std::string file;
        unsigned messageId;      // a string of the table, or 0 for a text
        std::string textPart;    // part of the text shown
    };
    std::string deep;
    for (int i = 0; i < 400; ++i) deep += "<Comment>";
    std::vector<Case> cases = {
        {"another namespace", FlockFile(Animal("A1"), "General Sheep", "1", "1", "<Corvalen xmlns=\"urn:other\">"),
         67, ""},
        {"a second namespace", FlockFile(Animal("A1"), "General Sheep", "1", "1",
                                         "<Corvalen xmlns=\"" + Ns() + "\" xmlns:x=\"urn:other\">"),
         67, ""},
        {"no namespace", FlockFile(Animal("A1"), "General Sheep", "1", "1", "<Corvalen>"), 67, ""},
        {"unknown child of an animal", FlockFile(Animal("A1", "<Horns>2</Horns>\r\n")), 0, "line 13 column 7"},
        {"unknown child of the definition",
         "<?xml version=\"1.0\"?>\r\n<Corvalen xmlns=\"" + Ns() +
             "\"><Definition><Colour>x</Colour><AppVersion>1</AppVersion><DllVersion>1</DllVersion>"
             "<DisplayWeightUnit>lb</DisplayWeightUnit></Definition></Corvalen>",
         0, "line 2 column"},
        {"unknown child of an event", FlockFile(Animal("A1", Event("Weighed", "<Scale>3</Scale>\r\n"))), 0, "line 15 column 7"},
        {"a sex outside its words", FlockFile("<Dedov Sex=\"Gimmer\" Edited=\"\" Flags=\"0\"><Tattoo>A1</Tattoo>"
                                              "<OneOf>0</OneOf></Dedov>"),
         0, "Failed to load"},
        {"a date that is no date", FlockFile(Animal("A1", "<BirthDate>2024-13-01</BirthDate>\r\n")), 0, "Failed to load"},
        {"a number that is no number", FlockFile("<Dedov Sex=\"Ewe\" Edited=\"\" Flags=\"x\"><Tattoo>A1</Tattoo>"
                                                 "<OneOf>0</OneOf></Dedov>"),
         0, "Failed to load"},
        {"another breed", FlockFile(Animal("A1"), "Texel"), 147, ""},
        {"a newer program", FlockFile(Animal("A1"), "General Sheep", "9223372036854775807"), 147, ""},
        {"a newer plug-in", FlockFile(Animal("A1"), "General Sheep", "1", "9223372036854775807"), 129, ""},
        {"the breed's validator", FlockFile(Animal("A1", Event("Sheared"))), 0, "is not an event of this breed"},
        {"an external entity",
         "<?xml version=\"1.0\"?>\r\n<!DOCTYPE Corvalen [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\r\n" +
             FlockFile(Animal("&x;")).substr(23),
         0, "document type declaration"},
        {"entity expansion",
         "<?xml version=\"1.0\"?>\r\n<!DOCTYPE C [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>\r\n" +
             FlockFile(Animal("&c;")).substr(23),
         0, "document type declaration"},
        {"deep nesting", FlockFile(Animal("A1", deep)), 0, "Failed to load"},
        {"a huge attribute",
         FlockFile("<Dedov Sex=\"Ewe\" Edited=\"\" Flags=\"" + std::string(11'000'000, '1') +
                   "\"><Tattoo>A1</Tattoo><OneOf>0</OneOf></Dedov>"),
         0, "Failed to load"},
        {"invalid UTF-8", FlockFile(Animal("A\xC3\x28")), 0, "Failed to load"},
        {"a truncated file", FlockFile(Animal("A1")).substr(0, 300), 0, "Failed to load"},
        {"an empty file", "", 0, "Failed to load"},
    };
    // Also where the file is large enough that its passes run side by side.
    const std::string plain = FlockFile(Animal("A1"));
    for (const HostileEncoding& hostile : HostileEncodings())
        for (const bool large : {false, true})
            cases.push_back({hostile.what, hostile.encode(large ? LargeExchangeFile(plain) : plain), 0,
                             std::string("Encoded in ") + hostile.named + ": only UTF-8 is read"});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << c.file.size() << " bytes");
        host.Clear();
        CSheepDoc doc;
        BindBreed(doc, kGeneral);
        doc.SetAttribute(FARM_TELEPHONE, u"999");
        const std::string before = Snapshot(doc);
        EXPECT_FALSE(doc.ImportXML(folder.Write("bad.xml", c.file)));
        ASSERT_EQ(host.Messages().size(), 1u);
        const CvlMessage& shown = host.Messages()[0];
        EXPECT_EQ(shown.stringId, c.messageId) << WToUtf8(shown.text);
        EXPECT_NE(WToUtf8(shown.text).find(c.textPart), std::string::npos) << WToUtf8(shown.text);
        if (c.messageId == 67) {
            EXPECT_NE(WToUtf8(shown.text).find(Ns()), std::string::npos);
        }
        EXPECT_EQ(Snapshot(doc), before);
        EXPECT_EQ(doc.GetSheepCount(), 0);
    }
}

// The checking pass holds the writer's forms of dates, stamps, EIDs and genotypes: values their
// schema types take but the writer never writes are refused, at their element's line.
TEST_F(XmlImport, OnlyTheWritersFormsOfDatesStampsAndCodesPassTheCheck) {
    CXmlSchema schema;
    ASSERT_TRUE(schema.Load(CVL_XML_SCHEMA_FILE, nullptr));
    const auto stamped = [](const std::string& created) {
        return Animal("A1", "<Event Type=\"Weighed\" Created=\"" + created +
                                "\">\r\n<Date>2026-01-01</Date>\r\n</Event>\r\n");
    };
    const auto dated = [](const std::string& date) {
        return Animal("A1", "<Event Type=\"Weighed\" Created=\"\">\r\n<Date>" + date + "</Date>\r\n</Event>\r\n");
    };
    const auto born = [](const std::string& date) {
        return "<Dedov Sex=\"Ewe\" Edited=\"\" Flags=\"0\">\r\n<Tattoo>A1</Tattoo>\r\n<OneOf>0</OneOf>\r\n"
               "<BirthDate>" + date + "</BirthDate>\r\n</Dedov>\r\n";
    };
    const auto lambed = [](const std::string& date) {
        return Animal("A1", "<LambingData Method=\"Normal\" Created=\"\" Edited=\"\">\r\n<Date>" + date +
                                "</Date>\r\n</LambingData>\r\n");
    };
    const auto tagged = [](const std::string& eid, const std::string& scrapie) {
        return "<Dedov Sex=\"Ewe\" Edited=\"\" Flags=\"0\">\r\n<Tattoo>A1</Tattoo>\r\n<EID>" + eid +
               "</EID>\r\n<OneOf>0</OneOf>\r\n<Genetics><Scrapie>" + scrapie + "</Scrapie></Genetics>\r\n</Dedov>\r\n";
    };
    struct Case {
        const char* what;
        std::string body;
        bool ok;
    };
    const Case cases[] = {
        {"a stamp", stamped("2026-01-01T10:20:30"), true},
        {"a stamp never set", stamped(""), true},
        {"a stamp with blanks around it", stamped(" 2026-01-01T10:20:30 "), true},
        {"a stamp with a zone", stamped("2026-01-01T10:20:30Z"), false},
        {"a stamp with an offset", stamped("2026-01-01T10:20:30+01:00"), false},
        {"a stamp with a fraction", stamped("2026-01-01T10:20:30.5"), false},
        {"a stamp with a five-digit year", stamped("12026-01-01T10:20:30"), false},
        {"a stamp without seconds", stamped("2026-01-01T10:20"), false},
        {"a blank stamp", stamped(" "), false},
        {"an animal's stamp with a zone",
         "<Dedov Sex=\"Ewe\" Edited=\"2026-01-01T10:20:30Z\" Flags=\"0\"><Tattoo>A1</Tattoo><OneOf>0</OneOf></Dedov>",
         false},
        {"an event's date", dated("2026-01-01"), true},
        {"an event without a date", dated(""), true},
        {"an event's date in a CDATA section", dated("<![CDATA[2026-01-01]]>"), true},
        {"an event's date with a zone", dated("2026-01-01Z"), false},
        {"an event's date with a five-digit year", dated("12026-01-01"), false},
        {"an event's date out of the calendar", dated("2026-02-30"), false},
        {"a birth date", born("2020-04-01"), true},
        {"a birth date with an offset", born("2020-04-01-05:00"), false},
        {"an empty birth date", born(""), false},
        {"a negative year", born("-2020-04-01"), false},
        {"a lambing date with a zone", lambed("2025-03-15Z"), false},
        {"the largest EID and a genotype", tagged("18446744073709551615", "ARR/ARQ"), true},
        {"a sixteen-digit EID", tagged("1000000000000000", "ARR/ARQ"), true},
        {"a fifteen-digit EID", tagged("100000000000000", "ARR/ARQ"), false},
        {"a signed EID", tagged("+1000000000000000", "ARR/ARQ"), false},
        {"a short genotype", tagged("1000000000000000", "ARR/AR"), false},
        {"a genotype in small letters", tagged("1000000000000000", "arr/arq"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = FlockFile(c.body);
        const CXmlCheckResult result = CheckXmlText(file, &schema);
        EXPECT_EQ(result.kind, c.ok ? CXmlCheckResult::Ok : CXmlCheckResult::Invalid) << WToUtf8(result.reason);
        // Every refused value here sits on the animal's lines, below the definition.
        if (!c.ok) {
            EXPECT_GE(result.line, 9) << WToUtf8(result.reason);
        }
    }
}

TEST_F(XmlImport, TheValidatorRunsOnlyWhenThePlugInHasOne) {
    const std::string path = folder.Write("flock.xml", FlockFile(Animal("A  1"), "Lean"));
    CSheepDoc lean;
    BindBreed(lean, kNoValidator);
    EXPECT_TRUE(lean.ImportXML(path));
    EXPECT_EQ(lean.GetSheepCount(), 1);
    EXPECT_EQ(lean.GetDocString(FARM_TELEPHONE), u"555");
    EXPECT_EQ(lean.GetDocString(1025), u"A&B");

    // A style sheet that cannot be read is reported as such, against the program's own data.
    CSheepDoc broken;
    BindBreed(broken, kBrokenValidator);
    EXPECT_FALSE(broken.ImportXML(folder.Write("texel.xml", FlockFile(Animal("A1"), "Texel"))));
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(WToUtf8(host.Messages()[0].text).rfind("Failed to load Application Data", 0), 0u);
    EXPECT_EQ(broken.GetSheepCount(), 0);
}

// A large file's checking pass and validator run side by side: the checks still speak first, then
// the breed, once, and a refused file leaves the flock as it was.
TEST_F(XmlImport, ALargeFilesChecksAndValidatorSpeakAsOneAfterTheOther) {
    const auto large = [](const std::string& body, const std::string& breed = "General Sheep") {
        return LargeExchangeFile(FlockFile(body, breed));
    };
    const std::string badDate = Animal("A3", "<BirthDate>2026-1-01</BirthDate>\r\n");
    const struct {
        const char* what;
        std::u16string breed;
        std::string file;
        const char* said;  // what the one message says, or "" for an import
    } cases[] = {
        {"refused by the schema after the breed's refusal", kGeneral,
         large(Animal("A1", Event("Clipped")) + Animal("A2") + badDate), "Element '{"},
        {"refused by the breed alone", kGeneral, large(Animal("A1") + Animal("A2", Event("Sheared")) + Animal("A3")),
         "The event 'Sheared' of A2 is not an event of this breed."},
        {"a style sheet that cannot be read", kBrokenValidator, large(Animal("A1"), "Texel"),
         "Failed to load Application Data"},
        {"taken whole", kGeneral, large(Animal("A1") + Animal("A2")), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.Clear();
        CSheepDoc doc;
        BindBreed(doc, c.breed);
        const bool imported = doc.ImportXML(folder.Write("large.xml", c.file));
        EXPECT_EQ(imported, *c.said == 0);
        if (*c.said == 0) {
            EXPECT_EQ(doc.GetSheepCount(), 2);
            continue;
        }
        EXPECT_EQ(doc.GetSheepCount(), 0);
        ASSERT_EQ(host.Messages().size(), 1u);
        const std::string shown = WToUtf8(host.Messages()[0].text);
        EXPECT_NE(shown.find(c.said), std::string::npos) << shown;
        // The breed's refusal of A1 comes first in the file, but the schema's refusal speaks alone.
        EXPECT_EQ(shown.find("Clipped"), std::string::npos) << shown;
    }
}

// A reading that goes no further than its first top-level element until it is told the file was
// refused.
struct CHeldReading : IXmlImportOwner {
    bool OnResponseElement(CXmlReader&, const WString&, const CXMLAttributes&) override {
        // The flag is raised without a notice to wait on: it is looked at until it is up.
        if (elements++ == 0)
            while (!refused->load()) std::this_thread::yield();
        return true;
    }
    bool OnImportElement(CXmlReader&, const WString&) override { return true; }
    const std::atomic<bool>* refused = nullptr;
    int elements = 0;
};

// The checks refuse a large file of deeply nested records at its first record: that refusal stops
// the validator and the reading beside them too, which would otherwise read it all, the validator
// making a tree of each record.
TEST_F(XmlImport, ADeeplyNestedFileStopsEveryPassAtTheChecksRefusal) {
    constexpr int kDepth = 400;
    const std::string nested = [] {
        std::string open, close;
        for (int i = 0; i < kDepth; ++i) open += "<Comment>", close += "</Comment>";
        return open + "x" + close;
    }();
    std::string body;
    int animals = 0;
    for (; body.size() < (size_t(40) << 20); ++animals) body += Animal("A" + std::to_string(animals), nested);
    const std::string path = folder.Write("deep.xml", FlockFile(body));
    CSheepDoc doc;
    BindBreed(doc, kGeneral);
    EXPECT_FALSE(doc.ImportXML(path));
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_NE(WToUtf8(host.Messages()[0].text).find("Failed to load"), std::string::npos)
        << WToUtf8(host.Messages()[0].text);
    EXPECT_EQ(doc.GetSheepCount(), 0);

    // The same checks with a reading beside them held until it is told: told, it ends where it is,
    // as a failure, the rest of the file unread.
    const std::optional<std::string> schemaPath = CvlGetComponentPath("Schema");
    ASSERT_TRUE(schemaPath);
    CXmlSchema schema;
    WString reason;
    ASSERT_TRUE(schema.Load(*schemaPath, &reason)) << WToUtf8(reason);
    std::string xsl;
    ASSERT_TRUE(doc.GetBreedPlugIn().GetXMLValidator(xsl));
    CHeldReading held;
    bool parsed = true;
    const CXmlImportChecks checks = CheckXmlImport(path, &schema, &xsl, [&](const std::atomic<bool>& refused) {
        held.refused = &refused;
        CXmlReader reader(1, &held, &doc);
        reader.SetStop(&refused);
        parsed = reader.ParseFile(path);
    });
    EXPECT_NE(checks.check.kind, CXmlCheckResult::Ok);
    ASSERT_TRUE(checks.ranAlongside);
    EXPECT_FALSE(parsed);
    EXPECT_LT(held.elements, animals * kDepth / 2);
}

// A large file is read while it is checked; the flock takes what was read only once the checks
// passed, and then as it takes a small file.
TEST_F(XmlImport, ALargeFileReadWhileItIsCheckedComesInAsASmallOneWould) {
    for (const std::u16string& breed : {kGeneral, kNoValidator}) {
        SCOPED_TRACE(WToUtf8(breed));
        host.Clear();
        CSheepDoc source;
        BindBreed(source, breed);
        FillTrickyFlock(source);
        const std::string exported = WriteFlockXML(source, false);
        CSheepDoc target;
        BindBreed(target, breed);
        ASSERT_TRUE(target.ImportXML(folder.Write("large.xml", LargeExchangeFile(exported))));
        EXPECT_TRUE(host.Messages().empty()) << WToUtf8(host.Messages()[0].text);
        EXPECT_EQ(WriteFlockXML(target, false), exported);
        EXPECT_EQ(target.GetCurrentKey(), u"UK 0123/45");
        ASSERT_NE(target.LookupAddress(u"K&1 \"<Smith>\""), nullptr);
        WString tattoo;
        EXPECT_TRUE(target.LookupTattooByEID(UINT64_MAX, &tattoo));
    }
}

TEST_F(XmlImport, ARecordThatRefusesStopsTheReadingAtItsLine) {
    CSheepDoc doc;
    BindBreed(doc, kGeneral);
    // The XML property reads without the schema: the animal refuses the sex.
    const std::string gimmer =
        "<Dedov Sex=\"Gimmer\" Edited=\"\" Flags=\"0\">\r\n<Tattoo>A2</Tattoo>\r\n</Dedov>\r\n";
    doc.PutXMLText(Utf8ToW(FlockFile(Animal("A1") + gimmer)));
    ASSERT_EQ(host.Messages().size(), 2u);
    const CvlMessage& shown = host.Messages()[0];
    EXPECT_NE(WToUtf8(shown.text).find("' reported at line 14 column"), std::string::npos)
        << WToUtf8(shown.text);
    EXPECT_EQ(shown.helpId, 0x30007u);
    // What came before the refusal stays.
    EXPECT_EQ(doc.GetSheepCount(), 1);
}

// A re-tag that an earlier writer wrote without its empty colour or number comes in with them empty.
TEST_F(XmlImport, AReTagWithoutItsEmptyNumberIsTakenWithIt) {
    CSheepDoc doc;
    BindBreed(doc, kGeneral);
    const std::string file =
        FlockFile(Animal("A1", Event("Tagged", "<Parameter ID=\"0\"><![CDATA[Red]]></Parameter>\r\n")) +
                  Animal("A2", Event("Tagged")));
    EXPECT_TRUE(doc.ImportXML(folder.Write("flock.xml", file)));
    EXPECT_TRUE(host.Messages().empty()) << WToUtf8(host.Messages()[0].text);
    ASSERT_EQ(doc.GetSheepCount(), 2);
    const CSheep& a1 = *doc.FindSheep(u"A1");
    ASSERT_EQ(a1.GetEventCount(), 1);
    EXPECT_EQ(a1.GetEventAt(0)->GetParameters(), (std::vector<WString>{u"Red", u""}));
    EXPECT_EQ(a1.GetEartagColour(), u"Red");
    EXPECT_EQ(doc.FindSheep(u"A2")->GetEventAt(0)->GetParameters(), (std::vector<WString>{u"", u""}));
}

// A weighing comes in only with a weight: the reading stops at the animal whose weighing holds
// anything else, naming it, with nothing of that animal in; an empty weight is an unweighed lamb's.
TEST_F(XmlImport, AWeighingComesInOnlyWithAWeight) {
    const auto weighing = [](const std::string& weight) {
        return Event("Weighed", "<Parameter ID=\"0\"><![CDATA[" + weight + "]]></Parameter>\r\n");
    };
    for (const char* refused : {"nan", "0x10", "1e400", "5kg", "-4.5", " "}) {
        SCOPED_TRACE(refused);
        host.Clear();
        CSheepDoc doc;
        BindBreed(doc, kGeneral);
        const std::string file = FlockFile(Animal("A1", weighing("42.5")) + Animal("A2", weighing(refused)) +
                                           Animal("A3", weighing("1")));
        EXPECT_FALSE(doc.ImportXML(folder.Write("flock.xml", file)));
        ASSERT_FALSE(host.Messages().empty());
        const std::string said = WToUtf8(host.Messages()[0].text);
        EXPECT_NE(said.find("is not a number of 0 or more"), std::string::npos) << said;
        EXPECT_NE(doc.FindSheep(u"A1"), nullptr);
        EXPECT_EQ(doc.FindSheep(u"A2"), nullptr);
        EXPECT_EQ(doc.FindSheep(u"A3"), nullptr);
    }
    for (const char* kept : {"", "0", "42.5", "+1e3"}) {
        SCOPED_TRACE(kept);
        host.Clear();
        CSheepDoc doc;
        BindBreed(doc, kGeneral);
        EXPECT_TRUE(doc.ImportXML(folder.Write("flock.xml", FlockFile(Animal("A1", weighing(kept))))));
        EXPECT_TRUE(host.Messages().empty()) << WToUtf8(host.Messages()[0].text);
        ASSERT_NE(doc.FindSheep(u"A1"), nullptr);
        ASSERT_EQ(doc.FindSheep(u"A1")->GetEventCount(), 1);
        EXPECT_EQ(doc.FindSheep(u"A1")->GetEventAt(0)->GetParameters()[0], Utf8ToW(kept));
    }
}

// The reading stops at the animal the farmer keeps, once, with what came before it in and nothing
// after it; also where a large file was read while it was checked.
TEST_F(XmlImport, AnAnimalTheFarmerKeepsStopsTheImportWithoutAnotherMessage) {
    const std::string file = FlockFile(Animal("A001") + Animal("A002") + Animal("A003"), "Lean");
    for (const std::string& read : {file, LargeExchangeFile(file)}) {
        SCOPED_TRACE(read.size());
        host.Clear();
        CSheepDoc doc;
        BindBreed(doc, kNoValidator);
        auto existing = MakeRef<CSheep>();
        existing->SetTattoo(u"A002");
        ASSERT_GE(doc.AddSheep(existing.Get(), false), 0);
        existing.Detach();
        host.Reply(1040, IDNO);
        EXPECT_FALSE(doc.ImportXML(folder.Write("flock.xml", read)));
        EXPECT_EQ(host.MessageIds(), std::vector<unsigned>{1040});
        EXPECT_EQ(doc.GetSheepCount(), 2);
        EXPECT_NE(doc.FindSheep(u"A001"), nullptr);
        EXPECT_EQ(doc.FindSheep(u"A003"), nullptr);
    }
}

TEST_F(XmlImport, ThePropertyAndWebRepliesReadTopLevelDetailsAddressesAndReplies) {
    CSheepDoc doc;
    BindBreed(doc, kNoValidator);
    const std::string address = "<Address Created=\"\" Edited=\"\" ID=\"K1\" Type=\"0\"><Postal>First</Postal></Address>";
    const std::string second = "<Address Created=\"\" Edited=\"\" ID=\"K1\" Type=\"0\"><Postal>Second</Postal></Address>";
    doc.PutXMLText(Utf8ToW("<Corvalen xmlns=\"" + Ns() + "\"><Attribute ID=\"1030\">x</Attribute>" +
                           "<Attribute ID=\"0\">Texel</Attribute>" + address + second +
                           "<Address ID=\"K2\"><Postal>untyped</Postal></Address>" +
                           Animal("A001", "<Comment>a\nb</Comment><Horns/>") +
                           "<SheepResponse><Status>3</Status><Message>ok</Message></SheepResponse></Corvalen>"));
    EXPECT_TRUE(host.Messages().empty()) << WToUtf8(host.Messages()[0].text);
    EXPECT_EQ(doc.GetDocString(1030), u"x");
    EXPECT_EQ(doc.GetDocString(FARM_BREED), kNoValidator);  // never from a file
    ASSERT_NE(doc.LookupAddress(u"K1"), nullptr);
    EXPECT_EQ(doc.LookupAddress(u"K1")->GetAddress(), u"First");  // a repeat in one reading is dropped
    EXPECT_EQ(doc.LookupAddress(u"K2"), nullptr);
    ASSERT_EQ(doc.GetSheepCount(), 1);
    EXPECT_EQ(doc.GetSheepAt(0)->GetComments(), u"a\r\nb");
    ASSERT_NE(doc.GetLastWebResponse(), nullptr);
    EXPECT_EQ(doc.GetLastWebResponse()->m_nStatus, 3);
    EXPECT_EQ(doc.GetLastWebResponse()->m_strMessage, u"ok");

    struct Case {
        const char* what;
        std::string body;
        unsigned help;
    };
    const Case refusals[] = {
        {"an attribute named otherwise", "<Attribute Key=\"1\">x</Attribute>", 0x30006},
        {"an address of a third type", "<Address Created=\"\" Edited=\"\" ID=\"K9\" Type=\"2\"/>", 0},
        {"a status that is no number", "<SheepResponse><Status>ok</Status></SheepResponse>", 0},
        {"a definition attribute without ID",
         "<Definition><Attribute Key=\"3\">x</Attribute></Definition>", 0x30007},
        {"not well-formed", "<Dedov>", 0},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        host.Clear();
        doc.PutXMLText(Utf8ToW("<Corvalen xmlns=\"" + Ns() + "\">" + c.body + "</Corvalen>"));
        ASSERT_EQ(host.Messages().size(), 2u);
        EXPECT_EQ(host.Messages()[0].helpId, c.help) << WToUtf8(host.Messages()[0].text);
        EXPECT_NE(WToUtf8(host.Messages()[0].text).find("line 1 column"), std::string::npos)
            << WToUtf8(host.Messages()[0].text);
        EXPECT_EQ(host.Messages()[1].text, u"Failed to import file");
    }
}

TEST_F(XmlImport, ASecondAnimalWithATakenEIDComesInWithoutIt) {
    CSheepDoc doc;
    BindBreed(doc, kNoValidator);
    const std::string eid = "<EID>0000000000012345</EID>\r\n";
    const std::string file = FlockFile(
        "<Dedov Sex=\"Ewe\" Edited=\"\" Flags=\"0\"><Tattoo>A001</Tattoo>" + eid + "<OneOf>0</OneOf></Dedov>" +
            "<Dedov Sex=\"Ewe\" Edited=\"\" Flags=\"0\"><Tattoo>A002</Tattoo>" + eid + "<OneOf>0</OneOf></Dedov>",
        "Lean");
    EXPECT_TRUE(doc.ImportXML(folder.Write("flock.xml", file)));
    ASSERT_EQ(doc.GetSheepCount(), 2);
    EXPECT_EQ(doc.FindSheep(u"A001")->GetElectronicID(), 12345u);
    EXPECT_EQ(doc.FindSheep(u"A002")->GetElectronicID(), 0u);
    EXPECT_EQ(host.Messages().size(), 1u);  // told once, after the reading
}

// A file that is not well-formed is reported with the parser's own reason and the line and column
// where it found the fault, by the file import and by the XML property alike.
TEST_F(XmlImport, AFileThatIsNotWellFormedIsReportedWithTheParsersReasonAndPlace) {
    const std::string good = FlockFile(Animal("A1"));
    std::string unclosed = good;
    unclosed.replace(unclosed.find("</Tattoo>"), 9, "</Tatoo>");
    std::string ampersand = good;
    ampersand.replace(ampersand.find(">A1<"), 4, ">A & 1<");
    // libxml2 compares an element's attributes with each other in quadratic time: so many are
    // refused before it sees them, at once; as many as the limit are left to the schema.
    const auto withAttributes = [&](int count) {
        std::string attributes;
        for (int i = 0; i < count; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
        std::string file = good;
        file.replace(file.find("<Tattoo>"), 8, "<Tattoo" + attributes + ">");
        return file;
    };
    struct Case {
        const char* what;
        std::string file;
        const char* reason;  // part of the parser's message
        int line;
        bool asText;  // the XML property takes it as it stands
    };
    const Case cases[] = {
        {"a mismatched end tag", unclosed, "mismatch", 11, true},
        {"a bare ampersand", ampersand, "EntityRef", 11, true},
        {"a cut file", good.substr(0, good.find("<OneOf>")), "at the end of the document", 12, true},
        {"a second root", good + "<Corvalen/>", "Extra content", 15, true},
        {"invalid UTF-8", FlockFile(Animal("A\xC3\x28")), "UTF-8", 11, false},
        {"an element with 100,000 attributes", withAttributes(100000), "more than 1000 attributes", 11, true},
        {"an element with 1,000 attributes", withAttributes(1000), "'a0' is not allowed", 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string where = "at line " + std::to_string(c.line) + " column ";
        host.Clear();
        CSheepDoc doc;
        BindBreed(doc, kGeneral);
        EXPECT_FALSE(doc.ImportXML(folder.Write("bad.xml", c.file)));
        ASSERT_EQ(host.Messages().size(), 1u);
        const std::string shown = WToUtf8(host.Messages()[0].text);
        EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        ASSERT_NE(shown.find(where), std::string::npos) << shown;
        EXPECT_GT(std::atoi(shown.c_str() + shown.find(where) + where.size()), 0) << shown;

        if (!c.asText) continue;
        host.Clear();
        doc.PutXMLText(Utf8ToW(c.file));
        ASSERT_FALSE(host.Messages().empty());
        const std::string read = WToUtf8(host.Messages()[0].text);
        EXPECT_NE(read.find(c.reason), std::string::npos) << read;
        ASSERT_NE(read.find(where), std::string::npos) << read;
        EXPECT_GT(std::atoi(read.c_str() + read.find(where) + where.size()), 0) << read;
    }
}

// The reading itself reads UTF-8 alone, as the checks do: bytes in another encoding, told by their
// first bytes or named by their declaration, are refused before any of them is read, by the
// encoding's name. The XML property is given characters: it reads them whatever the declaration
// names. (File Import, the validator and web replies have their own tables.)
TEST_F(XmlImport, TheReadingRefusesAnotherEncodingByNameAndThePropertyTakesCharacters) {
    for (const HostileEncoding& hostile : HostileEncodings()) {
        SCOPED_TRACE(hostile.what);
        const std::string bytes = hostile.encode(FlockFile(Animal("A1")));
        const std::string named =
            std::string("Encoded in ") + hostile.named + ": only UTF-8 is read at line 1 column 1";
        const CXmlCheckResult check = CheckXmlText(bytes, nullptr);
        EXPECT_EQ(check.kind, CXmlCheckResult::Malformed);
        EXPECT_EQ(WToUtf8(check.reason) + " at line " + std::to_string(check.line) + " column " +
                      std::to_string(check.column),
                  named);
        const std::string path = folder.Write("encoded.xml", bytes);
        for (const bool fromFile : {false, true}) {
            CXmlReader reader(1, nullptr, nullptr);
            EXPECT_FALSE(fromFile ? reader.ParseFile(path) : reader.Parse(bytes));
            EXPECT_TRUE(reader.GetFailure().encoding);
            EXPECT_NE(WToUtf8(reader.GetFailure().text).find(named), std::string::npos)
                << WToUtf8(reader.GetFailure().text);
        }
        // The property takes characters, decoded already: only bytes that are UTF-8 reach it as the
        // same text, and what its declaration names does not matter.
        if (WToUtf8(Utf8ToW(bytes)) != bytes) continue;
        host.Clear();
        CSheepDoc doc;
        BindBreed(doc, kGeneral);
        doc.PutXMLText(Utf8ToW(bytes));
        for (const CvlMessage& m : host.Messages()) ADD_FAILURE() << "said: " << WToUtf8(m.text);
        EXPECT_EQ(doc.GetSheepCount(), 1);
    }
}

// A declaration that names UTF-8 by libxml2's other name for it, or ASCII, whose bytes are UTF-8's,
// is read like one that names UTF-8: by the checks, the validator and the reading, small or large.
TEST_F(XmlImport, UTF8AndASCIIAreReadByAnyOfTheirNames) {
    for (const char* name : {"utf-8", "UTF8", "utf8", "US-ASCII", "us-ascii", "ASCII", "ascii"}) {
        SCOPED_TRACE(name);
        std::string plain = FlockFile(Animal("A1"));
        plain.replace(plain.find("UTF-8"), 5, name);
        EXPECT_EQ(CheckXmlText(plain, nullptr).kind, CXmlCheckResult::Ok);
        for (const bool large : {false, true}) {
            SCOPED_TRACE(large ? "large" : "small");
            host.Clear();
            CSheepDoc doc;
            BindBreed(doc, kGeneral);
            EXPECT_TRUE(doc.ImportXML(folder.Write("named.xml", large ? LargeExchangeFile(plain) : plain)));
            EXPECT_TRUE(host.Messages().empty()) << WToUtf8(host.Messages()[0].text);
            EXPECT_NE(doc.FindSheep(u"A1"), nullptr);
        }
    }
}

// The count of attributes before the parser passes over comments, CDATA sections, instructions and
// quoted values (their '=', quotes, '>' and line ends among them, wherever the parser's blocks
// break) and tells the line and column where the tag of too many begins.
TEST_F(XmlImport, TooManyAttributesAreFoundPastMarkupThatLooksLikeThem) {
    const std::string tricky =
        "<!-- <a b=c d='e> - = -->\r\n<?note a=\"b\" > c=d?>\r\n"
        "<Comment><![CDATA[ x=\"1' ]> y=2 ]]></Comment>\r\n";
    const auto file = [&](int attributes, size_t padding) {
        std::string many;
        for (int i = 0; i < attributes; ++i) many += " a" + std::to_string(i) + "=\"1\"";
        // A value with line ends, '>' and '=' that reaches over the parser's block at 64 KB.
        const std::string value = std::string(padding, 'v') + "\n>=' a=\r\n" + std::string(300, 'w');
        return FlockFile(Animal("A1", tricky) + "<Dedov Sex=\"Ewe\" Note=\"" + value +
                         "\">\r\n<Tattoo" + many + ">A2</Tattoo>\r\n</Dedov>\r\n");
    };
    for (const size_t padding : {size_t(10), size_t(65000), size_t(65530)}) {
        SCOPED_TRACE(padding);
        const std::string refused = file(1001, padding);
        const size_t tag = refused.find("<Tattoo a0");
        const int line = 1 + int(std::count(refused.begin(), refused.begin() + long(tag), '\n'));
        const int column = int(tag - refused.rfind('\n', tag));
        const CXmlCheckResult result = CheckXmlText(refused, nullptr);
        EXPECT_EQ(result.kind, CXmlCheckResult::Malformed);
        EXPECT_NE(WToUtf8(result.reason).find("more than 1000 attributes"), std::string::npos);
        EXPECT_EQ(result.line, line);
        EXPECT_EQ(result.column, column);
        // As many as the limit reach the parser, which takes them.
        EXPECT_EQ(CheckXmlText(file(1000, padding), nullptr).kind, CXmlCheckResult::Ok);
    }
}

TEST_F(XmlImport, TheBreedsValidatorSeesEveryRecordWhereverItsBatchBreaks) {
    CSheepDoc doc;
    BindBreed(doc, kGeneral);
    std::string xsl;
    ASSERT_TRUE(doc.GetBreedPlugIn().GetXMLValidator(xsl));
    // 23 animals, the tenth with a comment larger than a batch's text, texts, comments and
    // instructions between them; `bad` spoils the animal at that place (-1: none), and `worse` the
    // one at its place.
    const auto flock = [](int bad, const std::string& spoilt, int worse = -1, const std::string& spoiltToo = "") {
        std::string body;
        for (int i = 0; i < 23; ++i) {
            const std::string tattoo = "A" + std::to_string(i);
            std::string inner = Event("Weighed") + Event("17");
            if (i == 9) inner += "<Comment><![CDATA[" + std::string(100000, 'x') + "]]></Comment>\r\n";
            body += i == bad ? spoilt : i == worse ? spoiltToo : Animal(tattoo, inner);
            body += i % 4 == 0 ? "<!-- between -->\r\n" : i % 4 == 1 ? "<?note x?>" : "";
        }
        return FlockFile(body);
    };
    struct Case {
        const char* what;
        std::string file;
        bool accepted;
        std::string said;
        // The file's bytes as read, from its UTF-8 once it has been padded.
        std::function<std::string(const std::string&)> encode = [](const std::string& utf8) { return utf8; };
    };
    std::vector<Case> cases = {
        {"the whole flock", flock(-1, ""), true, ""},
        {"no records at all", "<?xml version=\"1.0\"?><Corvalen xmlns=\"" + Ns() + "\"/>", true, ""},
        {"the first animal", flock(0, Animal("A 0 ", Event("Spoilt0"))), false, "The event 'Spoilt0' of A 0  is not"},
        {"in a later batch", flock(7, Animal("A7", Event("Shouted"))), false, "The event 'Shouted' of A7"},
        {"after the large record", flock(10, Animal("A10", Event("Spoilt10"))), false, "The event 'Spoilt10' of A10"},
        {"the large record", flock(9, Animal("A9", "<Comment>" + std::string(100000, 'y') + "</Comment>" +
                                                      Event("Sold|Died"))),
         false, "The event 'Sold|Died' of A9"},
        {"the last animal", flock(22, Animal("", Event("Spoilt22"))), false, "The event 'Spoilt22' of  is not"},
        // A large file's batches are checked side by side: the first refusal in the file speaks, even
        // where its batch (the large record's) takes longest.
        {"two batches refused", flock(9, Animal("A9", "<Comment>" + std::string(9 << 20, 'y') + "</Comment>" +
                                                      Event("Sold|Died")), 12, Animal("A12", Event("Spoilt12"))),
         false, "The event 'Sold|Died' of A9"},
        {"two batches refused, the later one first",
         flock(2, Animal("A2", Event("Spoilt2")), 5,
               Animal("A5", "<Comment>" + std::string(9 << 20, 'y') + "</Comment>" + Event("Sold|Died"))),
         false, "The event 'Spoilt2' of A2"},
        {"an animal without a tattoo",
         flock(15, "<Dedov Sex=\"Ewe\"><OneOf>0</OneOf>" + Event("Spoilt15") + "</Dedov>\r\n"), false,
         "The event 'Spoilt15' of  is not"},
        {"a file cut after some batches", flock(-1, "").substr(0, flock(-1, "").size() - 700), false, ""},
        {"an element with 100,000 attributes in a later batch", flock(12, Animal("A12", "<Comment" + [] {
             std::string attributes;
             for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "='1'";
             return attributes;
         }() + "/>")),
         false, "more than 1000 attributes"},
        // Tags whose attributes hold '>' and '/', records without content, a prefixed root.
        {"a prefixed root, tags with '>' and '/' in values",
         "<?xml version=\"1.0\"?>\r\n<c:Corvalen xmlns:c=\"" + Ns() + "\" Note=\"a/>b\">" + Animal("A1") +
             "<Dedov Sex=\"Ewe\" Note='x/>y>'><Tattoo>A2</Tattoo></Dedov><c:Odd Note=\"/\"/>" + Animal("A3") +
             "</c:Corvalen>\r\n",
         true, ""},
        // Tattoos are the program's to ask about, not the style sheet's.
        {"a record without content", flock(13, "<Dedov Sex=\"Ewe\" Note=\"/\"/>"), true, ""},
        {"a tattoo of more than ASCII", flock(14, Animal("\xC3\x84" "14", Event("Spoilt14"))), false,
         "The event 'Spoilt14' of \xC3\x84" "14 is not"},
        {"a byte-order mark", "\xEF\xBB\xBF" + flock(16, Animal("A/.16", Event("Spoilt16"))), false,
         "The event 'Spoilt16' of A/.16"},
        // Read as UTF-8 only: the declaration alone is enough to refuse it.
        {"a file in ISO-8859-1", [&] {
             std::string file = flock(17, Animal("\xC4" "17", Event("Spoilt17")));
             file.replace(file.find("UTF-8"), 5, "ISO-8859-1");
             return file;
         }(),
         false, "Encoded in ISO-8859-1: only UTF-8 is read at line 1 column 1"},
    };
    for (const HostileEncoding& hostile : HostileEncodings()) {
        const std::string said = std::string("Encoded in ") + hostile.named + ": only UTF-8 is read";
        cases.push_back({hostile.what, flock(-1, ""), false, said + " at line 1 column 1", hostile.encode});
    }
    // Each file as it is, and made larger than the size from which the batches are read by the
    // workers themselves: both readings give the same verdict.
    const auto padded = [](std::string file) {
        const size_t declaration = file.find("?>");
        return file.insert(declaration == std::string::npos ? 0 : declaration + 2,
                           "<!--" + std::string(9 << 20, 'p') + "-->");
    };
    for (const auto& c : cases) {
        for (const bool large : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (large ? ", large" : ""));
            WString reason;
            bool badStyle = true, outOfMemory = true;
            EXPECT_EQ(RunXmlValidator(xsl, folder.Write("v.xml", c.encode(large ? padded(c.file) : c.file)),
                                      &reason, &badStyle, &outOfMemory),
                      c.accepted);
            EXPECT_FALSE(badStyle);
            EXPECT_FALSE(outOfMemory);
            EXPECT_NE(WToUtf8(reason).find(c.said), std::string::npos) << WToUtf8(reason);
            // Nothing of a batch after the first refused one.
            EXPECT_EQ(WToUtf8(reason).find("Spoilt12"), std::string::npos) << WToUtf8(reason);
            EXPECT_EQ(reason.empty(), c.accepted);
        }
    }
}

// What the program exports as XML it imports back unchanged: generated flocks, given every field and
// record kind with awkward texts and the values that have no ordinary form, are exported, imported
// into an empty flock of the breed and compared record by record. The schema and the reader judge
// one table of files alike, so that no file passes the check only to stop the reading half-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "document/core/sheep_doc.h"
#include "document/core/xml_exchange.h"
#include "document/core/xml_reader.h"
#include "document/exchange/file_exchange.h"
#include "exchange_fixture.h"
#include "records/address.h"
#include "records/event.h"
#include "records/lambing.h"
#include "records/sheep.h"
#include "records/tupping.h"
#include "tools/flock_generator.h"

using namespace exchange;

namespace {

// Texts that are easy to lose on the way: markup and quotes, the separators of the text formats,
// CR LF, the end of a CDATA section, characters outside code page 1252, blanks kept at both ends,
// an empty value and a very long one.
const std::vector<WString>& AwkwardTexts() {
    // Built once, on the first call, and kept for the whole run, so the references Awkward returns
    // stay valid. The last text is 6000 'w', an 'é', CR LF and 3000 '&', 9003 characters in all.
    static const std::vector<WString> texts = {
        u"\"quoted\" & 'single' <tag/> &amp;",
        u"a,b;c\td|e",
        u"line one\r\nline two\r\n",
        u"ends ]]> here ]]]]>",
        u"\u03a9 \u96ea \U0001F411 \u0142\u20ac\u0160",
        u"  blanks at both ends  ",
        u"",
        WString(6000, u'w') + u"\u00e9\r\n" + WString(3000, u'&'),
    };
    return texts;
}

const WString& Awkward(size_t i) {
    // The index wraps round the eight texts, so callers may add any offset. For example,
    // Awkward(9) gives the second text, u"a,b;c\td|e".
    return AwkwardTexts()[i % AwkwardTexts().size()];
}

// Gives the generated flock the values no breeding history makes: every text field awkward in turn,
// the sexes and methods that have no word, colourless tags, infinite figures, undated events of
// unknown creation, an event code the breed has no name for, an address that is neither local nor
// from a book, and farm details of the breed.
void MakeAwkward(CSheepDoc& doc) {
    // The text given here is also the address's key. The round-trip test later looks for this
    // exact text among the keys the events refer to.
    auto plain = MakeRef<CAddress>(u"Plain\r\n\"one\" & <two>");
    doc.ReplaceAddress(plain->GetID(), plain);
    auto local = MakeRef<CLocalAddress>(u"K\t&1 ]]>");
    // Joins the CR LF text and the text holding "]]>", so one field carries both hazards at once.
    local->SetAddress(Awkward(2) + Awkward(3));
    local->SetTelephone(Awkward(0));
    local->SetEmail(Awkward(4));
    local->SetPostCode(Awkward(5));
    local->SetFax(Awkward(7));
    doc.ReplaceAddress(local->GetID(), local);
    // Contents reads back these same four keys, so a key added here must be added there too.
    doc.SetAttribute(FARM_TELEPHONE, Awkward(0));
    doc.SetAttribute(FARM_FAX, Awkward(4));
    doc.SetAttribute(1025, Awkward(2));
    doc.SetAttribute(32767, Awkward(7));

    const double infinity = std::numeric_limits<double>::infinity();
    // The animal's index chooses both its case (i % 5) and its texts. Animal 0 gets texts 0 to 3
    // as name, comments, sire and dam. Animal 7 gets texts 7, 0, 1 and 2, and falls into case 2.
    for (int i = 0; i < doc.GetSheepCount(); ++i) {
        CSheep& sheep = *doc.GetSheepAt(i);
        const size_t k = static_cast<size_t>(i);
        sheep.SetName(Awkward(k));
        sheep.SetComments(Awkward(k + 1));
        sheep.SetSire(Awkward(k + 2));
        sheep.SetDam(Awkward(k + 3));
        switch (i % 5) {
            case 0:  // a number without a colour; the last re-tag gives the animal its tag
                sheep.AddEvent(
                    new CEvent(COleDateTime(2030, 1, 1, 0, 0, 0), EVENT_RETAG, u"", Awkward(k + 4).c_str()),
                    false);
                break;
            // The reverse of case 0: a colour with an empty number.
            case 1:
                sheep.AddEvent(
                    new CEvent(COleDateTime(2030, 1, 1, 0, 0, 0), EVENT_RETAG, Awkward(k + 5).c_str(), u""),
                    false);
                break;
            case 2:
                // Besides the unset sex and the two infinities, -0.25 is an ordinary negative
                // figure. Figure prints it back as "-0.25".
                sheep.SetSex(SEX_NOT_SET);
                sheep.SetFigure(FIG_AWT, infinity);
                sheep.SetFigure(FIG_FAT_DEPTH_ACTUAL, -infinity);
                sheep.SetFigure(FIG_LITTER_EBV, -0.25);
                break;
            case 3: {
                // The code 9999 has no name in the breed, and the date is a leap day.
                auto unnamed = new CEvent(COleDateTime(2024, 2, 29, 0, 0, 0), 9999, Awkward(k).c_str());
                sheep.AddEvent(unnamed, false);
                // A weighing holds a weight, in any of the forms a weight may be stored in.
                static const char16_t* const weights[] = {u"0", u"+12.50", u"1e3", u"0012.5", u""};
                auto undated = new CEvent(COleDateTime::Null(), EVENT_WEIGHED, weights[k % std::size(weights)]);
                // Both the event date and its creation stamp are null, so the exporter must write
                // empty values for each.
                undated->SetCreated(COleDateTime::Null());
                sheep.AddEvent(undated, false);
                // Moved on and off (codes 19 and 20) refer to addresses and set none of the animal's dates.
                sheep.AddEvent(new CEvent(COleDateTime(2030, 1, 2, 0, 0, 0), 19, plain->GetID().c_str(),
                                          Awkward(k + 2).c_str()),
                               false);
                // Like the move above, but pointing at the local address. Together the two moves
                // make both addresses referred to.
                sheep.AddEvent(new CEvent(COleDateTime(2030, 1, 3, 0, 0, 0), 20, local->GetID().c_str(),
                                          Awkward(k + 7).c_str()),
                               false);
                break;
            }
            default:
                // Every one of the 32 bits is set, so the flags must come back as the largest
                // unsigned 32-bit value.
                sheep.SetFlags(0xFFFFFFFFu);
                break;
        }
        // Lambings and lambs come from the generator. Only their texts, the first lambing's method
        // and the first lamb's sex are changed here.
        for (int r = 0; r < sheep.GetLambingCount(); ++r) {
            CEweLambingData& lambing = *sheep.GetLambingAt(r);
            lambing.SetTup(Awkward(k + static_cast<size_t>(r)));
            lambing.SetComments(Awkward(k + 3));
            if (r == 0) lambing.StoreMethod(LAMBING_METHOD_NOT_SET);
            for (int l = 0; l < lambing.GetLambCount(); ++l) {
                CLambData& lamb = *lambing.GetLambAt(l);
                // The lamb's tattoo keeps its generated text with an awkward suffix, so lambs stay
                // distinct. The second lamb's birth weight becomes free text.
                lamb.SetAll(lamb.GetTattoo() + Awkward(k + 1), l == 0 ? LAMB_SEX_NOT_SET : lamb.GetSex(),
                            Awkward(k + static_cast<size_t>(l)),
                            l == 1 ? Awkward(k + 2) : lamb.GetBirthWeight());
            }
        }
        for (int r = 0; r < sheep.GetTuppingCount(); ++r) {
            // The ewe list is copied, extended by one awkward name and written back through
            // SetEwes.
            std::vector<WString> ewes = sheep.GetTuppingAt(r)->GetEwes();
            ewes.push_back(Awkward(k + static_cast<size_t>(r)));
            sheep.GetTuppingAt(r)->SetEwes(ewes);
        }
    }
}

// The status comes before the formatted UTC text. That way, dates whose formatted text could
// coincide, such as a null one and an invalid one, still compare as different.
std::string Stamp(const COleDateTime& date) {
    return std::to_string(date.GetStatus()) + ":" + CXMLObject::FormatXMLDateUTC(date);
}

// The same as Stamp, but with the date-only format, for values that carry just a day.
std::string Day(const COleDateTime& date) {
    return std::to_string(date.GetStatus()) + ":" + CXMLObject::FormatXMLDate(date);
}

// The brackets show blanks at either end and an empty text. They also keep joined texts apart:
// "[a][]" differs from "[][a]".
std::string Text(const WString& text) {
    return "[" + WToUtf8(text) + "]";
}

// Two decimals, so differences below 0.005 are not seen. printf writes an infinity as a signed inf
// or infinity word, so the sign of an infinite figure is still compared.
std::string Figure(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.2f", v);
    return buffer;
}

// Everything the exchange file carries of a flock, one line per value, named by where it sits.
std::vector<std::string> Contents(CSheepDoc& doc, const std::vector<WString>& addressKeys) {
    std::vector<std::string> lines;
    // Each line is "place = value". Comparison is line by line in order, so the order of the put
    // calls is part of the contract.
    const auto put = [&](const std::string& where, const std::string& value) {
        lines.push_back(where + " = " + value);
    };
    for (uint16_t key : {uint16_t(FARM_TELEPHONE), uint16_t(FARM_FAX), uint16_t(1025), uint16_t(32767)})
        put("farm detail " + std::to_string(key), Text(doc.GetDocString(key)));
    // The caller gives the keys. A key absent from the flock yields a "missing" line instead of
    // nothing, so an address lost on one side shows up as a difference.
    for (const WString& key : addressKeys) {
        CAddress* a = doc.LookupAddress(key);
        const std::string where = "address " + WToUtf8(key);
        put(where, a ? "" : "missing");
        if (!a) continue;
        put(where + " type", std::to_string(a->GetType()));
        put(where + " texts", Text(a->GetAddress()) + Text(a->GetTelephone()) + Text(a->GetFax()) +
                                  Text(a->GetEmail()) + Text(a->GetPostCode()));
        put(where + " stamps", Stamp(a->GetCreated()) + " " + Stamp(a->GetEdited()));
    }
    for (int i = 0; i < doc.GetSheepCount(); ++i) {
        CSheep& s = *doc.GetSheepAt(i);
        const std::string where = "animal " + WToUtf8(s.GetTattoo());
        // Covers every field number from 0 through SF_FLAG_LAST inclusive.
        for (unsigned field = 0; field <= SF_FLAG_LAST; ++field)
            put(where + " field " + std::to_string(field), Text(s.GetFieldText(field)));
        put(where + " texts", Text(s.GetName()) + Text(s.GetComments()) + Text(s.GetSire()) +
                                  Text(s.GetDam()) + Text(s.GetEartagColour()) + Text(s.GetEartagNumber()));
        put(where + " numbers", std::to_string(s.GetSex()) + " " + std::to_string(s.GetDepartReason()) + " " +
                                    std::to_string(s.GetGeneticScrapie()) + " " +
                                    std::to_string(s.GetFlags()) + " " + std::to_string(s.GetElectronicID()) +
                                    " " + std::to_string(s.GetOneOf()));
        std::string figures;
        // Figures 0 to 12, thirteen in all, each cast to SignetFigure.
        for (int f = 0; f < 13; ++f) figures += Figure(s.GetFigure(static_cast<SignetFigure>(f))) + " ";
        put(where + " figures", figures);
        put(where + " dates", Day(s.GetDateofBirth()) + " " + Day(s.GetDateofPurchase()) + " " +
                                  Day(s.GetDateofDepart()) + " edited " + Stamp(s.GetEdited()));
        // Events of one day are listed in the order of their texts, which the flock the generator
        // makes need not follow: compared as a set, day by day.
        std::vector<std::string> events;
        for (int e = 0; e < s.GetEventCount(); ++e) {
            const CEventValue& event = s.GetEventValue(e);
            std::string parameters;
            for (const WString& p : event.GetParameters()) parameters += Text(p);
            // Each event line begins with the status and the day, and ISO dates sort as text in
            // date order. So the sort below orders events by day first, then by code and
            // parameters.
            events.push_back(Day(event.GetDate()) + " " + std::to_string(event.GetCode()) + " " + parameters +
                             " created " + Stamp(event.GetCreated()) + " edited " + Stamp(event.GetEdited()));
        }
        std::sort(events.begin(), events.end());
        for (const std::string& event : events) put(where + " event", event);
        // Lambings, lambs and tuppings are compared in their stored order, unlike events.
        for (int r = 0; r < s.GetLambingCount(); ++r) {
            const CEweLambingData& l = *s.GetLambingAt(r);
            const std::string at = where + " lambing " + std::to_string(r);
            put(at, std::to_string(l.GetMethod()) + " " + Day(l.GetDate()) + " " + Text(l.GetTup()) +
                        Text(l.GetComments()) + " " + Stamp(l.GetCreated()) + " " + Stamp(l.GetEdited()));
            for (int b = 0; b < l.GetLambCount(); ++b) {
                const CLambData& lamb = *l.GetLambAt(b);
                put(at + " lamb " + std::to_string(b),
                    std::to_string(lamb.GetSex()) + " " + Text(lamb.GetTattoo()) +
                        Text(lamb.GetBirthWeight()) + Text(lamb.GetComments()) + " " +
                        Stamp(lamb.GetCreated()) + " " + Stamp(lamb.GetEdited()));
            }
        }
        for (int r = 0; r < s.GetTuppingCount(); ++r) {
            const CRamLambingData& t = *s.GetTuppingAt(r);
            std::string ewes;
            for (const WString& ewe : t.GetEwes()) ewes += Text(ewe);
            put(where + " tupping " + std::to_string(r),
                std::to_string(t.GetMethod()) + " " + Day(t.GetDateIn()) + " " + Day(t.GetDateOut()) + " " +
                    ewes + " " + Stamp(t.GetCreated()) + " " + Stamp(t.GetEdited()));
        }
    }
    return lines;
}

// The first difference only: a flock has thousands of lines.
void ExpectSameContents(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    // Compares only as far as the shorter list reaches. A length difference is reported only when
    // every shared line matches.
    for (size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
        if (expected[i] != actual[i]) {
            // Lines are cut to 400 characters, because the longest awkward text alone runs to
            // 9003.
            ADD_FAILURE() << "exported: " << expected[i].substr(0, 400)
                          << "\nimported: " << actual[i].substr(0, 400);
            return;
        }
    }
    EXPECT_EQ(expected.size(), actual.size());
}

// Takes host and folder from ExchangeTest.
class XmlRoundTrip : public ExchangeTest {};

}  // namespace

TEST_F(XmlRoundTrip, GeneratedFlocksWithAwkwardValuesComeBackAsTheyWereExported) {
    struct Case {
        const char* what;
        CFlockGeneratorOptions options;
    };
    // Three generator settings, each a separate flock run through the same steps.
    const Case cases[] = {
        {"a small flock", {40, 7, -1, 2025}},
        {"a flock with many events per animal", {25, 11, 1500, 2024}},
        {"another history", {60, 23, -1, 2021}},
    };
    for (const Case& c : cases) {
        // A failure names its case, since the assertions below are shared by all three.
        SCOPED_TRACE(c.what);
        // Clears messages left by the previous case, so the checks below see only this case's
        // import.
        host.Clear();
        CSheepDoc source;
        BindBreed(source, kGeneral);
        LoadGeneratedFlock(GenerateFlock(c.options), source);
        MakeAwkward(source);
        // The next step asserts that the export count equals the animal count, so every animal
        // must be selected for export.
        source.GetExtractionCriteria().m_nType = CRITERIA_ALL;

        // Through the File commands' own export and import.
        const std::string path = folder.Path("flock.xml");
        // The export returns the number of animals it wrote.
        ASSERT_EQ(ExportXMLFile(source, path, false), source.GetSheepCount());
        CSheepDoc target;
        BindBreed(target, kGeneral);
        // On failure, shows the first message the host received, if there is one.
        ASSERT_TRUE(ImportFile(target, path))
            << (host.Messages().empty() ? "" : WToUtf8(host.Messages()[0].text));
        // The message is streamed only when the expectation fails, which is when a first message
        // exists to show.
        EXPECT_TRUE(host.Messages().empty()) << WToUtf8(host.Messages()[0].text);
        ASSERT_EQ(target.GetSheepCount(), source.GetSheepCount());

        // The addresses the animals' events refer to, and only those.
        std::set<WString> referred;
        // Collects the first parameter of every address-coded event whose key names a stored
        // address. This is the set the import is expected to bring in.
        for (int i = 0; i < source.GetSheepCount(); ++i) {
            const CSheep& sheep = *source.GetSheepAt(i);
            for (int e = 0; e < sheep.GetEventCount(); ++e) {
                const CEventValue& event = sheep.GetEventValue(e);
                if (CEvent::IsAddressCode(event.GetCode()) && !event.GetParameters().empty() &&
                    source.LookupAddress(event.GetParameters()[0]))
                    referred.insert(event.GetParameters()[0]);
            }
        }
        // Both addresses made by MakeAwkward are referred to by the case-3 animals. Every flock
        // here has far more than four animals.
        EXPECT_TRUE(referred.count(u"Plain\r\n\"one\" & <two>") && referred.count(u"K\t&1 ]]>"));
        std::set<WString> imported;
        for (const auto& [key, unused] : target.GetStores().Addresses()) imported.insert(key);
        // The target must hold exactly the referred addresses, no more and no fewer.
        EXPECT_TRUE(imported == referred);
        const std::vector<WString> addressKeys(referred.begin(), referred.end());
        // Both flocks are read through the same key list, so an address present only in the source
        // shows as "missing" in the target.
        ExpectSameContents(Contents(source, addressKeys), Contents(target, addressKeys));
    }
}

// Each row is a file that the export can write, or one that neither the check nor the reader takes.
// Both must give the same answer: a file the check passes is read whole.
TEST_F(XmlRoundTrip, TheSchemaAndTheReaderAcceptTheSameFiles) {
    CXmlSchema schema;
    ASSERT_TRUE(schema.Load(CVL_XML_SCHEMA_FILE, nullptr));
    const std::string ns = kCvlXmlNamespace;
    // Wraps a body in the XML declaration, the namespaced root and a fixed definition naming the
    // breed "General Sheep", so each row differs only in its body.
    const auto file = [&](const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Corvalen xmlns=\"" + ns +
               "\"><Definition>\r\n<Breed>General Sheep</Breed>\r\n<AppVersion>1</AppVersion>\r\n"
               "<DllVersion>1</DllVersion>\r\n<DisplayWeightUnit>kg</DisplayWeightUnit>\r\n</"
               "Definition>\r\n" +
               body + "</Corvalen>\r\n";
    };
    // An animal with tattoo A1 and sex Ewe unless given. The "" and "Gimmer" rows pass other sexes
    // through this.
    const auto animal = [](const std::string& inner, const std::string& sex = "Ewe") {
        return "<Dedov Sex=\"" + sex +
               "\" Edited=\"2026-03-01T10:00:00\" Flags=\"0\">\r\n<Tattoo>A1</Tattoo>\r\n"
               "<OneOf>0</OneOf>\r\n" +
               inner + "</Dedov>\r\n";
    };
    // One event with a single parameter in CDATA. Its type, creation stamp and date come from the
    // row.
    const auto event = [](const std::string& type, const std::string& created, const std::string& date) {
        return "<Event Type=\"" + type + "\" Created=\"" + created + "\">\r\n<Date>" + date +
               "</Date>\r\n<Parameter ID=\"0\"><![CDATA[42.5]]></Parameter>\r\n</Event>\r\n";
    };
    const auto signet = [](const std::string& figure) {
        return "<Signet>\r\n<AWT>" + figure + "</AWT>\r\n</Signet>\r\n";
    };
    // A lambing of the given method holding one lamb of the given sex, with empty stamps.
    const auto lambing = [](const std::string& method, const std::string& lambSex) {
        return "<LambingData Method=\"" + method +
               "\" Created=\"\" Edited=\"\">\r\n<Date>2025-03-15</Date>\r\n"
               "<Lamb Sex=\"" +
               lambSex + "\"  Created=\"\">\r\n</Lamb>\r\n</LambingData>\r\n";
    };
    // An address with key K1 and an empty postal text. The rows use "-1" for plain and "0" for
    // local.
    const auto address = [](const std::string& type) {
        return "<Address Created=\"\" Edited=\"\" ID=\"K1\" Type=\"" + type +
               "\">\r\n<Postal><![CDATA[]]></Postal></Address>\r\n";
    };
    struct Case {
        const char* what;
        std::string body;
        bool accepted;
    };
    // Each row states one answer, which both the schema check and the reader must give.
    const Case cases[] = {
        {"an animal with a name",
         "<Dedov Sex=\"Ram\" Edited=\"\" Flags=\"0\">\r\n<Tattoo>A1</Tattoo>\r\n<Dam>D1</Dam>\r\n"
         "<Name>Bella &amp; \"Bo\"</Name>\r\n<OneOf>0</OneOf>\r\n</Dedov>\r\n",
         true},
        {"an ear tag with a number and no colour",
         animal("<Eartag>\r\n<Number>042</Number>\r\n</Eartag>\r\n"), true},
        {"an ear tag with a colour alone", animal("<Eartag>\r\n<Colour>Red</Colour>\r\n</Eartag>\r\n"), true},
        {"an empty ear tag", animal("<Eartag>\r\n</Eartag>\r\n"), true},
        {"an animal with no sex", animal("", ""), true},
        {"an animal of another sex", animal("", "Gimmer"), false},
        {"an event with no date and no stamp", animal(event("Weighed", "", "")), true},
        {"an event by the code of a name the breed lacks",
         animal(event("9999", "2026-01-01T00:00:00", "2026-01-01")), true},
        {"an event without a type", animal(event("", "2026-01-01T00:00:00", "2026-01-01")), false},
        {"a re-tag an earlier writer wrote without its empty number",
         animal(event("Tagged", "2026-01-01T00:00:00", "2026-01-01")), true},
        {"an infinite figure", animal(signet("inf")), true},
        {"a negative infinite figure", animal(signet("-inf")), true},
        {"a figure", animal(signet("-0.25")), true},
        {"a figure that is no number", animal(signet("tall")), false},
        {"a lambing with no method", animal(lambing("", "Ram")), true},
        {"a lambing with an unknown method", animal(lambing("Breech", "Ram")), false},
        {"a lamb with no sex", animal(lambing("Normal", "")), true},
        {"a genotype", animal("<Genetics>\r\n<Scrapie>ARR/VRQ</Scrapie>\r\n</Genetics>\r\n"), true},
        {"a genotype with an allele the table lacks",
         animal("<Genetics>\r\n<Scrapie>ARR/XYZ</Scrapie>\r\n</Genetics>\r\n"), false},
        {"a birth date in the first century", animal("<BirthDate>0099-12-31</BirthDate>\r\n"), false},
        {"the first birth date", animal("<BirthDate>0100-01-01</BirthDate>\r\n"), true},
        {"the last birth date", animal("<BirthDate>9999-12-31</BirthDate>\r\n"), true},
        {"a stamp at the end of a day", animal(event("Weighed", "2026-01-01T24:00:00", "2026-01-01")), true},
        {"the first stamp", animal(event("Weighed", "0100-01-02T00:00:00", "2026-01-01")), true},
        {"the last stamp", animal(event("Weighed", "9999-12-30T23:59:59", "2026-01-01")), true},
        {"a plain address", address("-1"), true},
        {"a local address", address("0"), true},
        {"an address of a third type", address("2"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = file(c.body);
        // The schema's verdict, with its reason shown when it disagrees with the row.
        const CXmlCheckResult check = CheckXmlText(text, &schema);
        EXPECT_EQ(check.kind == CXmlCheckResult::Ok, c.accepted) << WToUtf8(check.reason);

        host.Clear();
        CSheepDoc doc;
        BindBreed(doc, kGeneral);
        // The reader parses the same text into a fresh flock of the breed. Its result must match
        // the row as well, so no file passes the check only to stop the reading half-way.
        CXmlReader reader(1, &doc, &doc);
        const bool read = reader.Parse(text);
        // On disagreement, shows the reader's failure text.
        EXPECT_EQ(read, c.accepted) << WToUtf8(reader.GetFailure().text);
    }
}

// One tattoo rule on every road that makes an animal: blanks and control characters are refused with
// the same words everywhere; a tattoo outside the breed's form is asked about once where the farmer
// answers and refused where a script gives it; what a road kept comes back through the exchange file
// as the same tattoo.
#include <gtest/gtest.h>

#include "document/core/doc_commands.h"
#include "document/core/sheep_dialogs.h"
#include "document/core/sheep_doc.h"
#include "document/core/xml_exchange.h"
#include "document/exchange/file_exchange.h"
#include "exchange_fixture.h"
#include "platform/automation/automation.h"
#include "records/records_collection.h"
#include "records/sheep.h"
#include "records/value_rules.h"

using namespace exchange;

namespace {

// The tattoo as XML element text: every character that is not plainly printable by reference.
std::string XmlText(const WString& tattoo) {
    std::string out;
    for (char16_t c : tattoo) {
        if (c < 0x20 || c == u'&' || c == u'<' || c == u'>')
            out += "&#" + std::to_string(unsigned(c)) + ";";
        else
            out += WToUtf8(WString(1, c));
    }
    return out;
}

std::string ExchangeFile(const WString& tattoo) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Corvalen xmlns=\"" + std::string(kCvlXmlNamespace) +
           "\"><Definition>\r\n<Breed>General Sheep</Breed>\r\n<AppVersion>1</AppVersion>\r\n<DllVersion>1</DllVersion>"
           "\r\n<DisplayWeightUnit>kg</DisplayWeightUnit>\r\n</Definition>\r\n<Dedov Sex=\"Ewe\" Edited=\"2026-03-01T10:00:00\" "
           "Flags=\"0\">\r\n<Tattoo>" +
           XmlText(tattoo) + "</Tattoo>\r\n<OneOf>1</OneOf>\r\n</Dedov>\r\n</Corvalen>\r\n";
}

// A text import line with the tattoo quoted, as the export quotes a cell that needs it.
std::string TextFile(const WString& tattoo, char separator) {
    std::string header = "Tattoo,Number,Colour,Sex,OneOf,Born,Bought,Left,Why,Dam,Sire,Name\r\n";
    if (separator == '\t') std::replace(header.begin(), header.end(), ',', '\t');
    std::string quoted = "\"";
    for (char c : WToUtf8(tattoo)) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += "\"";
    std::string line = quoted;
    for (const char* cell : {"1", "Red", "", "1", "", "", "", "", "", "", ""}) line += separator + std::string(cell);
    return header + line + "\r\n";
}

bool Said(const CScriptedHost& host, const std::string& words) {
    for (const CvlMessage& m : host.Messages())
        if (WToUtf8(m.text).find(words) != std::string::npos) return true;
    return false;
}

enum class Road { RecordsAdd, XmlPut, AddDialog, Paste, TextImport, CsvImport, XmlImport };
const char* Name(Road road) {
    static const char* const names[] = {"Records.Add", "XML put",    "Add dialog", "Paste",
                                        "text import", "CSV import", "XML import"};
    return names[int(road)];
}
bool ByScript(Road road) {
    return road == Road::RecordsAdd || road == Road::XmlPut;
}

}  // namespace

TEST_F(ExchangeTest, ATattooIsRefusedOrKeptAlikeOnEveryRoadAndComesBackTheSame) {
    const WString longTattoo = u"L" + WString(5000, u'7');
    const std::string kControl = WToUtf8(RefusalMessage(kControlInTattooRefusal));
    const struct {
        const char* what;
        WString tattoo;
        std::string refusal;  // the words every road refuses it with; empty: kept
        bool odd = false;     // outside the general breed's form
    } cases[] = {
        {"empty", u"", "The animal has no tattoo."},
        {"blanks", u" \t ", "The animal has no tattoo."},
        {"a line feed", u"lf\nin", kControl},
        {"a carriage return", u"cr\rin", kControl},
        {"a tab", u"A\t1", kControl},
        {"a control character", u"A\u00011", kControl},
        {"NUL", WString(u"A\0" u"1", 3), kControl},
        {"DEL", u"A\u007F1", kControl},
        {"a C1 control", u"A\u00851", kControl},
        {"half a surrogate pair", WString(u"A") + char16_t(0xD800) + u"1",
         WToUtf8(RefusalMessage(kNotCharacterInTattooRefusal))},
        {"the breed's lamb form", u"001/23", ""},
        {"a plain tattoo", u"UK0001", ""},
        {"spaces inside", u"UK 0001", ""},
        {"spaces around", u" UK0001 ", "", true},
        {"refused by the breed", u"UK_0001", "", true},
        {"long", longTattoo, "", true},
    };
    const Road roads[] = {Road::RecordsAdd, Road::XmlPut,    Road::AddDialog, Road::Paste,
                          Road::TextImport, Road::CsvImport, Road::XmlImport};
    for (const auto& c : cases) {
        for (const Road road : roads) {
            SCOPED_TRACE(testing::Message() << c.what << " by " << Name(road));
            const bool xml = road == Road::XmlPut || road == Road::XmlImport;
            const bool text = road == Road::TextImport || road == Road::CsvImport;
            // What the road's bytes cannot hold at all never reaches the rule as this tattoo.
            if (xml && c.tattoo.find_first_of(WString(u"\u0001\0", 2)) != WString::npos) continue;
            if (xml && c.tattoo.find(char16_t(0xD800)) != WString::npos) continue;
            if (text && c.tattoo.find_first_of(WString(u"\0", 1)) != WString::npos) continue;
            if (text && c.tattoo.find(char16_t(0xD800)) != WString::npos) continue;
            if (road == Road::CsvImport && c.tattoo.empty()) continue;  // a blank line is no record

            host.Clear();
            CSheepDoc doc;
            BindBreed(doc, kGeneral);
            const bool refused = !c.refusal.empty() || (c.odd && ByScript(road));
            // Asked once where the farmer answers; kept.
            if (c.odd && !ByScript(road) && road != Road::AddDialog) host.Reply(IDYES);
            switch (road) {
                case Road::RecordsAdd: {
                    try {
                        CRefPtr<CSheep>::Adopt(doc.GetRecordsObject()->AddSheep(c.tattoo, SEX_EWE));
                        EXPECT_FALSE(refused) << "taken";
                    } catch (const COleDispatchException& e) {
                        EXPECT_EQ(e.m_scError, E_INVALIDARG);
                        const std::string words =
                            c.refusal.empty() ? "The tattoo '" + WToUtf8(c.tattoo) + "' is not in this breed's standard format."
                                              : c.refusal;
                        EXPECT_EQ(WToUtf8(e.m_strDescription), words);
                    }
                    break;
                }
                case Road::XmlPut:
                    EXPECT_EQ(doc.ReadXMLText(ExchangeFile(c.tattoo)), !refused);
                    break;
                case Road::AddDialog: {
                    CAddSheepModel add(&doc);
                    add.m_strTattoo = c.tattoo;
                    if (c.odd) host.Reply(IDS_KEEP_ODD_TATTOO, IDYES);
                    if (add.IsOkEnabled() && add.OnOK()) EXPECT_TRUE(AddSheepFromDialog(doc, add, SEX_EWE, 0, nullptr));
                    // A blank tattoo cannot be given at all: OK stays off.
                    if (IsBlankText(c.tattoo)) EXPECT_FALSE(add.IsOkEnabled());
                    break;
                }
                case Road::Paste: {
                    CSheepDoc source;
                    auto* animal = new CSheep(u"", SEX_EWE, nullptr);
                    ASSERT_TRUE(animal->SetTattoo(c.tattoo));
                    ASSERT_GE(source.AddSheep(animal, false), 0);
                    EXPECT_EQ(PasteSheepBlock(doc, BuildSheepBlock(u"Animals", {source.GetSheepAt(0)})), refused ? 0 : 1);
                    if (refused) EXPECT_TRUE(Said(host, "Not pasted:\n" + c.refusal));
                    break;
                }
                case Road::TextImport:
                    ImportTextFile(doc, folder.Write("flock.txt", TextFile(c.tattoo, '\t')));
                    break;
                case Road::CsvImport:
                    ImportTextFile(doc, folder.Write("flock.csv", TextFile(c.tattoo, ',')));
                    break;
                case Road::XmlImport:
                    ImportFile(doc, folder.Write("flock.xml", ExchangeFile(c.tattoo)));
                    break;
            }
            EXPECT_EQ(host.PendingReplies(), 0u) << "asked once";
            if (c.odd && !ByScript(road)) {
                // Each tattoo named short enough for the box to fit the screen.
                for (const CvlMessage& m : host.Messages()) EXPECT_LT(m.text.size(), 400u);
            }
            // The rule's words, where the road shows them: a blank tattoo cannot be typed into the Add
            // dialog, and the schema speaks for itself of a blank one in a file.
            const bool blank = IsBlankText(c.tattoo);
            if (!c.refusal.empty() && road != Road::RecordsAdd && !(blank && (road == Road::AddDialog || road == Road::XmlImport)))
                EXPECT_TRUE(Said(host, c.refusal.substr(1, c.refusal.size() - 2))) << "said";
            ASSERT_EQ(doc.GetSheepCount(), refused ? 0 : 1);
            if (refused) continue;
            EXPECT_EQ(doc.GetSheepAt(0)->GetTattoo(), c.tattoo);

            // What the road kept goes out through the export and comes back as the same tattoo.
            const std::string exported = folder.Write("again.xml", WriteFlockXML(doc, false));
            host.Clear();
            CSheepDoc again;
            BindBreed(again, kGeneral);
            if (c.odd) host.Reply(IDYES);
            EXPECT_TRUE(ImportFile(again, exported));
            ASSERT_EQ(again.GetSheepCount(), 1);
            EXPECT_EQ(again.GetSheepAt(0)->GetTattoo(), c.tattoo);
        }
    }
}

// A text that is read or refused for its encoding: characters given as such are read whatever their
// declaration names, and a refusal names the real cause, not a parser's guess.
#include <gtest/gtest.h>

#include "document/core/sheep_doc.h"
#include "document/exchange/file_exchange.h"
#include "exchange_fixture.h"
#include "records/sheep.h"

using namespace exchange;

namespace {

std::string Flock(const std::string& tattoo, const std::string& declaration) {
    return declaration + "<Corvalen xmlns=\"" + std::string(kCvlXmlNamespace) +
           "\"><Definition>\r\n<Breed>General Sheep</Breed>\r\n<AppVersion>1</AppVersion>\r\n<DllVersion>1</DllVersion>"
           "\r\n<DisplayWeightUnit>kg</DisplayWeightUnit>\r\n</Definition>\r\n<Dedov Sex=\"Ewe\" Edited=\"2026-03-01T10:00:00\" "
           "Flags=\"0\">\r\n<Tattoo>" +
           tattoo + "</Tattoo>\r\n<OneOf>1</OneOf>\r\n</Dedov>\r\n</Corvalen>\r\n";
}

std::string AllSaid(const CScriptedHost& host) {
    std::string all;
    for (const CvlMessage& m : host.Messages()) all += WToUtf8(m.text) + "\n";
    return all;
}

}  // namespace

TEST_F(ExchangeTest, CharactersAreReadWhateverTheirDeclarationNames) {
    for (const char* named : {"UTF-16", "ISO-8859-1", "UTF-8"}) {
        SCOPED_TRACE(named);
        host.Clear();
        CSheepDoc doc;
        BindBreed(doc, kGeneral);
        const std::string declaration = std::string("<?xml version=\"1.0\" encoding=\"") + named + "\"?>\r\n";
        doc.PutXMLText(Utf8ToW(Flock("UK0001", declaration)));
        EXPECT_TRUE(host.Messages().empty()) << AllSaid(host);
        ASSERT_EQ(doc.GetSheepCount(), 1);
        EXPECT_EQ(doc.GetSheepAt(0)->GetTattoo(), u"UK0001");
    }
}

TEST_F(ExchangeTest, AFileInAnotherEncodingIsRefusedByItsRealCause) {
    const std::string plain = Flock("A1", "");
    const struct {
        const char* what;
        std::string bytes;
        const char* said;
        const char* never;
    } cases[] = {
        {"EBCDIC without a declaration", Encoded(plain, "IBM037"), "Encoded in EBCDIC: only UTF-8 is read",
         "Document is empty"},
        {"Latin-1 bytes without a declaration", Flock("A\xE9 1", ""), "Not UTF-8: only UTF-8 is read",
         "indicate encoding"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.Clear();
        CSheepDoc doc;
        BindBreed(doc, kGeneral);
        EXPECT_FALSE(ImportFile(doc, folder.Write("flock.xml", c.bytes)));
        EXPECT_EQ(doc.GetSheepCount(), 0);
        const std::string said = AllSaid(host);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(said.find(c.never), std::string::npos) << said;
    }
}

// A spreadsheet's "Unicode text" (UTF-16 after its mark) is read, not refused for its field count.
TEST_F(ExchangeTest, AUtf16TextFileIsRead) {
    const std::u16string text =
        u"Tattoo\tNumber\tColour\tSex\tOneOf\tBorn\tBought\tLeft\tWhy\tDam\tSire\tName\r\n"
        u"UK0001\t1\tRed\t\t1\t\t\t\t\t\t\t\r\n";
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "little-endian" : "big-endian");
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char16_t c : text) {
            const char low = char(c & 0xFF), high = char(c >> 8);
            bytes += little ? std::string{low, high} : std::string{high, low};
        }
        host.Clear();
        CSheepDoc doc;
        BindBreed(doc, kGeneral);
        EXPECT_EQ(ImportTextFile(doc, folder.Write("flock.txt", bytes)), 1) << AllSaid(host);
        ASSERT_EQ(doc.GetSheepCount(), 1);
        EXPECT_EQ(doc.GetSheepAt(0)->GetTattoo(), u"UK0001");
    }
}

// One table of field values through every road that stores them: the automation setter, the text
// import, the exchange import (with its schema) and the XML property. A value one road stores every
// road stores, and it comes back through the exchange file; a value one road refuses every road
// refuses, naming the field.
#include <gtest/gtest.h>

#include <optional>

#include "document/core/sheep_doc.h"
#include "document/core/xml_exchange.h"
#include "document/exchange/file_exchange.h"
#include "exchange_fixture.h"
#include "platform/automation/automation.h"
#include "records/sheep.h"
#include "records/signet.h"
#include "records/value_rules.h"

using namespace exchange;

namespace {

const std::string kTextHeader = "Tattoo\tNumber\tColour\tSex\tOneOf\tBorn\tBought\tLeft\tWhy\tDam\tSire\tName\r\n";

std::string ExchangeFile(const std::string& tattoo, const std::string& oneOf, const std::string& more = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Corvalen xmlns=\"" + std::string(kCvlXmlNamespace) +
           "\"><Definition>\r\n<Breed>General Sheep</Breed>\r\n<AppVersion>1</AppVersion>\r\n<DllVersion>1</DllVersion>"
           "\r\n<DisplayWeightUnit>kg</DisplayWeightUnit>\r\n</Definition>\r\n<Dedov Sex=\"Ewe\" Edited=\"2026-03-01T10:00:00\" Flags=\"0\">\r\n<Tattoo>" +
           tattoo + "</Tattoo>\r\n<OneOf>" + oneOf + "</OneOf>\r\n" + more + "</Dedov>\r\n</Corvalen>\r\n";
}

// A property put through IDispatch, as a script puts it.
HRESULT PutByScript(CSheep& sheep, const char16_t* property, const COleVariant& value, WString* description) {
    IDispatch* disp = sheep.GetIDispatch(false);
    WString name(property);
    LPOLESTR names[1] = {name.data()};
    DISPID id = 0;
    if (disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id) != S_OK) return E_FAIL;
    VARIANT args[1] = {value};
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{args, &named, 1, 1};
    EXCEPINFO info{};
    UINT argErr = 0;
    const HRESULT hr = disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                                    &info, &argErr);
    if (hr == DISP_E_EXCEPTION) {
        *description = BstrToW(info.bstrDescription);
        ClearExcepInfo(&info);
    }
    return hr;
}

bool Said(const CScriptedHost& host, const std::string& words) {
    for (const CvlMessage& m : host.Messages())
        if (WToUtf8(m.text).find(words) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST_F(ExchangeTest, EachFieldValueIsStoredOrRefusedAlikeOnEveryRoad) {
    const struct Case {
        const char* tattoo;
        const char* oneOf;
        bool storable;
        const char* field;  // the words a refusal names the field by, in the program's own messages
        const char* element;  // and in the schema's
    } cases[] = {
        {"A1", "0", true, "", ""},
        {"A1", "3", true, "", ""},
        {"A1", "32767", true, "", ""},
        {"A1", "2147483647", true, "", ""},
        {"A1", "-1", false, "the litter size '-1'", "OneOf"},
        {"A1", "-32768", false, "the litter size '-32768'", "OneOf"},
        {"A1", "2147483648", false, "the litter size '2147483648'", "OneOf"},
        {"A1", "99999999999", false, "the litter size '99999999999'", "OneOf"},
        {"A1", "1e3", false, "the litter size '1e3'", "OneOf"},
        {"", "1", false, "the animal has no tattoo", "Tattoo"},
        {"   ", "1", false, "the animal has no tattoo", "Tattoo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tattoo '" << c.tattoo << "', litter size " << c.oneOf);
        const int32_t expected = c.storable ? int32_t(std::stoll(c.oneOf)) : 0;

        // The automation setter, where a script can give the value at all.
        if (const long long v = std::strtoll(c.oneOf, nullptr, 10);
            IsStorableTattoo(Utf8ToW(c.tattoo)) && v >= INT16_MIN && v <= INT16_MAX &&
            std::to_string(v) == c.oneOf) {
            auto sheep = MakeRef<CSheep>(Utf8ToW(c.tattoo).c_str(), SEX_EWE, nullptr);
            WString description;
            const HRESULT hr = PutByScript(*sheep, u"OneOf", COleVariant(SHORT(v)), &description);
            EXPECT_EQ(hr == S_OK, c.storable) << "automation";
            if (c.storable) EXPECT_EQ(sheep->GetOneOf(), expected) << "automation";
            else EXPECT_NE(WToUtf8(description).find(c.field), std::string::npos) << WToUtf8(description);
        }

        // The text import.
        {
            host.Clear();
            CSheepDoc doc;
            BindBreed(doc, kGeneral);
            const std::string line = std::string(c.tattoo) + "\t1\tRed\t\t" + c.oneOf + "\t\t\t\t\t\t\t\r\n";
            ImportTextFile(doc, folder.Write("flock.txt", kTextHeader + line));
            EXPECT_EQ(doc.GetSheepCount(), c.storable ? 1 : 0) << "text import";
            if (c.storable && doc.GetSheepCount() == 1) EXPECT_EQ(doc.GetSheepAt(0)->GetOneOf(), expected);
            if (!c.storable) EXPECT_TRUE(Said(host, c.field)) << "text import";
        }

        // The exchange import, checked by the schema first.
        {
            host.Clear();
            CSheepDoc doc;
            BindBreed(doc, kGeneral);
            const std::string file = ExchangeFile(c.tattoo, c.oneOf);
            const bool imported = ImportFile(doc, folder.Write("flock.xml", file));
            EXPECT_EQ(imported, c.storable) << "exchange import";
            EXPECT_EQ(doc.GetSheepCount(), c.storable ? 1 : 0) << "exchange import";
            if (c.storable && !imported)
                for (const CvlMessage& m : host.Messages()) ADD_FAILURE() << "said: " << WToUtf8(m.text);
            if (!c.storable) EXPECT_TRUE(Said(host, c.element)) << "exchange import";
            // What was stored goes out in the export and comes back the same.
            if (c.storable && doc.GetSheepCount() == 1) {
                EXPECT_EQ(doc.GetSheepAt(0)->GetOneOf(), expected);
                const std::string exported = folder.Write("again.xml", WriteFlockXML(doc, false));
                host.Clear();
                CSheepDoc again;
                BindBreed(again, kGeneral);
                EXPECT_TRUE(ImportFile(again, exported)) << "re-import";
                ASSERT_EQ(again.GetSheepCount(), 1);
                EXPECT_EQ(again.GetSheepAt(0)->GetOneOf(), expected);
            }
        }

        // The XML property, which reads the web reply too, without the schema.
        {
            host.Clear();
            CSheepDoc doc;
            BindBreed(doc, kGeneral);
            const bool read = doc.ReadXMLText(ExchangeFile(c.tattoo, c.oneOf));
            EXPECT_EQ(read, c.storable) << "XML property";
            EXPECT_EQ(doc.GetSheepCount(), c.storable ? 1 : 0) << "XML property";
            if (c.storable && doc.GetSheepCount() == 1) EXPECT_EQ(doc.GetSheepAt(0)->GetOneOf(), expected);
            if (!c.storable) EXPECT_TRUE(Said(host, c.field)) << "XML property";
        }
    }
}

// A Signet figure typed on the Signet page or in the averages dialog, put by a script, or read from
// the exchange file as its export writes it.
TEST_F(ExchangeTest, EachSignetFigureIsStoredOrRefusedAlikeOnEveryRoad) {
    const struct Case {
        const char* typed;
        bool storable;
    } cases[] = {
        {"12.5", true},  {"-3", true},     {"0", true},      {"999999999999999", true},
        {"1e15", false}, {"-1e15", false}, {"1e23", false},  {"-1e23", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const double value = std::strtod(c.typed, nullptr);

        // Typed: the check the Signet page and the averages dialog share.
        host.Clear();
        WString typed = Utf8ToW(c.typed);
        double read = NotEnteredDouble();
        EXPECT_EQ(DDX_OptionalDouble(true, typed, read, "AWT:"), c.storable) << "typed";
        if (c.storable) {
            EXPECT_EQ(read, value);
        } else {
            ASSERT_EQ(host.Messages().size(), 1u);
            EXPECT_EQ(WToUtf8(host.Messages()[0].text), std::string("The AWT '") + c.typed +
                                                            "' is not a number between -1000000000000000 and "
                                                            "1000000000000000.");
        }

        // Put by a script.
        auto sheep = MakeRef<CSheep>(u"A1", SEX_EWE, nullptr);
        WString description;
        EXPECT_EQ(PutByScript(*sheep, u"AWT", COleVariant(value), &description) == S_OK, c.storable) << "automation";
        if (c.storable) EXPECT_EQ(sheep->GetFigure(FIG_AWT), value);
        else EXPECT_NE(WToUtf8(description).find("Signet figure"), std::string::npos) << WToUtf8(description);

        // The exchange file holds it as the export writes it.
        const std::string written = WToUtf8(DoubleToW(value, "%0.2f"));
        const std::string file = ExchangeFile("A1", "0", "<Signet>\r\n<AWT>" + written + "</AWT>\r\n</Signet>\r\n");
        {
            host.Clear();
            CSheepDoc doc;
            BindBreed(doc, kGeneral);
            EXPECT_EQ(ImportFile(doc, folder.Write("flock.xml", file)), c.storable) << "exchange import";
            ASSERT_EQ(doc.GetSheepCount(), c.storable ? 1 : 0);
            if (c.storable) EXPECT_EQ(doc.GetSheepAt(0)->GetFigure(FIG_AWT), value);
            else EXPECT_TRUE(Said(host, "AWT")) << "exchange import";
        }
        {
            host.Clear();
            CSheepDoc doc;
            BindBreed(doc, kGeneral);
            EXPECT_EQ(doc.ReadXMLText(file), c.storable) << "XML property";
            ASSERT_EQ(doc.GetSheepCount(), c.storable ? 1 : 0);
            if (c.storable) EXPECT_EQ(doc.GetSheepAt(0)->GetFigure(FIG_AWT), value);
            else EXPECT_TRUE(Said(host, "the AWT '" + written + "'")) << "XML property";
        }
    }
}

namespace {

struct LongText {
    const char* what;
    unsigned field;
    WString text;
    bool byHand;  // written plainly escaped, no CDATA section
};

constexpr size_t kOverTheParsersLimit = 10'000'001;

enum class LongTextKind { Comment, LinesAndMarkup, NameOverInBytesOnly, SireOfMarkup, CommentByHand };

LongText MakeLongText(LongTextKind kind) {
    const size_t over = kOverTheParsersLimit;
    switch (kind) {
        case LongTextKind::Comment:
            return {"a comment", SF_COMMENTS, WString(over, u'x'), false};
        case LongTextKind::LinesAndMarkup: {
            WString mixed;
            mixed.reserve(over + 16);
            for (size_t line = 0; mixed.size() < over; ++line) mixed += line % 10000 ? u"line <a> & b\r\n" : u"]]>\r\n";
            return {"a comment of lines and markup", SF_COMMENTS, mixed, false};
        }
        case LongTextKind::NameOverInBytesOnly:
            return {"a name over the limit in bytes only", SF_NAME, WString(over / 3 + 1, u'\u20AC'), false};
        case LongTextKind::SireOfMarkup: {
            WString markup;
            markup.reserve(over + 8);
            while (markup.size() < over) markup += u"s<&>\"'";
            return {"a sire of markup", SF_SIRE, markup, false};
        }
        case LongTextKind::CommentByHand:
            break;
    }
    return {"a comment written by hand", SF_COMMENTS, WString(over, u'y'), true};
}

// Each text in a test of its own: each is read twice over ten megabytes.
class LongTextTest : public ExchangeTest, public testing::WithParamInterface<LongTextKind> {};

}  // namespace

// A text of any length the flock can hold is written whole and read back whole, by the file import
// (its schema, the breed's validator and the reader) and by the XML property: libxml2 takes no text
// or CDATA section over 10,000,000 bytes unless told to. Written by the export or by hand alike.
TEST_P(LongTextTest, ExportsAndImportsBackWhole) {
    const LongText c = MakeLongText(GetParam());
    SCOPED_TRACE(c.what);
    std::string file;
    if (c.byHand) {
        file = ExchangeFile("A1", "0", "<Comment>" + WToUtf8(c.text) + "</Comment>\r\n");
    } else {
        CSheepDoc doc;
        BindBreed(doc, kGeneral);
        auto* sheep = new CSheep(u"A1", SEX_EWE, &doc);
        sheep->SetFieldValue(c.field, &c.text);
        ASSERT_GE(doc.AddSheep(sheep, false), 0);
        file = WriteFlockXML(doc, false);
        ASSERT_GT(file.size(), kOverTheParsersLimit);
    }
    const auto back = [&](CSheepDoc& doc) {
        ASSERT_EQ(doc.GetSheepCount(), 1);
        const WString read = doc.GetSheepAt(0)->GetFieldText(c.field);
        EXPECT_EQ(read.size(), c.text.size());
        EXPECT_TRUE(read == c.text);
    };
    {
        host.Clear();
        CSheepDoc doc;
        BindBreed(doc, kGeneral);
        EXPECT_TRUE(ImportFile(doc, folder.Write("long.xml", file))) << "file import";
        for (const CvlMessage& m : host.Messages()) ADD_FAILURE() << "said: " << WToUtf8(m.text).substr(0, 300);
        back(doc);
    }
    {
        host.Clear();
        CSheepDoc doc;
        BindBreed(doc, kGeneral);
        EXPECT_TRUE(doc.ReadXMLText(file)) << "XML property";
        back(doc);
    }
}

namespace {

const char* Label(LongTextKind kind) {
    static const char* const names[] = {"Comment", "LinesAndMarkup", "NameOverInBytesOnly", "SireOfMarkup",
                                        "CommentByHand"};
    return names[int(kind)];
}
void PrintTo(LongTextKind kind, std::ostream* out) {
    *out << Label(kind);
}
std::string LongTextKindName(const testing::TestParamInfo<LongTextKind>& info) {
    return Label(info.param);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(ALongText, LongTextTest,
                         testing::Values(LongTextKind::Comment, LongTextKind::LinesAndMarkup,
                                         LongTextKind::NameOverInBytesOnly, LongTextKind::SireOfMarkup,
                                         LongTextKind::CommentByHand),
                         LongTextKindName);

// Lifting the size limits leaves no door to entities: a document type declaration is refused by
// every reader before the parser sees it, so none is declared and none expanded.
TEST_F(ExchangeTest, ADocumentTypeIsRefusedByTheXmlPropertyToo) {
    const std::string laughs =
        "<?xml version=\"1.0\"?>\r\n<!DOCTYPE C [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>\r\n";
    const std::string animal = ExchangeFile("A1", "0", "<Comment>&e;&e;&e;&e;&e;&e;&e;&e;</Comment>\r\n");
    const std::string file = laughs + animal.substr(animal.find("<Corvalen"));
    CSheepDoc doc;
    BindBreed(doc, kGeneral);
    EXPECT_FALSE(doc.ReadXMLText(file));
    EXPECT_EQ(doc.GetSheepCount(), 0);
    EXPECT_TRUE(Said(host, "document type declaration"));
}

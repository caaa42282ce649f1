// One table of field values through every road that stores them: the automation setters, the Add
// dialog, the text import, the exchange import (with its schema) and the XML property. A value one
// road stores every road stores, and it comes back through the exchange file; a value one road
// refuses every road refuses, naming the field. A tattoo outside the breed's rule is kept where the
// farmer is asked and says so, refused where a script gives it, and the farmer's own file brings it
// back.
#include <gtest/gtest.h>

#include <optional>

#include "document/core/doc_commands.h"
#include "document/core/sheep_dialogs.h"
#include "document/core/sheep_doc.h"
#include "document/core/xml_exchange.h"
#include "document/exchange/file_exchange.h"
#include "exchange_fixture.h"
#include "platform/automation/automation.h"
#include "records/event.h"
#include "records/records_collection.h"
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

// A property put or a method called through IDispatch, as a script does: a refusal's HRESULT is its
// scode, with its description.
HRESULT ByScript(IDispatch* disp, const char16_t* member, WORD flags, std::vector<COleVariant> args,
                 WString* description) {
    WString name(member);
    LPOLESTR names[1] = {name.data()};
    DISPID id = 0;
    if (disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id) != S_OK) return E_FAIL;
    // Arguments go last first.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID named = DISPID_PROPERTYPUT;
    const bool put = flags == DISPATCH_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), put ? &named : nullptr, UINT(reversed.size()), put ? 1u : 0u};
    EXCEPINFO info{};
    UINT argErr = 0;
    COleVariant result;
    HRESULT hr = disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &info, &argErr);
    if (hr == DISP_E_EXCEPTION) {
        *description = BstrToW(info.bstrDescription);
        if (info.scode) hr = info.scode;
        ClearExcepInfo(&info);
    }
    return hr;
}

HRESULT PutByScript(CSheep& sheep, const char16_t* property, const COleVariant& value, WString* description) {
    return ByScript(sheep.GetIDispatch(false), property, DISPATCH_PROPERTYPUT, {value}, description);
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
        bool storable;  // where the farmer is asked about the tattoo: with the answer below
        const char* field;  // the words a refusal names the field by, in the program's own messages
        const char* element;  // and in the schema's
        int keep = 0;  // the breed refuses the tattoo: the farmer's answer when asked to keep it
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
        // Tattoos the general breed refuses: a separator it does not know, one character too many,
        // a letter beyond ASCII, a separator first.
        {"UK_0001", "1", true, "", "", IDYES},
        {"UK_0001", "1", false, "", "", IDNO},
        {"ABCDEFGHIJ0123456789K", "2", true, "", "", IDYES},
        {"caf\xC3\xA9-1", "0", true, "", "", IDYES},
        {"-lead", "1", true, "", "", IDYES},
        {"-lead", "1", false, "", "", IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tattoo '" << c.tattoo << "', litter size " << c.oneOf << ", answer "
                                        << c.keep);
        const int32_t expected = c.storable ? int32_t(std::stoll(c.oneOf)) : 0;
        const WString tattoo = Utf8ToW(c.tattoo);
        // The one question of a road that meets the tattoo names it; answered, nothing more is said
        // of it.
        const auto asked = [&] {
            if (!c.keep) return;
            EXPECT_EQ(host.PendingReplies(), 0u) << "the farmer was asked";
            EXPECT_TRUE(Said(host, std::string("not in this breed's standard format: '") + c.tattoo + "'."));
        };

        // A script's Records.Add cannot ask: it refuses a tattoo outside the rule with the rule's words.
        {
            host.Clear();
            CSheepDoc doc;
            BindBreed(doc, kGeneral);
            WString description;
            const HRESULT hr = ByScript(doc.GetRecordsObject()->GetIDispatch(false), u"Add", DISPATCH_METHOD,
                                        {COleVariant(tattoo), COleVariant(SHORT(SEX_EWE))}, &description);
            const bool noTattoo = !IsStorableTattoo(tattoo);
            if (noTattoo || c.keep) {
                EXPECT_EQ(hr, E_INVALIDARG) << "Records.Add";
                EXPECT_EQ(WToUtf8(description), noTattoo ? "The animal has no tattoo."
                                                         : "The tattoo '" + std::string(c.tattoo) +
                                                               "' is not in this breed's standard format.");
                EXPECT_EQ(doc.GetSheepCount(), 0);
            } else {
                EXPECT_EQ(hr, S_OK) << "Records.Add";
                EXPECT_EQ(doc.GetSheepCount(), 1);
            }
        }

        // The Add dialog asks, and keeps the tattoo when the farmer says so.
        {
            host.Clear();
            CSheepDoc doc;
            BindBreed(doc, kGeneral);
            CAddSheepModel add(&doc);
            add.m_strTattoo = tattoo;
            if (c.keep) host.Reply(IDS_KEEP_ODD_TATTOO, c.keep);
            if (add.IsOkEnabled() && add.OnOK()) EXPECT_TRUE(AddSheepFromDialog(doc, add, SEX_EWE, 0, nullptr));
            EXPECT_EQ(doc.GetSheepCount(), IsStorableTattoo(tattoo) && c.keep != IDNO ? 1 : 0) << "Add dialog";
            EXPECT_EQ(host.PendingReplies(), 0u) << "Add dialog";
        }

        // Pasted from a flock of another breed: asked as an import asks, and kept when the farmer says so.
        if (c.storable) {
            host.Clear();
            CSheepDoc source;
            auto animal = MakeRef<CSheep>(tattoo.c_str(), SEX_EWE, &source);
            animal->SetOneOf(expected);
            ASSERT_GE(source.AddSheep(animal.Get(), false), 0);
            animal.Detach();
            CSheep* copied = source.GetSheepAt(0);
            CSheepDoc doc;
            BindBreed(doc, kGeneral);
            if (c.keep) host.Reply(c.keep);
            const int pasted = PasteSheepBlock(doc, BuildSheepBlock(u"Animals", {copied}));
            asked();
            if (c.keep) EXPECT_TRUE(Said(host, "Yes pastes it with the other animals")) << "paste";
            EXPECT_EQ(pasted, c.keep == IDNO ? 0 : 1) << "paste";
            EXPECT_EQ(doc.GetSheepCount(), pasted) << "paste";
            EXPECT_EQ(host.PendingReplies(), 0u) << "paste";
        }

        // The automation setter, where a script can give the value at all.
        if (const long long v = std::strtoll(c.oneOf, nullptr, 10);
            !c.keep && IsStorableTattoo(tattoo) && v >= INT16_MIN && v <= INT16_MAX &&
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
            if (c.keep) host.Reply(c.keep);
            ImportTextFile(doc, folder.Write("flock.txt", kTextHeader + line));
            asked();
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
            if (c.keep) host.Reply(c.keep);
            const bool imported = ImportFile(doc, folder.Write("flock.xml", file));
            asked();
            // The farmer who imports the rest of a file imports it.
            EXPECT_EQ(imported, c.storable || c.keep == IDNO) << "exchange import";
            EXPECT_EQ(doc.GetSheepCount(), c.storable ? 1 : 0) << "exchange import";
            if (c.storable && !imported)
                for (const CvlMessage& m : host.Messages()) ADD_FAILURE() << "said: " << WToUtf8(m.text);
            if (!c.storable && !c.keep) EXPECT_TRUE(Said(host, c.element)) << "exchange import";
            // What was stored goes out in the export and comes back the same.
            if (c.storable && doc.GetSheepCount() == 1) {
                EXPECT_EQ(doc.GetSheepAt(0)->GetOneOf(), expected);
                const std::string exported = folder.Write("again.xml", WriteFlockXML(doc, false));
                host.Clear();
                CSheepDoc again;
                BindBreed(again, kGeneral);
                if (c.keep) host.Reply(IDYES);
                EXPECT_TRUE(ImportFile(again, exported)) << "re-import";
                asked();
                ASSERT_EQ(again.GetSheepCount(), 1);
                EXPECT_EQ(again.GetSheepAt(0)->GetTattoo(), tattoo);
                EXPECT_EQ(again.GetSheepAt(0)->GetOneOf(), expected);
            }
        }

        // The XML property, a script's, without the schema: like Records.Add it cannot ask, and
        // refuses a tattoo outside the breed's rule with the rule's words.
        {
            host.Clear();
            CSheepDoc doc;
            BindBreed(doc, kGeneral);
            const bool read = doc.ReadXMLText(ExchangeFile(c.tattoo, c.oneOf));
            const bool stored = c.storable && !c.keep;
            EXPECT_EQ(read, stored) << "XML property";
            EXPECT_EQ(doc.GetSheepCount(), stored ? 1 : 0) << "XML property";
            if (stored && doc.GetSheepCount() == 1) EXPECT_EQ(doc.GetSheepAt(0)->GetOneOf(), expected);
            if (!c.storable && !c.keep) EXPECT_TRUE(Said(host, c.field)) << "XML property";
            if (c.keep)
                EXPECT_TRUE(Said(host, "The tattoo '" + std::string(c.tattoo) + "' is not in this breed's standard format."))
                    << "XML property";
        }
    }
}

// The farmer's own flock, with tattoos the breed refuses that the farmer kept, goes out through File
// Export and comes back through File Import: all of it when the farmer keeps them again, the rest
// when not; never nothing.
TEST_F(ExchangeTest, TheFarmersOwnExportWithKeptTattoosImportsBack) {
    const std::vector<std::string> odd = {"UK_0001", "ABCDEFGHIJ0123456789K", "caf\xC3\xA9-1", "-lead"};
    std::string csv = "Tattoo,Number,Colour,Sex,OneOf,Born,Bought,Left,Why,Dam,Sire,Name\r\n";
    for (const std::string& tattoo : odd) csv += tattoo + ",1,Red,,1,,,,,,,\r\n";
    csv += "UK 0002,2,Red,,1,,,,,,,\r\n";
    CSheepDoc flock;
    BindBreed(flock, kGeneral);
    host.Reply(IDYES);
    EXPECT_EQ(ImportTextFile(flock, folder.Write("flock.csv", csv)), 5);
    // Named together, in the file's order.
    EXPECT_TRUE(Said(host, "not in this breed's standard format: 'UK_0001', 'ABCDEFGHIJ0123456789K', "
                           "'caf\xC3\xA9-1', '-lead'.\nDo you want to keep them?"));
    ASSERT_EQ(flock.GetSheepCount(), 5);
    const std::string exported = folder.Path("export.xml");
    ASSERT_EQ(ExportXMLFile(flock, exported, false), 5);

    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer == IDYES ? "kept" : "the rest");
        host.Clear();
        CSheepDoc again;
        BindBreed(again, kGeneral);
        host.Reply(answer);
        EXPECT_TRUE(ImportFile(again, exported));
        EXPECT_EQ(host.PendingReplies(), 0u);
        ASSERT_EQ(host.Messages().size(), 1u) << "only the question";
        if (answer == IDYES) {
            EXPECT_EQ(WriteFlockXML(again, false), WriteFlockXML(flock, false));
        } else {
            ASSERT_EQ(again.GetSheepCount(), 1);
            EXPECT_EQ(again.GetSheepAt(0)->GetTattoo(), u"UK 0002");
        }
    }

    // A flock with many of them names the first few and counts the others.
    std::string many = kTextHeader;
    for (int i = 0; i < 12; ++i) many += "-" + std::to_string(i) + "\t1\tRed\t\t1\t\t\t\t\t\t\t\r\n";
    host.Clear();
    CSheepDoc crowd;
    BindBreed(crowd, kGeneral);
    host.Reply(IDYES);
    EXPECT_EQ(ImportTextFile(crowd, folder.Write("many.txt", many)), 12);
    EXPECT_TRUE(Said(host, "'-8', '-9' and 2 more.\n"));
}

// A Signet figure typed on the Signet page or in the averages dialog, put by a script, or read from
// the exchange file as its export writes it.
TEST_F(ExchangeTest, EachSignetFigureIsStoredOrRefusedAlikeOnEveryRoad) {
    const struct Case {
        const char* typed;
        bool storable;
        double stored = 0;  // when not what the text reads as: a number just inside the limit
    } cases[] = {
        {"12.5", true},
        {"-3", true},
        {"0", true},
        {"999999999999999", true},
        {"1e15", false},
        {"-1e15", false},
        {"1e23", false},
        {"-1e23", false},
        // Inside the limit, but read as the limit itself: kept as the figure next to it inside.
        {"999999999999999.99", true, 999999999999999.875},
        {"-999999999999999.99", true, -999999999999999.875},
        {"0999999999999999.9999999", true, 999999999999999.875},
        {"9.9999999999999999e14", true, 999999999999999.875},
        {"1000000000000000.01", false},
        {"1000000000000000.00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const double value = c.stored != 0 ? c.stored : std::strtod(c.typed, nullptr);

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

        // The exchange file holds it as the export writes it, or as it was typed where the schema
        // takes that as a decimal.
        const auto fileOf = [](const std::string& figure) {
            return ExchangeFile("A1", "0", "<Signet>\r\n<AWT>" + figure + "</AWT>\r\n</Signet>\r\n");
        };
        const auto imports = [&](const std::string& file, const char* what) {
            host.Clear();
            CSheepDoc doc;
            BindBreed(doc, kGeneral);
            EXPECT_EQ(ImportFile(doc, folder.Write("flock.xml", file)), c.storable) << what;
            ASSERT_EQ(doc.GetSheepCount(), c.storable ? 1 : 0) << what;
            if (c.storable) EXPECT_EQ(doc.GetSheepAt(0)->GetFigure(FIG_AWT), value) << what;
            else EXPECT_TRUE(Said(host, "AWT")) << what;
        };
        const std::string written = WToUtf8(DoubleToW(value, "%0.2f"));
        const std::string file = fileOf(written);
        imports(file, "exchange import");
        if (!std::strpbrk(c.typed, "eE")) imports(fileOf(c.typed), "typed in a file");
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

// An event's parameters: a script gives it as many as the exchange file numbers, and those come back;
// one more is refused where it is given, with the limit.
TEST_F(ExchangeTest, AnEventsParametersAreAsManyAsTheExchangeFileCarries) {
    const auto texts = [](size_t n) {
        std::vector<WString> t;
        for (size_t i = 0; i < n; ++i) t.push_back(Utf8ToW("p" + std::to_string(i)));
        return t;
    };
    for (const size_t count : {kMaxEventParameters, kMaxEventParameters + 1, size_t(1000)}) {
        SCOPED_TRACE(count);
        const bool storable = count <= kMaxEventParameters;
        const COleVariant array = COleVariant::FromSafeArray(SafeArrayFromStrings(texts(count)), VT_BSTR);
        host.Clear();
        CSheepDoc doc;
        BindBreed(doc, kGeneral);
        auto* sheep = new CSheep(u"A1", SEX_EWE, &doc);
        sheep->AddEvent(new CEvent(COleDateTime(2026, 1, 1, 0, 0, 0), 9999, u"first"), false);
        ASSERT_GE(doc.AddSheep(sheep, false), 0);
        WString description;
        const HRESULT hr = ByScript(sheep->GetEventAt(0)->GetIDispatch(false), u"Parameters", DISPATCH_PROPERTYPUT,
                                    {array}, &description);
        const std::string refusal =
            "An event holds at most 256 parameters, not " + std::to_string(count) + ".";
        if (!storable) {
            EXPECT_EQ(hr, E_INVALIDARG);
            EXPECT_EQ(WToUtf8(description), refusal);
            EXPECT_EQ(sheep->GetEventAt(0)->GetParameters(), std::vector<WString>{u"first"});
            // Made by a script's Events.Add alike.
            try {
                CRefPtr<CEvent>::Adopt(CEvent::CreateForAutomation(46000.0, 9999, array));
                ADD_FAILURE() << "Events.Add took them";
            } catch (const COleDispatchException& e) {
                EXPECT_EQ(WToUtf8(e.m_strDescription), refusal);
            }
            continue;
        }
        ASSERT_EQ(hr, S_OK) << WToUtf8(description);
        const std::string exported = folder.Write("events.xml", WriteFlockXML(doc, false));
        CSheepDoc again;
        BindBreed(again, kGeneral);
        EXPECT_TRUE(ImportFile(again, exported));
        EXPECT_TRUE(host.Messages().empty()) << WToUtf8(host.Messages()[0].text);
        ASSERT_EQ(again.GetSheepCount(), 1);
        ASSERT_EQ(again.GetSheepAt(0)->GetEventCount(), 1);
        EXPECT_EQ(again.GetSheepAt(0)->GetEventAt(0)->GetParameters(), texts(count));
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

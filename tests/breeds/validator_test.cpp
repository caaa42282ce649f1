/*
 * Runs the breed plug-in's XML validator, an XSLT style sheet taken from the plug-in's resources,
 * against files shaped like the program's export, using libxml2 and libxslt. Validator loads the
 * sheet once and forbids file and network access. Accepts parses one document and counts it
 * accepted only when the transformation yields a result and ends in the OK state. Helpers build
 * flock files from animals and events, escape text and convert UTF-16 to UTF-8. The tests show
 * that the sheet accepts the export's own shape, leaves tattoos to CVLIsTattooValid and refuses
 * event types the breed doesn't name.
 */
#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>

#include "records/event.h"
#include "records/sheep.h"
#include "breed_document.h"

namespace {

std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void Replace(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Swallows the generic error messages of libxml2 and libxslt, so refused samples print nothing to
// the test output.
void QuietErrors(void*, const char*, ...) {}

// The breed's validator as the import uses it: the style sheet from the plug-in's resources,
// applied under a security policy without file or network access; a failed transformation refuses.
class Validator {
public:
    Validator() {
        xsltSetGenericErrorFunc(nullptr, QuietErrors);
        xmlSetGenericErrorFunc(nullptr, QuietErrors);
        // The sheet must be found as resource type 23 under the id the plug-in names. The next id
        // and another type (10) must not be found, and a missed lookup sets size back to 0.
        uint16_t id = BreedExport<PFN_CVLGetXMLValidator>("CVLGetXMLValidator")();
        auto resource = BreedExport<PFN_CVLGetResource>("CVLGetResource");
        uint32_t size = 0;
        const void* bytes = resource(23, id, &size);
        EXPECT_NE(bytes, nullptr);
        EXPECT_GT(size, 0u);
        EXPECT_EQ(resource(23, uint16_t(id + 1), &size), nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(resource(10, id, nullptr), nullptr);
        // Fetched again because the failed lookup above overwrote size with 0.
        bytes = resource(23, id, &size);
        // XML_PARSE_NONET stops the parser from loading anything over the network.
        xmlDocPtr doc = xmlReadMemory(static_cast<const char*>(bytes), int(size), "validator.xsl", nullptr,
                                      XML_PARSE_NONET);
        EXPECT_NE(doc, nullptr);
        // On success, xsltParseStylesheetDoc takes ownership of doc, and it is freed with the
        // stylesheet in the destructor.
        if (doc) style_ = xsltParseStylesheetDoc(doc);
        EXPECT_NE(style_, nullptr);
        // All five capabilities are forbidden. The prefs take effect per transformation, through
        // the context built in Accepts.
        security_ = xsltNewSecurityPrefs();
        for (xsltSecurityOption o :
             {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY, XSLT_SECPREF_WRITE_NETWORK,
              XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_READ_FILE})
            xsltSetSecurityPrefs(security_, o, xsltSecurityForbid);
    }
    ~Validator() {
        if (style_) xsltFreeStylesheet(style_);
        xsltFreeSecurityPrefs(security_);
    }

    // A sample that fails to parse is reported as a test failure, not just refused, so a malformed
    // sample can't quietly satisfy an EXPECT_FALSE.
    bool Accepts(const std::string& xml) const {
        xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), "import.xml", nullptr, XML_PARSE_NONET);
        if (!doc || !style_) {
            // Also reached when only style_ is null, so the parsed doc is freed here; xmlFreeDoc
            // ignores a null pointer.
            xmlFreeDoc(doc);
            ADD_FAILURE() << "sample does not parse";
            return false;
        }
        xsltTransformContextPtr ctxt = xsltNewTransformContext(style_, doc);
        xsltSetCtxtSecurityPrefs(security_, ctxt);
        xmlDocPtr result = xsltApplyStylesheetUser(style_, doc, nullptr, nullptr, nullptr, ctxt);
        // Both signs are needed: a stopped or failed transformation can still hand back a partial
        // result, so the context's state is checked as well.
        bool ok = result != nullptr && ctxt->state == XSLT_STATE_OK;
        // Freed as result, then context, then source, because the context refers to the source
        // document.
        xmlFreeDoc(result);
        xsltFreeTransformContext(ctxt);
        xmlFreeDoc(doc);
        return ok;
    }

private:
    xsltStylesheetPtr style_ = nullptr;
    xsltSecurityPrefsPtr security_ = nullptr;
};

// A file as the export writes it: declaration, root in the program's namespace, the Definition
// block, animals with their events, tupping and lambing records, then the addresses they name.
const char kExport[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<Corvalen xmlns=\"http://corvalen.example/Schemas/Corvalen\"><Definition>\r\n"
    "<Breed>General Sheep</Breed>\r\n"
    "<Post><![CDATA[Hill Farm\r\nUpper Dale]]></Post>\r\n"
    "<AppVersion>4294967296</AppVersion>\r\n"
    "<DllVersion>4294967296</DllVersion>\r\n"
    "<DisplayWeightUnit>kg</DisplayWeightUnit>\r\n"
    "<Attribute ID=\"1025\">A&amp;B</Attribute>\r\n"
    "</Definition>\r\n"
    "<Dedov Sex=\"Ewe\" Edited=\"2026-03-01T10:00:00\" Flags=\"16\">\r\n"
    "<Tattoo>UK0123456 00042</Tattoo>\r\n"
    "<EID>0000000000012345</EID>\r\n"
    "<Sire>R1</Sire>\r\n"
    "<OneOf>2</OneOf>\r\n"
    "<Comment><![CDATA[quiet <ewe> & good mother]]></Comment>\r\n"
    "<Eartag>\r\n<Colour>Red</Colour>\r\n<Number>42</Number>\r\n</Eartag>\r\n"
    "<BirthDate>2022-03-20</BirthDate>\r\n"
    "<PurchaseDate>2023-09-01</PurchaseDate>\r\n"
    "<Signet>\r\n<AWT>2.01</AWT>\r\n</Signet>\r\n"
    "<Genetics>\r\n<Scrapie>ARR/ARQ</Scrapie>\r\n</Genetics>\r\n"
    "<Event Type=\"Purchased\" Created=\"2023-09-01T12:00:00\">\r\n<Date>2023-09-01</Date>\r\n"
    "<Parameter ID=\"0\"><![CDATA[K1]]></Parameter>\r\n<Parameter ID=\"1\"><![CDATA[AML "
    "123456]]></Parameter>\r\n"
    "</Event>\r\n"
    "<Event Type=\"Tupped\" Created=\"2025-10-20T12:00:00\" Edited=\"2025-10-21T08:00:00\">\r\n"
    "<Date>2025-10-20</Date>\r\n<Parameter ID=\"0\"><![CDATA[R1]]></Parameter>\r\n</Event>\r\n"
    "<Event Type=\"Lambed\" Created=\"2026-03-15T12:00:00\">\r\n<Date>2026-03-15</Date>\r\n</Event>\r\n"
    "<Event Type=\"Treated\" Created=\"2026-04-01T12:00:00\">\r\n<Date>2026-04-01</Date>\r\n"
    "<Parameter ID=\"0\"><![CDATA[Lameness]]></Parameter>\r\n<Parameter ID=\"2\"><![CDATA[5 "
    "ml]]></Parameter>\r\n"
    "</Event>\r\n"
    "<LambingData Method=\"Normal\" Created=\"2025-10-20T12:00:00\" Edited=\"2026-03-15T12:00:00\">\r\n"
    "<Date>2026-03-15</Date>\r\n<Tup>R1</Tup>\r\n"
    "<Lamb Sex=\"Ram\"  Created=\"2026-03-15T12:00:00\" "
    "Weight=\"10.6\">\r\n<LambTattoo>001/26</LambTattoo>\r\n"
    "</Lamb>\r\n"
    "<Lamb Sex=\"Ewe\"  Created=\"2026-03-15T12:00:00\">\r\n<LambTattoo>Dead</LambTattoo>\r\n</Lamb>\r\n"
    "</LambingData>\r\n"
    "</Dedov>\r\n"
    "<Dedov Sex=\"Ram\" Edited=\"2026-03-01T10:00:00\" Flags=\"0\">\r\n"
    "<Tattoo>R1</Tattoo>\r\n<OneOf>0</OneOf>\r\n"
    "<Event Type=\"Tupping\" Created=\"2025-10-20T12:00:00\">\r\n<Date>2025-10-20</Date>\r\n"
    "<Parameter ID=\"0\"><![CDATA[Normal]]></Parameter>\r\n</Event>\r\n"
    "<TuppingData Method=\"Normal\" Created=\"2025-10-20T12:00:00\" Edited=\"2025-10-20T12:00:00\">\r\n"
    "<DateIn>2025-10-20</DateIn>\r\n<Ewe>UK0123456 00042</Ewe>\r\n</TuppingData>\r\n"
    "</Dedov>\r\n"
    "<Address Created=\"2023-09-01T12:00:00\" Edited=\"2023-09-01T12:00:00\" ID=\"K1\" Type=\"0\">\r\n"
    "<Postal><![CDATA[Low Farm]]></Postal><Telephone><![CDATA[01234]]></Telephone>\r\n"
    "</Address>\r\n"
    "</Corvalen>\r\n";

// A minimal ewe record. tattoo and events are inserted verbatim, so callers escape the tattoo
// themselves.
std::string Animal(const std::string& tattoo, const std::string& events) {
    return "<Dedov Sex=\"Ewe\" Edited=\"2026-03-01T10:00:00\" Flags=\"0\">\r\n<Tattoo>" + tattoo +
           "</Tattoo>\r\n<OneOf>0</OneOf>\r\n" + events + "</Dedov>\r\n";
}

// Only the Definition fields every file carries. animals goes between the Definition block and the
// root's closing tag, and an empty string gives a flock with no animals.
std::string FlockFile(const std::string& animals) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<Corvalen xmlns=\"http://corvalen.example/Schemas/Corvalen\"><Definition>\r\n"
           "<AppVersion>1</AppVersion>\r\n<DllVersion>1</DllVersion>\r\n"
           "<DisplayWeightUnit>lb</DisplayWeightUnit>\r\n</Definition>\r\n" +
           animals + "</Corvalen>\r\n";
}

// Date and creation stamp are fixed and only Type varies. It is inserted without escaping, so
// callers pass escaped text.
std::string EventElement(const std::string& type) {
    return "<Event Type=\"" + type +
           "\" Created=\"2026-01-01T00:00:00\">\r\n<Date>2026-01-01</Date>\r\n</Event>\r\n";
}

// Escapes the five XML special characters, so any tattoo or event name can go into text or
// attribute content.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

TEST(BreedValidator, AcceptsWhatTheExportWrites) {
    Validator v;
    EXPECT_TRUE(v.Accepts(kExport));
    EXPECT_TRUE(v.Accepts(FlockFile("")));
    // A lamb's entry is not an animal's tattoo: "Dead" stays acceptable.
    EXPECT_NE(std::string(kExport).find("<LambTattoo>Dead</LambTattoo>"), std::string::npos);
}

// The program asks the plug-in's rule of each imported animal and lets the farmer keep a tattoo
// outside it, as the Add dialog does: the style sheet refuses no file for a tattoo, so that a flock
// holding kept ones imports back.
TEST(BreedValidator, LeavesTattoosToThePlugInsRule) {
    Validator v;
    auto isValid = BreedExport<PFN_CVLIsTattooValid>("CVLIsTattooValid");
    auto build = BreedExport<PFN_CVLBuildTattoo>("CVLBuildTattoo");
    std::vector<std::u16string> tattoos = {
        u"A",
        u"9",
        u"UK0123456 00042",
        u"AB-12/3.4",
        u"ram 12",
        u"ABCDEFGHIJ0123456789",
        u"ABCDEFGHIJ0123456789K",
        u" A1",
        u"A1 ",
        u"-A1",
        u"A1/",
        u"A  1",
        u"A-/1",
        u"A<1",
        u"A&B",
        u"A_1",
        u"A\t1",
        u"B\u00e9lier",
        u"A'1",
        u"A..1",
        u"",
    };
    // Adds three lamb tattoos built by CVLBuildTattoo for numbers 1, 42 and 1000, each into a
    // 32-unit buffer with a limit of 31.
    for (int32_t number : {1, 42, 1000}) {
        char16_t lamb[32];
        build(nullptr, nullptr, 46023, number, nullptr, lamb, 31);
        tattoos.emplace_back(lamb);
    }
    size_t refused = 0;
    for (const auto& t : tattoos) {
        std::string tattoo = Utf8(t);
        SCOPED_TRACE(tattoo);
        EXPECT_TRUE(v.Accepts(FlockFile(Animal(Escape(tattoo), ""))));
        // Refusals are only counted, to prove the list reaches beyond the rule; which tattoos are
        // refused isn't checked.
        if (!isValid(t.c_str())) ++refused;
    }
    EXPECT_GT(refused, 0u) << "the list holds tattoos the rule refuses";
}

TEST(BreedValidator, EventsMustBeTheBreeds) {
    Validator v;
    auto init = BreedExport<PFN_CVLInitEnumEvents>("CVLInitEnumEvents");
    auto next = BreedExport<PFN_CVLEnumEvents>("CVLEnumEvents");
    std::string events;
    uint32_t handle = 0;
    init(&handle);
    char16_t name[64];
    size_t count = 0;
    // Each name arrives NUL-terminated in the 64-unit buffer and is converted and escaped before
    // it goes into the Type attribute. The loop runs until CVLEnumEvents returns false.
    while (next(&handle, 8, 1, name, 64)) {
        events += EventElement(Escape(Utf8(name)));
        ++count;
    }
    ASSERT_GT(count, 0u);
    // All of the breed's names together in one animal must pass, and so must the literal "moved
    // ON".
    EXPECT_TRUE(v.Accepts(FlockFile(Animal("A1", events))));
    EXPECT_TRUE(v.Accepts(FlockFile(Animal("A1", EventElement("moved ON")))));
    // The code of an event the breed has no name for, as the records write it.
    EXPECT_TRUE(v.Accepts(FlockFile(Animal("A1", EventElement("9999")))));
    // Refused: an unknown word, an empty type, two names joined by '|', a trailing space, digits
    // split by a space, a negative number and digits followed by a letter. Of the numeric forms
    // tried, only the bare digits "9999" pass.
    for (const char* other : {"Sheared", "", "Sold|Died", "Sold ", "99 9", "-1", "12a"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(v.Accepts(FlockFile(Animal("A1", EventElement(other)))));
    }
}

// Every event of the breed as the event record writes it, with parameters in each position.
TEST_F(BreedThroughTheDocument, TheValidatorAcceptsEventsAsTheRecordsWriteThem) {
    Validator v;
    auto* sheep = new CSheep(u"UK0123456 00042", 0, nullptr);
    ASSERT_GE(doc.AddSheep(sheep, false), 0);
    auto init = BreedExport<PFN_CVLInitEnumEvents>("CVLInitEnumEvents");
    auto next = BreedExport<PFN_CVLEnumEvents>("CVLEnumEvents");
    auto code = BreedExport<PFN_CVLGetIDsFromNames>("CVLGetIDsFromNames");
    uint32_t handle = 0;
    init(&handle);
    char16_t name[64];
    size_t written = 0;
    // code(name) maps each enumerated name back to its event code. The first parameter holds '&',
    // '<' and '>', so the record's own escaping goes through the sheet too.
    while (next(&handle, 8, 1, name, 64)) {
        auto* event = new CEvent(COleDateTime(2026, 5, 1, 0, 0, 0), uint32_t(code(name)), u"K1 & <Sons>",
                                 u"2", u"5 ml");
        sheep->AddEvent(event, false);
        ++written;
    }
    // The count proves AddEvent kept every event the loop wrote.
    ASSERT_EQ(sheep->GetEventCount(), int(written));
    std::string events;
    // WriteXML collects the address keys it refers to in this set; the set is needed only for the
    // call.
    CAddressKeySet addresses;
    for (int i = 0; i < sheep->GetEventCount(); ++i) events += sheep->GetEventAt(i)->WriteXML(addresses);
    EXPECT_TRUE(v.Accepts(FlockFile(Animal("UK0123456 00042", events))));
    // One unknown event appended to an otherwise accepted list makes the whole file refused.
    EXPECT_FALSE(v.Accepts(FlockFile(Animal("UK0123456 00042", events + EventElement("Sheared")))));
}

}  // namespace

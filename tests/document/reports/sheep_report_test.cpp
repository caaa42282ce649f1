/*
 * Tests that a sheep report is written as XML, rendered to HTML through the XSL style sheet named
 * in the settings, and that every failure along the way becomes an HTML page of its own. The
 * fixture binds the breed and points the "Report XSL" and "Report CSS" settings at the shipped
 * sheets. A test can repoint the style sheet with SetXsl before any render, and the next render
 * uses the new path. Report wraps a body between the XML header, the flock's definition and the
 * footer, so each body forms a whole document. Html fails the test unless the outcome is a
 * rendered page.
 */
#include <sys/stat.h>

#include <filesystem>

#include "document/reports/sheep_report.h"

#include "document/exchange/exchange_fixture.h"
#include "records/address.h"
#include "records/event.h"
#include "records/sheep.h"

using namespace exchange;

namespace {

// Each test starts with the shipped style sheet and CSS, so a test that changes the style sheet
// path affects only itself.
class SheepReport : public ExchangeTest {
protected:
    SheepReport() {
        BindBreed(doc, kNoValidator);
        SetXsl(CVL_REPORT_XSL);
        SetCss(CVL_REPORT_CSS);
    }
    // The setting lives under HKEY_LOCAL_MACHINE, so each call replaces the path the next
    // RenderSheepReport reads.
    static void SetXsl(const std::string& value) {
        EXPECT_TRUE(
            CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Settings", u"Report XSL", Utf8ToW(value)));
    }
    static void SetCss(const std::string& value) {
        EXPECT_TRUE(
            CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Settings", u"Report CSS", Utf8ToW(value)));
    }
    std::string Html(const std::string& xml) {
        const CReportRendering rendering = RenderSheepReport(xml);
        EXPECT_EQ(rendering.outcome, CReportRendering::Html);
        return WToUtf8(rendering.html);
    }
    // An empty body still gives a valid report, which the shipped style sheet renders as "No
    // animal is shown."
    std::string Report(const std::string& body) {
        return WriteXMLHeader(nullptr) + WriteDefinitionXML(doc) + body + GetXMLFooter();
    }
    CSheepDoc doc;
};

// Failures that happen after the style sheet has loaded, in the transform or in the report itself,
// name no file. They open with this line, followed by the error details.
const char kFailedAppData[] = "Failed to load Application Data<br>";

TEST_F(SheepReport, TheAnimalShownBecomesItsPage) {
    auto address = MakeRef<CLocalAddress>(u"Low Farm");
    address->SetAddress(u"Low Farm\r\nDale End");
    doc.ReplaceAddress(u"Low Farm", address);
    auto sheep = MakeRef<CSheep>();
    sheep->SetTattoo(u"UK 0123");
    sheep->SetSire(u"RAM <1>");
    sheep->SetDam(u"EWE & 2");
    sheep->AddEvent(new CEvent(COleDateTime(2024, 5, 1, 0, 0, 0), EVENT_PURCHASED, u"Low Farm", u"AML 1"),
                    false);
    ASSERT_GE(doc.AddSheep(sheep.Get(), false), 0);
    sheep.Detach();

    // The sire and dam hold '<', '>' and '&', so finding them as entities shows the text was
    // escaped once on the way to HTML.
    const std::string html = Html(BuildSheepReportXML(doc, doc.GetSheepAt(0)));
    for (const char* part : {"<h1>UK 0123</h1>", "RAM &lt;1&gt;", "EWE &amp; 2", "2024-05-01", "AML 1",
                             "<h2>Addresses</h2>", "Dale End"})
        EXPECT_NE(html.find(part), std::string::npos) << part << "\n" << html;
    // The CSS comes back verbatim from the setting, even for the page with no animal.
    EXPECT_EQ(WToUtf8(RenderSheepReport(BuildSheepReportXML(doc, nullptr)).css), CVL_REPORT_CSS);

    // No animal shown: header, definition and closing tag still make a page.
    EXPECT_NE(Html(BuildSheepReportXML(doc, nullptr)).find("No animal is shown."), std::string::npos);
}

// The body uses the report's own XML names, so this checks the style sheet's layout of lambings,
// tuppings and Signet figures, with lamb sex and weight joined in brackets.
TEST_F(SheepReport, LambingsTuppingsAndFiguresAreListed) {
    const std::string html = Html(
        Report("<Dedov Sex=\"Ewe\" Edited=\"\" Flags=\"0\"><Tattoo>E1</Tattoo><OneOf>2</OneOf>"
               "<Signet><AWT>1.5</AWT><LeanIndex>210</LeanIndex></Signet>"
               "<LambingData Method=\"Normal\" Created=\"\" Edited=\"\"><Date>2024-03-02</Date><Tup>R9</Tup>"
               "<Lamb Sex=\"Ram\" Created=\"\" Weight=\"4.5\"><LambTattoo>L1</LambTattoo></Lamb>"
               "<Lamb Sex=\"Ewe\" Created=\"\"><LambTattoo>L2</LambTattoo></Lamb></LambingData>"
               "<TuppingData Method=\"AI\" Created=\"\" "
               "Edited=\"\"><DateIn>2023-10-01</DateIn><Ewe>E7</Ewe><Ewe>E8</Ewe>"
               "</TuppingData></Dedov>"));
    for (const char* part : {"<h2>Signet figures</h2>", "LeanIndex", "210", "<h2>Lambings</h2>", "2024-03-02",
                             "R9", "L1 (Ram, 4.5)", "L2 (Ewe)", "<h2>Tuppings</h2>", "2023-10-01", "E7, E8"})
        EXPECT_NE(html.find(part), std::string::npos) << part << "\n" << html;
}

// Network addresses and an empty path fail before any reading, so their pages carry only the load
// line, with no "Error" part.
TEST_F(SheepReport, FailuresBecomeThePageWithTheirDetailsEscaped) {
    const std::string bad =
        folder.Write("bad.xsl", "<?xml version=\"1.0\"?>\n<s:stylesheet xmlns:s=\"urn:x\">\n<b>&</b>\n");
    const std::string notXslt = folder.Write("plain.xsl", "<html><body/></html>");
    const std::string stops =
        folder.Write("stops.xsl",
                     "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                     "<xsl:template match=\"/\"><xsl:message terminate=\"yes\">stop "
                     "&lt;here&gt;</xsl:message></xsl:template>"
                     "</xsl:stylesheet>");
    const std::string good = Report("");
    // Style sheets that are no files: read from, each would hold the report or never end.
    const std::string fifo = folder.Path("fifo.xsl"), zero = folder.Path("zero.xsl"), dir = folder.Path("dir.xsl");
    // Opening a FIFO for reading blocks until a writer appears, and /dev/zero never ends. Both
    // must be turned away, like the directory, before anything is read from them.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", zero);
    std::filesystem::create_directories(dir);
    struct Case {
        std::string xsl;
        std::string xml;
        std::string starts;                 // the page's first words
        std::vector<std::string> contains;  // and what else it shows
    } cases[] = {
        // A style sheet that is not there: its path, and the parser's reason.
        {folder.Path("none.xsl"),
         good,
         "Failed to load " + folder.Path("none.xsl") + "<br><br><br>Error ",
         {}},
        // Only files: an address on the network is refused without being fetched.
        {"http://127.0.0.1:1/report.xsl", good, "Failed to load http://127.0.0.1:1/report.xsl<br>", {}},
        {"https://example.invalid/r.xsl", good, "Failed to load https://example.invalid/r.xsl<br>", {}},
        {"", good, "Failed to load <br>", {}},
        {fifo, good, "Failed to load " + fifo + "<br><br><br>Error ", {"it is not a regular file"}},
        {zero, good, "Failed to load " + zero + "<br><br><br>Error ", {"it is not a regular file"}},
        {dir, good, "Failed to load " + dir + "<br><br><br>Error ", {"it is not a regular file"}},
        // Not well-formed: the reason and its line, escaped.
        {bad,
         good,
         "Failed to load " + bad + "<br><br><br>Error ",
         {"&lt;b&gt;&amp;&lt;/b&gt;", "at line 3"}},
        // Well-formed, but no style sheet: libxslt says why.
        {notXslt, good, "Failed to load " + notXslt + "<br><br><br>Error ", {"(80004005)"}},
        // A transform that fails shows libxslt's own text.
        {stops, good, std::string(kFailedAppData) + "<br><br>Error ", {"stop &lt;here&gt;", "(80004005)"}},
        // The report itself: not well-formed, or not what the schema allows.
        {CVL_REPORT_XSL, "<Corvalen", std::string(kFailedAppData) + "<br><br>Error ", {}},
        {CVL_REPORT_XSL,
         Report("<Dedov Sex=\"Ewe\" Edited=\"\" Flags=\"0\"><OneOf>1</OneOf></Dedov>"),
         std::string(kFailedAppData) + "<br><br>Error ",
         {"Tattoo"}},
    };
    // Each case repoints the style sheet and then renders, so the cases share one fixture without
    // any reset between them.
    for (const Case& c : cases) {
        SetXsl(c.xsl);
        const std::string html = Html(c.xml);
        // Passing 0 to rfind only matches at position 0, so this is a prefix test on the page.
        EXPECT_EQ(html.rfind(c.starts, 0), 0u) << c.xsl << "\n" << html;
        for (const std::string& part : c.contains)
            EXPECT_NE(html.find(part), std::string::npos) << part << "\n" << html;
    }
    // A file: URL names a file as its path does.
    SetXsl("file://" + std::string(CVL_REPORT_XSL));
    EXPECT_NE(Html(good).find("No animal is shown."), std::string::npos);
    // None of the failures above reached the host as messages; each one appears only in the page.
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(SheepReport, WithoutASchemaThePlaceholderStays) {
    // With the components file removed, no schema is named, and rendering stops at NoSchema before
    // any transform.
    std::filesystem::remove(folder.Path("prefix/share/corvalen/components"));
    EXPECT_EQ(RenderSheepReport(Report("")).outcome, CReportRendering::NoSchema);

    // The components file now names a schema that is not well-formed XML, which gives SchemaFailed
    // with a non-empty message.
    std::ofstream(folder.Path("prefix/share/corvalen/components")) << "Schema=share/corvalen/corvalen.xsd\n";
    std::ofstream(folder.Path("prefix/share/corvalen/corvalen.xsd")) << "<not a schema";
    const CReportRendering broken = RenderSheepReport(Report(""));
    EXPECT_EQ(broken.outcome, CReportRendering::SchemaFailed);
    EXPECT_FALSE(broken.message.empty());
}

// A null name reads as "Application Data", and '&' in a path is escaped. A zero error code gives
// only the load line, and its reason and source are dropped.
TEST(SheepReportText, ParseErrorTexts) {
    const WString name = u"/srv/a&b.xsl";
    struct Case {
        const WString* name;
        CReportParseError error;
        const char16_t* html;
    } cases[] = {
        {nullptr, {}, u"Failed to load Application Data<br>"},
        {&name, {0, u"ignored", u"x", 1, 2}, u"Failed to load /srv/a&amp;b.xsl<br>"},
        {nullptr,
         {0x4c1, u"bad <tag>", u"<a href='x'>", 3, 14},
         u"Failed to load Application Data<br><br><br>Error bad &lt;tag&gt; (     4c1)<br>&lt;a "
         u"href=&#39;x&#39;&gt;"
         u"<br>at line 3 column 14 "},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatReportParseError(c.name, c.error), c.html);
}

}  // namespace

// File Report of the record view in the running program: the report pane in place of the documents,
// the animal's page in the web view, Close giving the frame back, and closing the program over it.
#include <wx/button.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include <filesystem>
#include <fstream>

#include "document/core/command_ids.h"
#include "document/core/sheep_doc.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "records/criteria.h"
#include "records/sheep.h"
#include "shell/frame_bars.h"
#include "support/event_loop.h"
#include "support/shell_fixture.h"
#include "views/record_view.h"
#include "views/sheep_document.h"
#include "views/sheep_html_view.h"

namespace {

// Fixture that writes the report schema, XSL and CSS into the machine settings, starts the shell,
// opens one untitled sheep document and selects its only animal, so every test can open File
// Report at once.
class ReportViewTest : public ShellTest {
protected:
    // The settings are written before Start(), and the animal is added and selected before any
    // test opens the report, so the report has exactly one animal, A100, to show.
    void SetUp() override {
        ShellTest::SetUp();
        InstallSchema(CVL_XML_SCHEMA_FILE);
        SetXsl(CVL_REPORT_XSL);
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Settings", u"Report CSS", W(CVL_REPORT_CSS));
        ASSERT_TRUE(Start());
        doc = dynamic_cast<CSheepDocument*>(App().CreateUntitledDocument(true));
        ASSERT_NE(doc, nullptr);
        view = dynamic_cast<CSheepView*>(doc->GetFirstView());
        ASSERT_NE(view, nullptr);
        auto* sheep = new CSheep(u"A100", SEX_EWE, &doc->GetCore());
        // The sire's angle brackets test escaping: the first test expects to find R&lt;7&gt; in
        // the rendered page, not raw markup.
        sheep->SetSire(u"R<7>");
        ASSERT_GE(doc->GetCore().AddSheep(sheep, false), 0);
        // The criteria are set to all before the selection, so the one animal at position 0 is in
        // the set being selected from.
        doc->GetCore().GetExtractionCriteria().m_nType = CRITERIA_ALL;
        doc->GetCore().SelectSheepAt(0, true, false, nullptr);
        Pump();
    }
    // Clears the modified flag on every open document before the shell fixture tears down, so no
    // document is left marked unsaved when the program closes.
    void TearDown() override {
        if (wxDocManager* manager = App().GetDocManager())
            for (wxObject* open : manager->GetDocuments()) static_cast<wxDocument*>(open)->Modify(false);
        ShellTest::TearDown();
    }
    static void SetXsl(const std::string& value) {
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Settings", u"Report XSL", W(value));
    }
    // Sends the File Report menu command through the frame, as a menu click would, then pumps
    // events so the report pane is built before the caller looks for it.
    void OpenReport() {
        wxCommandEvent event(wxEVT_MENU, WxCommandId(ID_FILE_REPORT));
        event.SetEventObject(Frame());
        Frame()->ProcessWindowEvent(event);
        Pump();
    }
    // Runs JavaScript in the report's web view and returns the result as text, so a test can read
    // the live page rather than the HTML it was given.
    static wxString Script(CSheepHtmlView* report, const char* script) {
        wxString result;
        report->GetBrowser()->RunScript(script, &result);
        return result;
    }
    static wxString Contents(CSheepHtmlView* report) {
        return Script(report, "document.getElementById('Contents').innerHTML");
    }
    static bool PumpUntil(const std::function<bool()>& done) { return ::PumpUntil(done, Pump); }
    // The report takes the frame's preview pane and hides the "documents" pane; this reads whether
    // the documents pane is shown at the moment.
    bool DocumentsShown() { return Frame()->GetBars()->GetManager().GetPane("documents").IsShown(); }

    CSheepDocument* doc = nullptr;
    CSheepView* view = nullptr;
};

TEST_F(ReportViewTest, TheAnimalsPageOverTheDocumentsAndCloseGivesTheFrameBack) {
    OpenReport();
    CSheepHtmlView* report = view->GetReport();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(Frame()->GetPreviewPane(), report);
    EXPECT_FALSE(DocumentsShown());
    // GetReportText is the XML handed to the transform, so the tattoo is checked there as an
    // element before any rendering.
    EXPECT_NE(WToUtf8(report->GetReportText()).find("<Tattoo>A100</Tattoo>"), std::string::npos);
    // The web view renders asynchronously, so the test pumps until the page reports rendered and
    // the transformed heading has appeared.
    ASSERT_TRUE(
        PumpUntil([&] { return report->IsRendered() && Contents(report).Contains("<h1>A100</h1>"); }));
    EXPECT_TRUE(Contents(report).Contains("R&lt;7&gt;"));
    EXPECT_TRUE(
        Script(report, "document.querySelector('link[rel=stylesheet]').href").EndsWith("sheep_report.css"));
    // Any message the host collected while the report opened counts as a failure.
    for (const CvlMessage& message : host.Messages()) ADD_FAILURE() << WToUtf8(message.text);

    auto* close = dynamic_cast<wxButton*>(report->FindWindow(ID_REPORT_CLOSE));
    ASSERT_NE(close, nullptr);
    ASSERT_NE(report->FindWindow(ID_REPORT_PRINT), nullptr);
    // Close is pressed by sending a button event to the button's own handler, the route a real
    // click takes.
    wxCommandEvent click(wxEVT_BUTTON, ID_REPORT_CLOSE);
    click.SetEventObject(close);
    close->GetEventHandler()->ProcessEvent(click);
    Pump();
    EXPECT_EQ(view->GetReport(), nullptr);
    EXPECT_EQ(Frame()->GetPreviewPane(), nullptr);
    EXPECT_TRUE(DocumentsShown());
    EXPECT_EQ(App().GetDocManager()->GetCurrentView(), view);
    // Once the report is closed, the first status field must show the loaded string resource
    // again.
    EXPECT_EQ(Frame()->GetStatusBar()->GetStatusText(0), wxString::FromUTF8(WToUtf8(LoadCvlString(0xE001))));
}

TEST_F(ReportViewTest, AStyleSheetOnTheNetworkIsRefusedInThePage) {
    // An XSL given as a network URL is not fetched; the page shows only the load failure naming
    // that URL.
    SetXsl("http://127.0.0.1:1/report.xsl");
    OpenReport();
    CSheepHtmlView* report = view->GetReport();
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(
        PumpUntil([&] { return report->IsRendered() && Contents(report).Contains("Failed to load"); }));
    EXPECT_EQ(Contents(report), "Failed to load http://127.0.0.1:1/report.xsl<br>");
}

TEST_F(ReportViewTest, ClosingTheProgramOverTheReportClosesTheReportFirst) {
    OpenReport();
    CSheepHtmlView* report = view->GetReport();
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return report->IsRendered(); }));
    // Both the wx document and its core are marked unmodified, so closing the program meets
    // nothing unsaved while the report is still open.
    doc->Modify(false);
    doc->GetCore().SetModifiedFlag(false);
    // The report's close runs before the window goes; the sanitizers see any use of what it freed.
    Stop();
}

}  // namespace

// File Upload's wizard on real windows against the test web service: the login page's checks and
// refusals, the upload page's lines, its end, and Cancel while it runs.
#include "document/exchange/ui/sync_wizard.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "document/core/sheep_doc.h"
#include "platform/settings.h"
#include "records/sheep.h"
#include "support/event_loop.h"
#include "support/modal_script.h"
#include "support/scripted_host_fixture.h"
#include "support/web_service.h"

namespace {

// Each test gets its own temporary folder, the Texel breed plug-in registered and loaded into doc,
// and a scripted host that records every message box instead of showing it.
class SyncWizard : public ::testing::Test {
protected:
    SyncWizard() {
        // mkdtemp replaces the XXXXXX in place, so the template must be a writable array rather
        // than a literal; folder copies the resulting path.
        char tmpl[] = "/tmp/cvl-sync-XXXXXX";
        folder = mkdtemp(tmpl);
        // The registry entry must point at the plug-in before LoadBreedPlugIn, which finds the
        // breed's library by its name.
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", u"Texel",
                                     Utf8ToW(std::string(CVL_TEST_PLUGIN_DIR) + "/breed_full.so"));
        EXPECT_EQ(doc.LoadBreedPlugIn(u"Texel", true), BREED_LOADED);
    }
    ~SyncWizard() override {
        // Resetting the certificate authority keeps a later test from inheriting this fixture's
        // trust, and it is done before the folder is removed.
        CHttpConnection::SetTestCertificateAuthority("");
        std::filesystem::remove_all(folder);
    }
    // The service over https, which the login needs.
    std::unique_ptr<CTestWebService> Serve(const char* loginPath) {
        // The caller holds the service through the unique_ptr for the whole test, because
        // Requests() is read after the wizard has closed.
        auto service = std::make_unique<CTestWebService>(folder, true);
        // The wizard's https connection verifies the service's own certificate against this
        // authority; without it the login could not connect.
        CHttpConnection::SetTestCertificateAuthority(service->CertificateFile());
        // The wizard takes its login address from this setting, so later tests rewrite it to send
        // the login to another path of the same service.
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Settings", u"SheepSyncURL", W(service->Url(loginPath)));
        return service;
    }
    // The sheet's own Cancel button, as a click reaches it.
    static void ClickCancel(wxDialog& dialog) {
        // The ASSERT returns from this void helper when the sheet has no Cancel button.
        wxWindow* button = dialog.FindWindow(wxID_CANCEL);
        ASSERT_NE(button, nullptr);
        // Sending a button event through the button's own handler runs whatever is bound to the
        // click, the same route a mouse click takes.
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    void Add(const char16_t* tattoo) {
        // doc takes the new animal, and a negative index from AddSheep fails the test.
        auto* sheep = new CSheep(tattoo, SEX_EWE, &doc);
        ASSERT_GE(doc.AddSheep(sheep, false), 0);
    }
    std::vector<WString> Shown() const {
        std::vector<WString> texts;
        // Only the texts are kept, in the order they were shown, so a test can compare the whole
        // sequence with one vector.
        for (const CvlMessage& m : host.Messages()) texts.push_back(m.text);
        return texts;
    }
    static void Type(wxTextCtrl* edit, const char* text) { edit->SetValue(text); }
    // The login page with user "ann" and password "pw" typed in.
    static CSyncWizard1* FillLogin(CCvlPropertySheet& sheet) {
        // This uses EXPECT rather than ASSERT because the helper returns a value; a null result
        // lets the caller end the dialog with Cancel.
        auto* login = dynamic_cast<CSyncWizard1*>(sheet.GetFlow().GetActivePage());
        EXPECT_NE(login, nullptr);
        if (!login) return nullptr;
        Type(login->GetUserEdit(), "ann");
        Type(login->GetPasswordEdit(), "pw");
        return login;
    }
    static bool IsRunning(CCvlPropertySheet& sheet) {
        // The upload page is page 1 of the flow, and a page that has not been created counts as
        // not running.
        auto* upload = dynamic_cast<CSyncWizard2*>(sheet.GetFlow().GetPage(1));
        return upload && upload->IsRunning();
    }

    std::string folder;
    CScopedScriptedHost host;
    CSheepDoc doc;
};

TEST_F(SyncWizard, LogsInUploadsEveryAnimalAndFinishes) {
    auto served = Serve("/login");
    CTestWebService& service = *served;
    for (const char16_t* tattoo : {u"A1", u"B-REJECT", u"C1"}) Add(tattoo);
    ModalScript script({[&](wxDialog& dialog) {
        auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
        EXPECT_EQ(dialog.GetTitle(), "Dedov Wizard");
        auto* login = dynamic_cast<CSyncWizard1*>(sheet.GetFlow().GetActivePage());
        EXPECT_NE(login, nullptr);
        if (!login) return int(wxID_CANCEL);
        EXPECT_EQ(login->GetUserEdit()->GetValue(), "");
        EXPECT_EQ(login->GetPasswordEdit()->GetValue(), "");
        // Each missing field is asked for in turn; the service's refusal is shown; the page stays.
        sheet.PressNext();
        // With both fields empty the first Next asks for the username; with only the username the
        // second asks for the password; only the third Next reaches the service, which refuses
        // "refused".
        Type(login->GetUserEdit(), "refused");
        sheet.PressNext();
        Type(login->GetPasswordEdit(), "secret");
        sheet.PressNext();
        // The login is sent from the upload page; its refusal is shown and the login page is back.
        EXPECT_TRUE(PumpUntil([&] { return sheet.GetFlow().GetActivePage() == login && !IsRunning(sheet); }));
        EXPECT_EQ(Shown(), (std::vector<WString>{u"Please enter your username", u"Please enter your password",
                                                 u"Unknown user or password"}));
        // Clearing here means the later Shown() check sees only the upload's own boxes.
        host.Clear();

        // The password stays "secret" from before, and only the user changes to "ann".
        Type(login->GetUserEdit(), "ann");
        sheet.PressNext();
        auto* upload = dynamic_cast<CSyncWizard2*>(sheet.GetFlow().GetActivePage());
        EXPECT_NE(upload, nullptr);
        if (!upload) return int(wxID_CANCEL);
        // This status is read straight after Next, before any reply has been pumped.
        EXPECT_EQ(upload->GetStatus()->GetLabel(), "Connecting to server...");
        EXPECT_TRUE(PumpUntil([&] { return upload->GetStatus()->GetLabel() == "Synchronising complete"; }));
        EXPECT_FALSE(upload->IsRunning());
        EXPECT_FALSE(upload->GetProgress()->IsShown());
        const wxString lines = upload->GetLines()->GetValue();
        for (const char* line : {"A1: Stored A1", "B-REJECT: Rejected B-REJECT", "C1: Stored C1"})
            EXPECT_NE(lines.find(line), wxString::npos) << line << "\n" << lines;
        // A rejected animal gets a line and a box, while stored animals get only a line.
        EXPECT_EQ(Shown(), std::vector<WString>{u"Rejected B-REJECT"});
        EXPECT_TRUE(sheet.GetFinishButton()->IsEnabled());
        EXPECT_FALSE(sheet.GetBackButton()->IsEnabled());
        sheet.PressFinish();
        return int(wxID_OK);
    }});
    EXPECT_EQ(RunSyncWizard(nullptr, doc), ID_WIZFINISH);
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 5u);  // the refused login, the login, three animals
    EXPECT_EQ(requests[1].at("UserID"), "ann");
    // The last request, for the third animal, carries the session id that the service's login
    // reply gave.
    EXPECT_EQ(requests[4].at("query"), "SID=S-42");
}

TEST_F(SyncWizard, CancelStopsTheUploadAndASecondCancelCloses) {
    auto served = Serve("/login");
    CTestWebService& service = *served;
    for (const char16_t* tattoo : {u"A1", u"B-SLOW", u"C1"}) Add(tattoo);
    ModalScript script({[&](wxDialog& dialog) {
        auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
        CSyncWizard1* login = FillLogin(sheet);
        if (!login) return int(wxID_CANCEL);
        sheet.PressNext();
        auto* upload = dynamic_cast<CSyncWizard2*>(sheet.GetFlow().GetActivePage());
        EXPECT_NE(upload, nullptr);
        if (!upload) return int(wxID_CANCEL);
        EXPECT_TRUE(PumpUntil([&] { return upload->GetLines()->GetValue().Contains("A1: Stored A1"); }));
        // Next stays disabled while the upload runs.
        EXPECT_FALSE(sheet.GetNextButton()->IsEnabled());
        // The slow animal is on its way: Cancel ends it, and the wizard stays open.
        sheet.PressCancel();
        EXPECT_FALSE(sheet.GetFlow().IsEnded());
        EXPECT_TRUE(PumpUntil([&] {
            return upload->GetStatus()->GetLabel() ==
                   "Aborted upload. Please press Cancel again to close the dialog";
        }));
        EXPECT_TRUE(sheet.GetBackButton()->IsEnabled());
        EXPECT_TRUE(sheet.GetNextButton()->IsEnabled());
        sheet.PressCancel();
        EXPECT_TRUE(sheet.GetFlow().IsEnded());
        return int(wxID_CANCEL);
    }});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunSyncWizard(nullptr, doc), SHEET_CANCEL);
    // The slow animal's reply is not waited out: Cancel has to end it well within this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
    EXPECT_TRUE(host.Messages().empty());
    // The third animal was never sent.
    for (const auto& request : service.Requests())
        EXPECT_EQ(request.count("SheepXML") ? request.at("SheepXML").find("<Tattoo>C1</Tattoo>")
                                            : std::string::npos,
                  std::string::npos);
}

// A login answered with a page of an error, or accepted with no address for the animals: one short
// box, the login page back, and no animal sent.
TEST_F(SyncWizard, AnUnusableLoginReplyIsRefusedOnceBeforeAnyAnimal) {
    // Each case pairs a login path that gives an unusable reply with the start of the one box it
    // must produce.
    struct Case {
        const char* path;
        const char* shown;  // the start of the one box shown
    } cases[] = {
        {"/huge-error", "The server answered with an error (HTTP status 500). Its reply begins:\nInternal trouble: "},
        {"/no-address", "The breed society's server accepted the login but gave no usable address"},
    };
    auto served = Serve("/login");
    CTestWebService& service = *served;
    for (const char16_t* tattoo : {u"A1", u"B1", u"C1"}) Add(tattoo);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        host.Clear();
        // The service keeps requests from earlier cases, so only those made after this point are
        // counted.
        const size_t before = service.Requests().size();
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Settings", u"SheepSyncURL", W(service.Url(c.path)));
        ModalScript script({[&](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
            CSyncWizard1* login = FillLogin(sheet);
            if (!login) return int(wxID_CANCEL);
            sheet.PressNext();
            EXPECT_TRUE(PumpUntil([&] { return sheet.GetFlow().GetActivePage() == login && !IsRunning(sheet); }));
            sheet.PressCancel();
            return int(wxID_CANCEL);
        }});
        EXPECT_EQ(RunSyncWizard(nullptr, doc), SHEET_CANCEL);
        ASSERT_EQ(host.Messages().size(), 1u);
        const WString said = host.Messages()[0].text;
        // An rfind at position 0 that returns 0 means the text begins with the expected words.
        EXPECT_EQ(said.rfind(W(c.shown), 0), 0u) << WToUtf8(said);
        // The box stays under 1000 characters whatever the length of the server's reply.
        EXPECT_LT(said.size(), 1000u);
        const auto requests = service.Requests();
        // The login is the only request; no animal follows an unusable reply.
        ASSERT_EQ(requests.size() - before, 1u);  // the login alone
        EXPECT_EQ(requests.back().at("path"), c.path);
    }
}

// A login the server trickles (one byte each half second) leaves the window working, and Cancel
// ends it; a login address that is not https is refused before anything is sent.
TEST_F(SyncWizard, ATricklingLoginLeavesTheWindowFreeAndCancelEndsIt) {
    auto served = Serve("/trickle");
    CTestWebService& service = *served;
    Add(u"A1");
    ModalScript script({[&](wxDialog& dialog) {
        auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
        CSyncWizard1* login = FillLogin(sheet);
        if (!login) return int(wxID_CANCEL);
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Settings", u"SheepSyncURL",
                                     W("http" + service.Url("/login").substr(5)));
        sheet.PressNext();
        // The plain-http address is refused on the login page itself, with one box and no request
        // sent.
        EXPECT_EQ(sheet.GetFlow().GetActivePage(), login);
        EXPECT_EQ(host.Messages().size(), 1u);
        EXPECT_TRUE(!host.Messages().empty() &&
                    host.Messages()[0].text.find(u"does not use a secure connection") != WString::npos);
        EXPECT_TRUE(service.Requests().empty());
        host.Clear();

        // The address is restored to the trickling path, so this Next really connects.
        CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Settings", u"SheepSyncURL", W(service.Url("/trickle")));
        sheet.PressNext();
        auto* upload = dynamic_cast<CSyncWizard2*>(sheet.GetFlow().GetActivePage());
        EXPECT_NE(upload, nullptr);
        if (!upload) return int(wxID_CANCEL);
        // The window keeps answering while the login trickles in.
        EXPECT_TRUE(PumpUntil([&] { return service.Requests().size() == 1; }));
        EXPECT_TRUE(upload->IsRunning());
        EXPECT_EQ(upload->GetStatus()->GetLabel(), "Connecting to server...");
        // The click goes through the real button here, rather than through PressCancel as in the
        // other tests.
        ClickCancel(dialog);
        EXPECT_FALSE(sheet.GetFlow().IsEnded());
        EXPECT_TRUE(PumpUntil([&] {
            return upload->GetStatus()->GetLabel() ==
                   "Aborted upload. Please press Cancel again to close the dialog";
        }));
        EXPECT_FALSE(upload->IsRunning());
        // No animal was sent, so the page has no lines.
        EXPECT_EQ(upload->GetLines()->GetValue(), "");
        EXPECT_TRUE(sheet.GetBackButton()->IsEnabled());
        ClickCancel(dialog);
        EXPECT_TRUE(sheet.GetFlow().IsEnded());
        return int(wxID_CANCEL);
    }});
    EXPECT_EQ(RunSyncWizard(nullptr, doc), SHEET_CANCEL);
    EXPECT_TRUE(host.Messages().empty());
    const auto requests = service.Requests();
    // The refused http attempt sent nothing, so the one request is the trickled login.
    ASSERT_EQ(requests.size(), 1u);  // the login, and no animal
    EXPECT_EQ(requests[0].at("path"), "/trickle");
    // The password is the "pw" that FillLogin typed.
    EXPECT_EQ(requests[0].at("Pwd"), "pw");
}

}  // namespace

// A script calling the document over a bus of the test's own, as a script calls the running
// program: a failing call comes back as its error reply, and no box waits for a person.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "document/core/sheep_doc.h"
#include "platform/automation/dbus_server.h"
#include "platform/automation/errors.h"
#include "support/private_bus.h"
#include "support/scripted_host_fixture.h"

namespace {

constexpr const char* kTestName = "net.velmora.DedovDocumentTest";
constexpr int kOneSecond = 1000;

// Saves the way the program's window does: through the document's own save.
class CSavingFrame : public IDocumentFrame {
public:
    explicit CSavingFrame(CSheepDoc& doc) : m_doc(doc) {}
    WString GetPathName() const override { return {}; }
    bool IsFirstViewVisible() const override { return false; }
    void ShowFirstView(bool) override {}
    void ActivateFirstView() override {}
    bool SaveDocument(const WString& to) override { return m_doc.OnSaveDocument(WToUtf8(to)); }
    void CloseDocument() override {}
    IDispatch* CreateWindows() override { return nullptr; }
    bool RunAddressBrowser(long, WString*) override { return false; }

private:
    CSheepDoc& m_doc;
};

TEST(DocumentOverTheBus, AFailingCallIsAnErrorReplyAndShowsNoBox) {
    CScopedScriptedHost host;
    AfxSetAutomationAppInfo(u"Corvalen", u"");
    char tmpl[] = "/tmp/cvl-docbus-XXXXXX";
    const std::string folder = mkdtemp(tmpl);
    CPrivateBus bus;
    ASSERT_FALSE(bus.Address().empty());
    CSheepDoc doc;
    CSavingFrame frame(doc);
    doc.SetFrame(&frame);
    CDBusAutomationServer server;
    IDispatch* root = doc.GetIDispatch(true);
    std::string why;
    ASSERT_TRUE(server.Start(root, &why, bus.Address().c_str(), kTestName)) << why;
    root->Release();
    GDBusConnection* script = ConnectToBus(bus.Address());
    ASSERT_NE(script, nullptr);

    const std::string missing = folder + "/no such folder/flock.cvl";
    const struct {
        const char* member;
        guint16 flags;
        GVariant* value;
    } calls[] = {
        {"SaveAs", DISPATCH_METHOD, g_variant_new_string(missing.c_str())},
        {"XML", DISPATCH_PROPERTYPUT,
         g_variant_new_string("<?xml version=\"1.0\"?><!DOCTYPE Corvalen [<!ENTITY x \"y\">]>"
                              "<Corvalen xmlns=\"http://corvalen.example/Schemas/Corvalen\"/>")},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.member);
        CBusReply reply;
        // No person answers: a call that waited for one would have no reply within the second.
        InvokeOnBus(script, kTestName, CDBusAutomationServer::kRootPath, call.member, call.flags,
                    BusArgs({call.value}), reply, kOneSecond);
        EXPECT_EQ(reply.error, "net.velmora.Dedov.Error.E80004005") << reply.message;
        EXPECT_EQ(reply.message.find("Description=\n"), std::string::npos) << reply.message;
        EXPECT_NE(reply.message.find("Source=Corvalen"), std::string::npos) << reply.message;
        EXPECT_TRUE(host.Messages().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(missing));

    g_object_unref(script);
    server.Stop();
    doc.SetFrame(nullptr);
    std::filesystem::remove_all(folder);
    AfxSetAutomationAppInfo(u"", u"");
}

}  // namespace

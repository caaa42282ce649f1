#include "platform/automation/dbus_server.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "automation_sample.h"
#include "support/private_bus.h"
#include "support/scripted_host_fixture.h"

namespace {

constexpr const char* kTestName = "net.velmora.DedovTest";

// A bus of the test's own: a dbus-daemon that the fixture starts and stops.
class DBusServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus_ = std::make_unique<CPrivateBus>();
        address_ = bus_->Address();
        ASSERT_FALSE(address_.empty());

        items_ = CRefPtr<CSampleItems>::Adopt(new CSampleItems);
        for (const char16_t* name : {u"First", u"Second"}) {
            CRefPtr<CSample> sample = CRefPtr<CSample>::Adopt(new CSample(name));
            items_->Add(sample.Get());
        }
        IDispatch* root = items_->GetIDispatch(true);
        std::string why;
        ASSERT_TRUE(server_.Start(root, &why, address_.c_str(), kTestName)) << why;
        root->Release();
        server_.SetLastClientGoneHandler([this] { ++lastClientGone_; });
        client_ = Connect();
    }
    void TearDown() override {
        if (client_) g_object_unref(client_);
        server_.Stop();
        bus_.reset();
    }

    GDBusConnection* Connect() { return ConnectToBus(address_); }

    using Reply = CBusReply;

    // One call from the client; the server answers on this thread while the call waits.
    void Call(const std::string& path, const char* method, GVariant* params, Reply& reply,
              GDBusConnection* via = nullptr) {
        CallOnBus(via ? via : client_, kTestName, path, method, params, reply);
    }

    // Invoke by name; the result's value (the v unwrapped), or null with the error kept.
    GVariant* ByName(const std::string& path, const char* name, guint16 flags, GVariant* args, Reply& reply,
                     GDBusConnection* via = nullptr) {
        return InvokeOnBus(via ? via : client_, kTestName, path, name, flags, args, reply);
    }

    static GVariant* Args(std::initializer_list<GVariant*> values) { return BusArgs(values); }

    // Lets the bus's notices reach the server.
    void Settle() {
        for (int i = 0; i < 50; ++i) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            g_usleep(2000);
        }
    }

    std::unique_ptr<CPrivateBus> bus_;
    std::string address_;
    CRefPtr<CSampleItems> items_;
    CDBusAutomationServer server_;
    GDBusConnection* client_ = nullptr;
    int lastClientGone_ = 0;
};

const std::string kRoot = CDBusAutomationServer::kRootPath;

TEST_F(DBusServerTest, CallsGoThroughTheDispatchTableByIdOrName) {
    Reply ids;
    const char* names[] = {"Count", "item", nullptr};
    Call(kRoot, "GetIDsOfNames", g_variant_new("(^as)", names), ids);
    ASSERT_NE(ids.value, nullptr) << ids.message;
    gint32 count = 0, item = 0;
    GVariantIter* iter = nullptr;
    g_variant_get(ids.value, "(ai)", &iter);
    ASSERT_TRUE(g_variant_iter_next(iter, "i", &count));
    ASSERT_TRUE(g_variant_iter_next(iter, "i", &item));
    g_variant_iter_free(iter);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(item, 2);

    Reply counted;
    Call(kRoot, "Invoke", g_variant_new("(iq@av)", count, guint16(DISPATCH_PROPERTYGET), Args({})), counted);
    ASSERT_NE(counted.value, nullptr) << counted.message;
    GVariant* value = nullptr;
    g_variant_get(counted.value, "(v)", &value);
    EXPECT_EQ(g_variant_get_int32(value), 2);
    g_variant_unref(value);

    // Objects come back as paths; the same object as the same path.
    Reply first, again;
    ASSERT_NE(ByName(kRoot, "Item", DISPATCH_METHOD, Args({g_variant_new_int16(1)}), first), nullptr);
    ASSERT_NE(ByName(kRoot, "Item", DISPATCH_METHOD, Args({g_variant_new_int32(1)}), again), nullptr);
    const std::string path = g_variant_get_string(first.value, nullptr);
    EXPECT_EQ(std::string(g_variant_get_type_string(first.value)), "o");
    EXPECT_EQ(path, g_variant_get_string(again.value, nullptr));

    Reply name;
    ASSERT_NE(ByName(path, "Name", DISPATCH_PROPERTYGET, nullptr, name), nullptr) << name.message;
    EXPECT_STREQ(g_variant_get_string(name.value, nullptr), "Second");
    Reply put;
    ByName(path, "Name", DISPATCH_PROPERTYPUT, Args({g_variant_new_string("Ram 7")}), put);
    EXPECT_EQ(put.error, "") << put.message;
    VARIANT index = COleVariant(SHORT(1));
    COleDispatchDriver second(items_->Item(index));
    EXPECT_EQ(BstrToW(second.Get(u"Name").bstrVal), u"Ram 7");
    // A method without a result answers an empty array.
    Reply none;
    ASSERT_NE(ByName(path, "Fail", DISPATCH_METHOD, Args({g_variant_new_int32(99)}), none), nullptr);
    EXPECT_EQ(std::string(g_variant_get_type_string(none.value)), "av");
}

TEST_F(DBusServerTest, FailuresCarryTheStatusSourceDescriptionAndHelpContext) {
    const struct {
        const char* name;
        GVariant* args;
        const char* error;
        const char* says;
    } cases[] = {
        {"Fail", Args({g_variant_new_int32(kFailOwnStatus)}), "net.velmora.Dedov.Error.E80070057",
         "HRESULT=0x80070057"},
        {"Fail", Args({g_variant_new_int32(kFailBounds)}), "net.velmora.Dedov.Error.E80040205",
         "HelpContext=196718"},
        {"Fail", Args({g_variant_new_int32(kFailOleNotImpl)}), "net.velmora.Dedov.Error.E80004001", "Code=0"},
        {"Bleat", nullptr, "net.velmora.Dedov.Error.E80020006", "HRESULT=0x80020006"},
        {"Describe", Args({g_variant_new_string("many")}), "net.velmora.Dedov.Error.E80020005", ""},
        {"Name", Args({g_variant_new_object_path("/no/such/object")}), "net.velmora.Dedov.Error.E80020005", ""},
        // An array of arrays arrives as an array of values and is refused by type, not for memory.
        {"Name", Args({g_variant_new_parsed("[['a', 'b'], ['c']]")}), "net.velmora.Dedov.Error.E80020005", ""},
    };
    Reply item;
    ASSERT_NE(ByName(kRoot, "Item", DISPATCH_METHOD, Args({g_variant_new_int16(0)}), item), nullptr);
    const std::string sample = g_variant_get_string(item.value, nullptr);
    for (const auto& c : cases) {
        Reply reply;
        EXPECT_EQ(ByName(sample, c.name, c.name == std::string("Name") ? DISPATCH_PROPERTYPUT : DISPATCH_METHOD,
                         c.args, reply),
                  nullptr)
            << c.name;
        EXPECT_EQ(reply.error, c.error) << c.name << ": " << reply.message;
        EXPECT_NE(reply.message.find(c.says), std::string::npos) << reply.message;
    }
}

// While the program is busy, the calls its filter names are refused at once with the busy error;
// the others run.
TEST_F(DBusServerTest, TheBusyFilterRefusesItsCallsAtOnce) {
    Reply item;
    ASSERT_NE(ByName(kRoot, "Item", DISPATCH_METHOD, Args({g_variant_new_int16(0)}), item), nullptr);
    const std::string sample = g_variant_get_string(item.value, nullptr);
    bool busy = true;
    int asked = 0;
    DISPID refused = DISPID_UNKNOWN;
    server_.SetBusyFilter([&](IDispatch* object, DISPID member, WORD flags) {
        ++asked;
        EXPECT_NE(object, nullptr);
        return busy && member == refused && (flags & DISPATCH_PROPERTYPUT) != 0;
    });
    VARIANT index = COleVariant(SHORT(0));
    COleDispatchDriver first(items_->Item(index));
    refused = first.GetIDOfName(u"Name");

    Reply put, get;
    ByName(sample, "Name", DISPATCH_PROPERTYPUT, Args({g_variant_new_string("Ram 7")}), put);
    EXPECT_EQ(put.error, "net.velmora.Dedov.Error.E8001010A") << put.message;
    EXPECT_NE(put.message.find("again later"), std::string::npos) << put.message;
    ASSERT_NE(ByName(sample, "Name", DISPATCH_PROPERTYGET, nullptr, get), nullptr) << get.message;
    EXPECT_STREQ(g_variant_get_string(get.value, nullptr), "First");

    busy = false;
    Reply later;
    ByName(sample, "Name", DISPATCH_PROPERTYPUT, Args({g_variant_new_string("Ram 7")}), later);
    EXPECT_EQ(later.error, "") << later.message;
    EXPECT_EQ(BstrToW(first.Get(u"Name").bstrVal), u"Ram 7");
    EXPECT_EQ(asked, 3);
}

// Nobody may be there to answer a box while a script waits: a call shows none, and the error box
// it would have shown comes back as its error reply. Called in-process, the boxes show as ever.
TEST_F(DBusServerTest, ACallShowsNoBoxAndItsErrorBoxIsItsErrorReply) {
    CScopedScriptedHost host;  // an unscripted question fails the test
    Reply item;
    ASSERT_NE(ByName(kRoot, "Item", DISPATCH_METHOD, Args({g_variant_new_int16(0)}), item), nullptr);
    const std::string sample = g_variant_get_string(item.value, nullptr);
    const std::string description = "Description=" + WToUtf8(kSampleBoxText) + "\n";
    const struct {
        LONG how;
        const char* error;  // empty: the call succeeds
    } cases[] = {
        {kFailShowsBox, "net.velmora.Dedov.Error.E80004005"},  // a failure shown as success is E_FAIL
        {kFailBoxAndE_FAIL, "net.velmora.Dedov.Error.E80004005"},
        // A failure whose box was only a warning still says why.
        {kFailWarningAndE_FAIL, "net.velmora.Dedov.Error.E80004005"},
        {kFailNone, ""},
    };
    for (const auto& c : cases) {
        Reply reply;
        ByName(sample, "Fail", DISPATCH_METHOD, Args({g_variant_new_int32(c.how)}), reply);
        EXPECT_EQ(reply.error, c.error) << c.how << ": " << reply.message;
        if (*c.error) {
            EXPECT_NE(reply.message.find(description), std::string::npos) << reply.message;
        }
    }
    EXPECT_TRUE(host.Messages().empty());
    // The question took its default button.
    VARIANT index = COleVariant(SHORT(0));
    COleDispatchDriver first(items_->Item(index));
    EXPECT_EQ(first.Get(u"Count").lVal, IDNO);

    // The same call from within the program shows its box.
    EXPECT_THROW(first.Call(u"Fail", {COleVariant(LONG(kFailBoxAndE_FAIL))}), COleDispatchException);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, kSampleBoxText);
}

TEST_F(DBusServerTest, ObjectsLiveAsLongAsSomeCallerHoldsThem) {
    Reply item;
    ASSERT_NE(ByName(kRoot, "Item", DISPATCH_METHOD, Args({g_variant_new_int16(0)}), item), nullptr);
    const std::string path = g_variant_get_string(item.value, nullptr);
    EXPECT_EQ(server_.GetObjectCount(), 1u);
    EXPECT_EQ(server_.GetClientCount(), 1u);

    // Another caller reaches the same object by its path without holding it.
    GDBusConnection* other = Connect();
    Reply seen;
    ASSERT_NE(ByName(path, "Name", DISPATCH_PROPERTYGET, nullptr, seen, other), nullptr);
    Reply released, gone;
    Call(path, "Release", nullptr, released);
    EXPECT_EQ(server_.GetObjectCount(), 0u);
    EXPECT_EQ(ByName(path, "Name", DISPATCH_PROPERTYGET, nullptr, gone, other), nullptr);
    EXPECT_EQ(gone.error.rfind("org.freedesktop.DBus.Error.Unknown", 0), 0u) << gone.error;

    // A caller that leaves gives back everything it held; the last one to go is reported once.
    Reply held;
    ASSERT_NE(ByName(kRoot, "Item", DISPATCH_METHOD, Args({g_variant_new_int16(1)}), held, other), nullptr);
    EXPECT_EQ(server_.GetClientCount(), 2u);
    g_dbus_connection_close_sync(other, nullptr, nullptr);
    g_object_unref(other);
    Settle();
    EXPECT_EQ(server_.GetObjectCount(), 0u);
    EXPECT_EQ(server_.GetClientCount(), 1u);
    EXPECT_EQ(lastClientGone_, 0);
    Reply letGo;
    Call(kRoot, "Release", nullptr, letGo);
    EXPECT_EQ(server_.GetClientCount(), 0u);
    EXPECT_EQ(lastClientGone_, 1);
}

TEST_F(DBusServerTest, TheFirstProgramKeepsTheName) {
    CDBusAutomationServer second;
    std::string why;
    IDispatch* root = items_->GetIDispatch(true);
    EXPECT_FALSE(second.Start(root, &why, address_.c_str(), kTestName));
    root->Release();
    EXPECT_NE(why.find(kTestName), std::string::npos) << why;
    EXPECT_FALSE(second.IsRunning());
    Reply count;
    EXPECT_NE(ByName(kRoot, "Count", DISPATCH_PROPERTYGET, nullptr, count), nullptr);
}

}  // namespace

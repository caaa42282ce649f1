// A D-Bus bus of the test's own: a dbus-daemon started for the fixture and stopped with it.
#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

class CPrivateBus {
public:
    CPrivateBus() {
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address", nullptr};
        GError* err = nullptr;
        m_daemon = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_PIPE, &err);
        EXPECT_NE(m_daemon, nullptr) << (err ? err->message : "");
        if (!m_daemon) return;
        GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(m_daemon));
        gchar* line = g_data_input_stream_read_line(out, nullptr, nullptr, &err);
        g_object_unref(out);
        EXPECT_NE(line, nullptr);
        if (line) m_address = line;
        g_free(line);
    }
    ~CPrivateBus() {
        if (!m_daemon) return;
        g_subprocess_force_exit(m_daemon);
        g_subprocess_wait(m_daemon, nullptr, nullptr);
        g_object_unref(m_daemon);
    }
    CPrivateBus(const CPrivateBus&) = delete;
    CPrivateBus& operator=(const CPrivateBus&) = delete;

    // Empty when the daemon did not start.
    const std::string& Address() const { return m_address; }

private:
    GSubprocess* m_daemon = nullptr;
    std::string m_address;
};

// The script's side: a connection to the bus at address, or null (a test failure) when none.
inline GDBusConnection* ConnectToBus(const std::string& address) {
    GError* err = nullptr;
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &err);
    EXPECT_NE(c, nullptr) << (err ? err->message : "");
    if (err) g_error_free(err);
    return c;
}

// A reply to a call on the automation interface.
struct CBusReply {
    GVariant* value = nullptr;
    std::string error;  // the D-Bus error name, empty on success
    std::string message;
    ~CBusReply() {
        if (value) g_variant_unref(value);
    }
};

// One call on the program's automation interface (net.velmora.Dedov.Dispatch); a server on this
// thread answers while the call waits. A call that has no answer within timeoutMs fails with
// org.freedesktop.DBus.Error.NoReply.
inline void CallOnBus(GDBusConnection* via, const char* busName, const std::string& path, const char* method,
                      GVariant* params, CBusReply& reply, int timeoutMs = 5000) {
    struct Pending {
        CBusReply* reply;
        bool done = false;
    } pending{&reply};
    g_dbus_connection_call(
        via, busName, path.c_str(), "net.velmora.Dedov.Dispatch", method, params, nullptr,
        G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* p = static_cast<Pending*>(data);
            GError* err = nullptr;
            p->reply->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &err);
            if (err) {
                gchar* name = g_dbus_error_get_remote_error(err);
                p->reply->error = name ? name : "?";
                g_free(name);
                g_dbus_error_strip_remote_error(err);
                p->reply->message = err->message;
                g_error_free(err);
            }
            p->done = true;
        },
        &pending);
    while (!pending.done) g_main_context_iteration(nullptr, TRUE);
}

// An av of the values (floating references, taken over).
inline GVariant* BusArgs(std::initializer_list<GVariant*> values) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("av"));
    for (GVariant* v : values) g_variant_builder_add(&b, "v", v);
    return g_variant_builder_end(&b);
}

// InvokeByName; the result's value (the v unwrapped), or null with the error kept in reply.
inline GVariant* InvokeOnBus(GDBusConnection* via, const char* busName, const std::string& path, const char* name,
                             guint16 flags, GVariant* args, CBusReply& reply, int timeoutMs = 5000) {
    if (!args) args = g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0);
    CallOnBus(via, busName, path, "InvokeByName", g_variant_new("(sq@av)", name, flags, args), reply, timeoutMs);
    if (!reply.value) return nullptr;
    GVariant* inner = nullptr;
    g_variant_get(reply.value, "(v)", &inner);
    g_variant_unref(reply.value);
    reply.value = inner;
    return inner;
}

// A desktop notification service (org.freedesktop.Notifications) of the test's own, on a private
// bus and on the test's thread: it records what it is asked, answers Notify at once or only when the
// test says, and sends the click (ActionInvoked) that a user's click on a notice makes.
#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/private_bus.h"

class CNotificationService {
public:
    struct Notice {
        uint32_t id;
        std::string summary;
        std::string body;
        bool closed = false;
    };

    // Owns the service's name on the bus at address; Ready() once the bus gave it.
    explicit CNotificationService(const std::string& address) {
        m_bus = ConnectToBus(address);
        if (!m_bus) return;
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        static const GDBusInterfaceVTable vtable{&CNotificationService::OnCall, nullptr, nullptr, {}};
        m_object = g_dbus_connection_register_object(m_bus, kPath, node->interfaces[0], &vtable, this, nullptr,
                                                     nullptr);
        g_dbus_node_info_unref(node);
        m_owner = g_bus_own_name_on_connection(
            m_bus, kName, G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, gpointer self) { static_cast<CNotificationService*>(self)->m_ready = true; },
            nullptr, this, nullptr);
    }
    ~CNotificationService() {
        for (GDBusMethodInvocation* held : m_held) g_object_unref(held);
        if (m_owner) g_bus_unown_name(m_owner);
        if (m_object) g_dbus_connection_unregister_object(m_bus, m_object);
        if (m_bus) g_object_unref(m_bus);
    }
    CNotificationService(const CNotificationService&) = delete;
    CNotificationService& operator=(const CNotificationService&) = delete;

    bool Ready() const { return m_ready; }
    // A slow service: Notify is answered only by Release().
    void HoldReplies(bool hold) { m_hold = hold; }
    size_t Held() const { return m_held.size(); }
    void Release() {
        for (GDBusMethodInvocation* held : m_held) Answer(held);
        m_held.clear();
    }
    const std::vector<Notice>& Notices() const { return m_notices; }
    // The user clicks the notice: the service says so and takes the notice down.
    void Click(uint32_t id) {
        Emit("ActionInvoked", g_variant_new("(us)", id, "default"));
        Close(id, 2);
    }

private:
    static constexpr const char* kName = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kIntrospection =
        "<node><interface name='org.freedesktop.Notifications'>"
        "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
        "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
        "<arg type='u' direction='out'/></method>"
        "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
        "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
        "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
        "</interface></node>";

    static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<CNotificationService*>(data);
        if (g_strcmp0(method, "Notify") == 0) {
            const gchar *summary = nullptr, *body = nullptr;
            g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", nullptr, nullptr, nullptr, &summary, &body, nullptr,
                          nullptr, nullptr);
            self->m_notices.push_back({uint32_t(self->m_notices.size() + 1), summary, body});
            if (self->m_hold)
                self->m_held.push_back(G_DBUS_METHOD_INVOCATION(g_object_ref(invocation)));
            else
                self->Answer(invocation);
            return;
        }
        guint32 id = 0;
        g_variant_get(parameters, "(u)", &id);
        self->Close(id, 3);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    // Notify calls are answered in the order they came: the n-th answer names the n-th notice.
    void Answer(GDBusMethodInvocation* invocation) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", uint32_t(++m_answered)));
    }
    void Close(uint32_t id, uint32_t reason) {
        if (id == 0 || id > m_notices.size() || m_notices[id - 1].closed) return;
        m_notices[id - 1].closed = true;
        Emit("NotificationClosed", g_variant_new("(uu)", id, reason));
    }
    void Emit(const char* signal, GVariant* args) {
        g_dbus_connection_emit_signal(m_bus, nullptr, kPath, kName, signal, args, nullptr);
    }

    GDBusConnection* m_bus = nullptr;
    guint m_object = 0;
    guint m_owner = 0;
    bool m_ready = false;
    bool m_hold = false;
    size_t m_answered = 0;
    std::vector<GDBusMethodInvocation*> m_held;
    std::vector<Notice> m_notices;
};

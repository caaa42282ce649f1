#include <gio/gio.h>
#include <wx/app.h>
#include <wx/notifmsg.h>
// Needs the base class that <wx/notifmsg.h> declares.
#include <wx/generic/notifmsg.h>

#include "document/core/ui/wx_strings.h"
#include "shell/reader_tray.h"

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

}  // namespace

// Shared with the answers and signals still on their way, which may arrive after the notifier went.
struct CBusReaderNotifier::CState {
    GDBusConnection* bus = nullptr;
    guint subscription = 0;
    bool alive = true;
    uint64_t shown = 0;  // the newest Show
    uint32_t id = 0;     // the service's number for it, 0 until it answered or once it is gone
    std::function<void()> click;

    void CloseOnService(uint32_t notice) const {
        g_dbus_connection_call(bus, kService, kPath, kService, "CloseNotification", g_variant_new("(u)", notice),
                               nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
    }
    void Close() {
        if (id != 0) CloseOnService(id);
        id = 0;
        click = nullptr;
    }
};

namespace {

void OnServiceSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member,
                     GVariant* parameters, gpointer data) {
    auto& state = **static_cast<std::shared_ptr<CBusReaderNotifier::CState>*>(data);
    guint32 notice = 0;
    if (g_strcmp0(member, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        const gchar* action = nullptr;
        g_variant_get(parameters, "(u&s)", &notice, &action);
        if (!state.alive || notice == 0 || notice != state.id) return;
        // The click takes the notice down; what it does runs once this signal is through.
        std::function<void()> click = std::move(state.click);
        state.id = 0;
        if (click && wxTheApp) wxTheApp->CallAfter(click);
    } else if (g_strcmp0(member, "NotificationClosed") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        guint32 reason = 0;
        g_variant_get(parameters, "(uu)", &notice, &reason);
        if (notice != 0 && notice == state.id) {
            state.id = 0;
            state.click = nullptr;
        }
    }
}

// One Notify on its way: which Show it was for.
struct CPendingNotice {
    std::shared_ptr<CBusReaderNotifier::CState> state;
    uint64_t shown;
};

}  // namespace

CBusReaderNotifier::CBusReaderNotifier(GDBusConnection* bus) : m_state(std::make_shared<CState>()) {
    m_state->bus = G_DBUS_CONNECTION(g_object_ref(bus));
    m_state->subscription = g_dbus_connection_signal_subscribe(
        bus, nullptr, kService, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &OnServiceSignal,
        new std::shared_ptr<CState>(m_state),
        [](gpointer data) { delete static_cast<std::shared_ptr<CState>*>(data); });
}

CBusReaderNotifier::~CBusReaderNotifier() {
    m_state->alive = false;
    m_state->Close();
    g_dbus_connection_signal_unsubscribe(m_state->bus, m_state->subscription);
    GDBusConnection* bus = m_state->bus;
    // The state goes with the last answer on its way; the connection with it.
    m_state.reset();
    g_object_unref(bus);
}

void CBusReaderNotifier::Show(const WString& title, const WString& text, std::function<void()> onClick) {
    // One notice at a time, as the tray had one balloon.
    m_state->Close();
    m_state->click = std::move(onClick);
    const uint64_t shown = ++m_state->shown;
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", "Open");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    GVariant* args = g_variant_new("(susssasa{sv}i)", "Corvalen", 0u, "dialog-information", WToUtf8(title).c_str(),
                                   WToUtf8(text).c_str(), &actions, &hints, kReaderNoticeMilliseconds);
    g_dbus_connection_call(
        m_state->bus, kService, kPath, kService, "Notify", args, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<CPendingNotice> pending(static_cast<CPendingNotice*>(data));
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            if (!reply) return;
            guint32 notice = 0;
            g_variant_get(reply, "(u)", &notice);
            g_variant_unref(reply);
            CState& state = *pending->state;
            // A newer notice came meanwhile, or the notifier went: this one comes down at once.
            if (state.alive && pending->shown == state.shown)
                state.id = notice;
            else if (notice != 0)
                state.CloseOnService(notice);
        },
        new CPendingNotice{m_state, shown});
}

bool CBusReaderNotifier::ServiceOn(GDBusConnection* bus) {
    auto ask = [bus](const char* method, GVariant* args) {
        return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", method, args, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                           2000, nullptr, nullptr);
    };
    bool found = false;
    if (GVariant* owned = ask("NameHasOwner", g_variant_new("(s)", kService))) {
        gboolean has = FALSE;
        g_variant_get(owned, "(b)", &has);
        found = has;
        g_variant_unref(owned);
    }
    if (found) return true;
    if (GVariant* startable = ask("ListActivatableNames", nullptr)) {
        GVariantIter* names = nullptr;
        g_variant_get(startable, "(as)", &names);
        const gchar* name = nullptr;
        while (!found && g_variant_iter_loop(names, "&s", &name)) found = g_strcmp0(name, kService) == 0;
        g_variant_iter_free(names);
        g_variant_unref(startable);
    }
    return found;
}

CGenericReaderNotifier::CGenericReaderNotifier(wxWindow* parent) : m_parent(parent) {
    m_dismissal.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Close(); });
}

CGenericReaderNotifier::~CGenericReaderNotifier() {
    m_dismissal.Stop();
}

void CGenericReaderNotifier::Show(const WString& title, const WString& text, std::function<void()> onClick) {
    // Only the newest is on the screen: an older one would stay there with its click gone.
    Close();
    m_current = std::make_unique<wxGenericNotificationMessage>(ToWx(title), ToWx(text), m_parent);
    m_current->Bind(wxEVT_NOTIFICATION_MESSAGE_CLICK, [this, fn = std::move(onClick)](wxCommandEvent&) {
        // The click takes the notice down. What it does runs once the notice is through with the
        // click: a dialog it opens lets the next tag's notice replace this one.
        m_dismissal.Stop();
        if (fn) wxTheApp->CallAfter(fn);
    });
    // wx's own timeout is a few seconds: the notice's time is kept here.
    m_current->Show(wxNotificationMessageBase::Timeout_Never);
    m_dismissal.StartOnce(kReaderNoticeMilliseconds);
}

void CGenericReaderNotifier::Close() {
    m_dismissal.Stop();
    if (m_current) m_current->Close();
}

std::unique_ptr<IReaderNotifier> CreateDesktopNotifier(wxWindow* parent) {
    // The bus itself answers at once; the service is never waited for.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    std::unique_ptr<IReaderNotifier> notifier;
    if (bus && CBusReaderNotifier::ServiceOn(bus))
        notifier = std::make_unique<CBusReaderNotifier>(bus);
    else
        notifier = std::make_unique<CGenericReaderNotifier>(parent);
    if (bus) g_object_unref(bus);
    return notifier;
}

#include <libnotify/notify.h>
#include <wx/app.h>
#include <wx/notifmsg.h>
// Needs the base class that <wx/notifmsg.h> declares.
#include <wx/generic/notifmsg.h>

#include "document/core/ui/wx_strings.h"
#include "shell/reader_tray.h"

namespace {

class CLibNotifyNotifier : public IReaderNotifier {
public:
    ~CLibNotifyNotifier() override { Close(); }

    void Show(const WString& title, const WString& text, std::function<void()> onClick) override {
        // One notification at a time, as the tray had one balloon.
        Close();
        m_current =
            notify_notification_new(WToUtf8(title).c_str(), WToUtf8(text).c_str(), "dialog-information");
        if (!m_current) return;
        notify_notification_set_timeout(m_current, kReaderNoticeMilliseconds);
        auto* click = new std::function<void()>(std::move(onClick));
        notify_notification_add_action(
            m_current, "default", "Open",
            [](NotifyNotification*, char*, gpointer data) {
                // A copy runs once libnotify is through with the click: a dialog it opens lets the
                // next tag's notice release this one, and this action with it.
                const auto& fn = *static_cast<std::function<void()>*>(data);
                if (fn) wxTheApp->CallAfter(fn);
            },
            click, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        notify_notification_show(m_current, nullptr);
    }

private:
    void Close() {
        if (!m_current) return;
        notify_notification_close(m_current, nullptr);
        g_object_unref(m_current);
        m_current = nullptr;
    }
    NotifyNotification* m_current = nullptr;
};

// A notification service answers on the session bus.
bool HasNotificationService() {
    if (!notify_is_initted() && !notify_init("Corvalen")) return false;
    char *name = nullptr, *vendor = nullptr, *version = nullptr, *spec = nullptr;
    const bool found = notify_get_server_info(&name, &vendor, &version, &spec);
    g_free(name);
    g_free(vendor);
    g_free(version);
    g_free(spec);
    return found;
}

}  // namespace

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
    if (HasNotificationService()) return std::make_unique<CLibNotifyNotifier>();
    return std::make_unique<CGenericReaderNotifier>(parent);
}

// The reader's face in the main window: the tray icon with its Auto Scan menu, the notification of
// every scanned tag and what a click on it does, and the Auto Scan command.
#pragma once

#include <wx/docview.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "document/core/reader_manager.h"
#include "platform/text.h"

class CMainFrame;
class wxGenericNotificationMessage;
class wxTaskBarIcon;

// Shows a notification; onClick runs on the user-interface thread when the user clicks it.
class IReaderNotifier {
public:
    virtual ~IReaderNotifier() = default;
    virtual void Show(const WString& title, const WString& text, std::function<void()> onClick) = 0;
};

// How long a tag's notice stays up when it is neither clicked nor followed by the next tag's: time
// enough to reach the mouse from the reader.
constexpr int kReaderNoticeMilliseconds = 10000;

// The desktop's notification service where one runs on the session bus, else wx's generic notification.
std::unique_ptr<IReaderNotifier> CreateDesktopNotifier(wxWindow* parent);

typedef struct _GDBusConnection GDBusConnection;

// The desktop's notification service (org.freedesktop.Notifications) on a bus: only the newest
// notice up, a click coming back as the service's ActionInvoked. Every call to the service is sent
// without waiting for its answer: a slow service never holds the window.
class CBusReaderNotifier : public IReaderNotifier {
public:
    explicit CBusReaderNotifier(GDBusConnection* bus);
    ~CBusReaderNotifier() override;
    CBusReaderNotifier(const CBusReaderNotifier&) = delete;
    CBusReaderNotifier& operator=(const CBusReaderNotifier&) = delete;
    void Show(const WString& title, const WString& text, std::function<void()> onClick) override;
    // Whether the bus has the service running, or can start it (asks the bus, not the service).
    static bool ServiceOn(GDBusConnection* bus);

    struct CState;

private:
    std::shared_ptr<CState> m_state;
};

// wx's generic notification: a window of the program's own, only the newest on the screen, up until
// it is clicked, the next one comes or kReaderNoticeMilliseconds have passed.
class CGenericReaderNotifier : public IReaderNotifier {
public:
    explicit CGenericReaderNotifier(wxWindow* parent);
    ~CGenericReaderNotifier() override;
    void Show(const WString& title, const WString& text, std::function<void()> onClick) override;
    // What takes the notice down when nothing else did.
    wxTimer& GetDismissal() { return m_dismissal; }

private:
    void Close();

    wxWindow* m_parent;
    std::unique_ptr<wxGenericNotificationMessage> m_current;
    wxTimer m_dismissal;
};

class CReaderTray : public IReaderFrame {
public:
    CReaderTray(CMainFrame& frame, CEIDReaderManager& manager);
    ~CReaderTray() override;
    CReaderTray(const CReaderTray&) = delete;
    CReaderTray& operator=(const CReaderTray&) = delete;

    void ShowTrayIcon(bool show) override;
    void SetTrayIconState(bool scanning) override;
    void OnTagScanned(uint64_t eid) override;
    void ShowReaderOptions() override;

    // The Auto Scan IDs command: switches the scan and stores the new state as the user's setting.
    void ToggleAutoScan();

    void SetNotifier(std::unique_ptr<IReaderNotifier> notifier) { m_notifier = std::move(notifier); }
    // Where ShowReaderOptions goes (the options sheet with the reader page); none: nothing happens.
    void SetOptionsHandler(std::function<void()> handler) { m_showOptions = std::move(handler); }

    bool IsIconShown() const { return m_bIconShown; }
    bool IsIconScanning() const { return m_bScanning; }
    uint64_t GetLastScannedEid() const { return m_nLastEid; }
    const WString& GetLastIdentity() const { return m_strIdentity; }

    // The click on the notification of a tag read for `doc` (null: none was active). Under a modal
    // dialog it is kept, the newest only, and done once the dialog is gone.
    void OnNotificationClick(wxDocument* doc, uint64_t eid);
    bool HasWaitingClick() const { return m_waitingClick.has_value(); }

private:
    wxDocument* ActiveDocument() const;
    bool IsOpen(wxDocument* doc) const;
    void UpdateIcon();

    CMainFrame& m_frame;
    CEIDReaderManager& m_manager;
    std::unique_ptr<wxTaskBarIcon> m_icon;
    std::unique_ptr<IReaderNotifier> m_notifier;
    std::function<void()> m_showOptions;
    bool m_bIconShown = false;
    bool m_bScanning = false;
    uint64_t m_nLastEid = 0;
    WString m_strIdentity;
    struct CWaitingClick {
        wxDocument* doc;
        uint64_t eid;
    };
    std::optional<CWaitingClick> m_waitingClick;
    wxTimer m_clickWait;  // looks whether the dialog the click waits for has gone
    // A notice's click is run later, from the event queue: it finds the tray still there through this.
    std::shared_ptr<bool> m_life = std::make_shared<bool>(true);
};

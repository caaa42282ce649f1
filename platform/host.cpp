/*
 * Routes message boxes, status-bar progress and the wait cursor from code without windows to a
 * replaceable host. The base host keeps the progress and wait-cursor state and calls protected
 * hooks for the display. A process-wide atomic pointer selects the installed host; without one, a
 * lazily built default writes each box to stderr and answers it with its default button.
 * CvlShowMessage fills in text and help id first. It then hands the box to the host or, inside a
 * script call scope on this thread, answers with the default button and records the box.
 */
#include "platform/host.h"

#include <atomic>
#include <cstdio>
#include <mutex>

std::vector<int> CvlMessageButtons(unsigned type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {IDOK, IDCANCEL};
        case MB_YESNOCANCEL:
            return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO:
            return {IDYES, IDNO};
        default:
            return {IDOK};
    }
}

int CvlDefaultButton(unsigned type) {
    std::vector<int> buttons = CvlMessageButtons(type);
    // The default-button flag counts from 0: MB_YESNO | MB_DEFBUTTON2 gives index 1, which is
    // IDNO. A flag past the last button, as in MB_OK | MB_DEFBUTTON3, falls back to the first
    // button.
    size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons[0];
}

bool CvlIsQuestion(unsigned type) {
    return CvlMessageButtons(type).size() > 1;
}

CCvlHost::CCvlHost() : m_uiThread(std::this_thread::get_id()) {}

CCvlHost::~CCvlHost() = default;

bool CCvlHost::BeginProgress(unsigned titleId, int range) {
    return BeginProgressText(LoadCvlString(titleId), range);
}

bool CCvlHost::BeginProgressText(const WString& title, int range) {
    if (m_progressShown) return false;
    // State changes only after the hook accepts, so a host that cannot show progress leaves
    // nothing marked as shown.
    if (!OnBeginProgress(title, range)) return false;
    m_progressShown = true;
    m_progressPos = 0;
    return true;
}

void CCvlHost::SetProgressPos(int pos) {
    if (!m_progressShown) return;
    m_progressPos = pos;
    OnProgressPos(pos);
}

void CCvlHost::StepProgress() {
    if (m_progressShown) SetProgressPos(m_progressPos + 1);
}

void CCvlHost::EndProgress() {
    if (!m_progressShown) return;
    m_progressShown = false;
    m_progressPos = 0;
    OnEndProgress();
}

void CCvlHost::BeginWaitCursor() {
    if (m_waitDepth++ == 0) OnWaitCursor(true);
}

void CCvlHost::EndWaitCursor() {
    // An unmatched End is ignored, so the depth never goes below zero.
    if (m_waitDepth == 0) return;
    if (--m_waitDepth == 0) OnWaitCursor(false);
}

void CCvlHost::SetMessageText(const WString&) {}

bool CCvlHost::IsUiThread() const {
    return std::this_thread::get_id() == m_uiThread;
}

bool CCvlHost::OnBeginProgress(const WString&, int) {
    return true;
}
void CCvlHost::OnProgressPos(int) {}
void CCvlHost::OnEndProgress() {}
void CCvlHost::OnWaitCursor(bool) {}

namespace {

// Without a user interface: say what would have been shown and take the default button.
class CDefaultHost : public CCvlHost {
public:
    int DoMessageBox(const CvlMessage& msg) override {
        int answer = CvlDefaultButton(msg.type);
        std::string text = WToUtf8(msg.text);
        // The lock keeps lines from several threads whole; the text is converted before the lock
        // is taken.
        std::lock_guard<std::mutex> lock(m_mutex);
        std::fprintf(stderr, "corvalen: message %u (help 0x%X): %s [answered %d]\n", msg.stringId, msg.helpId,
                     text.c_str(), answer);
        return answer;
    }

private:
    std::mutex m_mutex;
};

CDefaultHost& DefaultHost() {
    static CDefaultHost host;
    return host;
}

std::atomic<CCvlHost*> g_host{nullptr};

}  // namespace

CCvlHost& CvlGetHost() {
    CCvlHost* host = g_host.load();
    return host ? *host : DefaultHost();
}

CCvlHost* CvlSetHost(CCvlHost* host) {
    return g_host.exchange(host);
}

namespace {
thread_local CCvlScriptCallScope* t_scriptCall = nullptr;
}

// Scopes form a per-thread stack. Each one restores the scope it replaced, so they must end in
// reverse order, as automatic objects do.
CCvlScriptCallScope::CCvlScriptCallScope() : m_previous(t_scriptCall) {
    t_scriptCall = this;
}

CCvlScriptCallScope::~CCvlScriptCallScope() {
    t_scriptCall = m_previous;
}

CCvlScriptCallScope* CCvlScriptCallScope::Current() {
    return t_scriptCall;
}

int CvlShowMessage(CvlMessage msg) {
    // Text and help id are resolved before either branch, so a recorded error carries the same
    // text a shown box would.
    if (msg.text.empty() && msg.stringId != 0) msg.text = FormatCvlString(msg.stringId, msg.args, msg.table);
    if (msg.helpId == CVL_HELP_FROM_ID) msg.helpId = msg.stringId ? CvlPromptHelpId(msg.stringId) : 0;
    if (CCvlScriptCallScope* call = t_scriptCall) {
        const int answer = CvlDefaultButton(msg.type);
        if (!CvlIsQuestion(msg.type)) {
            // A second error box that arrives while an error is already held falls to the else
            // branch and becomes the notice if none is kept yet. Questions are never recorded.
            if ((msg.type & MB_ICONMASK) == MB_ICONERROR && !call->m_hasError) {
                call->m_error = std::move(msg);
                call->m_hasError = true;
            } else if (!call->m_hasNotice) {
                call->m_notice = std::move(msg);
                call->m_hasNotice = true;
            }
        }
        return answer;
    }
    return CvlGetHost().DoMessageBox(msg);
}

int CvlMessageBox(unsigned id, unsigned type, unsigned helpId) {
    return CvlMessageBox(id, {}, type, helpId);
}

int CvlMessageBox(unsigned id, const std::vector<WString>& args, unsigned type, unsigned helpId) {
    CvlMessage msg;
    msg.stringId = id;
    msg.args = args;
    msg.type = type;
    msg.helpId = helpId;
    return CvlShowMessage(std::move(msg));
}

int CvlMessageBoxText(const WString& text, unsigned type, unsigned helpId) {
    CvlMessage msg;
    msg.text = text;
    msg.type = type;
    msg.helpId = helpId;
    return CvlShowMessage(std::move(msg));
}

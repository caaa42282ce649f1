/*
 * Shows a progress gauge in the first pane of the status bar, to the right of the running
 * operation's text. BeginProgress starts a run only while no other run is active and the bar is
 * shown. SetPos and Step then move the gauge, and each rewrites the text in pane 0. EndProgress
 * hides the gauge and puts the idle message back. OnSize places the gauge again whenever the bar
 * changes size.
 */
#include "shell/progress_status_bar.h"

#include <wx/dcclient.h>
#include <wx/frame.h>

#include <algorithm>

#include "document/core/command_ids.h"
#include "document/core/ui/wx_strings.h"
#include "platform/strings.h"

CProgressStatusBar::CProgressStatusBar(wxWindow* parent, wxWindowID id)
    : wxStatusBar(parent, id, wxSTB_DEFAULT_STYLE | wxCLIP_CHILDREN) {
    // The gauge starts with a range of 1 and stays hidden until BeginProgress sizes it beside the
    // text.
    m_progress = new wxGauge(this, kProgressControlId, 1, wxDefaultPosition, wxDefaultSize,
                             wxGA_HORIZONTAL | wxGA_SMOOTH);
    m_progress->Hide();
    Bind(wxEVT_SIZE, &CProgressStatusBar::OnSize, this);
}

wxRect CProgressStatusBar::GetProgressRect(const WString* text) const {
    wxRect pane;
    // If field 0 has no rectangle, the whole client area is used as the pane.
    if (!GetFieldRect(0, pane)) pane = wxRect(0, 0, GetClientSize().x, GetClientSize().y);
    // With no text to measure, as in OnSize, the gauge starts 50 pixels into the pane.
    int width = 50;
    if (text) {
        wxClientDC dc(const_cast<CProgressStatusBar*>(this));
        dc.SetFont(GetFont());
        width = dc.GetTextExtent(ToWx(*text)).x;
    }
    // The control starts right of the text and ends 150 pixels past the text's width.
    const int left = pane.x + width;
    // For example, pane.x 2 and text 80 pixels wide give left 82 and right 230, so the gauge is
    // 148 pixels wide; std::max keeps the width at least 1.
    const int right = width + 150;
    return wxRect(left, pane.y, std::max(1, right - left), pane.height);
}

bool CProgressStatusBar::BeginProgress(const WString& text, unsigned range) {
    // Returns false and changes nothing while a run is active or the bar is hidden, so runs never
    // nest.
    if (m_bActive || !IsShown()) return false;
    m_bActive = true;
    m_strText = text;
    m_progress->SetSize(GetProgressRect(&m_strText));
    m_progress->Show();
    SetFrameMessage(m_strText);
    // An empty range still needs a control that can be drawn.
    m_progress->SetRange(std::max(1u, range & 0xFFFFu));
    m_progress->SetValue(0);
    return true;
}

void CProgressStatusBar::SetPos(int pos) {
    SetFrameMessage(m_strText);
    m_progress->SetValue(std::clamp(pos, 0, m_progress->GetRange()));
}

void CProgressStatusBar::Step() {
    SetFrameMessage(m_strText);
    // Each Step adds one, and the gauge stops at its range.
    m_progress->SetValue(std::min(m_progress->GetValue() + 1, m_progress->GetRange()));
}

void CProgressStatusBar::EndProgress() {
    m_bActive = false;
    m_progress->Hide();
    m_progress->SetValue(0);
    SetFrameMessage(LoadCvlString(AFX_IDS_IDLEMESSAGE));
}

void CProgressStatusBar::SetFrameMessage(const WString& text) {
    SetStatusText(ToWx(text), 0);
}

void CProgressStatusBar::OnSize(wxSizeEvent& event) {
    event.Skip();
    m_progress->SetSize(GetProgressRect(nullptr));
}

#include "views/view_windows.h"

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/print.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct CTie {
    const wxView* view;
    wxWindow* window;
    std::function<void()> close;
};

std::vector<CTie>& Ties() {
    // Never destroyed: a window may still go after static destruction has begun.
    static auto* ties = new std::vector<CTie>;
    return *ties;
}

void Untie(wxWindow* window) {
    auto& ties = Ties();
    ties.erase(std::remove_if(ties.begin(), ties.end(), [window](const CTie& t) { return t.window == window; }),
               ties.end());
}

class CViewPreviewFrame : public wxPreviewFrame {
public:
    CViewPreviewFrame(wxPrintPreview* preview, const wxString& title, const wxView* view)
        : wxPreviewFrame(preview, wxTheApp->GetTopWindow(), title), m_view(view) {}
    const wxView* GetView() const { return m_view; }

private:
    const wxView* m_view;
};

}  // namespace

void TieToView(const wxView* view, wxWindow* window, std::function<void()> close) {
    Ties().push_back({view, window, std::move(close)});
    window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == window) Untie(window);
        event.Skip();
    });
}

void CloseViewWindows(const wxView* view) {
    std::vector<std::function<void()>> closers;
    auto& ties = Ties();
    for (auto it = ties.begin(); it != ties.end();) {
        if (it->view == view) {
            closers.push_back(std::move(it->close));
            it = ties.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& close : closers) close();
}

wxFrame* ShowViewPreview(const wxView* view, wxPrintPreview* preview, const wxString& title) {
    auto* frame = new CViewPreviewFrame(preview, title, view);
    // Closed at once: the frame lets go of its printouts, which draw the view, and gives the other
    // windows back before it goes.
    TieToView(view, frame, [frame] { frame->Close(true); });
    // A closed preview is no longer the view's, though it goes only at the next idle time.
    frame->Bind(wxEVT_CLOSE_WINDOW, [frame](wxCloseEvent& event) {
        Untie(frame);
        event.Skip();
    });
    frame->Initialize();
    frame->Show();
    return frame;
}

wxFrame* FindViewPreview(const wxView* view) {
    for (const CTie& tie : Ties())
        if (auto* frame = dynamic_cast<CViewPreviewFrame*>(tie.window);
            frame && tie.view == view && !frame->IsBeingDeleted() && !wxPendingDelete.Member(frame))
            return frame;
    return nullptr;
}

// Windows that work on one view and so cannot outlive it: its print preview, the record view's
// report pane. Each is tied to its view when it opens and closed when the view goes, whichever way
// its flock closes (File Close, the tab's close, a script), so that none calls a view that is gone.
#pragma once

#include <wx/string.h>

#include <functional>

class wxFrame;
class wxPrintPreview;
class wxView;
class wxWindow;

// close takes the window down without calling its view. The tie ends when the window is destroyed.
void TieToView(const wxView* view, wxWindow* window, std::function<void()> close);
// Closes every window tied to the view; each view calls it as it goes.
void CloseViewWindows(const wxView* view);

// Shows the preview (taken over) in a frame of its own tied to the view.
wxFrame* ShowViewPreview(const wxView* view, wxPrintPreview* preview, const wxString& title);
// The view's open print preview, or null.
wxFrame* FindViewPreview(const wxView* view);

// The show-me pointer of the help pages: the mouse pointer travels to a bar's button and shows its
// help, or down a command's menus, dropping each as a click would, and clicks the command's item,
// after switching the active document to a view the command belongs to.
#pragma once

#include <wx/timer.h>

#include <functional>
#include <vector>

#include "document/settings/toolbar_layout.h"

class CFrameBars;
class wxFrame;
typedef struct _GtkWidget GtkWidget;

class CShowMe {
public:
    CShowMe(wxFrame* frame, CFrameBars* bars);
    ~CShowMe();

    // bar: 0 Standard, 1 Record Filter, 2 Record Navigator; helpId: 0x10000 + the command. A bar or a
    // button that is not there is reported (1037, 1038) and nothing else happens.
    bool ShowMeButton(int bar, unsigned helpId);
    // mask: the kinds of view (SHOWME_ bits) the command belongs to; 0 for any.
    bool ShowMeMenu(int mask, int command);
    bool IsRunning() const { return m_timer.IsRunning(); }
    // Where, on the screen, the pointer was last put (the pointer itself is the display's to share).
    CPointerPoint GetLastStop() const { return m_lastStop; }
    // The window is closing: the pointer stops and no request runs any more.
    void Stop();
    // The SHOWME_ kind of the active view, 0 for none (the address browser has none).
    int GetActiveKind() const;

private:
    bool ShowMeMenu(int mask, int command, bool switched);
    // The pointer to the command's menu, then the command, then `then`.
    void PlayMenu(int command, std::function<void()> then);
    // The pointer to the title or item of m_menuPath at this level, then its click.
    void WalkMenu(size_t level);
    // A title or an item with a sub-menu drops its menu; the command's item runs.
    void ClickMenu(size_t level);
    // The toolkit's title and items of m_menuPath; empty when the menus no longer have it.
    std::vector<GtkWidget*> PathWidgets() const;
    // The click on the command's item; without one (the menus could not be shown) the command runs.
    void EndMenuWalk(GtkWidget* item);
    void CloseMenus();
    // Moves the pointer along the path, one stop per tick, then runs done (after a tick at least when
    // waitATick).
    void Travel(std::vector<CPointerPoint> path, std::function<void()> done, bool waitATick = false);
    void OnTick(wxTimerEvent& event);

    wxFrame* m_pFrame;
    CFrameBars* m_pBars;
    wxTimer m_timer;
    std::vector<CPointerPoint> m_path;
    size_t m_next = 0;
    CPointerPoint m_lastStop{};
    std::function<void()> m_done;
    bool m_bStopped = false;
    std::vector<int> m_menuPath;
    int m_menuCommand = 0;
    std::function<void()> m_menuThen;
    int m_menuWaits = 0;
};

#include "shell/show_me.h"

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/cshelp.h>
#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <optional>

#include "document/core/command_ids.h"
#include "document/core/doc_views.h"
#include "platform/host.h"
#include "platform/strings.h"
#include "shell/frame_bars.h"

namespace {

constexpr unsigned IDS_NO_SUCH_TOOLBAR = 1037;
constexpr unsigned IDS_NOT_ON_TOOLBAR = 1038;
constexpr int kStepMilliseconds = 25;
// How many ticks a dropped menu may take to be shown before the walk gives up on it.
constexpr int kMenuWaitTicks = 200;

std::vector<CMenuNode> MenuNodes(const wxMenu& menu) {
    std::vector<CMenuNode> nodes;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        CMenuNode node;
        if (item->IsSubMenu())
            node.items = MenuNodes(*item->GetSubMenu());
        else if (!item->IsSeparator())
            node.command = item->GetId();
        nodes.push_back(std::move(node));
    }
    return nodes;
}

// The toolkit's widget of each step of a menu path: the menu's title on the bar, then the items below.
std::vector<GtkWidget*> MenuPathWidgets(wxMenuBar& menuBar, const std::vector<int>& path) {
    if (path.empty() || size_t(path.front()) >= menuBar.GetMenuCount()) return {};
    wxMenu* menu = menuBar.GetMenu(size_t(path.front()));
    std::vector<GtkWidget*> widgets{gtk_menu_get_attach_widget(GTK_MENU(menu->m_menu))};
    for (size_t level = 1; level < path.size(); ++level) {
        wxMenuItem* item = menu ? menu->FindItemByPosition(size_t(path[level])) : nullptr;
        if (!item || !item->GetMenuItem()) return {};
        widgets.push_back(item->GetMenuItem());
        menu = item->GetSubMenu();
    }
    if (!widgets.front() || !GTK_IS_MENU_SHELL(gtk_widget_get_parent(widgets.front()))) return {};
    return widgets;
}

// Where the toolkit put a menu title or item on the screen; none while its menu is not shown. A menu
// is a window of its own, so the item is placed within it and the window on the screen.
std::optional<wxRect> ScreenRect(GtkWidget* widget) {
    if (!gtk_widget_get_mapped(widget)) return std::nullopt;
    GtkAllocation size;
    gtk_widget_get_allocation(widget, &size);
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* window = gtk_widget_get_window(top);
    int x = 0, y = 0, originX = 0, originY = 0;
    if (size.width <= 1 || size.height <= 1 || !window ||
        !gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y))
        return std::nullopt;
    gdk_window_get_origin(window, &originX, &originY);
    return wxRect(originX + x, originY + y, size.width, size.height);
}

gboolean DropOnPress(GtkWidget*, GdkEventButton*, gpointer item) {
    g_signal_emit_by_name(item, "activate-item");
    return TRUE;
}

// A press of the first button on a title or an item with a sub-menu: its menu drops. The menu is
// dropped while the press is being handled, so the toolkit takes the press as the reason for the pop-up
// and grabs the pointer that pressed.
void DropMenu(GtkWidget* item) {
    GdkWindow* window = gtk_widget_get_window(item);
    gpointer owner = nullptr;
    if (window) gdk_window_get_user_data(window, &owner);
    if (!owner || !GTK_IS_WIDGET(owner)) return;
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    press->button.window = GDK_WINDOW(g_object_ref(window));
    press->button.send_event = TRUE;
    press->button.time = GDK_CURRENT_TIME;
    press->button.button = 1;
    gdk_event_set_device(press,
                         gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(item))));
    const gulong handler = g_signal_connect(owner, "button-press-event", G_CALLBACK(DropOnPress), item);
    gtk_main_do_event(press);
    g_signal_handler_disconnect(owner, handler);
    gdk_event_free(press);
}

}  // namespace

CShowMe::CShowMe(wxFrame* frame, CFrameBars* bars) : m_pFrame(frame), m_pBars(bars), m_timer() {
    m_timer.Bind(wxEVT_TIMER, &CShowMe::OnTick, this);
}

CShowMe::~CShowMe() {
    m_timer.Stop();
}

int CShowMe::GetActiveKind() const {
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    auto* view = manager ? dynamic_cast<CDocView*>(manager->GetCurrentView()) : nullptr;
    switch (view ? view->GetViewKind() : VIEW_KIND_OTHER) {
        case VIEW_KIND_SHEEP: return SHOWME_RECORD_VIEW;
        case VIEW_KIND_FLOCK: return SHOWME_FLOCK_LIST;
        case VIEW_KIND_REPORT: return SHOWME_REPORT_VIEW;
        case VIEW_KIND_ANTECEDANTS: return SHOWME_PEDIGREE;
        default: return 0;
    }
}

bool CShowMe::ShowMeButton(int barIndex, unsigned helpId) {
    wxAuiToolBar* bar = m_pBars ? m_pBars->GetShowMeBar(barIndex) : nullptr;
    if (!bar) {
        CvlMessageBox(IDS_NO_SUCH_TOOLBAR, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
        return true;
    }
    const int command = int(helpId) - int(HID_BASE_COMMAND);
    wxAuiToolBarItem* tool = bar->FindTool(WxCommandId(command));
    if (!tool || !bar->IsShownOnScreen()) {
        CvlMessageBox(IDS_NOT_ON_TOOLBAR, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
        return true;
    }
    const wxRect rect(bar->ClientToScreen(bar->GetToolRect(tool->GetId()).GetTopLeft()),
                      bar->GetToolRect(tool->GetId()).GetSize());
    const wxPoint start = wxGetMousePosition();
    Travel(SmoothPointerPath({start.x, start.y}, rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1,
                             rect.GetBottom() + 1),
           [bar, helpId, rect] {
               // What a click in context-help mode gives: the button's topic.
               if (wxHelpProvider* provider = wxHelpProvider::Get()) {
                   const wxString previous = bar->GetHelpText();
                   bar->SetHelpText(wxString::Format("%u", helpId));
                   provider->ShowHelpAtPoint(bar, rect.GetPosition(), wxHelpEvent::Origin_HelpButton);
                   bar->SetHelpText(previous);
               }
           });
    return true;
}

bool CShowMe::ShowMeMenu(int mask, int command) {
    return ShowMeMenu(mask, command, false);
}

bool CShowMe::ShowMeMenu(int mask, int command, bool switched) {
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    if (!manager || !manager->GetCurrentDocument()) {
        if (mask != 0) CvlMessageBoxText(u"You need to open a database to view this feature", MB_OK);
        return true;
    }
    const int switchCommand = mask == 0 || switched ? 0 : ShowMeSwitchCommand(GetActiveKind(), mask, command);
    if (switchCommand != 0 && switchCommand != command) {
        // The way to the view first; the command's own way once the switch has run and settled.
        PlayMenu(switchCommand, [this, mask, command] {
            m_pFrame->CallAfter([this, mask, command] { ShowMeMenu(mask, command, true); });
        });
        return true;
    }
    PlayMenu(command, {});
    return true;
}

void CShowMe::PlayMenu(int command, std::function<void()> then) {
    wxMenuBar* menuBar = m_pFrame->GetMenuBar();
    if (!menuBar) return;
    std::vector<CMenuNode> top;
    for (size_t i = 0; i < menuBar->GetMenuCount(); ++i) {
        CMenuNode node;
        node.items = MenuNodes(*menuBar->GetMenu(i));
        top.push_back(std::move(node));
    }
    const std::vector<int> path = FindMenuPath(top, WxCommandId(command));
    // A command that is not in the menus ends the request.
    if (path.empty()) return;
    m_pFrame->Raise();
    CloseMenus();
    m_menuPath = path;
    m_menuCommand = command;
    m_menuThen = std::move(then);
    m_menuWaits = 0;
    WalkMenu(0);
}

void CShowMe::WalkMenu(size_t level) {
    const std::vector<GtkWidget*> widgets = PathWidgets();
    if (widgets.size() != m_menuPath.size()) {
        EndMenuWalk(nullptr);
        return;
    }
    const std::optional<wxRect> rect = ScreenRect(widgets[level]);
    if (!rect) {
        // A dropped menu is placed and shown by the toolkit: look again on the next tick. A menu bar
        // that is not shown has no title to go to.
        if (level == 0 || ++m_menuWaits > kMenuWaitTicks) {
            EndMenuWalk(nullptr);
            return;
        }
        Travel({}, [this, level] { WalkMenu(level); }, true);
        return;
    }
    m_menuWaits = 0;
    const wxPoint start = wxGetMousePosition();
    Travel(SmoothPointerPath({start.x, start.y}, rect->GetLeft(), rect->GetTop(), rect->GetRight() + 1,
                             rect->GetBottom() + 1),
           [this, level] { ClickMenu(level); });
}

std::vector<GtkWidget*> CShowMe::PathWidgets() const {
    wxMenuBar* menuBar = m_pFrame->GetMenuBar();
    return menuBar ? MenuPathWidgets(*menuBar, m_menuPath) : std::vector<GtkWidget*>{};
}

void CShowMe::ClickMenu(size_t level) {
    const std::vector<GtkWidget*> widgets = PathWidgets();
    if (widgets.size() != m_menuPath.size()) {
        EndMenuWalk(nullptr);
        return;
    }
    if (level + 1 < widgets.size()) {
        DropMenu(widgets[level]);
        WalkMenu(level + 1);
        return;
    }
    EndMenuWalk(widgets[level]);
}

void CShowMe::EndMenuWalk(GtkWidget* item) {
    auto then = std::move(m_menuThen);
    m_menuThen = nullptr;
    const int command = m_menuCommand;
    if (item && gtk_widget_is_sensitive(item)) {
        // The click on the item: the menus close and its command runs.
        m_menuPath.clear();
        gtk_menu_shell_activate_item(GTK_MENU_SHELL(gtk_widget_get_parent(item)), item, TRUE);
    } else {
        // A greyed item does nothing. Menus that could not be shown leave the command to run as the
        // click on its item would.
        CloseMenus();
        m_menuPath.clear();
        if (!item) {
            wxCommandEvent run(wxEVT_MENU, WxCommandId(command));
            run.SetEventObject(m_pFrame);
            m_pFrame->GetEventHandler()->ProcessEvent(run);
        }
    }
    if (then) then();
}

void CShowMe::CloseMenus() {
    const std::vector<GtkWidget*> widgets = PathWidgets();
    if (!widgets.empty()) gtk_menu_shell_cancel(GTK_MENU_SHELL(gtk_widget_get_parent(widgets.front())));
}

void CShowMe::Stop() {
    CloseMenus();
    m_menuPath.clear();
    m_menuThen = nullptr;
    m_bStopped = true;
    m_timer.Stop();
    m_done = nullptr;
}

void CShowMe::Travel(std::vector<CPointerPoint> path, std::function<void()> done, bool waitATick) {
    if (m_bStopped) return;
    m_timer.Stop();
    m_path = std::move(path);
    m_next = 0;
    m_done = std::move(done);
    if (m_path.empty() && !waitATick) {
        auto finish = std::move(m_done);
        m_done = nullptr;
        if (finish) finish();
        return;
    }
    m_timer.Start(kStepMilliseconds);
}

void CShowMe::OnTick(wxTimerEvent&) {
    if (m_next < m_path.size()) {
        // Warped, not simulated: a simulated move runs the event loop inside this tick.
        const wxPoint at = m_pFrame->ScreenToClient(wxPoint(m_path[m_next].x, m_path[m_next].y));
        m_pFrame->WarpPointer(at.x, at.y);
        m_lastStop = m_path[m_next];
        ++m_next;
        return;
    }
    m_timer.Stop();
    auto finish = std::move(m_done);
    m_done = nullptr;
    if (finish) finish();
}

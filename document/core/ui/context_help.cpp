/*
 * Supplies the program's context help. Help tables registered at start-up are kept in one list,
 * and CvlAttachContextHelp stores each control's topic id as its help text. The control also gets
 * context-menu and F1 handlers that pass the control to the installed help provider.
 * CCvlHelpProvider parses that help text back into an id, looks it up in its context and shows the
 * text in a tip window. A separate HTML filter lets help-book pages with an HTML name be read as
 * HTML whatever MIME type they carry.
 */
#include "document/core/ui/context_help.h"

#include <wx/buffer.h>
#include <wx/filesys.h>
#include <wx/html/htmlfilt.h>
#include <wx/html/htmlpars.h>
#include <wx/html/htmlwin.h>
#include <wx/strconv.h>
#include <wx/tipwin.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace {

std::vector<CvlHelpTableEntry>& HelpTables() {
    // A function-local static is built on first use, so registrations made during static
    // initialization in other files find it ready.
    static std::vector<CvlHelpTableEntry> tables;
    return tables;
}

bool ShowHelpFor(wxWindow* control, const wxPoint& point, wxHelpEvent::Origin origin) {
    wxHelpProvider* provider = wxHelpProvider::Get();
    return control && provider && provider->ShowHelpAtPoint(control, point, origin);
}

// A page of a book is HTML by its name, whatever type it was given.
class CHelpPageFilter : public wxHtmlFilter {
public:
    bool CanRead(const wxFSFile& file) const override {
        // Files already typed text/html are declined here and left to wx's own reader.
        if (file.GetMimeType().Lower().StartsWith("text/html")) return false;
        // The anchor is dropped before the name is tested; for example, "book/Page.HTM#top"
        // becomes "book/page.htm" and is read.
        const wxString page = file.GetLocation().BeforeFirst('#').Lower();
        return page.EndsWith(".htm") || page.EndsWith(".html") ||
               file.GetMimeType().Lower().StartsWith("application/xhtml+xml");
    }

    wxString ReadFile(const wxFSFile& file) const override {
        wxInputStream* stream = file.GetStream();
        if (!stream) return {};
        wxMemoryBuffer bytes;
        char chunk[4096];
        // Reads in 4096-byte chunks until a read returns nothing.
        while (stream->CanRead()) {
            stream->Read(chunk, sizeof chunk);
            if (stream->LastRead() == 0) break;
            bytes.AppendData(chunk, stream->LastRead());
        }
        const char* data = static_cast<const char*>(bytes.GetData());
        // Latin-1 maps every byte to a character, so this decoding always succeeds and can be
        // searched for a charset declaration.
        const wxString latin(data, wxConvISO8859_1, bytes.GetDataLen());
        // The page's own charset when it names one (the book's pages say utf-8); else Latin-1, as
        // wx's own HTML filter reads a page without one.
        const wxString charset = wxHtmlParser::ExtractCharsetInformation(latin);
        if (charset.empty()) return latin;
        const wxString text(data, wxCSConv(charset), bytes.GetDataLen());
        // An empty result from non-empty bytes means the named charset could not decode them, so
        // the Latin-1 text is returned instead.
        return text.empty() && bytes.GetDataLen() > 0 ? latin : text;
    }
};

}  // namespace

void CvlReadHelpPagesAsHtml() {
    // The static flag ensures the filter is added only once, however often this is called.
    static bool added = false;
    if (added) return;
    added = true;
    // wx owns its filters and deletes them when its HTML module goes.
    wxHtmlWindow::AddFilter(new CHelpPageFilter);
}

bool CCvlHelpProvider::ShowTopic(unsigned topicId) {
    return m_topicDisplay && m_topicDisplay(topicId);
}

bool CvlShowHelpTopic(unsigned topicId) {
    // Any other kind of installed provider, or none, gives false.
    auto* provider = dynamic_cast<CCvlHelpProvider*>(wxHelpProvider::Get());
    return provider && provider->ShowTopic(topicId);
}

const std::vector<CvlHelpTableEntry>& CvlHelpTables() {
    return HelpTables();
}

CvlHelpTableRegistration::CvlHelpTableRegistration(const char* file, const CvlHelpPair* table) {
    HelpTables().push_back({file, table});
}

CCvlHelpProvider::CCvlHelpProvider(CCvlHelpContext context) : m_context(std::move(context)) {}

bool CCvlHelpProvider::ShowHelpAtPoint(wxWindowBase* window, const wxPoint& point, wxHelpEvent::Origin) {
    auto* control = dynamic_cast<wxWindow*>(window);
    if (!control) return false;
    unsigned long id = 0;
    // The help text must parse as a non-zero number that fits in 32 bits; for example, "4096"
    // shows topic 4096, while "" or "abc" show nothing.
    return GetHelp(window).ToULong(&id) && id != 0 && id <= 0xFFFFFFFFul &&
           ShowPopup(control, unsigned(id), point);
}

bool CCvlHelpProvider::ShowHelp(wxWindowBase* window) {
    return ShowHelpAtPoint(window, wxDefaultPosition, wxHelpEvent::Origin_Unknown);
}

bool CCvlHelpProvider::ShowPopup(wxWindow* window, unsigned helpId, const wxPoint& point) {
    const std::string* text = m_context.Find(helpId);
    if (!text) return false;
    // Keyboard requests pass the default position, so the tip appears at the mouse.
    ShowText(window, wxString::FromUTF8(*text), point == wxDefaultPosition ? wxGetMousePosition() : point);
    return true;
}

void CCvlHelpProvider::ShowText(wxWindow* window, const wxString& text, const wxPoint& point) {
    wxWindow* parent = window ? wxGetTopLevelParent(window) : nullptr;
    auto* tip = new wxTipWindow(parent, text, 320);
    tip->Move(point);
}

unsigned CvlFindHelpTopic(const CvlHelpPair* table, int controlId) {
    // A null table or the first pair with both ids 0 ends the search. The first matching control
    // id wins, and 0 means no topic.
    for (; table && (table->controlId != 0 || table->topicId != 0); ++table)
        if (table->controlId == controlId) return table->topicId;
    return 0;
}

wxWindow* CvlFindControlAt(wxWindow* window, const wxPoint& screenPoint) {
    const wxWindowList& children = window->GetChildren();
    // Only direct children are searched, so a control inside a child panel yields the panel. When
    // rectangles overlap, the child latest in the list wins, and top-level windows are skipped.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        wxWindow* child = *it;
        if (child->IsTopLevel()) continue;
        if (child->GetScreenRect().Contains(screenPoint)) return child;
    }
    return nullptr;
}

void CvlAttachContextHelp(wxWindow* window, const CvlHelpPair* table) {
    if (!window || !table) return;
    // Ids with no control in this window are skipped.
    for (const CvlHelpPair* pair = table; pair->controlId != 0 || pair->topicId != 0; ++pair)
        if (wxWindow* control = window->FindWindow(pair->controlId))
            control->SetHelpText(wxString::Format("%u", pair->topicId));

    window->Bind(wxEVT_CONTEXT_MENU, [window](wxContextMenuEvent& event) {
        wxPoint point = event.GetPosition();
        // A context menu opened from the keyboard carries the default position, so the mouse
        // position is used instead.
        if (point == wxDefaultPosition) point = wxGetMousePosition();
        ShowHelpFor(CvlFindControlAt(window, point), point, wxHelpEvent::Origin_Unknown);
    });
    window->Bind(wxEVT_CHAR_HOOK, [window](wxKeyEvent& event) {
        // Other keys and F1 with modifiers are skipped so their normal handling continues.
        if (event.GetKeyCode() != WXK_F1 || event.HasAnyModifiers()) {
            event.Skip();
            return;
        }
        wxWindow* focus = wxWindow::FindFocus();
        // F1 on a control of this window; anything else is answered with nothing shown.
        while (focus && focus->GetParent() != window) focus = focus->GetParent();
        if (focus) ShowHelpFor(focus, wxDefaultPosition, wxHelpEvent::Origin_Keyboard);
    });
}

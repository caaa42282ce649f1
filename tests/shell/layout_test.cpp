// What the farmer sees at the main window's default size: every menu, the record pages and the
// dialogs, sheets and wizards the menus open. No control lies over another or outside the window
// that holds it, no label or one-line text is wider than its control, and no menu repeats a
// mnemonic.
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/breeding/ui/multi_event_pages.h"
#include "document/core/breed_plugin.h"
#include "document/core/command_ids.h"
#include "document/core/doc_views.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/sheet.h"
#include "document/core/ui/edit_list_ctrl.h"
#include "records/criteria.h"
#include "records/event.h"
#include "records/sheep.h"
#include "support/modal_script.h"
#include "support/shell_fixture.h"
#include "views/flock_view.h"
#include "views/record_page.h"
#include "views/record_view.h"
#include "views/sheep_document.h"

namespace {

// The breed's name, passed to UseBreed and written as the farm's FARM_BREED attribute before the
// plug-in is loaded under the same name.
constexpr const char16_t* kBreed = u"General Sheep";
// The shipped breed's events beside Weighed.
constexpr uint32_t EVENT_TREATED = 11;
constexpr uint32_t EVENT_SHORN = 14;
constexpr uint32_t EVENT_NOTE = 18;
constexpr uint32_t EVENT_MOVED_ON = 19;

using Faults = std::vector<std::string>;

// A window as a fault message names it: its class name, its id and, when it has one, its label on
// one line. A label longer than 40 characters keeps its first 40 and gets "..." after them.
std::string Name(wxWindow* window) {
    wxString label = window->GetLabel();
    label.Replace("\n", " ");
    if (label.length() > 40) label = label.Left(40) + "...";
    return wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " " + std::to_string(window->GetId()) +
           (label.empty() ? std::string() : " \"" + label.utf8_string() + "\"");
}

// Windows that hold controls rather than being one.
bool IsHolder(wxWindow* window) {
    // Any one of these casts matching makes the window a holder. LayoutFaults leaves holders out
    // of the overlap test, since a panel lies over the controls inside it.
    return dynamic_cast<wxPanel*>(window) || dynamic_cast<wxBookCtrlBase*>(window) ||
           dynamic_cast<wxScrolledWindow*>(window) || dynamic_cast<wxStaticBox*>(window) ||
           dynamic_cast<wxTopLevelWindow*>(window);
}

// The shown controls inside holder, with the holder each lies in.
void Controls(wxWindow* holder, std::vector<std::pair<wxWindow*, wxWindow*>>& out) {
    // Walks depth-first, so each holder comes before the controls inside it, and the holder paired
    // with a control is always its direct parent.
    for (wxWindow* child : holder->GetChildren()) {
        // A hidden window is skipped with everything inside it. Owned dialogs and frames are
        // children too, but they lie outside this window's room, so they are skipped as well.
        if (!child->IsShown() || dynamic_cast<wxTopLevelWindow*>(child)) continue;
        if (IsHolder(child)) {
            // A box's frame is drawn around its controls: it is no control of its own here.
            if (!dynamic_cast<wxStaticBox*>(child)) out.emplace_back(child, holder);
            // A static box's children are still walked and paired with the box, so they must fit
            // inside the box's client area.
            Controls(child, out);
        } else {
            out.emplace_back(child, holder);
        }
    }
}

// A control's text that must show whole: a label, or the value of a one-line entry.
void CheckText(wxWindow* control, const std::string& where, Faults& faults) {
    const wxSize size = control->GetSize();
    if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) {
        // A multi-line edit wraps or scrolls, and an empty one has nothing to cut off, so neither
        // is checked.
        if (edit->IsMultiLine() || edit->GetValue().empty()) return;
        // The width the whole value needs: the text's pixel extent, widened by the control's own
        // frame and margins. For example, a 120 px text in a control with 10 px of frame needs 130
        // px, so a 128 px box is a fault.
        const int needed = edit->GetSizeFromTextSize(edit->GetTextExtent(edit->GetValue()).x).x;
        if (needed > size.x)
            faults.push_back(where + ": the text of " + Name(control) + " needs " + std::to_string(needed) +
                             " px, its box is " + std::to_string(size.x));
        return;
    }
    // Only these four kinds draw a label as their own text. Any other control, and one with an
    // empty label, is left alone.
    const bool labelled = dynamic_cast<wxStaticText*>(control) || dynamic_cast<wxButton*>(control) ||
                          dynamic_cast<wxCheckBox*>(control) || dynamic_cast<wxRadioButton*>(control);
    if (!labelled || control->GetLabel().empty()) return;
    // The cached best size may date from before the label or font changed. Invalidating it first
    // makes GetBestSize measure the label as it is now.
    control->InvalidateBestSize();
    const wxSize best = control->GetBestSize();
    // One pixel of slack is allowed in each direction. A best size of 81x20 in an 80x20 control
    // passes; 82x20 fails.
    if (best.x > size.x + 1 || best.y > size.y + 1)
        faults.push_back(where + ": the label of " + Name(control) + " needs " + std::to_string(best.x) +
                         "x" + std::to_string(best.y) + ", it has " + std::to_string(size.x) + "x" +
                         std::to_string(size.y));
}

// What is wrong with the window as it is laid out now.
Faults LayoutFaults(wxWindow* top, const std::string& where) {
    Faults faults;
    std::vector<std::pair<wxWindow*, wxWindow*>> controls;
    Controls(top, controls);
    for (const auto& [control, holder] : controls) {
        // Screen coordinates put controls from different holders on one plane, so they can be
        // compared with each other.
        const wxRect rect = control->GetScreenRect();
        // A control of zero size can be neither cut off nor overlapping, so it is skipped.
        if (rect.IsEmpty()) continue;
        // A scrolled window shows part of what it holds by design.
        const wxRect room(holder->ClientToScreen(wxPoint(0, 0)), holder->GetClientSize());
        // Only the containment test is skipped for a scrolled window's controls; their text is
        // still checked below.
        if (!dynamic_cast<wxScrolledWindow*>(holder) && !room.Contains(rect))
            faults.push_back(where + ": " + Name(control) + " is cut off by " + Name(holder));
        CheckText(control, where, faults);
    }
    // Each pair is compared once, because j starts after i. For example, four controls give six
    // pairs. Holders are skipped on both sides.
    for (size_t i = 0; i < controls.size(); ++i) {
        if (IsHolder(controls[i].first)) continue;
        for (size_t j = i + 1; j < controls.size(); ++j) {
            if (IsHolder(controls[j].first)) continue;
            const wxRect a = controls[i].first->GetScreenRect();
            const wxRect b = controls[j].first->GetScreenRect();
            if (!a.IsEmpty() && !b.IsEmpty() && a.Intersects(b))
                faults.push_back(where + ": " + Name(controls[i].first) + " overlaps " +
                                 Name(controls[j].first));
        }
    }
    return faults;
}

// A list's shown columns: each header and cell whole in its column, and every column inside the list
// without scrolling sideways, since the last is the one typed into.
void ListFaults(wxListCtrl* list, const std::string& where, Faults& faults) {
    // The room is the list's client width, not its outer width.
    const int room = list->GetClientSize().x;
    int right = 0;
    for (int column = 0; column < list->GetColumnCount(); ++column) {
        const int width = list->GetColumnWidth(column);
        // A column of zero width is hidden: it adds nothing to the right edge and its text is not
        // checked.
        if (width <= 0) continue;
        // right is the running right edge of the shown columns. Widths of 100, 150 and 200 end at
        // 100, 250 and 450, so in a 400 px list only the third column is reported.
        right += width;
        wxListItem header;
        header.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(column, header);
        std::vector<wxString> texts{header.GetText()};
        for (int row = 0; row < list->GetItemCount(); ++row) texts.push_back(list->GetItemText(row, column));
        // Four pixels are added to each text's extent. A 97 px text needs 101 px and so fails in a
        // 100 px column.
        for (const wxString& text : texts)
            if (const int needed = list->GetTextExtent(text).x + 4; needed > width)
                faults.push_back(where + ": \"" + text.utf8_string() + "\" needs " + std::to_string(needed) +
                                 " px, its column " + std::to_string(column) + " is " + std::to_string(width));
        // The check runs for each column, so once the edge passes the list, every further shown
        // column is reported as well.
        if (right > room)
            faults.push_back(where + ": column " + std::to_string(column) + " \"" + header.GetText().utf8_string() +
                             "\" ends at " + std::to_string(right) + " px, past the list's " +
                             std::to_string(room));
    }
}

// The mnemonic of a menu text: the letter after a single '&', 0 when none.
int Mnemonic(const wxString& text) {
    // The loop stops one short of the end, so a trailing '&' has no letter and the result is 0.
    for (size_t i = 0; i + 1 < text.length(); ++i) {
        if (text[i] != '&') continue;
        // '&&' is a literal ampersand: both characters are skipped and the scan goes on. For
        // example, "Save && &Close" gives 'c'.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        // Only the first single '&' counts. The letter is lower-cased, so "&File" and "&find"
        // clash.
        return std::tolower(int(text[i + 1].GetValue()));
    }
    return 0;
}

// Each text is compared with the first earlier text that took the same letter; texts without a
// mnemonic are ignored. Three items on 'f' give two faults, and both name the first item.
void MnemonicFaults(const std::vector<wxString>& texts, const std::string& where, Faults& faults) {
    std::map<int, wxString> seen;
    for (const wxString& text : texts) {
        const int letter = Mnemonic(text);
        if (letter == 0) continue;
        if (auto [at, added] = seen.emplace(letter, text); !added)
            faults.push_back(where + ": \"" + text.utf8_string() + "\" and \"" + at->second.utf8_string() +
                             "\" share '" + char(letter) + "'");
    }
}

void MenuFaults(wxMenu* menu, const std::string& where, Faults& faults) {
    std::vector<wxString> texts;
    // Separators have no label to check.
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator()) continue;
        // The accelerator after the tab is cut off, so a shortcut such as Ctrl+F can neither hide
        // a letter nor add one.
        texts.push_back(item->GetItemLabel().BeforeFirst('\t'));
        // A submenu is checked as a level of its own, with its path grown by " | " and its label
        // without mnemonics. Its own title still counts among this menu's texts.
        if (item->IsSubMenu())
            MenuFaults(item->GetSubMenu(), where + " | " + item->GetItemLabelText().utf8_string(), faults);
    }
    // Mnemonics need to be unique only within one level, so the siblings are compared once the
    // loop has gathered them.
    MnemonicFaults(texts, where, faults);
}

class LayoutTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(Start());
        // Two ewes give the lists and pages rows to show. The record pages check later looks up
        // the first tag.
        doc = OpenEwes({u"UK0123456789", u"E2"});
        ASSERT_NE(doc, nullptr);
        // The window as the program opens it, on a display with room to spare.
        Frame()->SetSize(wxSize(900, 650));
        Frame()->Show();
        // The pump lets the resize and the show be processed before anything is measured.
        Pump();
    }
    void TearDown() override {
        // The document's changes are forgotten before the base teardown runs.
        ForgetChanges();
        ShellTest::TearDown();
    }

    // Every page of the sheet in turn, each checked as it is shown.
    void CheckSheet(CCvlPropertySheet& sheet, const std::string& where, Faults& faults) {
        CSheetFlow& flow = sheet.GetFlow();
        for (int i = 0; i < flow.GetPageCount(); ++i) {
            // A page that is already active is not switched to again. A page that refuses to show
            // is reported, and the loop goes on to the next index.
            if (flow.GetActiveIndex() != i && !flow.SetActivePage(i)) {
                faults.push_back(where + ": page " + std::to_string(i) + " could not be shown");
                continue;
            }
            // Sizes on a newly shown page settle only after a layout and a pump, so both come
            // before measuring.
            Settle(sheet);
            // Each page's faults carry its index, for example "File | Properties page 2".
            const Faults found = LayoutFaults(&sheet, where + " page " + std::to_string(i));
            faults.insert(faults.end(), found.begin(), found.end());
        }
    }
    static void Settle(wxWindow& window) {
        window.Layout();
        Pump();
    }
    // The dialog a command opens, checked and cancelled.
    void CheckCommand(int command, const std::string& where, Faults& faults) {
        // shown tells apart a command that opened no dialog from one whose dialog had no faults.
        bool shown = false;
        ModalScript script({[&](wxDialog& dialog) {
            shown = true;
            Settle(dialog);
            // A property sheet is walked page by page. Any other dialog is checked as it first
            // shows.
            if (auto* sheet = dynamic_cast<CCvlPropertySheet*>(&dialog)) {
                CheckSheet(*sheet, where, faults);
                sheet->PressCancel();
                // If PressCancel left the flow running, wxID_CANCEL ends the modal run; otherwise
                // the flow's own result is returned.
                return sheet->GetFlow().GetResult() == SHEET_RUNNING ? int(wxID_CANCEL)
                                                                     : sheet->GetFlow().GetResult();
            }
            const Faults found = LayoutFaults(&dialog, where);
            faults.insert(faults.end(), found.begin(), found.end());
            return int(wxID_CANCEL);
        }});
        // The script is in place before the command runs, since the command shows the dialog that
        // the script answers.
        Command(command);
        Pump();
        if (!shown) faults.push_back(where + ": no dialog opened");
    }

#ifdef CVL_GENERAL_BREED
    // Each page of the wizard as the farmer reaches it: the grid with a weight being typed, the shared
    // details of a treatment and of a movement with its Browse, and an event with nothing to enter.
    void CheckMultipleDataEntry(Faults& faults) {
        UseBreed(u"Flock", kBreed, CVL_GENERAL_BREED);
        CSheepDoc& core = doc->GetCore();
        // The farm's breed attribute is set before the plug-in is loaded, and with the same name.
        core.SetAttribute(FARM_BREED, kBreed);
        ASSERT_EQ(core.LoadBreedPlugIn(kBreed, true), BREED_LOADED);
        for (CSheep* sheep : {core.FindSheep(u"UK0123456789"), core.FindSheep(u"E2")}) {
            ASSERT_NE(sheep, nullptr);
            sheep->SetEartagColour(u"Yellow");
            sheep->SetEartagNumber(u"UK0123456 00789");
        }
        // The flock view, with its criteria set to all and a sheep-set hint, lists every ewe.
        // Select All then hands both ewes to the wizard.
        ASSERT_TRUE(Frame()->SwitchView(wxCLASSINFO(CFlockView)));
        core.GetExtractionCriteria().m_nType = CRITERIA_ALL;
        core.UpdateAllViews(nullptr, HINT_SHEEP_SET);
        Pump();
        Command(ID_EDIT_SELECT_ALL);
        const std::string where = "Multiple Data Entry";
        // Checks the page now showing, then checks the mnemonics of the whole sheet together.
        // Controls walks the entire sheet, so the wizard's buttons share the page's letters.
        const auto check = [&](CCvlPropertySheet& sheet, const std::string& page) {
            Settle(sheet);
            const Faults found = LayoutFaults(&sheet, where + " " + page);
            faults.insert(faults.end(), found.begin(), found.end());
            // Alt and a letter reaches one control of the page and the wizard's buttons.
            std::vector<std::pair<wxWindow*, wxWindow*>> controls;
            Controls(&sheet, controls);
            std::vector<wxString> labels;
            // Holders and disabled controls are left out: a disabled control's key cannot be used.
            for (const auto& [control, holder] : controls)
                if (!IsHolder(control) && control->IsEnabled()) labels.push_back(control->GetLabel());
            MnemonicFaults(labels, where + " " + page + " mnemonics", faults);
        };
        bool shown = false;
        ModalScript script({[&](wxDialog& dialog) {
            shown = true;
            auto* sheet = dynamic_cast<CCvlPropertySheet*>(&dialog);
            // Anything but a property sheet is cancelled at once; shown still records that a
            // dialog came.
            if (!sheet) return int(wxID_CANCEL);
            CSheetFlow& flow = sheet->GetFlow();
            check(*sheet, "welcome");
            sheet->PressNext();
            // The page after the welcome is expected to be the animal selection, and its list's
            // columns are checked too.
            if (auto* select = dynamic_cast<CMultiEventWizard1Wnd*>(flow.GetActivePage())) {
                check(*sheet, "animals");
                ListFaults(select->GetList(), where + " animals", faults);
            } else {
                faults.push_back(where + ": the animals page did not come");
            }
            sheet->PressNext();
            auto* choose = dynamic_cast<CMultiEventWizard2Wnd*>(flow.GetActivePage());
            if (!choose) {
                faults.push_back(where + ": the event page did not come");
                return int(wxID_CANCEL);
            }
            check(*sheet, "event");
            // Each event leads to a different kind of next page, whose name goes into the fault
            // texts.
            const struct {
                uint32_t code;
                const char* page;
            } events[] = {{EVENT_WEIGHED, "grid, Weighed"}, {EVENT_NOTE, "grid, Note"},
                          {EVENT_TREATED, "details, Treated"}, {EVENT_MOVED_ON, "details, Moved On"},
                          {EVENT_SHORN, "completion"}};
            for (const auto& event : events) {
                // An event the breed does not list is reported, and the remaining events are still
                // tried.
                if (!choose->ChooseCode(event.code)) {
                    faults.push_back(where + ": no event " + std::to_string(event.code) + " to choose");
                    continue;
                }
                sheet->PressNext();
                CSheetPage* reached = flow.GetActivePage();
                // If Next leaves the active page unchanged, the event page refused to go on.
                if (reached == choose) {
                    faults.push_back(where + ": Next stayed on the event page for " + event.page);
                    continue;
                }
                check(*sheet, event.page);
                // Only a grid page has a list to check and a cell to type into.
                if (auto* grid = dynamic_cast<CMultiEventWizard4Wnd*>(reached)) {
                    CEditListCtrl* list = grid->GetGrid();
                    ListFaults(list, where + " " + event.page, faults);
                    // The box a value is typed into lies in its cell, the value whole. The box ends
                    // itself when the display's focus goes elsewhere (other programs share the display
                    // here): it is held weakly and begun again when the pump took it away.
                    const int column = list->GetColumnCount() - 1;
                    wxWeakRef<CInPlaceEdit> edit(list->BeginCellEdit(0, column));
                    if (edit) {
                        edit->SetValue("123.45");
                        Pump();
                        if (!edit) {
                            // The box is begun again only once. If the pump takes it away a second
                            // time, the fault below is reported.
                            edit = list->BeginCellEdit(0, column);
                            if (edit) edit->SetValue("123.45");
                        }
                    }
                    if (edit) {
                        // The edit box must lie inside the list's client area, the same test
                        // LayoutFaults makes for a control in its holder.
                        const wxRect room(list->ClientToScreen(wxPoint(0, 0)), list->GetClientSize());
                        if (!room.Contains(edit->GetScreenRect()))
                            faults.push_back(where + " " + event.page + ": the cell's edit box is cut off");
                        CheckText(edit, where + " " + event.page, faults);
                        // The typed value is cancelled before pressing Back.
                        edit->Cancel();
                    } else {
                        faults.push_back(where + " " + event.page + ": no cell could be edited");
                    }
                }
                // Back must return to the event page so the next event can be chosen. If it does
                // not, the remaining events are not tried.
                sheet->PressBack();
                if (flow.GetActivePage() != choose) {
                    faults.push_back(where + ": Back from " + event.page + " missed the event page");
                    break;
                }
            }
            // The wizard is cancelled however the loop ended.
            sheet->PressCancel();
            return int(wxID_CANCEL);
        }});
        Command(ID_MULTIPLE_DATA_ENTRY);
        Pump();
        if (!shown) faults.push_back(where + ": no wizard opened");
    }
#endif

    // Set in SetUp, which asserts that it is not null.
    CSheepDocument* doc = nullptr;
};

TEST_F(LayoutTest, EverythingTheMenusOpenIsReadableAtTheDefaultSize) {
    struct Row {
        const char* what;
        std::function<void(Faults&)> check;
    };
    // Makes a row that opens a command's dialog and checks it. The row's name also serves as the
    // fault prefix.
    const auto dialog = [this](const char* what, int command) {
        return Row{what, [this, what, command](Faults& faults) { CheckCommand(command, what, faults); }};
    };
    // The rows run in order. The last rows change the view or the document, so every row before
    // them sees the flock list as it was opened.
    const std::vector<Row> rows = {
        {"the menus",
         [this](Faults& faults) {
             wxMenuBar* bar = Frame()->GetMenuBar();
             std::vector<wxString> titles;
             for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
                 // The titles keep their '&' for the menu bar's own mnemonic check, while each
                 // menu's path uses its label text without it.
                 titles.push_back(bar->GetMenuLabel(i));
                 MenuFaults(bar->GetMenu(i), bar->GetMenuLabelText(i).utf8_string(), faults);
             }
             MnemonicFaults(titles, "the menu bar", faults);
         }},
        dialog("File | Properties", ID_FILE_PROPERTIES),
        dialog("Dedov | Add", ID_SHEEP_ADD),
        dialog("Dedov | Goto", ID_SHEEP_GOTO),
        dialog("Options | Farm", ID_OPTIONS_FARM),
        dialog("Options | Event Database", ID_OPTIONS_EVENTS),
        dialog("Options | View", ID_VIEW_OPTIONS),
        dialog("Operations | Tupping", ID_OPERATIONS_TUPPING),
        dialog("Operations | Lambing", ID_OPERATIONS_LAMBING),
        dialog("View | Toolbars | Customize", ID_TOOLBAR_CUSTOMIZE),
        dialog("Help | About", ID_APP_ABOUT),
        // Last: the record view takes the flock list's place, whose commands the rows above use.
        {"the record pages",
         [this](Faults& faults) {
             ASSERT_TRUE(Frame()->SwitchView(wxCLASSINFO(CSheepView)));
             Pump();
             auto* view = dynamic_cast<CSheepView*>(App().GetDocManager()->GetCurrentView());
             ASSERT_NE(view, nullptr);
             // Each tab is activated and shown the first ewe, then laid out and pumped before it
             // is measured.
             for (RecordPageId id : view->GetTabs()) {
                 ASSERT_TRUE(view->ActivatePage(id));
                 CSheepViewPage* page = view->GetPage(id);
                 page->ShowSheep(doc->GetCore().FindSheep(u"UK0123456789"));
                 Settle(*page);
                 const Faults found = LayoutFaults(page, "record page " + page->GetCaption().utf8_string());
                 faults.insert(faults.end(), found.begin(), found.end());
             }
         }},
#ifdef CVL_GENERAL_BREED
        // Last: it gives the flock a breed, whose events the wizard lists.
        {"Dedov | Multiple Data Entry", [this](Faults& faults) { CheckMultipleDataEntry(faults); }},
#endif
    };
    // Each row gathers its own faults and reports each as a separate non-fatal failure. An ASSERT
    // inside a row returns only from that row's check, so the rows after it still run.
    for (const Row& row : rows) {
        // Every failure reported inside the loop body carries the row's name.
        SCOPED_TRACE(row.what);
        Faults faults;
        row.check(faults);
        for (const std::string& fault : faults) ADD_FAILURE() << fault;
    }
}

}  // namespace

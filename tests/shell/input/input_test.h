// The running program driven through the display: clicks and keystrokes go to the X server and come
// back as the toolkit's events; menus are chosen by their commands as the menu bar sends them.
#pragma once

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "document/breeding/ui/new_event_dlg.h"
#include "document/core/command_ids.h"
#include "document/core/sheep_doc.h"
#include "records/event.h"
#include "support/keystrokes.h"
#include "support/modal_script.h"
#include "support/shell_fixture.h"
#include "views/event_list_box.h"
#include "views/record_pages.h"
#include "views/record_view.h"

inline wxDateTime WxDay(const COleDateTime& date) {
    return wxDateTime(wxDateTime::wxDateTime_t(date.GetDay()), wxDateTime::Month(date.GetMonth() - 1),
                      date.GetYear());
}

// A date chosen in a picker, as its calendar reports it.
inline void PickDate(wxDatePickerCtrl* picker, const COleDateTime& date) {
    picker->SetValue(WxDay(date));
    wxDateEvent event(picker, WxDay(date), wxEVT_DATE_CHANGED);
    picker->GetEventHandler()->ProcessEvent(event);
}

class InputTest : public ShellTest {
public:
    // The data file read without the program's windows; null when it cannot be read.
    static CRefPtr<CSheepDoc> ReadFile(const std::filesystem::path& path) {
        CRefPtr<CSheepDoc> doc = CRefPtr<CSheepDoc>::Adopt(new CSheepDoc);
        if (!doc->OnOpenDocument(path.string())) return {};
        return doc;
    }

protected:

    // The display's answer to input comes some events later.
    static bool WaitFor(const std::function<bool()>& done) { return PumpUntil(done, Pump); }

    // A click into the edit, its text selected and replaced by the keystrokes.
    static void TypeInto(wxTextCtrl* edit, const wxString& text) {
        ASSERT_TRUE(edit->IsShownOnScreen());
        ClickOn(edit);
        ASSERT_TRUE(WaitFor([edit] { return wxWindow::FindFocus() == edit; })) << "the edit took no focus";
        edit->SelectAll();
        wxUIActionSimulator sim;
        if (!edit->GetValue().empty()) sim.Char(WXK_DELETE);
        WaitFor([edit] { return edit->GetValue().empty(); });
        sim.Text(text.utf8_str());
        WaitFor([edit, text] { return edit->GetValue() == text; });
        ASSERT_EQ(edit->GetValue(), text);
    }

    // In a dialog that a test script runs, the display's input does not reach the dialog (it is shown
    // without a modal loop of its own): the edit takes the text as the toolkit reports typing, and a
    // check box, ticked when it is not, the click.
    static void TypeInDialog(wxTextCtrl* edit, const wxString& text) {
        ASSERT_NE(edit, nullptr);
        edit->SetFocus();
        edit->SetValue(text);
        Pump();
    }
    static void TickInDialog(wxCheckBox* box) {
        if (box->GetValue()) return;
        box->SetValue(true);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(box->GetValue());
        box->GetEventHandler()->ProcessEvent(event);
        Pump();
    }

    // The tab of that page clicked.
    CSheepViewPage* OpenPage(CSheepView* view, RecordPageId id) {
        const auto tabs = view->GetTabs();
        const auto at = std::find(tabs.begin(), tabs.end(), id);
        EXPECT_NE(at, tabs.end());
        if (at == tabs.end()) return nullptr;
        view->GetSheet()->SetSelection(size_t(at - tabs.begin()));
        Pump();
        return view->GetActivePage();
    }

    // The New Event dialog from the History page's Add button: the event chosen, the date when one
    // is given, the parameters typed, OK clicked. The date's text, when one is given, is typed into
    // the picker instead.
    void AddEvent(CSheepView* view, uint32_t code, std::vector<wxString> parameters,
                  const COleDateTime* date = nullptr, const wxString& typedDate = {}) {
        auto* history = dynamic_cast<CSheepViewEventTab*>(OpenPage(view, PAGE_HISTORY));
        ASSERT_NE(history, nullptr);
        ModalScript script({[code, parameters, date, typedDate](wxDialog& dialog) {
            auto& events = dynamic_cast<CNewEventDlg&>(dialog);
            const auto& items = events.GetModel().GetEvents();
            int index = -1;
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i].second == code) index = int(i);
            EXPECT_GE(index, 0) << "event " << code;
            Choose(events.GetEventCombo(), index);
            Pump();
            if (date) PickDate(events.GetDatePicker(), *date);
            if (!typedDate.empty()) {
                wxTextCtrl* text = FindEdit(events.GetDatePicker());
                EXPECT_NE(text, nullptr);
                if (text) TypeInDialog(text, typedDate);
            }
            for (size_t row = 0; row < parameters.size(); ++row)
                TypeInDialog(events.GetParameterEdit(int(row)), parameters[row]);
            events.PressOk();
            return events.GetReturnCode() == wxID_OK ? int(wxID_OK) : int(wxID_CANCEL);
        }});
        // The button's click as the toolkit reports it: the dialog's keystrokes need the event loop,
        // which a simulated click would hold.
        wxButton* add = history->GetButton(EVENT_BUTTON_ADD);
        wxCommandEvent click(wxEVT_BUTTON, add->GetId());
        click.SetEventObject(add);
        add->GetEventHandler()->ProcessEvent(click);
        Pump();
    }

    // The text field of a composite control (a date picker's).
    static wxTextCtrl* FindEdit(wxWindow* window) {
        if (auto* edit = dynamic_cast<wxTextCtrl*>(window)) return edit;
        for (wxWindow* child : window->GetChildren())
            if (wxTextCtrl* edit = FindEdit(child)) return edit;
        return nullptr;
    }
};

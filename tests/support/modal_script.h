// GUI tests: modal dialogs answered by scripted steps, and radio clicks as the user makes them.
#pragma once

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>

#include <functional>
#include <string>
#include <vector>

#include "document/core/ui/sheet.h"

// Runs each modal dialog through the given steps in turn. A plug-in holds its own copy of the sheet
// layer, which runs its dialogs with ShowModal: the toolkit's modal hook hands them to the same steps.
class ModalScript : private wxModalDialogHook {
public:
    explicit ModalScript(std::vector<std::function<int(wxDialog&)>> steps) : m_steps(std::move(steps)) {
        CvlSetModalDriver([this](wxDialog& dialog) { return Drive(dialog); });
        Register();
    }
    ~ModalScript() override {
        Unregister();
        CvlSetModalDriver({});
        EXPECT_EQ(m_next, m_steps.size()) << "dialogs expected but not shown";
    }

private:
    int Drive(wxDialog& dialog) {
        EXPECT_LT(m_next, m_steps.size()) << "a dialog nobody expected: " << Describe(dialog);
        if (m_next >= m_steps.size()) return int(wxID_CANCEL);
        return m_steps[m_next++](dialog);
    }
    static std::string Describe(wxDialog& dialog) {
        const auto* box = dynamic_cast<wxMessageDialogBase*>(&dialog);
        return (dialog.GetTitle() + (box ? ": " + box->GetMessage() : wxString())).utf8_string();
    }
    int Enter(wxDialog* dialog) override {
        // A message box has no window before its modal run; other dialogs are shown as CvlRunModal does.
        if (!dynamic_cast<wxMessageDialogBase*>(dialog)) dialog->Show();
        return Drive(*dialog);
    }
    void Exit(wxDialog*) override {}

    std::vector<std::function<int(wxDialog&)>> m_steps;
    size_t m_next = 0;
};

inline void Click(wxWindow* radio) {
    static_cast<wxRadioButton*>(radio)->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(event);
}

// A pick in a list, as the list reports it: the focus stays where it was, as with GTK's popup.
inline void Choose(wxChoice* choice, int index) {
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(event);
}

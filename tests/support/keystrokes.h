// GUI tests: what a person does, through the toolkit's input (wxUIActionSimulator on the virtual
// display): focus by click, keystrokes, button clicks.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/combo.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "support/event_loop.h"

// Clicks the middle of a window with the mouse, once the pointer is there.
inline void ClickOn(wxWindow* window) {
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
    const wxRect rect = window->GetScreenRect();
    const wxPoint middle(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
    wxUIActionSimulator sim;
    sim.MouseMove(middle);
    ASSERT_TRUE(PumpUntil([&] { return wxGetMousePosition() == middle; })) << "the pointer never got there";
    sim.MouseClick();
    ServeEvents();
}

// The editing field a person types into: a text control itself, or the one inside a combo (the
// date pickers are one).
inline wxTextCtrl* TypingFieldOf(wxWindow* control) {
    if (auto* text = dynamic_cast<wxTextCtrl*>(control)) return text;
    if (auto* combo = dynamic_cast<wxComboCtrl*>(control)) return combo->GetTextCtrl();
    for (wxWindow* child : control->GetChildren())
        if (wxTextCtrl* text = TypingFieldOf(child)) return text;
    return nullptr;
}

// Clicks into the control's field, selects what it holds and types text over it; then Tab.
inline void TypeInto(wxWindow* control, const wxString& text, bool tabOut = true) {
    wxTextCtrl* field = TypingFieldOf(control);
    ASSERT_NE(field, nullptr);
    ClickOn(field);
    // A composite control (a date picker) answers for the field inside it.
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field || wxWindow::FindFocus() == control; }))
        << "the field took no focus";
    wxUIActionSimulator sim;
    sim.Char('a', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return field->GetStringSelection() == field->GetValue(); }));
    sim.Text(text.utf8_str());
    ASSERT_TRUE(PumpUntil([&] { return field->GetValue() == text; })) << field->GetValue();
    if (tabOut) {
        sim.Char(WXK_TAB);
        ASSERT_TRUE(
            PumpUntil([&] { return wxWindow::FindFocus() != field && wxWindow::FindFocus() != control; }));
    }
}

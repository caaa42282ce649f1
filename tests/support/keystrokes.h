// GUI tests: what a person does, through the toolkit's input (wxUIActionSimulator on the virtual
// display): focus by click, keystrokes, button clicks.
#pragma once

#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/combo.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "support/event_loop.h"

// The display's own answer, not our idea of the layout: the pointer lies over the window or one of
// its parts. A dialog that has just grown may not be that size on the display yet.
inline bool PointerIsOver(wxWindow* window) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkWindow* under = seat ? gdk_device_get_window_at_position(gdk_seat_get_pointer(seat), nullptr, nullptr)
                            : nullptr;
    if (under == nullptr) return false;
    gpointer data = nullptr;
    gdk_window_get_user_data(under, &data);
    GtkWidget* target = window->GetHandle();
    if (data == nullptr || target == nullptr || !GTK_IS_WIDGET(data)) return false;
    GtkWidget* widget = GTK_WIDGET(data);
    return widget == target || gtk_widget_is_ancestor(widget, target);
}

// Clicks the middle of a window with the mouse, once the pointer is there: the middle is taken again
// while the window is still being placed.
inline void ClickOn(wxWindow* window) {
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
    wxUIActionSimulator sim;
    ASSERT_TRUE(PumpUntil([&] {
        const wxRect rect = window->GetScreenRect();
        const wxPoint middle(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
        if (wxGetMousePosition() != middle) {
            sim.MouseMove(middle);
            return false;
        }
        return PointerIsOver(window);
    })) << "the pointer never got over the window";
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

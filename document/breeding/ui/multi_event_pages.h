// The multiple-event wizard's pages on wx, and the wizard the document runs.
#pragma once

#include <vector>

#include "document/breeding/multi_event.h"
#include "document/core/ui/edit_list_ctrl.h"
#include "document/core/ui/sheep_dialogs_wx.h"
#include "document/core/ui/sheet.h"

// Only pointers to these wx classes appear here, so declarations are enough and the wx headers
// stay out of every file that includes this one.
class wxButton;
class wxChoice;
class wxComboBox;
class wxDatePickerCtrl;
class wxListCtrl;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;

// The welcome page takes its model side from CMultiEventWizard0 and its window side from
// CCvlPageWindow; this class adds only the controls it builds.
class CMultiEventWizard0Wnd : public CMultiEventWizard0, public CCvlPageWindow {
protected:
    void OnCreateControls(wxPanel* panel) override;
};

// The animal-selection page inherits the model page's constructors, so the factory builds it with
// nothing but the wizard.
class CMultiEventWizard1Wnd : public CMultiEventWizard1, public CCvlPageWindow {
public:
    using CMultiEventWizard1::CMultiEventWizard1;
    void OnSetActive() override;
    // The list is null until the page has built its controls; the same holds for every control
    // getter below.
    wxListCtrl* GetList() const { return m_pList; }
    // A row's check box as the user clicks it.
    void CheckRow(int row, bool checked);
    // Like CheckRow, this lets a caller act on the search-mode buttons as the user would.
    void ClickSearchMode(int mode);

protected:
    void OnCreateControls(wxPanel* panel) override;
    const CvlHelpPair* GetHelpTable() const override;

private:
    void ApplyWidths();
    wxListCtrl* m_pList = nullptr;
    wxStaticText* m_pCount = nullptr;
    // There are three radio buttons, all null until the controls exist.
    wxRadioButton* m_pModes[3] = {};
    bool m_bListed = false;
};

// The event page offers an event from a choice control and a date from a date picker.
class CMultiEventWizard2Wnd : public CMultiEventWizard2, public CCvlPageWindow {
public:
    using CMultiEventWizard2::CMultiEventWizard2;
    void OnSetActive() override;
    int OnWizardNext() override;
    wxChoice* GetEventCombo() const { return m_pEvents; }
    wxDatePickerCtrl* GetDatePicker() const { return m_pDate; }
    // Picks the event of that code; false when the list has none.
    bool ChooseCode(uint32_t code);

protected:
    void OnCreateControls(wxPanel* panel) override;
    const CvlHelpPair* GetHelpTable() const override;

private:
    wxChoice* m_pEvents = nullptr;
    wxDatePickerCtrl* m_pDate = nullptr;
};

// Unlike the earlier pages, the details page needs the document and an address picker, so it has
// its own constructor instead of inheriting one.
class CMultiEventWizard3Wnd : public CMultiEventWizard3, public CCvlPageWindow {
public:
    // The picker arrives by value and is moved into the member, so the page keeps its own
    // callable.
    CMultiEventWizard3Wnd(CMultiEventWizard& wizard, CSheepDoc& doc, CvlAddressPicker picker)
        : CMultiEventWizard3(wizard), m_doc(doc), m_picker(std::move(picker)) {}
    void OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardNext() override;
    // There is no range check here, so row must lie in [0, kShownParameters).
    wxComboBox* GetParameterBox(int row) const { return m_pBoxes[row]; }
    wxButton* GetBrowseButton() const { return m_pBrowse; }
    void PressBrowse();

protected:
    void OnCreateControls(wxPanel* panel) override;
    const CvlHelpPair* GetHelpTable() const override;

private:
    void ReadControls();
    CSheepDoc& m_doc;
    CvlAddressPicker m_picker;
    // There is one label and one combo box per shown parameter row, and both arrays use the same
    // index.
    wxStaticText* m_pLabels[kShownParameters] = {};
    wxComboBox* m_pBoxes[kShownParameters] = {};
    wxButton* m_pBrowse = nullptr;
    wxStaticBox* m_pUnits = nullptr;
    wxRadioButton* m_pPounds = nullptr;
    wxRadioButton* m_pKilos = nullptr;
};

// The grid page takes the same document and picker as the details page, and it also overrides
// Back.
class CMultiEventWizard4Wnd : public CMultiEventWizard4, public CCvlPageWindow {
public:
    CMultiEventWizard4Wnd(CMultiEventWizard& wizard, CSheepDoc& doc, CvlAddressPicker picker)
        : CMultiEventWizard4(wizard), m_doc(doc), m_picker(std::move(picker)) {}
    void OnSetActive() override;
    int OnWizardBack() override;
    int OnWizardNext() override;
    CEditListCtrl* GetGrid() const { return m_pGrid; }
    // True picks lb and false picks kg, as a click on that radio button would.
    void ClickUnit(bool pounds);
    void PressBrowse();

protected:
    void OnCreateControls(wxPanel* panel) override;
    const CvlHelpPair* GetHelpTable() const override;

private:
    void ShowCells();
    void ShowBadRow();
    void WidenValueColumns();
    CSheepDoc& m_doc;
    CvlAddressPicker m_picker;
    CEditListCtrl* m_pGrid = nullptr;
    wxButton* m_pBrowse = nullptr;
    wxStaticBox* m_pUnits = nullptr;
    wxRadioButton* m_pPounds = nullptr;
    wxRadioButton* m_pKilos = nullptr;
};

class CMultiEventWizard5Wnd : public CMultiEventWizard5, public CCvlPageWindow {
public:
    using CMultiEventWizard5::CMultiEventWizard5;

protected:
    void OnCreateControls(wxPanel* panel) override;
};

// Builds the wx pages for the wizard model; each Create call returns a new page through a raw
// pointer and keeps none, so the caller owns it.
class CMultiEventWxPages : public CMultiEventPageFactory {
public:
    // The document is held by reference, so it must outlive the factory and every page the factory
    // makes.
    CMultiEventWxPages(CSheepDoc& doc, CvlAddressPicker picker) : m_doc(doc), m_picker(std::move(picker)) {}
    CMultiEventWizard0* CreateWelcomePage() override { return new CMultiEventWizard0Wnd; }
    CMultiEventWizard1* CreateSelectPage(CMultiEventWizard& w) override {
        return new CMultiEventWizard1Wnd(w);
    }
    CMultiEventWizard2* CreateEventPage(CMultiEventWizard& w) override {
        return new CMultiEventWizard2Wnd(w);
    }
    CMultiEventWizard3* CreateDetailsPage(CMultiEventWizard& w) override {
        // m_picker is passed by value, so the details page and the grid page each get their own
        // copy.
        return new CMultiEventWizard3Wnd(w, m_doc, m_picker);
    }
    CMultiEventWizard4* CreateGridPage(CMultiEventWizard& w) override {
        return new CMultiEventWizard4Wnd(w, m_doc, m_picker);
    }
    CMultiEventWizard5* CreateCompletionPage(CMultiEventWizard& w) override {
        return new CMultiEventWizard5Wnd(w);
    }

private:
    CSheepDoc& m_doc;
    CvlAddressPicker m_picker;
};

// Runs the wizard modally for the named animals and applies it when it ends with Finish.
void RunMultiEventWizard(wxWindow* parent, CSheepDoc& doc, const std::vector<WString>& names,
                         int32_t typeFilter, CvlAddressPicker picker = {});

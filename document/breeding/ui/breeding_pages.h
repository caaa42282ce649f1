// The Tupping and Lambing wizards' pages on wx, and the commands that run the wizards.
#pragma once

#include "document/breeding/lambing_wizard.h"
#include "document/breeding/tupping_wizard.h"
#include "document/core/ui/sheet.h"

// Each wx class is only ever named here through a pointer, so a forward declaration is enough and
// files that include this header need not pull in the wx headers.
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxDatePickerCtrl;
class wxListBox;
class wxRadioButton;
class wxSimpleHtmlListBox;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

// ---- tupping -------------------------------------------------------------------------------------

class CTuppingWizard0 : public CTuppingWizard0Model, public CCvlPageWindow {
public:
    using CTuppingWizard0Model::CTuppingWizard0Model;

protected:
    // Only the controls are built here: with no help table or model refresh of its own, the page
    // keeps whatever CCvlPageWindow does for those.
    void OnCreateControls(wxPanel* panel) override;
};

class CTuppingWizard1 : public CTuppingWizard1Model, public CCvlPageWindow {
public:
    using CTuppingWizard1Model::CTuppingWizard1Model;
    // Non-owning pointers to controls that the page's panel holds as wx children; until
    // OnCreateControls has run they are still null, so a caller must check before use.
    wxChoice* GetRamCombo() const { return m_pCombo; }
    wxRadioButton* GetNewRadio() const { return m_pNew; }

protected:
    // Builds this page's controls on the given panel and stores them in the members below.
    void OnCreateControls(wxPanel* panel) override;
    const CvlHelpPair* GetHelpTable() const override;
    // Hook from the model's side for refreshing the controls when the model's values change; it
    // must cope with controls that have not been made yet.
    void OnModelChanged() override;

private:
    // Each control pointer starts null and is set only when the page's controls are created.
    wxRadioButton* m_pExisting = nullptr;
    wxRadioButton* m_pNew = nullptr;
    wxChoice* m_pCombo = nullptr;
    wxStaticText* m_pName = nullptr;
};

class CTuppingWizard2 : public CTuppingWizard2Model, public CCvlPageWindow {
public:
    using CTuppingWizard2Model::CTuppingWizard2Model;
    // Exposes the list for code outside the page, such as the wizard's apply step; it is null
    // before the page has been created.
    wxListBox* GetRecordList() const { return m_pList; }

protected:
    void OnCreateControls(wxPanel* panel) override;
    const CvlHelpPair* GetHelpTable() const override;
    void OnModelChanged() override;

private:
    wxRadioButton* m_pNew = nullptr;
    wxRadioButton* m_pEdit = nullptr;
    wxListBox* m_pList = nullptr;
};

class CTuppingWizard3 : public CTuppingWizard3Model, public CCvlPageWindow {
public:
    using CTuppingWizard3Model::CTuppingWizard3Model;
    // Null until OnCreateControls has run, like every control getter in this header.
    wxDatePickerCtrl* GetDatePicker() const { return m_pDate; }

protected:
    void OnCreateControls(wxPanel* panel) override;
    const CvlHelpPair* GetHelpTable() const override;
    void OnModelChanged() override;

private:
    wxStaticText* m_pRam = nullptr;
    wxRadioButton* m_pTupping = nullptr;
    wxRadioButton* m_pAI = nullptr;
    wxDatePickerCtrl* m_pDate = nullptr;
};

class CTuppingWizard4 : public CTuppingWizard4Model, public CCvlPageWindow {
public:
    using CTuppingWizard4Model::CTuppingWizard4Model;
    // The page's check list, exposed so callers can read or set the ticks; null until the controls
    // exist.
    wxCheckListBox* GetEweList() const { return m_pList; }

protected:
    void OnCreateControls(wxPanel* panel) override;
    const CvlHelpPair* GetHelpTable() const override;
    void OnModelChanged() override;

private:
    wxCheckListBox* m_pList = nullptr;
    wxCheckBox* m_pShowAll = nullptr;
    // Three radio pointers, value-initialised by the empty braces so all of them start null.
    wxRadioButton* m_pModes[3] = {};
    wxStaticText* m_pCount = nullptr;
};

class CTuppingWizard5 : public CTuppingWizard5Model, public CCvlPageWindow {
public:
    using CTuppingWizard5Model::CTuppingWizard5Model;

protected:
    // A page with controls only, like CTuppingWizard0: no help table and no refresh hook.
    void OnCreateControls(wxPanel* panel) override;
};

// Operations|Tupping: the wizard, then its apply step.
void RunTuppingWizard(wxWindow* parent, CSheepDoc& doc);

// ---- lambing -------------------------------------------------------------------------------------

class CLambingWizardA : public CLambingWizardAModel, public CCvlPageWindow {
public:
    using CLambingWizardAModel::CLambingWizardAModel;

protected:
    // Lambing counterpart of the plain tupping pages: it overrides only the control builder.
    void OnCreateControls(wxPanel* panel) override;
};

class CLambingWizard0 : public CLambingWizard0Model, public CCvlPageWindow {
public:
    using CLambingWizard0Model::CLambingWizard0Model;
    // Gives outside code the colour edit box; null until the page's controls are built.
    wxTextCtrl* GetColourEdit() const { return m_pColour; }

protected:
    void OnCreateControls(wxPanel* panel) override;
    const CvlHelpPair* GetHelpTable() const override;
    void OnModelChanged() override;

private:
    wxListBox* m_pList = nullptr;
    wxTextCtrl* m_pYear = nullptr;
    wxTextCtrl* m_pColour = nullptr;
    // Page-local flag that starts false; it is separate from the model and from the controls.
    bool m_bShowing = false;
};

class CLambingWizard1 : public CLambingWizard1Model, public CCvlPageWindow {
public:
    using CLambingWizard1Model::CLambingWizard1Model;
    // The ewe list is an HTML list box, so its rows can carry markup rather than plain text; the
    // pointer is null before creation.
    wxSimpleHtmlListBox* GetEweList() const { return m_pList; }

protected:
    void OnCreateControls(wxPanel* panel) override;
    const CvlHelpPair* GetHelpTable() const override;
    void OnModelChanged() override;

private:
    // Every pointer here stays null until OnCreateControls fills it, so OnModelChanged has to
    // tolerate nulls if it can run first.
    wxSimpleHtmlListBox* m_pList = nullptr;
    wxCheckBox* m_pShowAll = nullptr;
    wxStaticText* m_pRanWith = nullptr;
    wxDatePickerCtrl* m_pAsOf = nullptr;
    wxRadioButton* m_pByEartag = nullptr;
    wxRadioButton* m_pByTattoo = nullptr;
};

class CLambingWizard2 : public CLambingWizard2Model, public CCvlPageWindow {
public:
    using CLambingWizard2Model::CLambingWizard2Model;
    // Both getters return borrowed pointers; the panel that parents these controls destroys them,
    // so callers must not delete them.
    wxChoice* GetHowBornCombo() const { return m_pHow; }
    wxDatePickerCtrl* GetDatePicker() const { return m_pDate; }

protected:
    void OnCreateControls(wxPanel* panel) override;
    const CvlHelpPair* GetHelpTable() const override;
    void OnModelChanged() override;

private:
    wxStaticText* m_pEwe = nullptr;
    wxStaticText* m_pRanWith = nullptr;
    wxChoice* m_pHow = nullptr;
    wxStaticText* m_pDateLabel = nullptr;
    wxDatePickerCtrl* m_pDate = nullptr;
    wxStaticText* m_pCommentsLabel = nullptr;
    wxTextCtrl* m_pComments = nullptr;
    // Page-local flag that starts false, declared again in each lambing page that has a refresh
    // hook.
    bool m_bShowing = false;
};

class CLambingWizard3 : public CLambingWizard3Model, public CCvlPageWindow {
public:
    using CLambingWizard3Model::CLambingWizard3Model;
    // Exposes the spin control for the number of lambs; it is null before the page is built.
    wxSpinCtrl* GetLambsSpin() const { return m_pLambs; }

protected:
    void OnCreateControls(wxPanel* panel) override;
    const CvlHelpPair* GetHelpTable() const override;
    void OnModelChanged() override;

private:
    wxStaticText* m_pEwe = nullptr;
    wxStaticText* m_pRanWith = nullptr;
    wxSpinCtrl* m_pLambs = nullptr;
    bool m_bShowing = false;
};

class CLambingWizard4 : public CLambingWizard4Model, public CCvlPageWindow {
public:
    using CLambingWizard4Model::CLambingWizard4Model;

protected:
    void OnCreateControls(wxPanel* panel) override;
    const CvlHelpPair* GetHelpTable() const override;
    void OnModelChanged() override;

private:
    wxStaticText* m_pEwe = nullptr;
    wxStaticText* m_pRanWith = nullptr;
    // Four radios in a zero-initialised array, so every entry is null until the controls are
    // created.
    wxRadioButton* m_pRadios[4] = {};
    wxStaticText* m_pNext = nullptr;
    wxSpinCtrl* m_pCustom = nullptr;
    wxStaticText* m_pPrevious = nullptr;
    bool m_bShowing = false;
};

class CLambingWizard5 : public CLambingWizard5Model, public CCvlPageWindow {
public:
    using CLambingWizard5Model::CLambingWizard5Model;
    wxChoice* GetSexCombo() const { return m_pSex; }
    wxTextCtrl* GetNameEdit() const { return m_pName; }
    wxTextCtrl* GetWeightEdit() const { return m_pWeight; }
    // Picks one of the two unit radios: true returns the lb button and false returns the kg
    // button. Either pointer may still be null.
    wxRadioButton* GetUnitButton(bool pounds) const { return pounds ? m_pLb : m_pKg; }
    // Borrowed pointer to the page's Delete button; it is null before creation.
    wxButton* GetDeleteButton() const { return m_pDelete; }

protected:
    void OnCreateControls(wxPanel* panel) override;
    const CvlHelpPair* GetHelpTable() const override;
    void OnModelChanged() override;

private:
    wxStaticText* m_pEwe = nullptr;
    wxStaticText* m_pRanWith = nullptr;
    wxStaticText* m_pLamb = nullptr;
    wxChoice* m_pSex = nullptr;
    wxTextCtrl* m_pName = nullptr;
    wxTextCtrl* m_pWeight = nullptr;
    wxRadioButton* m_pLb = nullptr;
    wxRadioButton* m_pKg = nullptr;
    wxTextCtrl* m_pComment = nullptr;
    wxButton* m_pDelete = nullptr;
    bool m_bShowing = false;
};

// Last lambing page: it has a help table but no OnModelChanged override, so nothing on it is
// refreshed from the model through this class.
class CLambingWizard6 : public CLambingWizard6Model, public CCvlPageWindow {
public:
    using CLambingWizard6Model::CLambingWizard6Model;
    // Exposes the "Restart Wizard" box, whose state RunLambingWizard uses to decide whether to run
    // the wizard again.
    wxCheckBox* GetRestartBox() const { return m_pRestart; }

protected:
    void OnCreateControls(wxPanel* panel) override;
    const CvlHelpPair* GetHelpTable() const override;

private:
    // Null until the page is created. After that it is the checkbox read after each run.
    wxCheckBox* m_pRestart = nullptr;
};

// Operations|Lambing: the wizard and its apply step, again while "Restart Wizard" is checked.
void RunLambingWizard(wxWindow* parent, CSheepDoc& doc);

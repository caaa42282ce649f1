// The New Database wizard answered as a farmer does: the breed picked on its first page, through
// the breed's own pages, and the last page's choice of what follows (IDC_MANUAL_ENTRY,
// IDC_LOAD_DATA_FILE ...).
#pragma once

#include <gtest/gtest.h>
#include <wx/combobox.h>

#include <functional>

#include "document/core/ui/new_database_pages.h"
#include "document/core/ui/sheet.h"
#include "document/core/ui/wx_strings.h"
#include "support/modal_script.h"

inline std::function<int(wxDialog&)> FinishNewFlockWizard(const char16_t* breedName, int choice) {
    return [breedName, choice](wxDialog& dialog) {
        auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
        CSheetFlow& flow = sheet.GetFlow();
        sheet.PressNext();
        auto* breed = dynamic_cast<CFileNewWiz1*>(flow.GetActivePage());
        EXPECT_NE(breed, nullptr);
        if (!breed) return int(wxID_CANCEL);
        wxComboBox* combo = breed->GetBreedCombo();
        combo->SetStringSelection(ToWx(breedName));
        wxCommandEvent pick(wxEVT_COMBOBOX, combo->GetId());
        pick.SetEventObject(combo);
        combo->GetEventHandler()->ProcessEvent(pick);
        for (int i = 0; i < 10 && flow.GetActivePage()->GetTemplateId() != IDD_FILENEW_WIZ4; ++i)
            sheet.PressNext();
        EXPECT_EQ(flow.GetActivePage()->GetTemplateId(), IDD_FILENEW_WIZ4);
        auto* window = dynamic_cast<CCvlPageWindow*>(flow.GetActivePage())->GetWindow();
        Click(window->FindWindow(choice));
        sheet.PressFinish();
        return flow.GetResult();
    };
}

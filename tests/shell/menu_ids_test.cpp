// Every menu, bar and context menu of the program gives wx ids it takes: a command numbered from
// 0x8000 up (the framework's numbers) reaches wx shifted below it, or wx asserts as the menu is made.
#include <wx/aui/auibar.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "document/core/sheep_doc.h"
#include "platform/settings.h"
#include "records/sheep.h"
#include "support/shell_fixture.h"
#include "views/address_browser.h"
#include "views/event_list_box.h"
#include "views/record_pages.h"
#include "views/record_view.h"
#include "views/sheep_document.h"

#ifdef CVL_GENERAL_BREED

namespace {

// Separators, and a bar's labels and spacers, carry wxID_ANY or wxID_SEPARATOR.
bool WxTakes(int id) {
    return id == wxID_SEPARATOR || id == wxID_ANY || (id >= 0 && id < 0x7FFF) || (id >= wxID_AUTO_LOWEST && id <= wxID_AUTO_HIGHEST);
}

void CheckMenu(const wxMenu& menu, const wxString& where) {
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        EXPECT_TRUE(WxTakes(item->GetId())) << where << " | " << item->GetItemLabelText() << ": " << item->GetId();
        if (const wxMenu* sub = item->GetSubMenu()) CheckMenu(*sub, where + " | " + item->GetItemLabelText());
    }
}

// The tools of every bar in the window and its children.
int CheckBars(wxWindow* window) {
    int tools = 0;
    if (auto* aui = dynamic_cast<wxAuiToolBar*>(window)) {
        for (int i = 0; i < aui->GetToolCount(); ++i) {
            const wxAuiToolBarItem* tool = aui->FindToolByIndex(i);
            EXPECT_TRUE(WxTakes(tool->GetId())) << tool->GetLabel() << ": " << tool->GetId();
            ++tools;
        }
    }
    if (auto* bar = dynamic_cast<wxToolBar*>(window)) {
        for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
            const wxToolBarToolBase* tool = bar->GetToolByPos(int(i));
            EXPECT_TRUE(WxTakes(tool->GetId())) << tool->GetLabel() << ": " << tool->GetId();
            ++tools;
        }
    }
    for (wxWindow* child : window->GetChildren()) tools += CheckBars(child);
    return tools;
}

class MenuIdsTest : public FlockListTest {};

}  // namespace

TEST_F(MenuIdsTest, EveryMenuBarAndContextMenuGivesWxIdsItTakes) {
    CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", u"General Sheep", Utf8ToW(CVL_GENERAL_BREED));
    core().SetAttribute(FARM_BREED, u"General Sheep");
    ASSERT_EQ(core().LoadBreedPlugIn(u"General Sheep", true), BREED_LOADED);
    ASSERT_GE(core().AddSheep(new CSheep(u"AB001", SEX_EWE, &core()), false), 0);
    ShowWholeFlock();

    // The main menus with the breed's entries, and every bar.
    const wxMenuBar* bar = Frame()->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) CheckMenu(*bar->GetMenu(i), bar->GetMenuLabelText(i));
    EXPECT_GT(CheckBars(Frame()), 0);

    // The History page's list.
    ASSERT_TRUE(Frame()->SwitchView(wxCLASSINFO(CSheepView)));
    Pump();
    auto* record = dynamic_cast<CSheepView*>(doc->GetViewsVector().back());
    ASSERT_NE(record, nullptr);
    core().SelectSheepAt(0, true, false, nullptr);
    ASSERT_TRUE(record->ActivatePage(PAGE_HISTORY));
    auto* history = dynamic_cast<CSheepViewEventTab*>(record->GetPage(PAGE_HISTORY));
    ASSERT_NE(history, nullptr);
    history->ShowSheep(core().GetSheepAt(0));
    {
        wxMenu menu;
        history->GetEventList()->FillContextMenu(menu);
        CheckMenu(menu, "History list");
    }
    // The address book.
    ASSERT_TRUE(Frame()->SwitchView(wxCLASSINFO(CAddressBrowserView)));
    Pump();
    auto* addresses = dynamic_cast<CAddressBrowserView*>(doc->GetViewsVector().back());
    ASSERT_NE(addresses, nullptr);
    {
        wxMenu menu;
        addresses->BuildContextMenu(menu);
        CheckMenu(menu, "Address book");
    }
}

#endif

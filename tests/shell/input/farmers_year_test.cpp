// A farmer's year on a new flock, through the program's own windows: the flock made with the wizard,
// rams and ewes bought, every record page edited, weighings and a sale, today's animals, a report,
// the flock exported and imported into new flocks, the reader's weighings downloaded, saved, closed and
// opened again. After each save
// the file is read back without the program's windows: what was typed is there, dated as meant.
// Each chapter plays the year from its start, so that each can fail on its own.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/filedlg.h>
#include <wx/htmllbox.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include "document/breeding/ui/breeding_pages.h"
#include "document/breeding/ui/multi_event_pages.h"
#include "document/breeding/ui/new_event_dlg.h"
#include "document/core/command_ids.h"
#include "document/core/sheep_dialogs.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/sheep_dialogs_wx.h"
#include "document/reports/report_rows.h"
#include "input_test.h"
#include "platform/settings.h"
#include "records/event.h"
#include "records/lambing.h"
#include "records/sheep.h"
#include "records/sheep_storage.h"
#include "records/tupping.h"
#include "shell/frame_bars.h"
#include "shell/main_menus.h"
#include "support/modal_script.h"
#include "support/new_flock_wizard.h"
#include "support/reader_plugin.h"
#include "support/reader_simulator.h"
#include "views/event_list_box.h"
#include "views/flock_view.h"
#include "views/record_pages.h"
#include "views/record_view.h"
#include "views/report_view.h"
#include "views/sheep_document.h"

#ifdef CVL_GENERAL_BREED

namespace {

constexpr const char16_t* kBreed = u"General Sheep";
// The breed's reports are commands from 40103 on, one per report type.
constexpr int kReportCommand = 40103;
// The movement book's tattoo column.
constexpr unsigned kTattooColumn = 104;

struct Bought {
    const char* tattoo;
    int32_t sex;
    const char* price;
};
// Bought at the spring sale from one seller.
const Bought kBought[] = {
    {"UK0301", SEX_RAM, "450"},
    {"UK0302", SEX_RAM, "380"},
    {"UK0401", SEX_EWE, "120"},
    {"UK0402", SEX_EWE, "135"},
};
constexpr const char* kSeller = "Hill Farm";
const COleDateTime kSpringSale(2026, 3, 14, 0, 0, 0);

const CEventValue* EventOf(const CSheep* sheep, uint32_t code) {
    for (int i = 0; sheep && i < sheep->GetEventCount(); ++i)
        if (sheep->GetEventValue(i).GetCode() == code) return &sheep->GetEventValue(i);
    return nullptr;
}

// A window of a wizard on the screen, by its id: the pages reuse ids, and a plug-in's wizard is made
// of the plug-in's own classes, of which the test knows only the toolkit's.
template <typename T>
T* Shown(wxWindow* root, int id) {
    for (wxWindow* child : root->GetChildren()) {
        if (child->IsTopLevel()) continue;
        if (auto* found = dynamic_cast<T*>(child); found && child->GetId() == id && child->IsShownOnScreen())
            return found;
        if (T* found = Shown<T>(child, id)) return found;
    }
    return nullptr;
}

class FarmersYearTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        UseBreed(u"Flock", kBreed, CVL_GENERAL_BREED);
        CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"kg");
        file = folders.Root() / "year.cvl";
        InstallSchema(CVL_XML_SCHEMA_FILE);
    }
    void TearDown() override {
        if (m_running) ForgetChanges();
        InputTest::TearDown();
    }

    CSheepDocument* CurrentDocument() {
        return dynamic_cast<CSheepDocument*>(App().GetDocManager()->GetCurrentDocument());
    }
    CSheepDoc& core() { return doc->GetCore(); }

    // The Add dialog: the tattoo typed, Purchase ticked, the sale's date, price and seller.
    std::function<int(wxDialog&)> AddBought(const Bought& animal) {
        return [animal](wxDialog& dialog) {
            auto& add = dynamic_cast<CAddSheepDlg&>(dialog);
            TypeInDialog(add.GetTattooEdit(), animal.tattoo);
            TickInDialog(add.GetPurchaseCheck());
            EXPECT_TRUE(add.ArePurchaseControlsEnabled());
            PickDate(dynamic_cast<wxDatePickerCtrl*>(add.FindWindow(IDC_ADD_DATE)), kSpringSale);
            TypeInDialog(dynamic_cast<wxTextCtrl*>(add.FindWindow(IDC_ADD_PRICE)), animal.price);
            TypeInDialog(dynamic_cast<wxTextCtrl*>(add.FindWindow(IDC_ADD_SELLER)), kSeller);
            add.PressOk();
            return add.GetReturnCode();
        };
    }

    // A file dialog given its path, then OK.
    static std::function<int(wxDialog&)> ChooseFile(const std::filesystem::path& path) {
        return [path](wxDialog& dialog) {
            auto& chooser = dynamic_cast<wxFileDialog&>(dialog);
            chooser.SetPath(wxString::FromUTF8(path.string()));
            WaitFor([&] { return chooser.GetPath() == wxString::FromUTF8(path.string()); });
            EXPECT_EQ(chooser.GetPath(), wxString::FromUTF8(path.string()));
            return int(wxID_OK);
        };
    }

    // The record view of the document on the animal.
    CSheepView* RecordView(const char* tattoo) {
        if (!dynamic_cast<CSheepView*>(App().GetDocManager()->GetCurrentView())) {
            EXPECT_TRUE(Frame()->SwitchView(wxCLASSINFO(CSheepView)));
        }
        auto* view = dynamic_cast<CSheepView*>(App().GetDocManager()->GetCurrentView());
        EXPECT_NE(view, nullptr);
        if (!view) return nullptr;
        core().SelectSheep(Utf8ToW(tattoo), true, true, nullptr);
        Pump();
        EXPECT_EQ(view->GetCurrentSheep() ? view->GetCurrentSheep()->GetTattoo() : WString(), Utf8ToW(tattoo));
        return view;
    }

    // File Save of an untitled flock: the Save As dialog, then the file read back.
    CRefPtr<CSheepDoc> SaveAsAndReadBack() {
        {
            ModalScript script({ChooseFile(file)});
            Command(ID_FILE_SAVE);
        }
        EXPECT_FALSE(core().IsModified());
        auto saved = ReadFile(file);
        EXPECT_TRUE(saved);
        host.Clear();  // read beside the program, which holds the file
        return saved;
    }

    // File Save of the year's file, then the file read back.
    CRefPtr<CSheepDoc> SaveAndReadBack() {
        Command(ID_FILE_SAVE);
        EXPECT_FALSE(core().IsModified());
        auto saved = ReadFile(file);
        host.Clear();  // read beside the program, which holds the file
        return saved;
    }

    // Chapter one: File New with the wizard, its Add dialog for the first animal bought, Dedov
    // Add for the others; the rams made rams on the record view's General page (the dialog gives
    // no sex); saved as the year's file.
    void BuyTheFlock() {
        ASSERT_TRUE(Start());
        Frame()->Raise();
        {
            ModalScript script({FinishNewFlockWizard(kBreed, IDC_MANUAL_ENTRY), AddBought(kBought[0])});
            host.Reply(18, IDYES);  // a list that would hide the animal shows the whole flock
            Command(ID_FILE_NEW);
        }
        doc = CurrentDocument();
        ASSERT_NE(doc, nullptr);
        for (size_t i = 1; i < std::size(kBought); ++i) {
            ModalScript script({AddBought(kBought[i])});
            Command(ID_SHEEP_ADD);
        }
        host.Clear();
        ASSERT_EQ(core().GetSheepCount(), int(std::size(kBought)));
        // The status bar counts what was added, in the list and in the record view.
        EXPECT_NE(Frame()->GetRecordPaneText().find(u"Total: 4"), WString::npos)
            << WToUtf8(Frame()->GetRecordPaneText());
        for (const Bought& animal : kBought) {
            CSheepView* view = RecordView(animal.tattoo);
            ASSERT_NE(view, nullptr);
            auto* general = OpenPage(view, PAGE_GENERAL);
            ASSERT_NE(general, nullptr);
            Choose(general->GetSexCombo(), animal.sex);
            Pump();
        }
        EXPECT_NE(Frame()->GetRecordPaneText().find(u"Total: 4"), WString::npos)
            << WToUtf8(Frame()->GetRecordPaneText());
        auto saved = SaveAsAndReadBack();
        ASSERT_TRUE(saved);
        for (const Bought& animal : kBought) {
            SCOPED_TRACE(animal.tattoo);
            const CSheep* sheep = saved->FindSheep(Utf8ToW(animal.tattoo));
            ASSERT_NE(sheep, nullptr);
            EXPECT_EQ(sheep->GetSex(), animal.sex);
            const CEventValue* bought = EventOf(sheep, EVENT_PURCHASED);
            ASSERT_NE(bought, nullptr);
            EXPECT_TRUE(SameDay(bought->GetDate(), kSpringSale)) << WToUtf8(bought->GetDate().Format("%Y-%m-%d"));
            ASSERT_GE(bought->GetParameters().size(), 2u);
            EXPECT_EQ(bought->GetParameters()[0], Utf8ToW(kSeller));
            EXPECT_EQ(bought->GetParameters()[1], Utf8ToW(animal.price));
        }
        saved->OnCloseDocument();
    }

    // Operations Tupping: UK0301 put to UK0401 147 days ago. With backToDate, a date before the spring
    // sale is picked first and the ewes' page reached, then Back to the date and the right one picked.
    void Tup(bool backToDate) {
        const COleDateTime tupped = COleDateTime::GetCurrentTime() - COleDateTimeSpan(147, 0, 0, 0);
        ModalScript script({[tupped, backToDate](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
            sheet.PressNext();
            auto* ram = dynamic_cast<CTuppingWizard1*>(sheet.GetFlow().GetActivePage());
            EXPECT_NE(ram, nullptr);
            if (!ram) return int(wxID_CANCEL);
            Choose(ram->GetRamCombo(), ram->GetRamCombo()->FindString("UK0301"));
            sheet.PressNext();
            auto* when = dynamic_cast<CTuppingWizard3*>(sheet.GetFlow().GetActivePage());
            EXPECT_NE(when, nullptr);
            if (!when) return int(wxID_CANCEL);
            if (backToDate) {
                // First a date before the ewes were bought: none to list.
                PickDate(when->GetDatePicker(), kSpringSale - COleDateTimeSpan(30, 0, 0, 0));
                sheet.PressNext();
                sheet.PressBack();
            }
            PickDate(when->GetDatePicker(), tupped);
            sheet.PressNext();
            auto* ewes = dynamic_cast<CTuppingWizard4*>(sheet.GetFlow().GetActivePage());
            EXPECT_NE(ewes, nullptr);
            if (!ewes) return int(wxID_CANCEL);
            wxCheckListBox* list = ewes->GetEweList();
            EXPECT_FALSE(ewes->m_items.empty());
            for (size_t i = 0; i < ewes->m_items.size(); ++i)
                if (ewes->m_items[i].tattoo == u"UK0401") {
                    list->Check(unsigned(i), true);
                    wxCommandEvent tick(wxEVT_CHECKLISTBOX, list->GetId());
                    tick.SetEventObject(list);
                    tick.SetInt(int(i));
                    list->GetEventHandler()->ProcessEvent(tick);
                }
            sheet.PressNext();
            sheet.PressFinish();
            return sheet.GetFlow().GetResult();
        }});
        Command(ID_OPERATIONS_TUPPING);
    }

    // File Export from the flock list with every animal selected; with no name, the year's flock
    // list made the active window only.
    std::filesystem::path ExportTheList(const char* name) {
        doc->ActivateFirstView();
        Pump();
        if (!dynamic_cast<CFlockView*>(App().GetDocManager()->GetCurrentView())) {
            EXPECT_TRUE(Frame()->SwitchView(wxCLASSINFO(CFlockView)));
        }
        Pump();
        auto* list = dynamic_cast<CFlockView*>(App().GetDocManager()->GetCurrentView());
        EXPECT_NE(list, nullptr);
        if (!list) return {};
        if (!name) return {};
        Command(ID_EDIT_SELECT_ALL);
        const auto exported = folders.Root() / name;
        {
            ModalScript script({ChooseFile(exported)});
            Command(ID_FILE_EXPORT);
        }
        EXPECT_TRUE(std::filesystem::exists(exported));
        return exported;
    }

    // File New, the wizard's last page choosing to load a file, File Import's dialog given the file:
    // the new flock holds the animals bought, with the sale's date.
    void ImportIntoANewFlock(const std::filesystem::path& exported) {
        {
            ModalScript script({FinishNewFlockWizard(kBreed, IDC_LOAD_DATA_FILE), ChooseFile(exported)});
            Command(ID_FILE_NEW);
        }
        CSheepDocument* imported = CurrentDocument();
        ASSERT_NE(imported, nullptr);
        ASSERT_NE(imported, doc);
        for (const Bought& animal : kBought) {
            const CSheep* sheep = imported->GetCore().FindSheep(Utf8ToW(animal.tattoo));
            ASSERT_NE(sheep, nullptr) << animal.tattoo;
            const CEventValue* bought = EventOf(sheep, EVENT_PURCHASED);
            ASSERT_NE(bought, nullptr) << animal.tattoo;
            EXPECT_TRUE(SameDay(bought->GetDate(), kSpringSale)) << animal.tattoo;
        }
        host.Clear();
        imported->Modify(false);
        Command(ID_FILE_CLOSE);
    }

#ifdef CVL_WYNDRACE_PLUGIN
    // A button of the wizard pressed as its click reaches it.
    static bool Press(wxDialog& wizard, int id) {
        auto* button = Shown<wxButton>(&wizard, id);
        EXPECT_TRUE(button && button->IsEnabled()) << "button " << id;
        if (!button || !button->IsEnabled()) return false;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        Pump();
        return true;
    }

    // The shipped reader plug-in as the program's reader, on the simulator's port.
    void UseTheReader(const CReaderSimulator& reader) {
        KeepReaderPluginLoaded(CVL_WYNDRACE_PLUGIN);
        RegisterReaderPlugin(CVL_WYNDRACE_PLUGIN);
        CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings\\EID Configuration\\Default", u"EID Device",
                                     Utf8ToW(reader.Path()) + u";Wyndrace;2S");
    }

    // Operations | Electronic ID Management | Download: the control table with Erase ticked, its
    // readings recorded as the breed's Weighed with the record's field 5 as the weight, in kg. The box that says
    // the reader may still hold them is answered with OK; its text is given back.
    std::string DownloadTheWeighings() {
        wxMenu* operations = Frame()->GetMenuBar()->GetMenu(MENU_OPERATIONS);
        wxMenu* eid = nullptr;
        for (const wxMenuItem* item : operations->GetMenuItems())
            if (item->IsSubMenu() && item->GetItemLabelText() == "Electronic ID Management") eid = item->GetSubMenu();
        EXPECT_NE(eid, nullptr);
        if (!eid) return {};
        wxMenuItem* download = eid->FindItem(eid->FindItem("Download"));
        EXPECT_NE(download, nullptr);
        if (!download) return {};
        Frame()->GetMenuBar()->UpdateMenus();
        EXPECT_TRUE(download->IsEnabled());
        std::string said;
        {
            ModalScript script({[](wxDialog& wizard) {
                                    Press(wizard, wxID_FORWARD);  // past the welcome
                                    auto* control = Shown<wxRadioButton>(&wizard, 2009);
                                    auto* erase = Shown<wxCheckBox>(&wizard, 2033);
                                    EXPECT_TRUE(control && erase);
                                    if (!control || !erase) return int(wxID_CANCEL);
                                    EXPECT_EQ(control->GetLabel(), "The control table");
                                    Click(control);
                                    EXPECT_TRUE(erase->IsEnabled());
                                    EXPECT_TRUE(erase->IsChecked());
                                    Press(wizard, wxID_FORWARD);
                                    wxListBox* events = nullptr;
                                    EXPECT_TRUE(WaitFor([&] {
                                        return (events = Shown<wxListBox>(&wizard, 2011)) != nullptr;
                                    })) << "the event's page";
                                    if (!events) return int(wxID_CANCEL);
                                    const int weighed = events->FindString("Weighed");
                                    EXPECT_NE(weighed, wxNOT_FOUND);
                                    events->SetSelection(weighed);
                                    wxCommandEvent pick(wxEVT_LISTBOX, events->GetId());
                                    pick.SetEventObject(events);
                                    pick.SetInt(weighed);
                                    events->GetEventHandler()->ProcessEvent(pick);
                                    Press(wizard, wxID_FORWARD);
                                    // The weight read from the record's field after the tattoo,
                                    // the first of the values the page numbers from 0.
                                    auto* read = Shown<wxRadioButton>(&wizard, 2025);
                                    auto* field = Shown<wxChoice>(&wizard, 2026);
                                    EXPECT_TRUE(read && field) << "the mapping page";
                                    if (!read || !field) return int(wxID_CANCEL);
                                    Click(read);
                                    EXPECT_EQ(field->GetCount(), 1u);
                                    Choose(field, field->FindString("Field 0"));
                                    Press(wizard, wxID_FORWARD);
                                    auto* kg = Shown<wxRadioButton>(&wizard, 2036);
                                    EXPECT_NE(kg, nullptr) << "the validation page";
                                    if (!kg) return int(wxID_CANCEL);
                                    Click(kg);
                                    Press(wizard, wxID_FORWARD);
                                    EXPECT_TRUE(
                                        WaitFor([&] { return Shown<wxButton>(&wizard, ID_WIZFINISH); }));
                                    Press(wizard, ID_WIZFINISH);
                                    return int(wxID_OK);
                                },
                                [&said](wxDialog& dialog) {
                                    auto* box = dynamic_cast<wxMessageDialogBase*>(&dialog);
                                    EXPECT_NE(box, nullptr);
                                    if (box) said = box->GetMessage().utf8_string();
                                    return int(wxID_OK);
                                }});
            eid->SendEvent(download->GetId());
        }
        Pump();
        return said;
    }
#endif

    std::filesystem::path file;
    CSheepDocument* doc = nullptr;
};

}  // namespace

TEST_F(FarmersYearTest, TheFlockIsMadeWithTheWizardAndBought) {
    BuyTheFlock();
}

// Every page that takes input, typed into and picked, then Ctrl+S.
TEST_F(FarmersYearTest, EveryRecordPageIsEditedAndSaved) {
    BuyTheFlock();
    if (HasFatalFailure()) return;
    CSheepView* view = RecordView("UK0401");
    ASSERT_NE(view, nullptr);
    auto* general = OpenPage(view, PAGE_GENERAL);
    ASSERT_NE(general, nullptr);
    TypeInto(general->GetNameEdit(), "Bramble");
    TypeInto(dynamic_cast<wxTextCtrl*>(general->FindWindow(IDC_GENERAL_COMMENTS)), "Twins last year");
    TypeInto(dynamic_cast<wxTextCtrl*>(general->FindWindow(IDC_GENERAL_EID)), "826000000000401");
    TypeInto(dynamic_cast<wxTextCtrl*>(general->FindWindow(IDC_GENERAL_SIRE)), "UK0301");
    auto* genetics = dynamic_cast<CSheepViewGeneticsTab*>(OpenPage(view, PAGE_GENETICS));
    ASSERT_NE(genetics, nullptr);
    Choose(genetics->GetFirstAllele(), 1);   // ARR
    Pump();
    Choose(genetics->GetSecondAllele(), 4);  // ARQ
    Pump();
    AddEvent(view, EVENT_WEIGHED, {"62.5"});
    {
        wxUIActionSimulator sim;
        sim.Char('S', wxMOD_CONTROL);
        WaitFor([this] { return !core().IsModified(); });
    }
    EXPECT_FALSE(core().IsModified());
    auto saved = ReadFile(file);
    ASSERT_TRUE(saved);
    const CSheep* ewe = saved->FindSheep(u"UK0401");
    ASSERT_NE(ewe, nullptr);
    EXPECT_EQ(ewe->GetName(), u"Bramble");
    EXPECT_EQ(ewe->GetComments(), u"Twins last year");
    EXPECT_EQ(ewe->GetElectronicID(), 826000000000401u);
    EXPECT_EQ(ewe->GetSire(), u"UK0301");
    EXPECT_EQ(ewe->GetGeneticScrapie(), 1 * 8 + 4);
    const CEventValue* weighed = EventOf(ewe, EVENT_WEIGHED);
    ASSERT_NE(weighed, nullptr);
    EXPECT_EQ(weighed->GetParameters()[0], u"62.5");
    EXPECT_TRUE(SameDay(weighed->GetDate(), COleDateTime::GetCurrentTime()));
    saved->OnCloseDocument();
}

// A ram sold to an address on a date of the summer: the file holds the sale and the ram has left.
TEST_F(FarmersYearTest, ARamIsSoldToAnAddress) {
    BuyTheFlock();
    if (HasFatalFailure()) return;
    CSheepView* view = RecordView("UK0302");
    ASSERT_NE(view, nullptr);
    const COleDateTime sold(2026, 8, 21, 0, 0, 0);
    AddEvent(view, EVENT_SOLD, {"Mart Ltd"}, &sold);
    auto saved = SaveAndReadBack();
    ASSERT_TRUE(saved);
    const CSheep* ram = saved->FindSheep(u"UK0302");
    ASSERT_NE(ram, nullptr);
    const CEventValue* sale = EventOf(ram, EVENT_SOLD);
    ASSERT_NE(sale, nullptr);
    EXPECT_EQ(sale->GetParameters()[0], u"Mart Ltd");
    EXPECT_TRUE(SameDay(sale->GetDate(), sold));
    EXPECT_EQ(ram->GetDepartReason(), DEPART_SOLD);
    saved->OnCloseDocument();
}

// The flock list exported as XML and as CSV. The XML file is imported into a new flock made with
// the wizard, whose last page chose to load a file; the CSV file holds the list's rows.
TEST_F(FarmersYearTest, TheFlockIsExportedAndImportedIntoANewFlock) {
    BuyTheFlock();
    if (HasFatalFailure()) return;
    ExportTheList("flock.csv");
    if (HasFatalFailure()) return;
    std::ifstream in(folders.Root() / "flock.csv", std::ios::binary);
    const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const Bought& animal : kBought)
        EXPECT_NE(csv.find(std::string("\"") + animal.tattoo + "\","), std::string::npos) << animal.tattoo;
    ImportIntoANewFlock(ExportTheList("flock.xml"));
}

// The CSV file the list of the year's purchases writes, imported into a new flock: File Import reads
// its columns by their titles, and the animals arrive with their purchase's date.
TEST_F(FarmersYearTest, TheFlockListsCsvIsImportedIntoANewFlock) {
    BuyTheFlock();
    if (HasFatalFailure()) return;
    ExportTheList(nullptr);
    Choose(Frame()->GetBars()->GetTypeList(), CRITERIA_PURCHASED);
    Pump();
    ImportIntoANewFlock(ExportTheList("flock.csv"));
}

// File Export from the record view: the animal shown as XML; a text kind is refused with its reason
// and no file is made.
TEST_F(FarmersYearTest, TheRecordViewExportsItsAnimal) {
    BuyTheFlock();
    if (HasFatalFailure()) return;
    ASSERT_NE(RecordView("UK0401"), nullptr);
    const auto xml = folders.Root() / "ewe.xml";
    {
        ModalScript script({ChooseFile(xml)});
        Command(ID_FILE_EXPORT);
    }
    std::ifstream in(xml, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("UK0401"), std::string::npos);
    EXPECT_EQ(text.find("UK0301"), std::string::npos);
    const auto csv = folders.Root() / "ewe.csv";
    host.Clear();
    {
        ModalScript script({ChooseFile(csv)});
        Command(ID_FILE_EXPORT);
    }
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_NE(host.Messages()[0].text.find(u"XML"), WString::npos);
    EXPECT_FALSE(std::filesystem::exists(csv));
}

// The movement book of the year from the Reports menu, the year chosen on the Reporting bar: the
// spring sale's animals are in it.
TEST_F(FarmersYearTest, TheMovementBookListsTheSpringSale) {
    BuyTheFlock();
    if (HasFatalFailure()) return;
    Command(kReportCommand + REPORT_MOVEMENTS);
    wxChoice* years = Frame()->GetBars()->GetReportYearList();
    const int at = years->FindString("2026");
    ASSERT_NE(at, wxNOT_FOUND);
    Choose(years, at);
    Pump();
    auto* report = dynamic_cast<CReportView*>(App().GetDocManager()->GetCurrentView());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetYear(), 2026);
    std::vector<WString> tattoos;
    for (long row = 0; row < report->GetRowCount(); ++row) tattoos.push_back(report->GetCellText(row, kTattooColumn));
    for (const Bought& animal : kBought)
        EXPECT_NE(std::find(tattoos.begin(), tattoos.end(), Utf8ToW(animal.tattoo)), tattoos.end()) << animal.tattoo;
}

// An animal bought today, at the time it is entered, is on farm today: in the list of "On Farm On"
// today and in its total.
TEST_F(FarmersYearTest, AnAnimalBoughtTodayIsOnFarmToday) {
    BuyTheFlock();
    if (HasFatalFailure()) return;
    const Bought lamb{"UK0501", SEX_EWE, "60"};
    {
        ModalScript script({[this, lamb](wxDialog& dialog) {
            auto& add = dynamic_cast<CAddSheepDlg&>(dialog);
            TypeInDialog(add.GetTattooEdit(), lamb.tattoo);
            TickInDialog(add.GetPurchaseCheck());
            TypeInDialog(dynamic_cast<wxTextCtrl*>(add.FindWindow(IDC_ADD_PRICE)), lamb.price);
            TypeInDialog(dynamic_cast<wxTextCtrl*>(add.FindWindow(IDC_ADD_SELLER)), kSeller);
            add.PressOk();
            return add.GetReturnCode();
        }});
        Command(ID_SHEEP_ADD);
    }
    host.Clear();
    doc->ActivateFirstView();
    Pump();
    CFrameBars& bars = *Frame()->GetBars();
    Choose(bars.GetTypeList(), 0);  // On Farm On
    PickDate(bars.GetDatePicker(), COleDateTime::GetCurrentTime());
    Pump();
    auto* list = dynamic_cast<CFlockView*>(App().GetDocManager()->GetCurrentView());
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->FindRow(core().FindSheep(u"UK0501")), 0);
    EXPECT_NE(Frame()->GetRecordPaneText().find(u"Total: 5"), WString::npos) << WToUtf8(Frame()->GetRecordPaneText());
}

// A date typed into the New Event dialog's picker in the farmer's order (day first here) is stored
// as meant and read back so.
TEST_F(FarmersYearTest, ADateTypedInTheFarmersOrderIsStoredAsMeant) {
    struct ScopedLocale {
        ScopedLocale() : had(std::getenv("LC_ALL") != nullptr), old(had ? std::getenv("LC_ALL") : "") {
            setenv("LC_ALL", "en_GB.UTF-8", 1);
        }
        ~ScopedLocale() {
            if (had)
                setenv("LC_ALL", old.c_str(), 1);
            else
                unsetenv("LC_ALL");
        }
        bool had;
        std::string old;
    } british;
    BuyTheFlock();
    if (HasFatalFailure()) return;
    CSheepView* view = RecordView("UK0402");
    ASSERT_NE(view, nullptr);
    AddEvent(view, EVENT_WEIGHED, {"58"}, nullptr, "01/02/2026");  // 1 February
    auto saved = SaveAndReadBack();
    ASSERT_TRUE(saved);
    const CEventValue* weighed = EventOf(saved->FindSheep(u"UK0402"), EVENT_WEIGHED);
    ASSERT_NE(weighed, nullptr);
    EXPECT_TRUE(SameDay(weighed->GetDate(), COleDateTime(2026, 2, 1, 0, 0, 0)))
        << WToUtf8(weighed->GetDate().Format("%Y-%m-%d"));
    saved->OnCloseDocument();
}

// With the year's flock open in the list and the record view, a ewe copied with Edit Copy is pasted
// with Edit Paste into a new flock: Paste is offered, and the ewe arrives with her purchase.
TEST_F(FarmersYearTest, AEweCopiedIsPastedIntoANewFlock) {
    BuyTheFlock();
    if (HasFatalFailure()) return;
    ASSERT_NE(RecordView("UK0401"), nullptr);
    ExportTheList(nullptr);  // back to the list
    auto* list = dynamic_cast<CFlockView*>(App().GetDocManager()->GetCurrentView());
    ASSERT_NE(list, nullptr);
    list->SelectOnly(list->FindRow(core().FindSheep(u"UK0401")));
    Command(ID_EDIT_COPY);
    {
        // The wizard's last page chose manual entry; its Add dialog is cancelled.
        ModalScript script({FinishNewFlockWizard(kBreed, IDC_MANUAL_ENTRY), [](wxDialog&) { return int(wxID_CANCEL); }});
        Command(ID_FILE_NEW);
    }
    CSheepDocument* second = CurrentDocument();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, doc);
    Pump();
    Frame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(Frame()->GetMenuBar()->IsEnabled(WxCommandId(ID_EDIT_PASTE)));
    Command(ID_EDIT_PASTE);
    const CSheep* ewe = second->GetCore().FindSheep(u"UK0401");
    ASSERT_NE(ewe, nullptr);
    const CEventValue* bought = EventOf(ewe, EVENT_PURCHASED);
    ASSERT_NE(bought, nullptr);
    EXPECT_TRUE(SameDay(bought->GetDate(), kSpringSale));
    second->Modify(false);
}

// The autumn weighing of the whole flock with Dedov Multiple Data Entry from the list: one weight typed
// into each animal's row of the grid, each stored with its animal.
TEST_F(FarmersYearTest, TheFlockIsWeighedWithMultipleDataEntry) {
    BuyTheFlock();
    if (HasFatalFailure()) return;
    ExportTheList(nullptr);
    Command(ID_EDIT_SELECT_ALL);
    std::map<WString, wxString> typed;
    {
        ModalScript script({[&typed](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
            CSheetFlow& flow = sheet.GetFlow();
            sheet.PressNext();
            sheet.PressNext();
            auto* choose = dynamic_cast<CMultiEventWizard2Wnd*>(flow.GetActivePage());
            EXPECT_TRUE(choose && choose->ChooseCode(EVENT_WEIGHED));
            sheet.PressNext();
            auto* grid = dynamic_cast<CMultiEventWizard4Wnd*>(flow.GetActivePage());
            EXPECT_NE(grid, nullptr);
            if (!grid) return int(wxID_CANCEL);
            CEditListCtrl* list = grid->GetGrid();
            EXPECT_EQ(list->GetItemCount(), int(std::size(kBought)));
            const int weightColumn = list->GetColumnCount() - 1;
            for (int row = 0; row < list->GetItemCount(); ++row) {
                const wxString weight = wxString::Format("%d", 60 + 3 * row);
                CInPlaceEdit* edit = list->BeginCellEdit(row, weightColumn);
                EXPECT_NE(edit, nullptr);
                if (!edit) return int(wxID_CANCEL);
                edit->SetValue(weight);
                edit->HandleKey(CellKey::Enter);
                typed[FromWx(list->GetItemText(row, 0))] = weight;
            }
            if (CInPlaceEdit* open = list->GetActiveEdit()) open->Cancel();
            Pump();
            sheet.PressNext();
            sheet.PressFinish();
            return int(wxID_OK);
        }});
        Command(ID_MULTIPLE_DATA_ENTRY);
    }
    auto saved = SaveAndReadBack();
    ASSERT_TRUE(saved);
    ASSERT_EQ(typed.size(), std::size(kBought));
    for (const auto& [tattoo, weight] : typed) {
        const CEventValue* weighed = EventOf(saved->FindSheep(tattoo), EVENT_WEIGHED);
        ASSERT_NE(weighed, nullptr) << WToUtf8(tattoo);
        EXPECT_EQ(weighed->GetParameters(), std::vector<WString>{FromWx(weight)}) << WToUtf8(tattoo);
    }
    saved->OnCloseDocument();
}

// Tupping: the ram put to a ewe on a summer date through Operations Tupping; the file holds it.
TEST_F(FarmersYearTest, TheRamIsPutToAEwe) {
    BuyTheFlock();
    if (HasFatalFailure()) return;
    Tup(false);
    if (HasFatalFailure()) return;
    auto saved = SaveAndReadBack();
    ASSERT_TRUE(saved);
    const CSheep* ram = saved->FindSheep(u"UK0301");
    ASSERT_NE(ram, nullptr);
    ASSERT_EQ(ram->GetTuppingCount(), 1);
    EXPECT_EQ(ram->GetTuppingAt(0)->GetEwes(), std::vector<WString>{u"UK0401"});
    saved->OnCloseDocument();
}

// Back from the ewes to change the date, then Next: the ewes are listed again for the new date.
TEST_F(FarmersYearTest, TuppingBackToTheDateListsTheEwesAgain) {
    BuyTheFlock();
    if (HasFatalFailure()) return;
    Tup(true);
    if (HasFatalFailure()) return;
    const CSheep* ram = core().FindSheep(u"UK0301");
    ASSERT_EQ(ram->GetTuppingCount(), 1);
    EXPECT_EQ(ram->GetTuppingAt(0)->GetEwes(), std::vector<WString>{u"UK0401"});
}

// Lambing: the year's ear-tag colour typed and Next pressed; twins, one weighed in kg and one in lb
// with the program in lb, so that both store one figure. The file holds the colour and the weights.
TEST_F(FarmersYearTest, TheEweLambsTwinsWeighedInBothUnits) {
    CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"lb");
    BuyTheFlock();
    if (HasFatalFailure()) return;
    Tup(false);
    if (HasFatalFailure()) return;
    const COleDateTime today = COleDateTime::GetCurrentTime();
    {
        ModalScript script({[today](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CCvlPropertySheet&>(dialog);
            sheet.PressNext();
            auto* colour = dynamic_cast<CLambingWizard0*>(sheet.GetFlow().GetActivePage());
            EXPECT_NE(colour, nullptr);
            if (!colour) return int(wxID_CANCEL);
            TypeInDialog(colour->GetColourEdit(), "Red");
            sheet.PressNext();
            auto* ewe = dynamic_cast<CLambingWizard1*>(sheet.GetFlow().GetActivePage());
            EXPECT_NE(ewe, nullptr);
            if (!ewe) return int(wxID_CANCEL);
            for (size_t i = 0; i < ewe->m_items.size(); ++i)
                if (ewe->m_items[i].tattoo == u"UK0401") {
                    ewe->GetEweList()->SetSelection(int(i));
                    wxCommandEvent pick(wxEVT_LISTBOX, ewe->GetEweList()->GetId());
                    pick.SetEventObject(ewe->GetEweList());
                    pick.SetInt(int(i));
                    ewe->GetEweList()->GetEventHandler()->ProcessEvent(pick);
                }
            sheet.PressNext();
            auto* how = dynamic_cast<CLambingWizard2*>(sheet.GetFlow().GetActivePage());
            EXPECT_NE(how, nullptr);
            if (!how) return int(wxID_CANCEL);
            Choose(how->GetHowBornCombo(), LAMBING_NORMAL);
            PickDate(how->GetDatePicker(), today);
            sheet.PressNext();
            sheet.PressNext();
            // 4.5 kg, then 9.54 lb: the same lamb's weight twice.
            for (auto [sex, weight, kilos, name] :
                 {std::tuple{0, "4.5", true, "Ann"}, {1, "9.54", false, "Bob"}}) {
                sheet.PressNext();
                auto* lamb = dynamic_cast<CLambingWizard5*>(sheet.GetFlow().GetActivePage());
                EXPECT_NE(lamb, nullptr);
                if (!lamb) return int(wxID_CANCEL);
                Choose(lamb->GetSexCombo(), sex);
                for (wxWindow* child : lamb->GetWeightEdit()->GetParent()->GetChildren())
                    if (auto* unit = dynamic_cast<wxRadioButton*>(child);
                        unit && unit->GetLabel().Lower().Contains(kilos ? "kg" : "lb"))
                        Click(unit);
                TypeInDialog(lamb->GetWeightEdit(), weight);
                TypeInDialog(lamb->GetNameEdit(), name);
                sheet.PressNext();
            }
            sheet.PressFinish();
            return sheet.GetFlow().GetResult();
        }});
        Command(ID_OPERATIONS_LAMBING);
    }
    auto saved = SaveAndReadBack();
    ASSERT_TRUE(saved);
    const CSheep* ewe = saved->FindSheep(u"UK0401");
    ASSERT_NE(ewe, nullptr);
    ASSERT_EQ(ewe->GetLambingCount(), 1);
    const CEweLambingData* lambing = ewe->GetLambingAt(0);
    ASSERT_EQ(lambing->GetLambCount(), 2);
    EXPECT_EQ(lambing->GetLambAt(0)->GetBirthWeight(), lambing->GetLambAt(1)->GetBirthWeight());
    for (int n = 0; n < 2; ++n) {
        const CSheep* lamb = saved->FindSheep(lambing->GetLambAt(n)->GetTattoo());
        ASSERT_NE(lamb, nullptr);
        EXPECT_EQ(lamb->GetEartagColour(), u"Red");
    }
    saved->OnCloseDocument();
}

#ifdef CVL_WYNDRACE_PLUGIN
// The autumn weighing taken with the reader: the EIDs typed on the ewes' General pages, the control
// table downloaded with Erase ticked. The reader never confirms the erase, so it still holds the
// weighings: the farmer is told, and the same download again adds nothing that the flock holds.
TEST_F(FarmersYearTest, TheReadersWeighingsAreDownloadedOnceThoughTheReaderKeepsThem) {
    struct Reading {
        const char* tattoo;
        const char* eid;
        const char* kg;
        const char* kept;  // as a weight typed in kg is kept by a farmer who works in kg
    } const readings[] = {{"UK0401", "826000000000401", "62.5", "62.5"}, {"UK0402", "826000000000402", "58", "58"}};
    CReaderSimulator reader;
    UseTheReader(reader);
    if (HasFatalFailure()) return;
    BuyTheFlock();
    if (HasFatalFailure()) return;
    for (const Reading& r : readings) {
        CSheepView* view = RecordView(r.tattoo);
        ASSERT_NE(view, nullptr);
        auto* general = OpenPage(view, PAGE_GENERAL);
        ASSERT_NE(general, nullptr);
        TypeInto(dynamic_cast<wxTextCtrl*>(general->FindWindow(IDC_GENERAL_EID)), r.eid);
    }
    ExportTheList(nullptr);  // back to the list
    for (const Reading& r : readings)
        ASSERT_EQ(core().FindSheep(Utf8ToW(r.tattoo))->GetElectronicID(), std::stoull(r.eid)) << r.tattoo;
    const COleDateTime weighed = COleDateTime::GetCurrentTime() - COleDateTimeSpan(1, 0, 0, 0);
    std::vector<std::string> records;
    for (const Reading& r : readings)
        records.push_back(std::string("[A|0000000") + r.eid + "|" + WToUtf8(weighed.Format("%Y%m%d")) + "|101500|" +
                          r.tattoo + "|" + r.kg + "]");
    reader.SetControlRecords(records);
    reader.SetReply("[CEW]", std::nullopt);
    for (int download = 1; download <= 2; ++download) {
        SCOPED_TRACE(download);
        const std::string said = DownloadTheWeighings();
        EXPECT_NE(said.find("may still hold them"), std::string::npos) << said;
        EXPECT_TRUE(reader.ControlErased());  // asked, never confirmed
    }
    auto saved = SaveAndReadBack();
    ASSERT_TRUE(saved);
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.tattoo);
        const CSheep* ewe = saved->FindSheep(Utf8ToW(r.tattoo));
        ASSERT_NE(ewe, nullptr);
        std::vector<const CEventValue*> weighings;
        for (int i = 0; i < ewe->GetEventCount(); ++i)
            if (ewe->GetEventValue(i).GetCode() == EVENT_WEIGHED) weighings.push_back(&ewe->GetEventValue(i));
        ASSERT_EQ(weighings.size(), 1u);
        EXPECT_TRUE(SameDay(weighings[0]->GetDate(), weighed)) << WToUtf8(weighings[0]->GetDate().Format("%Y-%m-%d"));
        EXPECT_EQ(weighings[0]->GetParameters(), std::vector<WString>{Utf8ToW(r.kept)});
    }
    saved->OnCloseDocument();
}
#endif

// The year's file closed, then opened again from the recent list: the program shows what was saved.
TEST_F(FarmersYearTest, TheFileIsClosedAndOpenedAgain) {
    BuyTheFlock();
    if (HasFatalFailure()) return;
    host.Clear();
    Command(ID_FILE_CLOSE);
    EXPECT_TRUE(host.Messages().empty());  // saved: nothing to ask
    ASSERT_EQ(App().GetDocManager()->GetDocuments().GetCount(), 0u);
    Command(ID_FILE_MRU_FILE1);
    doc = CurrentDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetFilename(), wxString::FromUTF8(file.string()));
    for (const Bought& animal : kBought) {
        const CSheep* sheep = core().FindSheep(Utf8ToW(animal.tattoo));
        ASSERT_NE(sheep, nullptr) << animal.tattoo;
        EXPECT_EQ(sheep->GetSex(), animal.sex) << animal.tattoo;
    }
}

#endif

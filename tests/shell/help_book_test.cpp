// The help book we ship: every help id a page, a dialog or a message's Help button can ask for has a
// text in the book's context table, every file with a help table or a Help button registers its ids,
// the book loads with its main topics, and a message's Help button shows the message's text.
#include "shell/help_book.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/aui/auibar.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdata.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "document/core/command_ids.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/context_help.h"
#include "document/core/ui/sheet.h"
#include "document/core/ui/wx_strings.h"
#include "document/settings/bar_rules.h"
#include "platform/help_context.h"
#include "platform/message_help.h"
#include "platform/strings.h"
#include "records/sheep.h"
#include "shell/frame_bars.h"
#include "shell/show_me.h"
#include "shell/wx_host.h"
#include "support/event_loop.h"
#include "support/modal_script.h"
#include "support/shell_fixture.h"
#include "views/flock_view.h"
#include "views/sheep_document.h"

namespace {

std::string BookFile(const char* name) {
    return (std::filesystem::path(CVL_HELP_BOOK).parent_path() / name).string();
}

CCvlHelpContext LoadBook() {
    CCvlHelpContext context;
    std::string why;
    EXPECT_TRUE(context.Load(BookFile("context.txt"), &why)) << why;
    return context;
}

// A registering file as the source tree names it (a compiler cache may name it relative to the build
// folder).
std::string SourceName(const char* registered) {
    std::filesystem::path file(registered);
    if (!file.is_relative()) return std::filesystem::relative(file, CVL_SOURCE_DIR).string();
    while (!file.empty() && (*file.begin() == ".." || *file.begin() == "."))
        file = file.lexically_relative(*file.begin());
    return file.string();
}

// The program's source files under these folders whose text passes the test.
std::set<std::string> SourcesWhere(std::initializer_list<const char*> folders,
                                   const std::function<bool(const std::string&)>& test) {
    std::set<std::string> found;
    for (const char* folder : folders)
        for (const auto& file :
             std::filesystem::recursive_directory_iterator(std::filesystem::path(CVL_SOURCE_DIR) / folder)) {
            if (file.path().extension() != ".cpp") continue;
            std::ifstream in(file.path());
            std::stringstream text;
            text << in.rdbuf();
            if (test(text.str()))
                found.insert(std::filesystem::relative(file.path(), CVL_SOURCE_DIR).string());
        }
    return found;
}

TEST(HelpBook, EveryHelpIdOfEveryTableHasAText) {
    const CCvlHelpContext context = LoadBook();
    ASSERT_FALSE(CvlHelpTables().empty());
    std::ostringstream missing;
    for (const CvlHelpTableEntry& entry : CvlHelpTables())
        for (const CvlHelpPair* pair = entry.table; pair->controlId != 0 || pair->topicId != 0; ++pair)
            if (!context.Find(pair->topicId))
                missing << std::hex << "0x" << pair->topicId << std::dec << " (control " << pair->controlId
                        << ", " << std::filesystem::path(entry.file).filename().string() << ")\n";
    EXPECT_EQ(missing.str(), "");
}

// A table that is not registered would escape the walk above.
TEST(HelpBook, EveryFileWithAHelpTableRegistersIt) {
    std::set<std::string> registered;
    for (const CvlHelpTableEntry& entry : CvlHelpTables()) registered.insert(SourceName(entry.file));
    std::set<std::string> defining =
        SourcesWhere({"shell", "views", "document"}, [](const std::string& text) {
            return text.find("CvlControlHelp<") != std::string::npos ||
                   text.find("constexpr CvlHelpPair") != std::string::npos;
        });
    defining.erase("document/core/ui/context_help.cpp");
    ASSERT_FALSE(defining.empty());
    for (const std::string& file : defining) EXPECT_TRUE(registered.count(file)) << file;
}

TEST(HelpBook, EveryHelpIdAMessageCanCarryHasAText) {
    const CCvlHelpContext context = LoadBook();
    ASSERT_FALSE(CvlMessageHelpIds().empty());
    std::ostringstream missing;
    for (const CvlMessageHelpEntry& entry : CvlMessageHelpIds())
        if (!context.Find(entry.helpId))
            missing << std::hex << "0x" << entry.helpId << std::dec << " ("
                    << std::filesystem::path(entry.file).filename().string() << ")\n";
    EXPECT_EQ(missing.str(), "");
}

// The walk above sees only what is registered: a file that shows a Help button must register the
// ids its boxes carry. The scripted host refuses an unregistered id in any test that shows the box.
TEST(HelpBook, EveryFileThatShowsAHelpButtonRegistersItsHelpIds) {
    std::set<std::string> registered;
    for (const CvlMessageHelpEntry& entry : CvlMessageHelpIds()) registered.insert(SourceName(entry.file));
    std::set<std::string> showing =
        SourcesWhere({"shell", "views", "document", "records"},
                     [](const std::string& text) { return text.find("MB_HELP") != std::string::npos; });
    // The message boxes themselves.
    showing.erase("shell/wx_host.cpp");
    // Reports a record's refusal under the refusal's number, which the records register.
    showing.erase("document/core/xml_reader.cpp");
    // A literal text without a help id: its Help button opens the book's topic on messages.
    showing.erase("views/view_options.cpp");
    ASSERT_FALSE(showing.empty());
    for (const std::string& file : showing) EXPECT_TRUE(registered.count(file)) << file;
}

// Answers the modal dialogs in place of the user and notes what each showed.
class CScriptedModals : public wxModalDialogHook {
public:
    struct Shown {
        bool message;  // a message dialog, not the book's window
        wxString text;
        bool helpButton;
    };
    explicit CScriptedModals(std::vector<int> answers) : m_answers(std::move(answers)) { Register(); }
    std::vector<Shown> shown;

protected:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        shown.push_back({box != nullptr, box ? box->GetMessage() : wxString(),
                         box && (box->GetMessageDialogStyle() & wxHELP) != 0});
        if (m_next >= m_answers.size()) return wxID_CANCEL;
        return m_answers[m_next++];
    }

private:
    std::vector<int> m_answers;
    size_t m_next = 0;
};

// Help answers nothing: the message's own text comes over the question, then the question again. An id
// the book has no text for opens the book on its messages topic.
TEST(HelpBook, AMessagesHelpButtonShowsItsTextThenAsksAgain) {
    const CCvlHelpContext context = LoadBook();
    CHelpBook book(CVL_HELP_BOOK);
    book.InstallProvider();
    CWxHost host;
    host.SetHelpBook(&book);
    const unsigned deleteOne = CvlPromptHelpId(1020);
    ASSERT_TRUE(context.Find(deleteOne));
    ASSERT_FALSE(context.Find(CvlPromptHelpId(99)));

    CvlMessage question;
    question.stringId = 1020;
    question.text = u"Are you sure that you want to delete A100 from the database?";
    question.type = MB_YESNO | MB_ICONQUESTION | MB_HELP;
    question.helpId = deleteOne;
    {
        CScriptedModals modals({wxID_HELP, wxID_OK, wxID_NO});
        EXPECT_EQ(host.DoMessageBox(question), IDNO);
        ASSERT_EQ(modals.shown.size(), 3u);
        EXPECT_TRUE(modals.shown[0].helpButton);
        EXPECT_TRUE(modals.shown[1].message);
        EXPECT_EQ(modals.shown[1].text, wxString::FromUTF8(*context.Find(deleteOne)));
        EXPECT_EQ(modals.shown[2].text, modals.shown[0].text);
    }
    {
        question.helpId = CvlPromptHelpId(99);
        CScriptedModals modals({wxID_HELP, wxID_CANCEL, wxID_YES});
        EXPECT_EQ(host.DoMessageBox(question), IDYES);
        ASSERT_EQ(modals.shown.size(), 3u);
        EXPECT_FALSE(modals.shown[1].message);
    }
    {
        question.type = MB_YESNO | MB_ICONQUESTION;
        CScriptedModals modals({wxID_YES});
        EXPECT_EQ(host.DoMessageBox(question), IDYES);
        ASSERT_EQ(modals.shown.size(), 1u);
        EXPECT_FALSE(modals.shown[0].helpButton);
    }
    host.SetHelpBook(nullptr);
}

TEST(HelpBook, LoadsWithItsMainTopicsAndEveryPageItNames) {
    wxHtmlHelpData data;
    ASSERT_TRUE(data.AddBook(CVL_HELP_BOOK));
    EXPECT_FALSE(data.FindPageById(kHelpTopicMain).empty());
    EXPECT_FALSE(data.FindPageById(kHelpTopicMessages).empty());
    ASSERT_FALSE(data.GetContentsArray().empty());
    const std::filesystem::path folder = std::filesystem::path(CVL_HELP_BOOK).parent_path();
    ASSERT_FALSE(data.GetIndexArray().empty());
    for (const wxHtmlHelpDataItems* items : {&data.GetContentsArray(), &data.GetIndexArray()})
        for (size_t i = 0; i < items->size(); ++i) {
            const wxString page = (*items)[i].page.BeforeFirst('#');
            EXPECT_TRUE(std::filesystem::is_regular_file(folder / page.utf8_string())) << page;
        }
}

// The template id of every page of the program's sheets and wizards, as each page hands it to its
// base class: a number or a named constant.
std::set<unsigned> PageTemplateIds() {
    std::map<std::string, unsigned> constants;
    std::vector<std::string> arguments;
    const std::regex constant(R"(constexpr\s+unsigned\s+(\w+)\s*=\s*(\d+)\s*;)");
    const std::regex base(R"(\bC\w*Page(?:\s+\w+)?\(\s*(\w+)\s*[,)])");
    for (const char* folder : {"document", "views", "shell", "wyndrace"})
        for (const auto& file :
             std::filesystem::recursive_directory_iterator(std::filesystem::path(CVL_SOURCE_DIR) / folder)) {
            if (file.path().extension() != ".cpp" && file.path().extension() != ".h") continue;
            std::ifstream in(file.path());
            std::stringstream read;
            read << in.rdbuf();
            const std::string text = read.str();
            for (std::sregex_iterator it(text.begin(), text.end(), constant), end; it != end; ++it)
                constants[(*it)[1]] = unsigned(std::stoul((*it)[2]));
            for (std::sregex_iterator it(text.begin(), text.end(), base), end; it != end; ++it)
                arguments.push_back((*it)[1]);
        }
    std::set<unsigned> ids;
    for (const std::string& argument : arguments) {
        if (std::isdigit(static_cast<unsigned char>(argument[0])))
            ids.insert(unsigned(std::stoul(argument)));
        else if (auto it = constants.find(argument); it != constants.end())
            ids.insert(it->second);
    }
    ids.erase(0);
    return ids;
}

// A sheet's Help button opens the topic of its active page: every page has one in the book.
TEST(HelpBook, EveryPageOfASheetOrWizardHasItsTopic) {
    wxHtmlHelpData data;
    ASSERT_TRUE(data.AddBook(CVL_HELP_BOOK));
    const std::set<unsigned> pages = PageTemplateIds();
    // The options, properties, page setup, view options, the wizards and the reader's pages.
    ASSERT_GE(pages.size(), 50u);
    for (unsigned id : {165u, 282u, 136u, 285u, 254u, 284u, 283u, 110u, 2008u})
        EXPECT_TRUE(pages.count(id)) << id;
    for (unsigned id : pages) EXPECT_FALSE(data.FindPageById(int(CvlPageHelpId(id))).empty()) << id;
}

// The help window on screen and the page it shows.
wxHtmlWindow* ShownHelpPage() {
    for (wxWindow* top : wxTopLevelWindows) {
        auto* frame = dynamic_cast<wxHtmlHelpFrame*>(top);
        if (frame && frame->IsShown() && frame->GetHelpWindow())
            return frame->GetHelpWindow()->GetHtmlWindow();
    }
    return nullptr;
}

// The running program with its help book installed.
class HelpWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        std::ofstream(folders.Root() / "prefix" / kCvlComponentList, std::ios::app)
            << "Help=" << CVL_HELP_BOOK << "\n";
    }
    // A test that stopped half-way leaves no question about its flock to block the program's end.
    void TearDown() override {
        if (m_running) ForgetChanges();
        ShellTest::TearDown();
    }
    void Menu(int command) {
        wxCommandEvent event(wxEVT_MENU, WxCommandId(command));
        event.SetEventObject(Frame());
        Frame()->ProcessWindowEvent(event);
        Pump();
    }
    // What the reader sees of the shown page: its text, never its markup.
    static wxString ShownText() {
        wxHtmlWindow* page = ShownHelpPage();
        return page ? page->ToText() : wxString("<no help window>");
    }
};

// Help Topics (F1) and the automation Help call show the pages as text; so does every page of the
// contents.
TEST_F(HelpWindowTest, PagesAreShownAsTextNotAsTheirSource) {
    ASSERT_TRUE(Start());
    Menu(ID_HELP_FINDER);
    wxString text = ShownText();
    EXPECT_NE(text.Find("Corvalen keeps the records of your flock"), wxNOT_FOUND) << text;
    EXPECT_EQ(text.Find("<"), wxNOT_FOUND) << text;

    wxHtmlHelpController* controller = App().GetHelpBook()->GetController();
    ASSERT_NE(controller, nullptr);
    const wxHtmlHelpDataItems& contents = controller->GetHelpWindow()->GetData()->GetContentsArray();
    std::set<wxString> pages;
    for (size_t i = 0; i < contents.size(); ++i) pages.insert(contents[i].page);
    ASSERT_GE(pages.size(), 8u);
    for (const wxString& page : pages) {
        ASSERT_TRUE(controller->Display(page));
        text = ShownText();
        EXPECT_EQ(text.Find("<"), wxNOT_FOUND) << page << ": " << text;
        EXPECT_EQ(text.Find("&#39;"), wxNOT_FOUND) << page;
        EXPECT_GT(text.length(), 40u) << page;
    }

    COleDispatchDriver app(AfxOleGetApplicationDispatch());
    ASSERT_NE(app.m_lpDispatch, nullptr);
    // The book's topic on messages by its number, as a script asks for it.
    app.Call(u"Help", {COleVariant(WString(Utf8ToW(CVL_HELP_BOOK))), COleVariant(LONG(kHelpTopicMessages)),
                       COleVariant(WString())});
    Pump();
    bool messagesShown = false;
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<wxHtmlHelpFrame*>(top); frame && frame->IsShown()) {
            const wxString shown = frame->GetHelpWindow()->GetHtmlWindow()->ToText();
            EXPECT_EQ(shown.Find("<"), wxNOT_FOUND) << shown;
            messagesShown = messagesShown || wxString(shown).Trim(false).StartsWith("Messages");
        }
    EXPECT_TRUE(messagesShown);
}

// The Help button of a sheet and of a wizard opens the book on its active page's topic.
TEST_F(HelpWindowTest, ASheetsHelpButtonOpensItsPagesTopic) {
    ASSERT_TRUE(Start());
    ASSERT_NE(App().CreateUntitledDocument(true), nullptr);
    Pump();
    wxString shownTitle;
    auto pressHelp = [&](wxDialog& dialog) {
        auto* help = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_HELP));
        EXPECT_NE(help, nullptr);
        if (help && help->IsShown()) {
            wxCommandEvent click(wxEVT_BUTTON, wxID_HELP);
            click.SetEventObject(help);
            help->ProcessWindowEvent(click);
        }
        if (wxHtmlWindow* page = ShownHelpPage()) shownTitle = page->GetOpenedPageTitle();
        return int(wxID_CANCEL);
    };
    {
        ModalScript script({pressHelp});
        Menu(ID_VIEW_OPTIONS);
    }
    EXPECT_EQ(shownTitle, "Options");
    // The New Database wizard's page on the breed (its welcome page has no Help button).
    shownTitle.clear();
    {
        ModalScript script({[&](wxDialog& dialog) {
            EXPECT_FALSE(dialog.FindWindow(wxID_HELP)->IsShown());
            wxWindow* next = dialog.FindWindow(wxID_FORWARD);
            wxCommandEvent click(wxEVT_BUTTON, wxID_FORWARD);
            click.SetEventObject(next);
            next->ProcessWindowEvent(click);
            return pressHelp(dialog);
        }});
        Menu(ID_FILE_NEW);
    }
    EXPECT_EQ(shownTitle, "Working with a flock");
    for (wxObject* open : App().GetDocManager()->GetDocuments())
        static_cast<wxDocument*>(open)->Modify(false);
}

// The cell of a page that carries the link.
const wxHtmlCell* FindLinkCell(const wxHtmlCell* cell, const wxString& href) {
    for (; cell; cell = cell->GetNext()) {
        if (const wxHtmlLinkInfo* link = cell->GetLink(); link && link->GetHref() == href) return cell;
        if (const wxHtmlCell* inner = FindLinkCell(cell->GetFirstChild(), href)) return inner;
    }
    return nullptr;
}

// Keeps what the book's pop-ups would show.
class CRecordingBookProvider : public CCvlHelpProvider {
public:
    using CCvlHelpProvider::CCvlHelpProvider;
    std::vector<wxString> shown;

protected:
    void ShowText(wxWindow*, const wxString& text, const wxPoint&) override { shown.push_back(text); }
};

// Every button of every bar, and every one the Standard bar can be given, has its text in the book,
// which its menu item shares: a show-me link to the button ends with it.
TEST_F(HelpWindowTest, EveryButtonOfTheBarsHasItsText) {
    ASSERT_TRUE(Start());
    const CCvlHelpContext context = LoadBook();
    std::set<int> commands;
    for (int bar = 0; bar < 3; ++bar) {
        wxAuiToolBar* tools = Frame()->GetBars()->GetShowMeBar(bar);
        ASSERT_NE(tools, nullptr) << bar;
        for (size_t i = 0; i < tools->GetToolCount(); ++i) {
            wxAuiToolBarItem* item = tools->FindToolByIndex(int(i));
            if (item->GetKind() != wxITEM_SEPARATOR && item->GetId() >= 0 && !item->GetWindow())
                commands.insert(CommandOfWxId(item->GetId()));
        }
    }
    for (const CBarButton& button : kStandardCatalogue) commands.insert(button.command);
    for (int command : {ID_FILE_NEW, ID_SHEEP_ADD, ID_SHEEP_NEXT, ID_FILTER_LAMBS, ID_EID_UPLOAD})
        EXPECT_TRUE(commands.count(command)) << command;
    for (int command : commands) EXPECT_TRUE(context.Find(CvlCommandHelpId(command))) << command;
}

// A page's show-me link, clicked in the help window: the pointer walks to the command and runs it,
// switching to the view it belongs to first; a button's link takes the pointer to the button and
// pops up the button's text.
TEST_F(HelpWindowTest, APagesShowMeLinkWalksThePointerToTheCommand) {
    ASSERT_TRUE(Start());
    CSheepDocument* doc = OpenEwes({u"A100", u"B200"});
    ASSERT_NE(doc, nullptr);
    CShowMe& showMe = *Frame()->GetShowMe();
    auto click = [&](const wxString& page, const wxString& href) {
        ASSERT_TRUE(App().GetHelpBook()->GetController()->Display(page));
        wxHtmlWindow* window = ShownHelpPage();
        ASSERT_NE(window, nullptr);
        const wxHtmlCell* cell = FindLinkCell(window->GetInternalRepresentation(), href);
        ASSERT_NE(cell, nullptr) << page << " has no " << href;
        window->OnLinkClicked(*cell->GetLink());
        EXPECT_TRUE(PumpUntil([&] { return !showMe.IsRunning(); }, Pump)) << "the pointer never stopped";
        Pump();
    };
    Menu(ID_HELP_FINDER);

    // Next belongs to the record view: the view switches, then the next animal is current.
    click("record.htm", "showme:menu/1/40011");
    EXPECT_TRUE(
        PumpUntil([&] { return !showMe.IsRunning() && doc->GetCore().GetCurrentIndex() == 1; }, Pump));
    EXPECT_EQ(showMe.GetActiveKind(), SHOWME_RECORD_VIEW);
    EXPECT_EQ(doc->GetCore().GetCurrentIndex(), 1);

    // The Standard bar's New button: the pointer ends on it, where its text pops up.
    const CCvlHelpContext book = LoadBook();
    CRecordingBookProvider popups(book);
    {
        struct CInstalled {
            wxHelpProvider* previous;
            ~CInstalled() { wxHelpProvider::Set(previous); }
        } installed{wxHelpProvider::Set(&popups)};
        click("list.htm", "showme:button/0/57600");
    }
    const std::string* text = book.Find(CvlCommandHelpId(ID_FILE_NEW));
    EXPECT_NE(text, nullptr);
    EXPECT_EQ(popups.shown,
              text ? std::vector<wxString>{wxString::FromUTF8(*text)} : std::vector<wxString>{});
    wxAuiToolBar* bar = Frame()->GetBars()->GetShowMeBar(0);
    ASSERT_NE(bar, nullptr);
    const wxRect tool = bar->GetToolRect(WxCommandId(ID_FILE_NEW));
    const wxRect onScreen(bar->ClientToScreen(tool.GetTopLeft()), tool.GetSize());
    const CPointerPoint stop = showMe.GetLastStop();
    EXPECT_TRUE(onScreen.Contains(stop.x, stop.y) || onScreen.Contains(wxGetMousePosition()))
        << stop.x << "," << stop.y;
    EXPECT_TRUE(host.Messages().empty());
    doc->Modify(false);
}

// The walk down Operations and Help, the last titles on the bar, and down Operations' sub-menu to an
// item greyed while no reader that stores IDs is chosen: each menu drops, the pointer ends on the
// command's item where GTK placed it on the screen, and the item's click runs the command (a greyed
// one nothing) and closes the menus.
TEST_F(HelpWindowTest, AMenuShowMeLinkEndsOnTheCommandsItemInItsDroppedMenu) {
    ASSERT_TRUE(Start());
    CSheepDocument* doc = OpenEwes({u"A100", u"B200"});
    ASSERT_NE(doc, nullptr);
    CShowMe& showMe = *Frame()->GetShowMe();
    Menu(ID_HELP_FINDER);
    struct Row {
        const char* page;
        const char* href;
        int command;
        const char* dialog;  // a word of the title of the dialog the command opens; none for a greyed item
    };
    for (const Row& row : {Row{"wizards.htm", "showme:menu/0/40019", ID_OPERATIONS_TUPPING, "Tupping"},
                           Row{"index.htm", "showme:menu/0/57664", ID_APP_ABOUT, "About"},
                           Row{"reader.htm", "showme:menu/0/40123", ID_EID_DOWNLOAD, nullptr}}) {
        SCOPED_TRACE(row.href);
        wxMenuItem* item = Frame()->GetMenuBar()->FindItem(WxCommandId(row.command));
        ASSERT_NE(item, nullptr);
        GtkWidget* widget = item->GetMenuItem();
        // The item's place while its menu is shown: its menu window's origin and its allocation there.
        std::optional<wxRect> shownAt;
        auto look = [&] {
            GdkWindow* window = gtk_widget_get_window(widget);
            if (!gtk_widget_get_mapped(widget) || !window) return;
            GtkAllocation size;
            gtk_widget_get_allocation(widget, &size);
            int x = 0, y = 0;
            gdk_window_get_origin(window, &x, &y);
            shownAt = wxRect(x + size.x, y + size.y, size.width, size.height);
        };
        std::vector<wxString> dialogs;
        bool menuShownWithDialog = false;
        std::optional<ModalScript> script;
        if (row.dialog)
            script.emplace(std::vector<std::function<int(wxDialog&)>>{[&](wxDialog& dialog) {
                menuShownWithDialog = gtk_widget_get_mapped(widget);
                dialogs.push_back(dialog.GetTitle());
                return int(wxID_CANCEL);
            }});
        ASSERT_TRUE(App().GetHelpBook()->GetController()->Display(row.page));
        wxHtmlWindow* window = ShownHelpPage();
        ASSERT_NE(window, nullptr);
        const wxHtmlCell* cell = FindLinkCell(window->GetInternalRepresentation(), row.href);
        ASSERT_NE(cell, nullptr) << row.page << " has no " << row.href;
        window->OnLinkClicked(*cell->GetLink());
        // Looked at every round: the menu is shown only while the pointer travels down it.
        EXPECT_TRUE(PumpUntil(
            [&] {
                look();
                return !showMe.IsRunning() && (!row.dialog || !dialogs.empty());
            },
            Pump))
            << "the walk never ended";
        ASSERT_TRUE(shownAt) << "the item's menu was never shown";
        const CPointerPoint stop = showMe.GetLastStop();
        EXPECT_TRUE(shownAt->Contains(stop.x, stop.y))
            << stop.x << "," << stop.y << " is not on the item at " << shownAt->x << "," << shownAt->y << " "
            << shownAt->width << "x" << shownAt->height;
        EXPECT_FALSE(gtk_widget_get_mapped(widget)) << "the menus stay open";
        if (row.dialog) {
            ASSERT_EQ(dialogs.size(), 1u);
            EXPECT_FALSE(menuShownWithDialog) << "the menus were still open over the dialog";
            EXPECT_NE(dialogs.front().Find(row.dialog), wxNOT_FOUND) << dialogs.front();
        } else {
            EXPECT_FALSE(item->IsEnabled());
        }
    }
    EXPECT_TRUE(host.Messages().empty());
    doc->Modify(false);
}

}  // namespace

// The animal's pictures: the picture control, the Picture page, and a picture taken from SANE's
// `test` backend through the record view's Get Image command.
#include <dlfcn.h>
#include <pthread.h>
#include <sane/sane.h>
#include <signal.h>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/palette.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "document/core/sheep_doc.h"
#include "document/core/ui/small_controls.h"
#include "platform/picture_file.h"
#include "platform/settings.h"
#include "records/app_services.h"
#include "records/sheep.h"
#include "support/event_loop.h"
#include "support/modal_script.h"
#include "support/shell_fixture.h"
#include "views/image_acquisition.h"
#include "views/picture_ctrl.h"
#include "views/record_picture_page.h"
#include "views/record_view.h"
#include "views/sheep_document.h"

namespace {

namespace fs = std::filesystem;

// SANE's test backend leaks its reader's buffer when a scan is cancelled; kept loaded, the leak is
// named after it (and suppressed) rather than after an unloaded module.
void KeepTestBackendLoaded() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&sane_init), &info) || !info.dli_fname) return;
    const fs::path backend = fs::path(info.dli_fname).parent_path() / "sane" / "libsane-test.so.1";
    dlopen(backend.c_str(), RTLD_NOW | RTLD_NODELETE);
}

void WritePicture(const fs::path& path, wxBitmapType type, int width = 30, int height = 20) {
    unsigned char red = 200, green = 30, blue = 30;
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), red, green, blue);
    // A GIF needs a palette: the one colour's, made by hand. wxQuantize writes past one of its heap
    // blocks, and the damage aborts a later, unrelated test when the sanitizer reuses the block.
    if (type == wxBITMAP_TYPE_GIF) image.SetPalette(wxPalette(1, &red, &green, &blue));
    ASSERT_TRUE(image.SaveFile(path.string(), type)) << path;
}

class PictureTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(Start());
        CvlEnsureImageHandlers();
        dir = folders.Root() / "pictures";
        other = folders.Root() / "more pictures";
        fs::create_directories(dir);
        fs::create_directories(other);
        saved = CSheepAppServices::Get().GetImageSearchPath();
        CSheepAppServices::Get().SetImageSearchPath({Utf8ToW(dir.string()), Utf8ToW(other.string())});
        doc = dynamic_cast<CSheepDocument*>(App().CreateUntitledDocument(true));
        ASSERT_NE(doc, nullptr);
        view = dynamic_cast<CSheepView*>(doc->GetFirstView());
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        if (view) view->GetAcquisition().Stop();
        for (wxObject* open : App().GetDocManager()->GetDocuments()) static_cast<wxDocument*>(open)->Modify(false);
        CSheepAppServices::Get().SetImageSearchPath(saved);
        ShellTest::TearDown();
    }
    CSheep* Add(const char16_t* tattoo) {
        auto* sheep = new CSheep(tattoo, SEX_EWE, &core());
        EXPECT_GE(core().AddSheep(sheep, false), 0);
        return sheep;
    }
    // Makes the animal current on the Picture page and waits for its first picture.
    void Show(CSheep* sheep) {
        StartShowing(sheep);
        ASSERT_TRUE(WaitDecoded());
    }
    // ... without waiting for the picture.
    void StartShowing(CSheep* sheep) {
        core().SelectSheep(sheep->GetTattoo(), true, false, nullptr);
        Pump();
        ASSERT_TRUE(view->ActivatePage(PAGE_PICTURE));
        page()->OnPageActivated();
        Pump();
    }
    static bool PumpUntil(const std::function<bool()>& condition) { return ::PumpUntil(condition, Pump); }
    bool WaitDecoded() {
        return PumpUntil([this] { return !page()->IsLoading(); });
    }
    // The file of the picture the page is at.
    fs::path Current(CSheep* sheep) {
        return fs::path(WToUtf8(sheep->FindImages().at(size_t(page()->GetIndex()))));
    }
    // A click on one of the page's buttons, queued as the toolkit queues one: it runs only when
    // the window takes its events.
    static void QueueClick(wxWindow* button) {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        wxPostEvent(button->GetEventHandler(), click);
    }
    // Makes the animal current, then changes the sheet to the General tab and to the Picture tab
    // as a click on a tab does: through the toolkit, which sends the sheet's change events. (The
    // pointer itself is shared by every test on the display, so clicks would land elsewhere.)
    void ShowByTab(CSheep* sheep) {
        core().SelectSheep(sheep->GetTattoo(), true, false, nullptr);
        Pump();
        ChooseTab(PAGE_GENERAL);
        ChooseTab(PAGE_PICTURE);
        ASSERT_TRUE(WaitDecoded());
    }
    void ChooseTab(RecordPageId id) {
        wxNotebook* sheet = view->GetSheet();
        const std::vector<RecordPageId> tabs = view->GetTabs();
        const auto it = std::find(tabs.begin(), tabs.end(), id);
        ASSERT_NE(it, tabs.end());
        const int index = int(it - tabs.begin());
        sheet->SetSelection(size_t(index));
        Pump();
        ASSERT_EQ(sheet->GetSelection(), index);
    }
    CSheepDoc& core() { return doc->GetCore(); }
    CSheepViewImageTab* page() { return static_cast<CSheepViewImageTab*>(view->GetPage(PAGE_PICTURE)); }

    fs::path dir, other;
    std::vector<WString> saved;
    CSheepDocument* doc = nullptr;
    CSheepView* view = nullptr;
};

TEST_F(PictureTest, ControlDecodesEachPictureKindAndKeepsItsPictureWhenAFileCannotBeOpened) {
    CPictureCtrl control(Frame(), 1344);
    const struct {
        const char* name;
        wxBitmapType type;
    } kinds[] = {{"p.bmp", wxBITMAP_TYPE_BMP}, {"p.JPG", wxBITMAP_TYPE_JPEG}, {"p.gif", wxBITMAP_TYPE_GIF},
                 {"p.tif", wxBITMAP_TYPE_TIFF}, {"p.pcx", wxBITMAP_TYPE_PCX}};
    for (const auto& kind : kinds) {
        WritePicture(dir / kind.name, kind.type, 30, 20);
        control.Clear();
        EXPECT_TRUE(control.LoadFromFile(Utf8ToW((dir / kind.name).string()))) << kind.name;
        EXPECT_EQ(control.GetPictureSize(), wxSize(30, 20)) << kind.name;
    }
    // Not there: false, the picture stays.
    EXPECT_FALSE(control.LoadFromFile(Utf8ToW((dir / "missing.jpg").string())));
    EXPECT_TRUE(control.HasPicture());
    // Opened but not a picture: true, and no picture is left.
    std::ofstream(dir / "garbage.jpg") << "not a picture at all";
    EXPECT_TRUE(control.LoadFromFile(Utf8ToW((dir / "garbage.jpg").string())));
    EXPECT_FALSE(control.HasPicture());
    EXPECT_EQ(control.GetPictureSize(), wxSize(0, 0));
    // Built-in pictures by id: an id without one, and id 0, load nothing.
    EXPECT_FALSE(control.LoadFromResource(4711));
    CPictureCtrl byZero(Frame(), 0, true);
    EXPECT_FALSE(byZero.HasPicture());
}

TEST_F(PictureTest, PageStepsThroughThePicturesOfEveryFolderWhateverTheirCase) {
    CSheep* none = Add(u"N1");
    CSheep* one = Add(u"A1");
    CSheep* three = Add(u"B2");
    WritePicture(dir / "a1_0.jpg", wxBITMAP_TYPE_JPEG);
    WritePicture(dir / "B2_0.BMP", wxBITMAP_TYPE_BMP);
    WritePicture(other / "b2_1.Jpg", wxBITMAP_TYPE_JPEG);
    WritePicture(other / "B2_2.gif", wxBITMAP_TYPE_GIF);
    WritePicture(dir / "B2_9.png", wxBITMAP_TYPE_PNG);  // not a picture kind the animal looks for

    Show(none);
    EXPECT_FALSE(page()->GetPicture()->IsShown());
    EXPECT_FALSE(page()->GetPreviousButton()->IsShown());
    EXPECT_FALSE(page()->GetNextButton()->IsShown());

    Show(one);
    EXPECT_TRUE(page()->GetPicture()->IsShown());
    EXPECT_TRUE(page()->GetPicture()->HasPicture());
    EXPECT_FALSE(page()->GetPreviousButton()->IsShown());
    EXPECT_FALSE(page()->GetNextButton()->IsShown());

    Show(three);
    ASSERT_EQ(three->FindImages().size(), 3u);
    EXPECT_TRUE(page()->GetNextButton()->IsShown());
    EXPECT_TRUE(page()->GetNextButton()->IsEnabled());
    EXPECT_FALSE(page()->GetPreviousButton()->IsEnabled());
    page()->OnNext();
    page()->OnNext();
    EXPECT_EQ(page()->GetIndex(), 2);
    EXPECT_FALSE(page()->GetNextButton()->IsEnabled());
    EXPECT_TRUE(page()->GetPreviousButton()->IsEnabled());
    page()->OnNext();  // past the last: nothing
    EXPECT_EQ(page()->GetIndex(), 2);
    page()->OnPrevious();
    page()->OnPrevious();
    EXPECT_EQ(page()->GetIndex(), 0);
    EXPECT_FALSE(page()->GetPreviousButton()->IsEnabled());
    ASSERT_TRUE(WaitDecoded());
    EXPECT_TRUE(page()->GetPicture()->HasPicture());
}

TEST_F(PictureTest, APictureThatCannotBeReadHidesThePage) {
    CSheep* sheep = Add(u"C3");
    std::ofstream(dir / "C3_0.jpg") << "broken";
    Show(sheep);
    EXPECT_FALSE(page()->GetPicture()->IsShown());
    EXPECT_FALSE(page()->GetPreviousButton()->IsShown());
    EXPECT_FALSE(page()->GetNextButton()->IsShown());
    EXPECT_TRUE(page()->GetStatus()->IsShown());
    EXPECT_EQ(page()->GetStatus()->GetLabel(), "No picture");
}

TEST_F(PictureTest, AnUnreadableFileAmongAnAnimalsPicturesCostsItsOwnPlaceOnly) {
    CSheep* sheep = Add(u"U1");
    WritePicture(dir / "U1_a.jpg", wxBITMAP_TYPE_JPEG, 40, 30);
    ASSERT_EQ(mkfifo((dir / "U1_b.jpg").c_str(), 0600), 0);  // no writer ever comes
    fs::create_symlink("/dev/zero", dir / "U1_c.gif");
    fs::create_directories(dir / "U1_d.bmp");  // folders are no pictures of the animal
    fs::create_directory_symlink(dir / "U1_d.bmp", dir / "U1_e.pcx");
    WritePicture(other / "U1_f.bmp", wxBITMAP_TYPE_BMP, 20, 10);
    Show(sheep);
    const size_t count = sheep->FindImages().size();
    ASSERT_EQ(count, 4u);
    std::set<std::string> seen;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            QueueClick(page()->GetNextButton());
            ASSERT_TRUE(PumpUntil([&] { return size_t(page()->GetIndex()) == i; }));
            ASSERT_TRUE(WaitDecoded());
        }
        const std::string name = Current(sheep).filename().string();
        const bool good = name == "U1_a.jpg" || name == "U1_f.bmp";
        EXPECT_EQ(page()->GetPicture()->IsShown(), good) << name;
        EXPECT_EQ(page()->GetPicture()->HasPicture(), good) << name;
        EXPECT_EQ(page()->GetStatus()->IsShown(), !good) << name;
        if (!good) {
            EXPECT_EQ(page()->GetStatus()->GetLabel(), "No picture") << name;
        }
        EXPECT_TRUE(page()->GetPreviousButton()->IsShown()) << name;
        EXPECT_TRUE(page()->GetNextButton()->IsShown()) << name;
        EXPECT_EQ(page()->GetPreviousButton()->IsEnabled(), i > 0) << name;
        EXPECT_EQ(page()->GetNextButton()->IsEnabled(), i + 1 < count) << name;
        seen.insert(name);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"U1_a.jpg", "U1_b.jpg", "U1_c.gif", "U1_f.bmp"}));
}

TEST_F(PictureTest, APictureLargerThanTheScreenReachesThePageAsTheTopLeftCornerItCanShow) {
    const wxSize largest = CPictureCtrl::LargestShownSize();
    const struct {
        const char16_t* tattoo;
        int width, height;
    } rows[] = {{u"W1", largest.x + 300, 40}, {u"T1", 40, largest.y + 300}, {u"S1", 30, 20}};
    for (const auto& row : rows) {
        // Each pixel tells where it was: red and green from its column, blue from its row.
        wxImage image(row.width, row.height);
        for (int y = 0; y < row.height; ++y)
            for (int x = 0; x < row.width; ++x)
                image.SetRGB(x, y, uint8_t(x), uint8_t(x >> 8), uint8_t(y));
        const fs::path path = dir / (WToUtf8(row.tattoo) + "_0.bmp");
        ASSERT_TRUE(image.SaveFile(path.string(), wxBITMAP_TYPE_BMP));
        Show(Add(row.tattoo));
        const wxSize expected(std::min(row.width, largest.x), std::min(row.height, largest.y));
        ASSERT_EQ(page()->GetPicture()->GetPictureSize(), expected) << WToUtf8(row.tattoo);
        wxBitmap drawn(expected);
        {
            wxMemoryDC dc(drawn);
            page()->GetPicture()->Render(dc, wxRect(expected));
        }
        const wxImage shown = drawn.ConvertToImage();
        for (const wxPoint at : {wxPoint(0, 0), wxPoint(expected.x - 1, 0), wxPoint(0, expected.y - 1),
                                 wxPoint(expected.x - 1, expected.y - 1), wxPoint(expected.x / 2, expected.y / 3)}) {
            EXPECT_EQ(shown.GetRed(at.x, at.y), uint8_t(at.x)) << WToUtf8(row.tattoo) << " " << at.x << "," << at.y;
            EXPECT_EQ(shown.GetGreen(at.x, at.y), uint8_t(at.x >> 8)) << WToUtf8(row.tattoo) << " " << at.x << "," << at.y;
            EXPECT_EQ(shown.GetBlue(at.x, at.y), uint8_t(at.y)) << WToUtf8(row.tattoo) << " " << at.x << "," << at.y;
        }
    }
}

// ---- pictures decoded while the window goes on ---------------------------------------------------

// The decoder program behind a script: it notes each file it is given, and keeps one whose name
// holds "slow" waiting at a gate until the test opens it, then fails; any other file goes to the
// real decoder.
class BackgroundPictureTest : public PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        const char* real = getenv("CVL_PICTURE_DECODER");
        ASSERT_NE(real, nullptr);
        realDecoder = real;
        runs = folders.Root() / "decoder runs";
        pidFile = folders.Root() / "decoder pid";
        gate = folders.Root() / "gate";
        const fs::path script = folders.Root() / "gated-decoder";
        std::ofstream(script) << "#!/bin/sh\n"
                              << "file=$(readlink /proc/self/fd/0)\n"
                              << "echo \"$file\" >> '" << runs.string() << "'\n"
                              << "case \"$file\" in\n"
                              << "*slow*)\n"
                              << "    echo $$ > '" << pidFile.string() << "'\n"
                              << "    while [ ! -e '" << gate.string() << "' ]; do sleep 0.01; done\n"
                              << "    exit 3;;\n"
                              << "esac\n"
                              << "exec '" << realDecoder << "' \"$@\"\n";
        fs::permissions(script, fs::perms::owner_all);
        setenv("CVL_PICTURE_DECODER", script.c_str(), 1);
    }
    void TearDown() override {
        std::ofstream(gate).flush();  // no decoder is left waiting
        if (!realDecoder.empty()) setenv("CVL_PICTURE_DECODER", realDecoder.c_str(), 1);
        PictureTest::TearDown();
    }
    // The process id of the decoder waiting at the gate, once it is there.
    pid_t WaitForDecoder() {
        pid_t pid = 0;
        const bool there = PumpUntil([&] {
            std::ifstream in(pidFile);
            return bool(in >> pid) && pid > 0;
        });
        EXPECT_TRUE(there);
        return pid;
    }
    size_t SlowRuns() const {
        std::ifstream in(runs);
        size_t count = 0;
        for (std::string line; std::getline(in, line);) count += line.find("slow") != std::string::npos;
        return count;
    }
    static bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }
    // Closes the flock as File | Close does, and waits for its window to go.
    void CloseFlock() {
        wxWeakRef<wxWindow> shown(page());
        doc->Modify(false);
        ASSERT_TRUE(App().GetDocManager()->CloseDocument(doc, true));
        doc = nullptr;
        view = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return !shown; }));
    }
    void ExpectNoPicture(const char* where) {
        EXPECT_FALSE(page()->IsLoading()) << where;
        EXPECT_FALSE(page()->GetPicture()->IsShown()) << where;
        EXPECT_TRUE(page()->GetStatus()->IsShown()) << where;
        EXPECT_EQ(page()->GetStatus()->GetLabel(), "No picture") << where;
    }

    std::string realDecoder;
    fs::path runs, pidFile, gate;
};

TEST_F(BackgroundPictureTest, AHostilePictureIsDecodedWhileTheWindowAnswersAndOnlyOnce) {
    CSheep* sheep = Add(u"S1");
    std::ofstream(dir / "S1_slow.jpg") << "takes its time";  // the first folder's pictures come first
    WritePicture(other / "S1_good.jpg", wxBITMAP_TYPE_JPEG, 40, 30);
    StartShowing(sheep);
    ASSERT_EQ(Current(sheep).filename(), "S1_slow.jpg");
    const pid_t first = WaitForDecoder();

    // While its decoder waits, the page says so and its buttons take clicks.
    EXPECT_TRUE(page()->IsLoading());
    EXPECT_TRUE(page()->GetStatus()->IsShown());
    EXPECT_EQ(page()->GetStatus()->GetLabel(), "Loading picture...");
    EXPECT_FALSE(page()->GetPicture()->IsShown());
    EXPECT_TRUE(page()->GetNextButton()->IsShown());
    EXPECT_TRUE(page()->GetNextButton()->IsEnabled());
    QueueClick(page()->GetNextButton());
    ASSERT_TRUE(PumpUntil([&] { return page()->GetIndex() == 1; }));
    ASSERT_TRUE(WaitDecoded());
    EXPECT_TRUE(page()->GetPicture()->IsShown());
    EXPECT_EQ(page()->GetPicture()->GetPictureSize(), wxSize(40, 30));
    EXPECT_FALSE(page()->GetStatus()->IsShown());
    EXPECT_TRUE(Gone(first)) << "the decode no longer wanted is ended";

    // Back: decoded again (it never ended), and this time it fails.
    fs::remove(pidFile);
    QueueClick(page()->GetPreviousButton());
    ASSERT_TRUE(PumpUntil([&] { return page()->GetIndex() == 0; }));
    WaitForDecoder();
    EXPECT_TRUE(page()->IsLoading());
    std::ofstream(gate).flush();
    ASSERT_TRUE(WaitDecoded());
    ExpectNoPicture("after its decoder failed");
    EXPECT_TRUE(page()->GetNextButton()->IsShown());
    EXPECT_TRUE(page()->GetNextButton()->IsEnabled());
    EXPECT_EQ(SlowRuns(), 2u);

    // Later visits know it gives no picture: its decoder does not run again (it would wait at the
    // closed gate).
    fs::remove(gate);
    page()->OnNext();
    ASSERT_TRUE(WaitDecoded());
    EXPECT_TRUE(page()->GetPicture()->HasPicture());
    page()->OnPrevious();
    ASSERT_TRUE(WaitDecoded());
    ExpectNoPicture("at the second visit");
    ShowByTab(Add(u"T1"));
    ShowByTab(sheep);
    ASSERT_EQ(Current(sheep).filename(), "S1_slow.jpg");
    ExpectNoPicture("at the next visit to the animal");
    EXPECT_EQ(SlowRuns(), 2u);
}

TEST_F(BackgroundPictureTest, ClosingTheFlockWhileAPictureIsDecodedEndsTheDecode) {
    CSheep* sheep = Add(u"S2");
    std::ofstream(dir / "S2_slow.jpg") << "takes its time";
    StartShowing(sheep);
    const pid_t pid = WaitForDecoder();
    ASSERT_NO_FATAL_FAILURE(CloseFlock());
    EXPECT_TRUE(Gone(pid));
    EXPECT_EQ(SlowRuns(), 1u);
}

TEST_F(BackgroundPictureTest, APictureDecodedForAPageThatWentMeanwhileIsDropped) {
    CSheep* none = Add(u"N1");
    CSheep* sheep = Add(u"G1");
    WritePicture(dir / "G1_0.jpg", wxBITMAP_TYPE_JPEG, 40, 30);
    Show(none);
    Pump();
    ASSERT_FALSE(wxTheApp->HasPendingEvents());
    // The page asks for the picture; its result is queued while no event runs.
    page()->ShowSheep(sheep);
    ASSERT_TRUE(page()->IsLoading());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!wxTheApp->HasPendingEvents() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(wxTheApp->HasPendingEvents());
    ASSERT_NO_FATAL_FAILURE(CloseFlock());
}

// ---- hostile picture files ------------------------------------------------------------------------

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Le16(unsigned value) {
    return {char(value & 0xFF), char(value >> 8 & 0xFF)};
}

std::string Le32(uint32_t value) {
    return Le16(value & 0xFFFF) + Le16(value >> 16);
}

std::string Be16(unsigned value) {
    return {char(value >> 8 & 0xFF), char(value & 0xFF)};
}

std::string Be32(uint32_t value) {
    return Be16(value >> 16) + Be16(value & 0xFFFF);
}

// One 1x1 frame whose LZW code size is 12: the first code already lies past the decoder's table.
std::string GifWithCodeSize12() {
    std::string gif = "GIF89a" + Le16(1) + Le16(1) + std::string("\x80\0\0", 3) + std::string(6, '\0');
    gif += "\x2C" + Le16(0) + Le16(0) + Le16(1) + Le16(1) + std::string(1, '\0');
    gif += std::string("\x0C\xFF", 2) + std::string(255, '\xFF') + std::string("\0\x3B", 2);
    return gif;
}

// 200 pixels wide, 8 bits, but 2 bytes a line: decoders read each line past its bytes.
std::string PcxWithShortLines() {
    std::string pcx = std::string("\x0A\x05\x01\x08", 4) + Le16(0) + Le16(0) + Le16(199) + Le16(9);
    pcx += std::string(65 - pcx.size(), '\0') + '\x01' + Le16(2);
    pcx += std::string(128 - pcx.size(), '\0');
    pcx += std::string(20, '\x05');
    pcx += '\x0C' + std::string(768, '\x40');
    return pcx;
}

// A PNG header of 20000 x 20000 pixels and the start of its data.
std::string HugePng() {
    std::string png = "\x89PNG\r\n\x1A\n";
    png += Be32(13) + "IHDR" + Be32(20000) + Be32(20000) + std::string("\x08\x02\0\0\0", 5) + Be32(0);
    png += Be32(16) + "IDAT" + std::string("\x78\x9C\xED\xC1\x01\x0D\0\0\0\xC2\xA0\xF7\x4F\x6D\x0E\x37", 16) + Be32(0);
    return png;
}

// A JPEG whose frame says 20000 x 20000.
std::string HugeJpeg() {
    return std::string("\xFF\xD8\xFF\xC0", 4) + Be16(11) + '\x08' + Be16(20000) + Be16(20000) +
           std::string("\x01\x01\x11\0", 4) + std::string("\xFF\xD9", 2);
}

// A BMP header of 20000 x 20000 pixels at 24 bits, and no pixels.
std::string HugeBmp() {
    return "BM" + Le32(54) + Le32(0) + Le32(54) + Le32(40) + Le32(20000) + Le32(20000) + Le16(1) + Le16(24) +
           Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0);
}

// A TIFF 2^31 pixels wide and one high, with one byte of data.
std::string TiffTooWide() {
    std::string tiff = std::string("II*\0", 4) + Le32(8) + Le16(4);
    const auto entry = [](unsigned tag, unsigned type, uint32_t value) {
        return Le16(tag) + Le16(type) + Le32(1) + Le32(value);
    };
    tiff += entry(256, 4, 0x80000000u) + entry(257, 4, 1) + entry(273, 4, 8 + 2 + 4 * 12 + 4) + entry(279, 4, 1);
    return tiff + Le32(0) + std::string(1, '\0');
}

TEST_F(PictureTest, HostilePictureFilesShowNoPictureAndTheProgramGoesOn) {
    // Whole pictures of each kind, made here, to cut short.
    const struct {
        const char* extension;
        wxBitmapType type;
    } kinds[] = {{"bmp", wxBITMAP_TYPE_BMP}, {"jpg", wxBITMAP_TYPE_JPEG}, {"gif", wxBITMAP_TYPE_GIF},
                 {"tif", wxBITMAP_TYPE_TIFF}, {"pcx", wxBITMAP_TYPE_PCX}};
    const fs::path whole = folders.Root() / "whole";
    fs::create_directories(whole);
    std::vector<std::pair<std::string, std::string>> rows = {
        {"gif", GifWithCodeSize12()},
        {"pcx", PcxWithShortLines()},
        {"jpg", "P6\n2 2\n255\n" + std::string(12, '\x7F')},  // PNM behind a JPEG's name
        {"jpg", HugePng()},                                    // PNG behind a JPEG's name
        {"jpg", HugeJpeg()},
        {"bmp", HugeBmp()},
        {"tif", TiffTooWide()},
        {"jpg", ""},
    };
    for (const auto& kind : kinds) {
        const fs::path path = whole / (std::string("p.") + kind.extension);
        WritePicture(path, kind.type, 40, 30);
        const std::string bytes = FileBytes(path);
        ASSERT_GT(bytes.size(), 40u) << kind.extension;
        for (const size_t cut : {bytes.size() / 2, bytes.size() - 1, size_t(10)})
            rows.emplace_back(kind.extension, bytes.substr(0, cut));
    }

    CSheep* good = Add(u"G1");
    WritePicture(dir / "G1_0.jpg", wxBITMAP_TYPE_JPEG, 40, 30);
    Show(good);
    ASSERT_TRUE(page()->GetPicture()->HasPicture());

    for (size_t i = 0; i < rows.size(); ++i) {
        const WString tattoo = Utf8ToW("H" + std::to_string(i));
        CSheep* sheep = Add(tattoo.c_str());
        const std::string name = "H" + std::to_string(i) + "_0." + rows[i].first;
        WriteBytes(dir / name, rows[i].second);
        ShowByTab(sheep);
        EXPECT_FALSE(page()->GetPicture()->HasPicture()) << name << " (row " << i << ")";
        EXPECT_FALSE(page()->GetPicture()->IsShown()) << name << " (row " << i << ")";
    }
    // Still here, and still showing pictures.
    ShowByTab(good);
    EXPECT_TRUE(page()->GetPicture()->HasPicture());
    EXPECT_EQ(page()->GetPicture()->GetPictureSize(), wxSize(40, 30));
}

// ---- a picture from the scanner ------------------------------------------------------------------

// The processes this one started that are still there (SANE's test backend reads in a child).
std::set<int> ChildProcesses() {
    std::set<int> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (comm) state ppid ...": the command may hold spaces and brackets.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        int parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid()) children.insert(std::stoi(name));
    }
    return children;
}


class AcquisitionTest : public PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        KeepTestBackendLoaded();
        ASSERT_TRUE(CScanDeviceList::Get().WaitIdle(60000));
        ASSERT_GE(CScanDeviceList::Get().Count(), 1) << "SANE's test backend is not installed";
    }
    // Well inside the test's own time limit, so that a transfer that never ends fails here, by name.
    bool WaitForEnd(int seconds = 60) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (view->GetAcquisition().IsRunning() && std::chrono::steady_clock::now() < until) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !view->GetAcquisition().IsRunning();
    }
    // Picks the first device, then sets the options dialog's mode and resolution.
    static std::function<int(wxDialog&)> PickFirst() {
        return [](wxDialog& dialog) {
            auto* picker = dynamic_cast<wxSingleChoiceDialog*>(&dialog);
            EXPECT_NE(picker, nullptr);
            if (!picker) return int(wxID_CANCEL);
            picker->SetSelection(0);
            return int(wxID_OK);
        };
    }
    static std::function<int(wxDialog&)> Options(const char* mode, bool highestResolution) {
        return [mode, highestResolution](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetName(), "ScanOptions");
            auto* modes = dynamic_cast<wxChoice*>(dialog.FindWindowByName("mode", &dialog));
            EXPECT_NE(modes, nullptr) << "the device's own mode option";
            if (modes) {
                EXPECT_TRUE(modes->SetStringSelection(mode));
            }
            wxWindow* resolution = dialog.FindWindowByName("resolution", &dialog);
            EXPECT_NE(resolution, nullptr);
            if (auto* spin = dynamic_cast<wxSpinCtrlDouble*>(resolution); spin && highestResolution)
                spin->SetValue(spin->GetMax());
            if (auto* list = dynamic_cast<wxChoice*>(resolution); list && highestResolution)
                list->SetSelection(int(list->GetCount()) - 1);
            return int(wxID_OK);
        };
    }
};

TEST_F(AcquisitionTest, APictureTakenGoesToTheAnimalCurrentWhenItStarted) {
    CSheep* first = Add(u"A100");
    CSheep* second = Add(u"B200");
    WritePicture(other / "a100_4.jpg", wxBITMAP_TYPE_JPEG);
    Show(first);
    {
        ModalScript script({PickFirst(), Options("Color", false)});
        view->GetAcquisition().Start();
    }
    ASSERT_TRUE(view->GetAcquisition().IsRunning());
    EXPECT_NE(view->GetAcquisition().GetCancelWindow(), nullptr);
    // Another animal becomes current while the transfer runs.
    core().SelectSheep(u"B200", true, false, nullptr);
    ASSERT_TRUE(WaitForEnd());

    EXPECT_TRUE(host.Messages().empty()) << WToUtf8(host.Messages().front().text);
    const fs::path taken = dir / (std::string("A100_5") + ScannedPictureExtension());
    ASSERT_TRUE(fs::exists(taken));
    wxImage image;
    EXPECT_TRUE(image.LoadFile(taken.string()));
    EXPECT_GT(image.GetWidth(), 0);
    const std::vector<WString>& pictures = first->FindImages();
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(WToUtf8(pictures.back()), taken.string());
    EXPECT_TRUE(second->FindImages().empty());
    EXPECT_EQ(view->GetAcquisition().GetCancelWindow(), nullptr);
    EXPECT_FALSE(host.IsProgressShown());
}

TEST_F(AcquisitionTest, ALambsPictureIsTakenAndFoundAgainAfterReopening) {
    // The shipped breed's lamb tattoo holds a slash.
    CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", u"General Sheep", Utf8ToW(CVL_GENERAL_BREED));
    core().SetAttribute(FARM_BREED, u"General Sheep");
    ASSERT_EQ(core().LoadBreedPlugIn(u"General Sheep", true), BREED_LOADED);
    CSheep* lamb = Add(u"001/23");
    Show(lamb);
    {
        ModalScript script({PickFirst(), Options("Gray", false)});
        view->GetAcquisition().Start();
    }
    ASSERT_TRUE(view->GetAcquisition().IsRunning());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(host.Messages().empty()) << WToUtf8(host.Messages().front().text);
    const fs::path taken = dir / (std::string("001%2F23_0") + ScannedPictureExtension());
    ASSERT_TRUE(fs::exists(taken));
    ASSERT_EQ(lamb->FindImages().size(), 1u);
    EXPECT_EQ(WToUtf8(lamb->FindImages()[0]), taken.string());

    const std::string path = (folders.Root() / "lambs.cvl").string();
    ASSERT_TRUE(core().OnSaveDocument(path));
    CSheepDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    CSheep* again = reopened.FindSheep(u"001/23");
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, lamb);
    ASSERT_EQ(again->FindImages().size(), 1u);
    EXPECT_EQ(WToUtf8(again->FindImages()[0]), taken.string());
}

TEST_F(AcquisitionTest, CancelShowsOneMessageAndAddsNoPicture) {
    CSheep* sheep = Add(u"A100");
    Show(sheep);
    {
        ModalScript script({PickFirst(), Options("Color", true)});
        view->GetAcquisition().Start();
    }
    ASSERT_TRUE(view->GetAcquisition().IsRunning());
    wxDialog* cancelWindow = view->GetAcquisition().GetCancelWindow();
    ASSERT_NE(cancelWindow, nullptr);
    auto* cancel = dynamic_cast<wxButton*>(cancelWindow->FindWindow(wxID_CANCEL));
    ASSERT_NE(cancel, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(cancel);
    cancel->GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(WaitForEnd());

    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, u"Operation Cancelled");
    EXPECT_TRUE(sheep->FindImages().empty());
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_FALSE(host.IsProgressShown());
}

TEST_F(AcquisitionTest, ADeviceThatDoesNotAnswerIsGivenUpWithAMessage) {
    // No call into the device is answered in time: the first one past is given up.
    const auto limit = CScanDevice::SetDefaultAnswerLimit(std::chrono::milliseconds(0));
    struct Restore {
        std::chrono::milliseconds limit;
        ~Restore() { CScanDevice::SetDefaultAnswerLimit(limit); }
    } restore{limit};

    CSheep* sheep = Add(u"A100");
    Show(sheep);
    {
        ModalScript script({PickFirst(), Options("Color", true)});
        view->GetAcquisition().Start();
    }
    ASSERT_TRUE(view->GetAcquisition().IsRunning());
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text,
              u"An unspecified error occurred during an attempted communication with the SANE device.");
    EXPECT_TRUE(sheep->FindImages().empty());
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_EQ(view->GetAcquisition().GetCancelWindow(), nullptr);
    EXPECT_FALSE(host.IsProgressShown());
}

TEST_F(AcquisitionTest, ClosingTheViewDuringATransferStopsIt) {
    CSheep* sheep = Add(u"A100");
    Show(sheep);
    {
        ModalScript script({PickFirst(), Options("Color", true)});
        view->GetAcquisition().Start();
    }
    ASSERT_TRUE(view->GetAcquisition().IsRunning());
    const auto start = std::chrono::steady_clock::now();
    view->GetAcquisition().Stop();
    EXPECT_FALSE(view->GetAcquisition().IsRunning());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    Pump();  // a late report from the worker finds nobody
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_TRUE(sheep->FindImages().empty());
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(AcquisitionTest, ClosingTheViewAfterThePictureWasWrittenStillAddsIt) {
    CSheep* sheep = Add(u"A100");
    Show(sheep);
    {
        ModalScript script({PickFirst(), Options("Gray", false)});
        view->GetAcquisition().Start();
    }
    const fs::path taken = dir / (std::string("A100_0") + ScannedPictureExtension());
    // The worker's report stays queued: no events are run while it writes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(taken) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(taken));
    view->GetAcquisition().Stop();
    Pump();
    EXPECT_TRUE(host.Messages().empty());
    ASSERT_EQ(sheep->FindImages().size(), 1u);
    EXPECT_EQ(WToUtf8(sheep->FindImages()[0]), taken.string());
}

// ---- the device itself --------------------------------------------------------------------------

// The threads of this process.
size_t ThreadCount() {
    return size_t(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

class ScanDeviceTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        KeepTestBackendLoaded();
        // Counted here, as the program does at its start.
        CScanDeviceList::Get().Refresh();
        ASSERT_TRUE(CScanDeviceList::Get().WaitIdle(60000));
        const auto devices = CScanDeviceList::Get().Devices();
        ASSERT_FALSE(devices.empty()) << "SANE's test backend is not installed";
        before = ChildProcesses();
        threads = ThreadCount();
        ASSERT_EQ(device.Open(devices[0].name), SCAN_GOOD);
        ASSERT_EQ(device.SetOption("mode", "Color", 0), SCAN_GOOD);
    }
    // The test device waits this long before each piece it hands over.
    void SlowDown(int microseconds) {
        ASSERT_EQ(device.SetOption("read-delay", {}, 1), SCAN_GOOD);
        ASSERT_EQ(device.SetOption("read-delay-duration", {}, microseconds), SCAN_GOOD);
    }
    // No reader of the device (a process or a thread, as SANE was built) outlives the scan.
    void ExpectReaderEnded() {
        std::set<int> left = ChildProcesses();
        for (int pid : before) left.erase(pid);
        EXPECT_TRUE(left.empty()) << left.size() << " reader process(es) still running after the scan";
        EXPECT_LE(ThreadCount(), threads) << "a reader thread still running after the scan";
    }
    CScanDevice device;
    std::set<int> before;
    size_t threads = 0;
};

TEST_F(ScanDeviceTest, ADeviceThatDoesNotAnswerIsGivenUp) {
    SlowDown(200000);
    device.SetAnswerLimit(std::chrono::milliseconds(50));
    ScannedPicture picture;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(device.Scan(picture, {}), SCAN_IO_ERROR);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(device.GaveUp());
    EXPECT_EQ(picture.height, 0);
    EXPECT_EQ(device.Waiting(), std::chrono::milliseconds(0));
    ExpectReaderEnded();
    // The device is at rest: it scans again once it is given time.
    device.SetAnswerLimit(std::chrono::seconds(60));
    ASSERT_EQ(device.SetOption("read-delay", {}, 0), SCAN_GOOD);
    EXPECT_EQ(device.Scan(picture, {}), SCAN_GOOD);
    EXPECT_FALSE(device.GaveUp());
    ExpectReaderEnded();
}

TEST_F(ScanDeviceTest, ACancelAtAnyStepEndsTheScanAndItsReader) {
    SlowDown(20000);
    // From before the start to well into the reading.
    for (const int afterMs : {0, 1, 5, 20, 60, 150}) {
        ScannedPicture picture;
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
            device.Cancel();
        });
        const int status = device.Scan(picture, {});
        canceller.join();
        EXPECT_TRUE(status == SCAN_CANCELLED || status == SCAN_GOOD) << afterMs << " ms: " << status;
        ExpectReaderEnded();
        // The next scan starts afresh.
        const std::string name = CScanDeviceList::Get().Devices()[0].name;
        ASSERT_EQ(device.Open(name), SCAN_GOOD) << afterMs;
        ASSERT_EQ(device.SetOption("mode", "Color", 0), SCAN_GOOD);
        SlowDown(20000);
    }
}

// The test device's reader is a thread that SANE ends by asynchronous cancellation: cancelled while
// inside malloc or a lock of the C library, it took the lock with it and the program froze at its next
// use (seen as a test that never ended). After each cancel, another thread must still get memory of
// the reader's size and a locale.
TEST_F(ScanDeviceTest, ACancelledScanLeavesNoLockOfTheProcessHeld) {
    const std::string name = CScanDeviceList::Get().Devices()[0].name;
    for (int i = 0; i < 200; ++i) {
        ScannedPicture picture;
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(150 * (i % 40)));
            device.Cancel();
        });
        const int status = device.Scan(picture, {});
        canceller.join();
        EXPECT_TRUE(status == SCAN_CANCELLED || status == SCAN_GOOD) << i << ": " << status;
        auto probe = std::make_shared<std::atomic<bool>>(false);
        std::thread prober([probe] {
            free(malloc(65536));
            if (locale_t l = newlocale(LC_ALL_MASK, "C", nullptr)) freelocale(l);
            *probe = true;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!*probe && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!*probe) {
            prober.detach();  // it waits on the lock for good
            FAIL() << "after cancel " << i << " a lock of the allocator or the C library stays held";
        }
        prober.join();
        ExpectReaderEnded();
        ASSERT_EQ(device.Open(name), SCAN_GOOD) << i;
        ASSERT_EQ(device.SetOption("mode", "Color", 0), SCAN_GOOD);
    }
}

// A backend's reader thread asks for asynchronous cancellation, as SANE's do, through the name a
// backend loaded at run time binds to. A cancel must still wait for the reader's next cancellation
// point: cut off between them, inside malloc or a lock of the C library, it took the lock with it.
TEST(ScanReaderThread, IsCancelledOnlyAtACancellationPoint) {
    using SetCancelType = int (*)(int, int*);
    struct Reader {
        SetCancelType setCancelType = nullptr;
        bool between = false, after = false;
    } reader{reinterpret_cast<SetCancelType>(dlsym(RTLD_DEFAULT, "pthread_setcanceltype"))};
    ASSERT_NE(reader.setCancelType, nullptr);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, nullptr,
                  [](void* data) -> void* {
                      auto* r = static_cast<Reader*>(data);
                      // No local whose address is taken: the sanitizer's guards of a frame left
                      // by the cancel's unwinding would stay behind on the thread's stack.
                      r->setCancelType(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
                      pthread_cancel(pthread_self());
                      r->between = true;  // what a reader does after its last write: free its buffer
                      pthread_testcancel();
                      r->after = true;
                      return nullptr;
                  },
                  &reader),
              0);
    void* result = nullptr;
    ASSERT_EQ(pthread_join(thread, &result), 0);
    EXPECT_TRUE(reader.between) << "cancelled between cancellation points";
    EXPECT_FALSE(reader.after);
    EXPECT_EQ(result, PTHREAD_CANCELED);
}

TEST(ScanMessages, StatusesTakeTheProgramsTexts) {
    const struct {
        int status;
        const char16_t* text;
    } rows[] = {
        {SCAN_JAMMED, u"Paper is jammed in the scanner's document feeder."},
        {SCAN_NO_DOCS, u"The user requested a scan and there are no documents left in the document feeder."},
        {SCAN_DEVICE_BUSY, u"The SANE device is busy."},
        {SCAN_COVER_OPEN, u"An unspecified error occurred during an attempted communication with the SANE device."},
        {SCAN_IO_ERROR, u"An unspecified error occurred during an attempted communication with the SANE device."},
        {SCAN_CANCELLED, u"Operation Cancelled"},
        {SCAN_UNSUPPORTED, u"The device does not support this command."},
        {SCAN_ACCESS_DENIED, u"Unknown Error Code: b"},
    };
    for (const auto& row : rows) {
        CvlMessage message;
        ASSERT_TRUE(ScanStatusMessage(row.status, message)) << row.status;
        EXPECT_EQ(message.text, row.text) << row.status;
        EXPECT_EQ(message.type, MB_OK) << row.status;
    }
    CvlMessage none;
    EXPECT_FALSE(ScanStatusMessage(SCAN_GOOD, none));
    EXPECT_EQ(PictureFileMessage(ENOSPC).text.rfind(u"Insufficient disk space", 0), 0u);
    const CvlMessage system = PictureFileMessage(EACCES);
    EXPECT_EQ(system.caption, u"Error");
    EXPECT_EQ(system.type, MB_OK | MB_ICONINFORMATION);
}

TEST(ScannedPictureFile, NeverReplacesAFileAndLeavesNoHalfFile) {
    CvlEnsureImageHandlers();
    const fs::path dir = fs::temp_directory_path() / ("cvl-scan-file-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ScannedPicture picture{4, 2, std::vector<uint8_t>(4 * 2 * 3, 128)};
    const std::string path = (dir / "A1_0.jpg").string();
    EXPECT_EQ(WriteScannedPicture(picture, path), 0);
    const auto size = fs::file_size(path);
    EXPECT_EQ(WriteScannedPicture(picture, path), EEXIST);
    EXPECT_EQ(fs::file_size(path), size);
    EXPECT_EQ(WriteScannedPicture(picture, (dir / "no such folder" / "A1_1.jpg").string()), ENOENT);
    ScannedPicture shortData{4, 2, std::vector<uint8_t>(5, 0)};
    EXPECT_EQ(WriteScannedPicture(shortData, (dir / "A1_2.jpg").string()), EINVAL);
    EXPECT_FALSE(fs::exists(dir / "A1_2.jpg"));
    fs::remove_all(dir);
}

}  // namespace

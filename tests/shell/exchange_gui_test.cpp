// File Export and File Import as the farmer runs them: a flock exported as XML from its flock list
// is imported into an empty flock of the breed, saved, and the saved file holds what was exported.
#include <wx/filedlg.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "document/core/command_ids.h"
#include "document/core/sheep_doc.h"
#include "platform/settings.h"
#include "records/event.h"
#include "records/sheep.h"
#include "support/modal_script.h"
#include "support/shell_fixture.h"
#include "views/sheep_document.h"

#if defined(CVL_GENERAL_BREED) && defined(CVL_XML_SCHEMA_FILE)

namespace {

constexpr const char16_t* kBreed = u"General Sheep";

class ExchangeGuiTest : public ShellTest {
protected:
    // The base fixture is set up first; then the flock kind Flock is tied to the breed file, and
    // the XML schema is installed so that export and import can use it.
    void SetUp() override {
        ShellTest::SetUp();
        UseBreed(u"Flock", kBreed, CVL_GENERAL_BREED);
        InstallSchema(CVL_XML_SCHEMA_FILE);
    }

    // The file dialog of a File command, answered with the path.
    static std::function<int(wxDialog&)> ChooseFile(const std::filesystem::path& path) {
        // The path is captured by value, so the answer stays valid after ChooseFile returns.
        return [path](wxDialog& dialog) {
            auto* files = dynamic_cast<wxFileDialog*>(&dialog);
            EXPECT_NE(files, nullptr);
            // Cancelling a dialog that is not a file dialog ends the command instead of leaving it
            // waiting; the EXPECT above has already marked the failure.
            if (!files) return int(wxID_CANCEL);
            files->SetPath(path.string());
            return int(wxID_OK);
        };
    }


};

// What the exchange file carries of an animal, as text.
std::string Described(CSheep& sheep) {
    std::string s;
    // Fields 0 through SF_FLAG_LAST inclusive, each followed by a bar, so a field that moves or
    // goes empty changes the text.
    for (unsigned field = 0; field <= SF_FLAG_LAST; ++field) s += WToUtf8(sheep.GetFieldText(field)) + "|";
    s += WToUtf8(sheep.GetName()) + "|" + WToUtf8(sheep.GetComments()) + "|" + std::to_string(sheep.GetSex());
    for (int e = 0; e < sheep.GetEventCount(); ++e) {
        const CEventValue& event = sheep.GetEventValue(e);
        // Only the date's status enters the text, not the date itself, so the null date of the
        // weighing differs from a real date.
        s += "|" + std::to_string(event.GetCode()) + ":" + std::to_string(event.GetDate().GetStatus());
        for (const WString& p : event.GetParameters()) s += ":" + WToUtf8(p);
    }
    return s;
}

}  // namespace

TEST_F(ExchangeGuiTest, AFlockExportedAsXmlIsImportedIntoAnEmptyFlockAndSavedWithIt) {
    const auto source = folders.Root() / "source.cvl";
    const auto target = folders.Root() / "target.cvl";
    const auto exported = folders.Root() / "flock.xml";
    WriteFlock(source, kBreed, [](CSheepDoc& doc) {
        auto* named = new CSheep(u"UK0123 00001", SEX_EWE, &doc);
        // Quote, ampersand, angle brackets, a CDATA terminator, CRLF and a character outside the
        // BMP all must survive export and import unchanged.
        named->SetName(u"Bella \"B\" & <Co>");
        named->SetComments(u"quiet ]]> ewe\r\nline two \u03a9 \U0001F411");
        named->AddEvent(new CEvent(COleDateTime::Null(), EVENT_WEIGHED, u"21.5"), false);
        auto* tagged = new CSheep(u"UK0123 00002", SEX_RAM, &doc);
        tagged->AddEvent(new CEvent(COleDateTime(2024, 5, 1, 0, 0, 0), EVENT_RETAG, u"", u"0042"), false);
        auto* unsexed = new CSheep(u"UK0123 00003", SEX_NOT_SET, &doc);
        // 9999 is not one of the named event codes, so the round trip must carry an event by its
        // code alone.
        unsexed->AddEvent(new CEvent(COleDateTime(2024, 6, 1, 0, 0, 0), 9999, u"kept by its code"), false);
        // Born on the farm, so that the flock list shows them.
        for (CSheep* sheep : {named, tagged, unsexed}) {
            sheep->AddEvent(new CEvent(COleDateTime(2023, 3, 1, 0, 0, 0), EVENT_BORN, u"Unknown"), false);
            // AddSheep reports failure with a negative index.
            ASSERT_GE(doc.AddSheep(sheep, false), 0);
        }
    });
    WriteFlock(target, kBreed, [](CSheepDoc&) {});

    ASSERT_TRUE(Start(wxArrayString(1, source.string())));
    {
        // The script lives only in this block, so it answers just the export's file dialog.
        ModalScript script({ChooseFile(exported)});
        Command(ID_FILE_EXPORT);
    }
    // gtest evaluates the streamed text only when the expectation fails, so element 0 is read only
    // when a message exists.
    EXPECT_TRUE(host.Messages().empty()) << WToUtf8(host.Messages()[0].text);
    ASSERT_TRUE(std::filesystem::exists(exported));
    std::vector<std::string> expected;
    CSheepDocument* doc = OpenDocument();
    ASSERT_NE(doc, nullptr);
    // Expected texts are taken in the source document's order, and the comparison at the end is
    // made by index.
    for (int i = 0; i < doc->GetCore().GetSheepCount(); ++i) expected.push_back(Described(*doc->GetCore().GetSheepAt(i)));
    ASSERT_EQ(expected.size(), 3u);
    Stop();

    ASSERT_TRUE(Start(wxArrayString(1, target.string())));
    {
        ModalScript script({ChooseFile(exported)});
        Command(ID_FILE_IMPORT);
    }
    EXPECT_TRUE(host.Messages().empty()) << WToUtf8(host.Messages()[0].text);
    doc = OpenDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetCore().GetSheepCount(), 3);
    Command(ID_FILE_SAVE);
    // Save must clear the modified flag, or Stop could hold on a question about unsaved changes.
    EXPECT_FALSE(doc->IsModified());
    Stop();

    // The saved file, read back without the program's windows.
    CRefPtr<CSheepDoc> saved = CRefPtr<CSheepDoc>::Adopt(new CSheepDoc);
    // A bare CSheepDoc reads the file from disk, so the check does not depend on the running
    // program's view of the flock.
    ASSERT_TRUE(saved->OnOpenDocument(target.string()));
    ASSERT_EQ(saved->GetSheepCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Described(*saved->GetSheepAt(i)), expected[size_t(i)]);
    saved->OnCloseDocument();
}

#endif

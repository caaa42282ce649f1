// Files named from outside that are not files: a FIFO nobody writes into, a link to an endless
// device, a folder. Every road that reads one refuses it at once with a message naming it, and
// changes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "document/core/sheep_doc.h"
#include "document/exchange/file_exchange.h"
#include "exchange_fixture.h"
#include "records/app_services.h"
#include "records/sheep.h"
#include "support/child_process.h"

using namespace exchange;

namespace {

// Puts a thing that is not a regular file at path.
struct NotAFile {
    const char* what;
    void (*make)(const std::string& path);
};
const NotAFile kNotFiles[] = {
    {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
    {"a folder", [](const std::string& path) { std::filesystem::create_directories(path); }},
};

}  // namespace

TEST_F(ExchangeTest, EveryRoadRefusesWhatIsNotARegularFileAtOnceNamingIt) {
    CSheepDoc doc;
    BindBreed(doc, kGeneral);
    ASSERT_GE(doc.AddSheep(new CSheep(u"A1", SEX_EWE, &doc), false), 0);
    doc.SetModifiedFlag(false);
    std::filesystem::create_directories(folder.Path("pictures"));
    std::filesystem::create_directories(folder.Path("out"));
    CSheepAppServices::Get().SetImageSearchPath({Utf8ToW(folder.Path("pictures"))});

    struct Road {
        const char* what;
        std::string path;  // where the thing is put
        // Runs the road; true when it refused as it should (the flock or the export as they were).
        std::function<bool()> run;
        // The pictures are found by a search of their folders, which passes over a folder: nothing
        // is copied of it, and nothing said.
        bool folderUnseen = false;
    };
    const auto importRefused = [&](const std::string& path) {
        return !ImportFile(doc, path) && doc.GetSheepCount() == 1 && !doc.IsModified();
    };
    const Road roads[] = {
        {"text import", folder.Path("in.txt"), [&] { return importRefused(folder.Path("in.txt")); }},
        {"CSV import", folder.Path("in.csv"), [&] { return importRefused(folder.Path("in.csv")); }},
        {"exchange file import", folder.Path("in.xml"), [&] { return importRefused(folder.Path("in.xml")); }},
        {"export's pictures", folder.Path("pictures/A1_1.JPG"),
         [&] {
             const std::string copy = folder.Path("out/Images/A1_1.JPG");
             const bool exported = ExportXMLFile(doc, folder.Path("out/flock.xml"), false) == 1;
             const bool said = !host.Messages().empty() &&
                               host.Messages().back().text.find(u"pictures could not be copied") != WString::npos;
             return exported && (said || host.Messages().empty()) && !std::filesystem::exists(copy);
         },
         true},
    };
    for (const Road& road : roads) {
        for (const NotAFile& kind : kNotFiles) {
            SCOPED_TRACE(testing::Message() << road.what << ", " << kind.what);
            std::filesystem::remove_all(road.path);
            std::filesystem::remove_all(folder.Path("out/Images"));
            kind.make(road.path);
            // In a child of its own: a road that waited on the FIFO would hold only the child, which
            // the alarm ends as a failure of this case.
            const int outcome = RunInChild(
                [&] {
                    alarm(300);
                    host.Clear();
                    if (!road.run()) return 1;
                    const auto& messages = host.Messages();
                    if (road.folderUnseen && std::string(kind.what) == "a folder") return messages.empty() ? 0 : 5;
                    if (messages.size() != 1) return 2;
                    const std::string said = WToUtf8(messages[0].text);
                    return said.find(road.path) != std::string::npos &&
                                   said.find("not a regular file") != std::string::npos
                               ? 0
                               : (std::fprintf(stderr, "said: %s\n", said.c_str()), 3);
                },
                4);
            EXPECT_EQ(outcome, 0);
            std::filesystem::remove_all(road.path);
        }
    }
    CSheepAppServices::Get().SetImageSearchPath({});
}

// File Export over a disk that fails: whichever system call fails, the file that was there (the
// exchange file, a picture beside it) stays byte for byte as it was, nothing half-written is left
// behind, and the farmer is told.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "document/core/sheep_doc.h"
#include "document/exchange/file_exchange.h"
#include "exchange_fixture.h"
#include "records/app_services.h"
#include "records/sheep.h"
#include "support/faulty_file_ops.h"
#include "support/file_size_limit.h"

using namespace exchange;

namespace {

// Save temporary files left in a folder.
int LeftOvers(const std::string& folder) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().ends_with(".tmp")) ++n;
    return n;
}

}  // namespace

TEST_F(ExchangeTest, AnXMLExportThatFailsAnywhereKeepsTheOldFilesAndSaysSo) {
    CSheepDoc doc;
    BindBreed(doc, kGeneral);
    for (const char16_t* tattoo : {u"A1", u"B1"}) {
        auto* sheep = new CSheep(tattoo, SEX_EWE, &doc);
        ASSERT_GE(doc.AddSheep(sheep, false), 0);
    }
    std::filesystem::create_directories(folder.Path("pictures"));
    std::filesystem::create_directories(folder.Path("out/Images"));
    std::ofstream(folder.Path("pictures/A1_1.JPG"), std::ios::binary) << std::string(5000, 'n');
    CSheepAppServices::Get().SetImageSearchPath({Utf8ToW(folder.Path("pictures"))});
    const std::string target = folder.Path("out/flock.xml"), picture = folder.Path("out/Images/A1_1.JPG");
    const std::string oldExport = "<old export/>\n", oldPicture = "old picture";

    bool succeeded = false;
    int exchangeFailures = 0, pictureFailures = 0;
    for (int failAt = 0; !succeeded && failAt < 100; ++failAt) {
        for (int err : {EIO, ENOSPC}) {
            SCOPED_TRACE(testing::Message() << "call " << failAt << " fails with " << strerror(err));
            folder.Write("out/flock.xml", oldExport);
            folder.Write("out/Images/A1_1.JPG", oldPicture);
            FaultyOps ops;
            ops.failAt = failAt;
            ops.err = err;
            doc.SetFileOps(&ops);
            host.Clear();
            const int written = ExportXMLFile(doc, target, false);
            doc.SetFileOps(nullptr);
            EXPECT_EQ(LeftOvers(folder.Path("out")), 0);
            EXPECT_EQ(LeftOvers(folder.Path("out/Images")), 0);
            const std::string xml = ExchangeFolder::Read(target), copied = ExchangeFolder::Read(picture);
            if (host.Messages().empty()) {
                // Nothing failed, or only the flush of a folder once the new file was in place: both
                // files are new.
                succeeded = ops.calls <= failAt;
                EXPECT_EQ(written, 2);
                EXPECT_NE(xml.find("<Tattoo>B1</Tattoo>"), std::string::npos);
                EXPECT_EQ(copied, std::string(5000, 'n'));
                continue;
            }
            ASSERT_EQ(host.Messages().size(), 1u);
            const WString said = host.Messages()[0].text;
            EXPECT_NE(said.find(Utf8ToW(strerror(err))), WString::npos) << WToUtf8(said);
            EXPECT_EQ(copied, oldPicture);
            ++(written < 0 ? exchangeFailures : pictureFailures);
            if (written < 0) {
                // The exchange file failed: it is the old one, and no picture was copied.
                EXPECT_EQ(xml, oldExport);
                EXPECT_NE(said.find(Utf8ToW(target)), WString::npos);
            } else {
                // The picture failed: the exchange file stands, the picture there is the old one.
                EXPECT_EQ(written, 2);
                EXPECT_NE(xml.find("<Tattoo>B1</Tattoo>"), std::string::npos);
                EXPECT_NE(said.find(u"pictures could not be copied"), WString::npos) << WToUtf8(said);
            }
        }
    }
    EXPECT_TRUE(succeeded);
    EXPECT_GT(exchangeFailures, 0);
    EXPECT_GT(pictureFailures, 0);
    CSheepAppServices::Get().SetImageSearchPath({});
}

// An export past the file-size limit (`ulimit -f`), in a child that ignores the signal as the program
// does at its start: the program lives on, says why, and leaves the old file and no temporary one.
TEST_F(ExchangeTest, AnExportPastTheFileSizeLimitSaysWhyAndLeavesNoTemporaryFile) {
    CSheepDoc doc;
    BindBreed(doc, kGeneral);
    for (int i = 0; i < 200; ++i) {
        auto* sheep = new CSheep(Utf8ToW("A" + std::to_string(i)).c_str(), SEX_EWE, &doc);
        ASSERT_GE(doc.AddSheep(sheep, false), 0);
    }
    std::filesystem::create_directories(folder.Path("out"));
    const std::string target = folder.Path("out/flock.xml");
    folder.Write("out/flock.xml", "<old export/>\n");
    const int outcome = RunUnderFileSizeLimit(8192, [&] {
        const int written = ExportXMLFile(doc, target, false);
        const auto& messages = host.Messages();
        return written < 0 && messages.size() == 1 && messages[0].text.find(u"file-size limit") != WString::npos &&
                       messages[0].text.find(Utf8ToW(target)) != WString::npos
                   ? 0
                   : 1;
    });
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(ExchangeFolder::Read(target), "<old export/>\n");
    EXPECT_EQ(LeftOvers(folder.Path("out")), 0);
}

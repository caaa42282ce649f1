// Files named from outside, read through one helper: a FIFO nobody writes into, a link to an
// endless device and a folder are refused at once as not regular files; a regular file is read to
// the size it had when it was opened, however it grows meanwhile.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/help_context.h"
#include "platform/module.h"
#include "platform/outside_file.h"
#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

class OutsideFile : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cvl-outside-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

}  // namespace

TEST_F(OutsideFile, EveryReaderRefusesWhatIsNotARegularFileAtOnce) {
    const std::string path = dir + "/thing";
    struct Kind {
        const char* what;
        std::function<void()> make;
    } kinds[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path); }},
        {"a folder", [&] { fs::create_directories(path); }},
    };
    struct Reader {
        const char* what;
        // True when it refused, saying (where it says anything) that the thing is no regular file.
        std::function<bool()> refuses;
    } readers[] = {
        {"the helper",
         [&] {
             COutsideFile file;
             return !file.Open(path) && !file.IsOpen() && file.Refusal() == "it is not a regular file";
         }},
        {"a whole read",
         [&] {
             std::string bytes, why;
             return !ReadOutsideFile(path, bytes, &why) && bytes.empty() && why == "it is not a regular file";
         }},
        {"the help texts",
         [&] {
             CCvlHelpContext context;
             std::string why;
             return !context.Load(path, &why) && why == "cannot read " + path + ": it is not a regular file";
         }},
        {"a plug-in module",
         [&] {
             CModule module;
             CModuleVersion version;
             return !module.Load(path) && !module.IsLoaded() && !ReadModuleVersion(path, version);
         }},
    };
    for (const Reader& reader : readers) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(testing::Message() << reader.what << ", " << kind.what);
            fs::remove_all(path);
            kind.make();
            // In a child: a reader that waited on the FIFO holds only the child, which the alarm ends
            // as a failure of this case.
            EXPECT_EQ(RunInChild(
                          [&] {
                              alarm(300);
                              return reader.refuses() ? 0 : 1;
                          },
                          2),
                      0);
        }
    }
}

TEST_F(OutsideFile, AFileIsReadToTheSizeItHadWhenOpened) {
    const std::string path = dir + "/grows.txt";
    std::ofstream(path, std::ios::binary) << "0123456789";
    COutsideFile file(path);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 10u);
    std::ofstream(path, std::ios::binary | std::ios::app) << "more bytes written since";
    char buffer[64];
    std::string read;
    for (ssize_t n = 0; (n = file.Read(buffer, 4)) > 0;) read.append(buffer, size_t(n));
    EXPECT_EQ(read, "0123456789");
    EXPECT_FALSE(file.ReadAt(8, buffer, 3));
    ASSERT_TRUE(file.ReadAt(8, buffer, 2));
    EXPECT_EQ(std::string(buffer, 2), "89");
    // A whole read takes what was there at its own open; one larger than allowed is refused.
    std::string bytes, why;
    ASSERT_TRUE(ReadOutsideFile(path, bytes, &why));
    EXPECT_EQ(bytes, "0123456789more bytes written since");
    EXPECT_FALSE(ReadOutsideFile(path, bytes, &why, 10));
    EXPECT_EQ(why, "it is too large");
    EXPECT_FALSE(ReadOutsideFile(dir + "/none", bytes, &why));
    EXPECT_EQ(why, std::strerror(ENOENT));
}

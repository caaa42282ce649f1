// The text import of File Import: any bytes as a tab-separated file of animals, and as a CSV file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "document/core/sheep_doc.h"
#include "document/exchange/file_exchange.h"
#include "platform/host.h"

namespace {

class CQuietHost : public CCvlHost {
public:
    int DoMessageBox(const CvlMessage& msg) override { return CvlDefaultButton(msg.type); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CQuietHost host;
    static CCvlHostScope scope(host);
    static const std::string stem = "/tmp/cvl-fuzz-text-" + std::to_string(getpid());
    for (const char* extension : {".txt", ".csv"}) {
        const std::string path = stem + extension;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return 0;
        std::fwrite(data, 1, size, file);
        std::fclose(file);
        CSheepDoc doc;
        ImportTextFile(doc, path);
    }
    return 0;
}

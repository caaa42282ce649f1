// A scratch folder with its own settings, an install prefix holding the program's schema, and the
// breeds registered: the shipped one (with its validator), a test breed whose validator style sheet
// is broken, and one without a validator.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "document/core/sheep_doc.h"
#include "document/core/xml_exchange.h"
#include "platform/settings.h"
#include "records/criteria.h"
#include "support/scripted_host_fixture.h"

namespace exchange {

inline const std::u16string kGeneral = u"General Sheep";
inline const std::u16string kBrokenValidator = u"Texel";
inline const std::u16string kNoValidator = u"Lean";

// An exchange file made large enough (a long comment after its declaration) that its passes run side
// by side.
inline std::string LargeExchangeFile(std::string file) {
    return file.insert(file.find("?>") + 2, "<!--" + std::string(9 << 20, 'p') + "-->");
}

// The bytes in another encoding, through the C library's converter.
inline std::string Encoded(const std::string& utf8, const char* encoding) {
    iconv_t convert = iconv_open(encoding, "UTF-8");
    if (convert == iconv_t(-1)) {
        ADD_FAILURE() << "no converter to " << encoding;
        return utf8;
    }
    std::string out(utf8.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    char* to = out.data();
    size_t inLeft = utf8.size(), outLeft = out.size();
    if (iconv(convert, &in, &inLeft, &to, &outLeft) == size_t(-1)) ADD_FAILURE() << "not in " << encoding;
    iconv_close(convert);
    out.resize(out.size() - outLeft);
    return out;
}

// An exchange file (UTF-8, with its declaration) made hostile by its encoding: each way turns the
// file's bytes into ones every reader must refuse, saying the encoding by the name given.
struct HostileEncoding {
    const char* what;
    std::function<std::string(const std::string&)> encode;
    const char* named;
};
inline std::vector<HostileEncoding> HostileEncodings() {
    const auto declared = [](const char* encoding) {
        return [encoding](const std::string& utf8) {
            std::string file = utf8;
            const size_t at = file.find("encoding=\"UTF-8\"");
            if (at == std::string::npos) ADD_FAILURE() << "no declaration of UTF-8";
            return at == std::string::npos ? file : file.replace(at + 10, 5, encoding);
        };
    };
    return {
        {"UTF-16 with a byte-order mark",
         [](const std::string& utf8) { return "\xFF\xFE" + Encoded(utf8, "UTF-16LE"); },
         "UTF-16 (little-endian)"},
        {"UTF-16 without a byte-order mark",
         [](const std::string& utf8) { return Encoded(utf8, "UTF-16BE"); }, "UTF-16 (big-endian)"},
        // A character whose low byte is a quote, then more attributes than any tag may have: counted
        // byte by byte, the quote would hide them.
        {"UTF-16 with a quote byte inside a character",
         [](const std::string& utf8) {
             std::string attributes = " Note=\"\xC4\xA2\"";
             for (int i = 0; i < 1001; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
             std::string file = utf8;
             const size_t root = file.find('<', file.find("?>"));
             file.insert(file.find_first_of(" >", root), attributes);
             return Encoded(file, "UTF-16LE");
         },
         "UTF-16 (little-endian)"},
        {"UCS-4", [](const std::string& utf8) { return Encoded(utf8, "UCS-4"); }, "UCS-4"},
        {"EBCDIC", [](const std::string& utf8) { return Encoded(utf8, "IBM037"); }, "EBCDIC"},
        {"a declaration of UTF-16 over UTF-8 bytes", declared("UTF-16"), "UTF-16"},
        {"a declaration of ISO-8859-1", declared("ISO-8859-1"), "ISO-8859-1"},
    };
}

class ExchangeFolder {
public:
    ExchangeFolder() {
        char tmpl[] = "/tmp/cvl-exchange-XXXXXX";
        if (!mkdtemp(tmpl)) ADD_FAILURE() << "no temporary folder";
        root = tmpl;
        for (const char* name : {"CVL_MACHINE_CONFIG_DIR", "CVL_USER_CONFIG_DIR", "CVL_INSTALL_PREFIX", "TZ"}) {
            const char* v = getenv(name);
            m_saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
        setenv("CVL_MACHINE_CONFIG_DIR", (root + "/machine").c_str(), 1);
        setenv("CVL_USER_CONFIG_DIR", (root + "/user").c_str(), 1);
        setenv("CVL_INSTALL_PREFIX", (root + "/prefix").c_str(), 1);
        setenv("TZ", "<-03>3", 1);
        tzset();
        std::filesystem::create_directories(root + "/prefix/share/corvalen");
        std::filesystem::copy_file(CVL_XML_SCHEMA_FILE, root + "/prefix/share/corvalen/corvalen.xsd");
        std::ofstream(root + "/prefix/share/corvalen/components") << "Schema=share/corvalen/corvalen.xsd\n";
        Register(kGeneral, CVL_BREED_GENERAL);
        Register(kBrokenValidator, CVL_BREED_FULL);
        Register(kNoValidator, CVL_BREED_LEAN);
    }
    ~ExchangeFolder() {
        for (auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        tzset();
        std::filesystem::remove_all(root);
    }
    static void Register(const std::u16string& breed, const char* library) {
        EXPECT_TRUE(CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Breeds", breed, Utf8ToW(library)));
    }
    std::string Path(const std::string& name) const { return root + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string root;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// A document bound to a breed, with every animal shown (the criteria take all).
inline void BindBreed(CSheepDoc& doc, const std::u16string& breed) {
    EXPECT_EQ(doc.LoadBreedPlugIn(breed, true), BREED_LOADED);
    doc.SetAttribute(FARM_BREED, breed);
    doc.GetExtractionCriteria().m_nType = CRITERIA_ALL;
    doc.SetModifiedFlag(false);
}

class ExchangeTest : public testing::Test {
protected:
    ExchangeFolder folder;
    CScopedScriptedHost host;
};

}  // namespace exchange

#include "document/exchange/file_exchange.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>

#include "document/core/sheep_doc.h"
#include "document/core/xml_exchange.h"
#include "platform/host.h"
#include "platform/outside_file.h"
#include "platform/safe_save.h"
#include "platform/strings.h"
#include "records/event.h"
#include "records/scan.h"
#include "records/sheep.h"
#include "records/value_rules.h"

namespace {

constexpr unsigned IDS_IMAGES = 177;
constexpr unsigned IDS_NO_IMAGE_FOLDER = 178;
constexpr unsigned IDS_RECORDS_READ = 1014;
constexpr unsigned IDS_IMPORTING = 1025;
constexpr size_t kFields = 12;

std::string UpperExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension;
}

// The fields of the import's table, in the older layout's order.
constexpr int kImportFields[kFields] = {
    SF_TATTOO,           SF_EARTAG_NUMBER,  SF_EARTAG_COLOUR, SF_SEX, SF_ONE_OF, SF_DATE_OF_BIRTH,
    SF_DATE_OF_PURCHASE, SF_DATE_OF_DEPART, SF_DEPART_REASON, SF_DAM, SF_SIRE,   SF_NAME};

// Reads the records of a text one at a time: fields joined by the separator, a field that begins
// with a quote running to its closing quote ("" inside it one quote, separators and line breaks
// kept); CR LF, LF or CR ends a record outside quotes.
class CTextRecords {
public:
    CTextRecords(WStringView text, char16_t separator) : m_text(text), m_sep(separator) {}
    // False at the end of the text; `line` is the line the record begins on (1-based).
    bool Next(std::vector<WString>& fields, int& line) {
        fields.clear();
        if (m_pos >= m_text.size()) return false;
        line = m_line;
        WString field;
        for (;;) {
            if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
                ++m_pos;
                while (m_pos < m_text.size()) {
                    const char16_t c = m_text[m_pos++];
                    if (c == u'"') {
                        if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
                            field += u'"';
                            ++m_pos;
                            continue;
                        }
                        break;
                    }
                    if (c == u'\n') ++m_line;
                    field += c;
                }
            }
            while (m_pos < m_text.size() && m_text[m_pos] != m_sep && m_text[m_pos] != u'\r' &&
                   m_text[m_pos] != u'\n')
                field += m_text[m_pos++];
            fields.push_back(std::move(field));
            field.clear();
            if (m_pos >= m_text.size()) return true;
            const char16_t end = m_text[m_pos++];
            if (end == m_sep) continue;
            if (end == u'\r' && m_pos < m_text.size() && m_text[m_pos] == u'\n') ++m_pos;
            ++m_line;
            return true;
        }
    }
    size_t Position() const { return m_pos; }

private:
    WStringView m_text;
    char16_t m_sep;
    size_t m_pos = 0;
    int m_line = 1;
};

bool IsBlankRecord(const std::vector<WString>& fields) {
    return fields.size() == 1 && fields[0].empty();
}

// Where each of the twelve fields is in a line: by the header's titles when all of them are column
// titles of the flock list and Tattoo is one; else by position.
struct CTextLayout {
    bool titled = false;
    std::array<int, kFields> column{};
    size_t needed = kFields;  // fields a line must hold

    CTextLayout(const CSheepDoc& doc, const std::vector<WString>& header) {
        for (size_t i = 0; i < kFields; ++i) column[i] = int(i);
        std::array<int, kFields> byTitle;
        byTitle.fill(-1);
        for (size_t cell = 0; cell < header.size(); ++cell) {
            int field = int(SF_TATTOO);
            WString caption;
            for (; field <= int(SF_FLAG_LAST); ++field)
                if (doc.GetFieldCaption(field, caption) && EqualsNoCase(caption, header[cell])) break;
            if (field > int(SF_FLAG_LAST)) return;  // not a title of ours: the older layout
            for (size_t i = 0; i < kFields; ++i)
                if (kImportFields[i] == field && byTitle[i] < 0) byTitle[i] = int(cell);
        }
        if (byTitle[0] < 0) return;
        titled = true;
        column = byTitle;
        needed = header.size();
    }
    // The twelve fields of a line in the table's order; an absent column gives an empty one.
    std::vector<WString> Fields(std::vector<WString>& cells) const {
        std::vector<WString> fields(kFields);
        for (size_t i = 0; i < kFields; ++i)
            if (column[i] >= 0) fields[i] = std::move(cells[size_t(column[i])]);
        return fields;
    }
};

// A whole number from 0 up to what the animal's field holds.
COleDateTime ParseImportDate(const WString& text) {
    COleDateTime date;
    // A date that does not parse stays invalid; the event is still added.
    if (!date.ParseDateTime(text, VAR_DATEVALUEONLY)) date.SetStatus(COleDateTime::invalid);
    return date;
}

void AddImportEvent(CSheep& sheep, const COleDateTime& date, uint32_t code, const char16_t* first,
                    const char16_t* second = nullptr) {
    CEventValue event(date, code, first, second);
    if (!CSheep::CanTakeEvent(event)) return;
    sheep.AddEvent(std::move(event), false);
}

// One animal from the twelve fields of a line; null with the reason when the line is refused.
CRefPtr<CSheep> SheepFromFields(const std::vector<WString>& f, std::string& refusal) {
    refusal = TattooFault(f[0]);
    if (!refusal.empty()) return nullptr;
    int64_t oneOf = 0;
    if (!f[4].empty() && !ParseWholeInRange(f[4], kLitterSizeRange, oneOf)) {
        refusal = WholeRangeRefusal(kLitterSizeRange, f[4]);
        return nullptr;
    }
    // The list shows the reason by name; the older layout gives its number.
    int64_t reason = -1;
    if (EqualsNoCase(f[8], u"Sold"))
        reason = DEPART_SOLD;
    else if (EqualsNoCase(f[8], u"Died"))
        reason = DEPART_DIED;
    else if (EqualsNoCase(f[8], u"Killed"))
        reason = DEPART_KILLED;
    else if (!f[8].empty() && !ParseWholeInRange(f[8], kDepartReasonRange, reason)) {
        refusal = WholeRangeRefusal(kDepartReasonRange, f[8]);
        return nullptr;
    }
    auto sheep = MakeRef<CSheep>();
    sheep->SetFieldValue(SF_TATTOO, &f[0]);
    sheep->SetFieldValue(SF_EARTAG_NUMBER, &f[1]);
    sheep->SetFieldValue(SF_EARTAG_COLOUR, &f[2]);
    // "M" as the older layout writes a ram, "Ram" as the list shows one.
    if (!f[3].empty()) sheep->SetSex(f[3] == u"M" || EqualsNoCase(f[3], u"Ram") ? SEX_RAM : SEX_EWE);
    if (!f[4].empty()) sheep->SetOneOf(int32_t(oneOf));
    COleDateTime born = COleDateTime::Null();
    if (!f[5].empty()) {
        born = ParseImportDate(f[5]);
        AddImportEvent(*sheep, born, EVENT_BORN, u"Unknown");
    }
    if (!f[6].empty()) AddImportEvent(*sheep, ParseImportDate(f[6]), EVENT_PURCHASED, u"???", u"0");
    if (!f[7].empty()) {
        const COleDateTime departed = ParseImportDate(f[7]);
        if (reason == DEPART_SOLD)
            AddImportEvent(*sheep, departed, EVENT_SOLD, u"???", u"0");
        else if (reason == DEPART_DIED)
            AddImportEvent(*sheep, departed, EVENT_DIED, u"Unknown");
        sheep->SetFieldValue(SF_DATE_OF_DEPART, &departed);
    }
    const int32_t departReason = int32_t(reason);
    sheep->SetFieldValue(SF_DEPART_REASON, &departReason);
    sheep->SetDam(f[9]);
    sheep->SetSire(f[10]);
    sheep->SetName(f[11]);
    // The re-tag rule reads the colour first, then the number.
    AddImportEvent(*sheep, born, EVENT_RETAG, f[2].c_str(), f[1].c_str());
    return sheep;
}

std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The picture's bytes into `to` in blocks, as many as it had when opened; false with the reason
// when it could not be read.
bool CopyInto(const std::string& from, CSafeSaveFile& to, std::string* reason) {
    COutsideFile in;
    if (!in.Open(from)) {
        *reason = from + ": " + in.Refusal();
        return false;
    }
    char block[64 * 1024];
    ssize_t n = 0;
    while ((n = in.Read(block, sizeof block)) > 0) to.Write(Bytes(std::string_view(block, size_t(n))));
    if (n < 0) {
        *reason = "Cannot read " + from;
        return false;
    }
    return true;
}

void CopyPictures(CSheepDoc& doc, const std::string& exportPath, const std::map<WString, WString>& pictures) {
    if (pictures.empty()) return;
    const std::filesystem::path folder =
        std::filesystem::path(exportPath).parent_path() / WToUtf8(LoadCvlString(IDS_IMAGES));
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        CvlMessageBox(IDS_NO_IMAGE_FOLDER, {Utf8ToW(folder.string())}, MB_OK | MB_ICONERROR);
        return;
    }
    std::string failed;
    int failures = 0;
    for (const auto& [path, reference] : pictures) {
        const size_t slash = reference.find_last_of(u"\\/");
        const WString name = slash == WString::npos ? reference : reference.substr(slash + 1);
        std::string reason;
        try {
            CSafeSaveFile file((folder / WToUtf8(name)).string(), doc.GetFileOps());
            if (CopyInto(WToUtf8(path), file, &reason)) file.Commit();
        } catch (const CFileException& e) {
            if (!e.NewFileInPlace()) reason = e.what();
        }
        if (reason.empty()) continue;
        if (failures++ < 5) failed += "\n" + reason;
    }
    if (failures == 0) return;
    if (failures > 5) failed += "\n...";
    CvlMessageBoxText(FormatW("%d of the %d pictures could not be copied into %s; a picture already there "
                              "under the same name was left as it was.%s",
                              failures, int(pictures.size()), folder.string().c_str(), failed.c_str()),
                      MB_OK | MB_ICONERROR);
}

}  // namespace

int ExportModeOfPath(const std::string& path) {
    const std::string extension = UpperExtension(path);
    if (extension.empty() || extension == "TXT") return EXPORT_TEXT;
    if (extension == "CSV") return EXPORT_CSV;
    if (extension == "XML") return EXPORT_XML;
    return -1;
}

WString TextExportLine(const std::vector<WString>& cells, int mode) {
    WString line;
    const char16_t separator = mode == EXPORT_CSV ? u',' : u'\t';
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) line += separator;
        const WString& cell = cells[i];
        if (mode != EXPORT_CSV && cell.find_first_of(u"\t\"\r\n") == WString::npos) {
            line += cell;
            continue;
        }
        line += u'"';
        for (char16_t c : cell) {
            if (c == u'"') line += u'"';
            line += c;
        }
        line += u'"';
    }
    return line + u"\r\n";
}

std::string EncodeTextExport(WStringView text) {
    if (FitsAnsi(text)) return WToAnsi(text);
    return "\xEF\xBB\xBF" + WToUtf8(text);
}

WString DecodeTextImport(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return Utf8ToW(bytes.substr(3));
    // A spreadsheet's "Unicode text": UTF-16 after its byte-order mark.
    const bool little = bytes.starts_with("\xFF\xFE"), big = bytes.starts_with("\xFE\xFF");
    if (little || big) {
        WString text;
        text.reserve(bytes.size() / 2);
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
            text += char16_t(little ? first | (second << 8) : (first << 8) | second);
        }
        return text;
    }
    return IsValidUtf8(bytes) ? Utf8ToW(bytes) : AnsiToW(bytes);
}

int ImportTextFile(CSheepDoc& doc, const std::string& path) {
    std::string bytes;
    std::string refusal;
    if (!ReadOutsideFile(path, bytes, &refusal)) {
        CvlMessageBoxText(FormatW("%s could not be read: %s.", path.c_str(), refusal.c_str()), MB_OK | MB_ICONERROR);
        return 0;
    }
    WString text;
    try {
        text = DecodeTextImport(bytes);
    } catch (const std::bad_alloc&) {
        CvlMessageBoxText(FormatW("There is not enough memory to read %s.", path.c_str()),
                          MB_OK | MB_ICONERROR);
        return 0;
    }
    bytes = std::string();
    // A spreadsheet's CSV holds commas; a header with a TAB keeps the older reading.
    const WStringView firstLine = WStringView(text).substr(0, text.find_first_of(u"\r\n"));
    const char16_t separator =
        UpperExtension(path) == "CSV" && firstLine.find(u'\t') == WStringView::npos ? u',' : u'\t';
    int read = 0;
    CImportUndo undo(doc);
    try {
        CCvlWaitCursor wait;
        CDroppedEIDReport dropped(doc);
        CProgressScope progress(IDS_IMPORTING, int(std::min<size_t>(text.size(), INT32_MAX)));
        CCvlHost& host = CvlGetHost();
        CTextRecords records(text, separator);
        std::vector<WString> cells;
        int line = 0;
        records.Next(cells, line);
        const CTextLayout layout(doc, cells);
        auto stop = [&](const std::string& why) {
            CvlMessageBoxText(
                FormatW("Line %d of %s: %s. The import stops there; the animals of the lines before "
                        "it were kept.",
                        line, path.c_str(), why.c_str()),
                MB_OK | MB_ICONERROR);
        };
        // The animals wait until the file is read, so that the tattoos the breed refuses are asked
        // about once, named together.
        struct CReadAnimal {
            CRefPtr<CSheep> sheep;
            WString colour, number;
        };
        std::vector<CReadAnimal> animals;
        while (records.Next(cells, line)) {
            host.SetProgressPos(int(std::min<size_t>(records.Position(), INT32_MAX)));
            if (IsBlankRecord(cells)) continue;
            if (cells.size() < layout.needed) {
                stop(WToUtf8(
                    FormatW("it has %d fields where %d are needed", int(cells.size()), int(layout.needed))));
                break;
            }
            const std::vector<WString> fields = layout.Fields(cells);
            std::string refusal;
            CRefPtr<CSheep> sheep = SheepFromFields(fields, refusal);
            if (!sheep) {
                stop(refusal);
                break;
            }
            ++read;
            animals.push_back({std::move(sheep), fields[2], fields[1]});
        }
        std::vector<WString> odd;
        for (const CReadAnimal& animal : animals)
            if (BreedRefusesTattoo(&doc, animal.sheep->GetTattoo())) odd.push_back(animal.sheep->GetTattoo());
        const bool keepOdd = odd.empty() || doc.KeepOddTattoos(odd);
        read = 0;
        for (CReadAnimal& animal : animals) {
            if (!keepOdd && BreedRefusesTattoo(&doc, animal.sheep->GetTattoo())) continue;
            ++read;
            if (doc.AddSheep(animal.sheep.Get(), false) >= 0) {
                CSheep* added = animal.sheep.Detach();
                doc.UpdateEarTagIndex(added, animal.colour, animal.number);
            }
        }
    } catch (const std::bad_alloc&) {
        undo.TakeBack();
        CvlMessageBoxText(FormatW("There is not enough memory to import %s: the import stopped at its animal "
                                  "%d.\nNothing of the file was imported: the flock is as it was before.",
                                  path.c_str(), read + 1),
                          MB_OK | MB_ICONERROR);
        return 0;
    }
    doc.UpdateAllViews(nullptr, HINT_SHEEP_SET | HINT_SHEEP);
    // A flock that is still empty has no animal to show.
    doc.SelectSheepAt(doc.GetSheepCount() > 0 ? 0 : -1, false, true, nullptr);
    doc.UpdateAllViews(nullptr, HINT_CURRENT);
    CvlGetHost().SetMessageText(FormatW(WToUtf8(LoadCvlString(IDS_RECORDS_READ)).c_str(), read));
    doc.SetModifiedFlag();
    return read;
}

bool ImportFile(CSheepDoc& doc, const std::string& path) {
    const std::string extension = UpperExtension(path);
    try {
        if (extension == "TXT" || extension == "CSV") return ImportTextFile(doc, path) > 0;
        return doc.ImportXML(path);
    } catch (const std::bad_alloc&) {
        // Where no record was being made: the checks before a reading, or its end.
        CvlMessageBoxText(FormatW("There is not enough memory to import %s.", path.c_str()),
                          MB_OK | MB_ICONERROR);
        return false;
    }
}

bool WriteExportFile(CSheepDoc& doc, const std::string& path,
                     const std::function<void(CSafeSaveFile&)>& make) {
    try {
        CSafeSaveFile file(path, doc.GetFileOps());
        make(file);
        file.Commit();
    } catch (const CFileException& e) {
        // Only the folder's flush failed: the new file is in place.
        if (e.NewFileInPlace()) return true;
        CvlMessageBoxText(
            FormatW("%s could not be exported: %s\nA file that was there under that name has not "
                    "been changed.",
                    path.c_str(), e.what()),
            MB_OK | MB_ICONERROR);
        return false;
    } catch (const std::bad_alloc&) {
        // The half-written file went with the safe save.
        ShowExportOutOfMemory(path);
        return false;
    }
    return true;
}

void ShowExportOutOfMemory(const std::string& path) {
    CvlMessageBoxText(
        FormatW("There is not enough memory to export %s.\nA file that was there under that name "
                "has not been changed.",
                path.c_str()),
        MB_OK | MB_ICONERROR);
}

int ExportXMLFile(CSheepDoc& doc, const std::string& path, bool currentOnly) {
    std::map<WString, WString> pictures;
    int written = 0;
    const bool saved = WriteExportFile(doc, path, [&](CSafeSaveFile& file) {
        CCvlWaitCursor wait;
        CXmlFlockWriter writer(
            doc, [&](std::string_view block) { file.Write(Bytes(block)); }, &pictures);
        writer.Begin();
        if (currentOnly) {
            if (CSheep* current = doc.GetCurrentSheep()) writer.WriteSheep(*current);
        } else {
            writer.WriteMatching(*doc.GetCriteria(), true);
        }
        writer.End();
        written = writer.GetSheepCount();
    });
    if (!saved) return -1;
    try {
        CopyPictures(doc, path, pictures);
    } catch (const std::bad_alloc&) {
        // A picture copied in part went with its safe save; the exchange file stands.
        CvlMessageBoxText(FormatW("There is not enough memory to copy the pictures beside %s.", path.c_str()),
                          MB_OK | MB_ICONERROR);
    }
    return written;
}

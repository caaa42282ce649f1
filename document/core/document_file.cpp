/*
 * Reads a flock document's archive into a CDocumentArchive and supplies the report font that new
 * documents start with. CDocumentArchive::Read takes the items in one fixed order: the
 * embedded-item count, the farm details, the format and version words, the flock, the ear tags,
 * the year colours, the column layouts, the page setups, the addresses, the Signet averages, and
 * then the trailing scalars, fonts and date. ReadRequired makes a missing object a damaged
 * archive. The constructor takes both fonts from DefaultReportFont, which returns the font set
 * through SetDefaultReportFont if there is one.
 */
#include "document/core/document_file.h"

#include <optional>

#include "platform/host.h"

namespace {

constexpr unsigned IDS_LOADING = 1029;

// An object that must be there: a map or flock entry without one is a damaged archive.
template <class T>
CRefPtr<T> ReadRequired(CArchive& ar) {
    CRefPtr<T> object = ar.ReadObjectAs<T>();
    // A null object throws badIndex, so every flock, column, address and Signet entry in the
    // result is non-null.
    if (!object) throw CArchiveException(CArchiveException::badIndex);
    return object;
}

}  // namespace

CDocumentFile::CDocumentFile() : m_headerFont(DefaultReportFont()), m_bodyFont(DefaultReportFont()) {
    // Both the value and the status are set, so the date counts as unset but still holds a defined
    // value of zero.
    m_date.m_dt = 0.0;
    m_date.SetStatus(COleDateTime::null);
}

namespace {
std::optional<CFontRecord>& ProgramReportFont() {
    // A function-local static is built on its first call, so the default exists before any
    // document is constructed. It stays empty until SetDefaultReportFont runs.
    static std::optional<CFontRecord> font;
    return font;
}
}  // namespace

void CDocumentFile::SetDefaultReportFont(const CFontRecord& font) {
    ProgramReportFont() = font;
}

CFontRecord CDocumentFile::DefaultReportFont() {
    if (ProgramReportFont()) return *ProgramReportFont();
    // The stock system font's description as Windows gives it, height negated.
    CFontRecord font;
    font.m_lf.lfHeight = -16;
    font.m_lf.lfWidth = 7;
    font.m_lf.lfWeight = 700;
    font.m_lf.lfPitchAndFamily = 0x22;  // variable pitch, swiss
    font.SetFaceName(u"System");
    return font;
}

void CDocumentArchive::Read(CArchive& ar) {
    // Embedded items cannot be kept here; the container refuses them before this point.
    uint32_t items = 0;
    ar >> items;
    // Any nonzero count of embedded items rejects the whole archive before anything else is read.
    if (items != 0) throw CArchiveException(CArchiveException::badClass);

    uint32_t n = ar.ReadCountChecked(3);
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t key = 0;
        ar >> key;
        // A key that appears twice keeps the string read last.
        farmDetails[key] = ar.ReadString();
    }
    ar >> format >> versionLS >> versionMS;

    n = ar.ReadCountChecked(2);
    flock.reserve(ar.RoomFor(n, sizeof(flock[0])));
    {
        // The inner block ends the progress display before the ear tags are read. That also
        // happens when ReadRequired throws partway through the flock.
        CProgressScope progress(IDS_LOADING, int(n));
        for (uint32_t i = 0; i < n; ++i) {
            flock.push_back(ReadRequired<CSheep>(ar));
            progress.Step();
        }
    }

    n = ar.ReadCountChecked(6);
    // Only the ear tags are cleared before filling; the maps overwrite duplicate keys.
    earTags.clear();
    earTags.reserve(ar.RoomFor(n, sizeof(CEarTagHashEntry)));
    for (uint32_t i = 0; i < n; ++i) {
        CEarTagHashEntry& entry = earTags.emplace_back();
        ar >> entry.m_strEarTag >> entry.m_strTattoo >> entry.m_nRunOffset;
    }

    n = ar.ReadCountChecked(2);
    for (uint32_t i = 0; i < n; ++i) {
        WString year = ar.ReadString();
        yearColours[year] = ar.ReadString();
    }

    n = ar.ReadCountChecked(4);
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t kind = 0;
        ar >> kind;
        columns[kind] = ReadRequired<CDWordArray>(ar);
    }

    SerializeObjectArray(ar, pageSetups, true);

    n = ar.ReadCountChecked(3);
    for (uint32_t i = 0; i < n; ++i) {
        WString name = ar.ReadString();
        addresses[name] = ReadRequired<CAddress>(ar);
    }

    n = ar.ReadCountChecked(3);
    for (uint32_t i = 0; i < n; ++i) {
        WString key = ar.ReadString();
        signet[key] = ReadRequired<CSignetData>(ar);
    }

    // These trailing fields are read in the order the archive stores them, so a different order
    // would misread every later field.
    ar >> currentIndex >> headerColour >> bodyColour;
    headerFont.Serialize(ar);
    bodyFont.Serialize(ar);
    ar >> date;
}

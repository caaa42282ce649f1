#include "views/file_commands.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/mimetype.h>

#include <sstream>

#include "document/core/doc_views.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/sheet.h"
#include "document/core/ui/wx_strings.h"
#include "document/exchange/file_exchange.h"
#include "platform/host.h"
#include "platform/safe_save.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "views/base_list_view.h"

namespace {

constexpr unsigned IDS_UNKNOWN_TYPE = 125;
constexpr unsigned IDS_FILE_FILTER = 166;
constexpr unsigned IDS_RECORDS_EXPORTED = 1015;

const char16_t kRecordViewExportsXml[] =
    u"The record view exports its animal as an XML file only. To export text, use the flock list.";
const char16_t kNothingToExport[] = u"This window has nothing to export as a file of that type.";

// The table's filter ends with "||"; wx wants the pairs only.
wxString FileFilter() {
    WString filter = LoadCvlString(IDS_FILE_FILTER);
    while (!filter.empty() && filter.back() == u'|') filter.pop_back();
    return ToWx(filter);
}

// The filter index is kept 1-based, as it always was.
int StoredFilterIndex() {
    const uint32_t index = CRegistrySettings::GetDWord(HKEY_CURRENT_USER, u"Settings", u"Import Filter", 1);
    return index >= 1 && index <= 3 ? int(index) - 1 : 0;
}

// GTK's chooser gives no path for a dialog that was answered without being shown (by a script):
// its folder and name then stand for it.
wxString ChosenPath(const wxFileDialog& dialog) {
    const wxString path = dialog.GetPath();
    if (!path.empty() || dialog.GetFilename().empty()) return path;
    return wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
}

void StoreFilterIndex(int index) {
    CRegistrySettings::SetDWord(HKEY_CURRENT_USER, u"Settings", u"Import Filter", uint32_t(index + 1));
}

}  // namespace

bool RunFileImport(wxWindow* parent, CSheepDoc& doc) {
    wxFileDialog dialog(parent, "Import", wxEmptyString, wxEmptyString, FileFilter(),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    dialog.SetFilterIndex(StoredFilterIndex());
    if (CvlRunModal(dialog) != wxID_OK) return false;
    StoreFilterIndex(dialog.GetFilterIndex());
    return ImportFile(doc, ChosenPath(dialog).utf8_string());
}

void RunFileExport(wxWindow* parent, CSheepDoc& doc, wxView* activeView) {
    wxFileDialog dialog(parent, "Export", wxEmptyString, wxEmptyString, FileFilter(),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    dialog.SetFilterIndex(StoredFilterIndex());
    if (CvlRunModal(dialog) != wxID_OK) return;
    StoreFilterIndex(dialog.GetFilterIndex());
    const wxString chosen = ChosenPath(dialog);
    std::string path = chosen.utf8_string();
    if (wxFileName(chosen).GetExt().empty()) path += ".TXT";
    ExportToPath(doc, activeView, path);
}

int ExportToPath(CSheepDoc& doc, wxView* activeView, const std::string& path) {
    const int mode = ExportModeOfPath(path);
    if (mode < 0) {
        wxString type = wxFileName(wxString::FromUTF8(path)).GetExt();
        if (wxFileType* fileType = wxTheMimeTypesManager->GetFileTypeFromExtension(type)) {
            wxString description;
            if (fileType->GetDescription(&description) && !description.empty()) type = description;
            delete fileType;
        }
        CvlMessageBox(IDS_UNKNOWN_TYPE, {FromWx(type)}, MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }
    int written = 0;
    auto* docView = dynamic_cast<CDocView*>(activeView);
    const int kind = docView ? docView->GetViewKind() : VIEW_KIND_OTHER;
    const bool recordView = kind == VIEW_KIND_SHEEP;
    if (mode == EXPORT_XML && (recordView || kind == VIEW_KIND_FLOCK)) {
        written = ExportXMLFile(doc, path, recordView);
        if (written < 0) return -1;
    } else if (auto* list = dynamic_cast<CBaseListView*>(activeView)) {
        std::string bytes;
        try {
            std::ostringstream rows;
            list->Export(mode, rows);
            // The stream takes its own failure to grow as its bad state, not as an exception.
            if (rows.bad()) throw std::bad_alloc();
            bytes = rows.str();
        } catch (const std::bad_alloc&) {
            ShowExportOutOfMemory(path);
            return -1;
        }
        // A report list refuses XML itself: nothing is written, and a file there stays.
        if (mode != EXPORT_XML) {
            if (!WriteExportFile(doc, path, [&](CSafeSaveFile& file) {
                    file.Write({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
                }))
                return -1;
            written = int(list->GetRowCount());
        }
    } else {
        // Nothing to write in this kind: said, and a file already there is left as it was.
        CvlMessageBoxText(recordView ? kRecordViewExportsXml : kNothingToExport, MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }
    CvlGetHost().SetMessageText(FormatW(WToUtf8(LoadCvlString(IDS_RECORDS_EXPORTED)).c_str(), written));
    return written;
}

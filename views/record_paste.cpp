#include "views/record_paste.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/module.h>

#include <memory>
#include <vector>

#include "document/core/doc_commands.h"
#include "document/core/sheep_doc.h"
#include "document/core/ui/wx_strings.h"
#include "platform/archive.h"
#include "platform/host.h"

namespace {

// What views copied before any document existed travels under the program's own name.
const char16_t kStartupSheepFormat[] = u"Corvalen Dedov";

bool Offers(const wxDataObject* data, const wxDataFormat& format) {
    if (data) return data->IsSupported(format, wxDataObject::Get);
    return wxTheClipboard->IsSupported(format);
}

// The block of that format, from the data or the clipboard (which is open).
bool ReadBlock(const wxDataObject* data, const wxDataFormat& format, std::vector<uint8_t>& block) {
    if (!Offers(data, format)) return false;
    if (data) {
        block.resize(data->GetDataSize(format));
        return block.empty() || data->GetDataHere(format, block.data());
    }
    wxCustomDataObject custom(format);
    if (!wxTheClipboard->GetData(custom)) return false;
    const auto* bytes = static_cast<const uint8_t*>(custom.GetData());
    block.assign(bytes, bytes + custom.GetSize());
    return true;
}

class CClipboardLock {
public:
    // Held already (an event inside GTK's wait for the clipboard's owner): refused, not opened twice.
    explicit CClipboardLock(bool needed)
        : m_open(needed && !wxTheClipboard->IsOpened() && wxTheClipboard->Open()) {}
    ~CClipboardLock() {
        if (m_open) wxTheClipboard->Close();
    }
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};

// The formats the clipboard offers, as its owner last answered. Enabling a command reads only these:
// asking the clipboard there would wait for its owner in a nested loop, where the next update-UI
// event asks again. The answer is asked for again, without waiting, when the program is activated
// (another program may have copied meanwhile); a copy of the program's own is its own answer.
class CPasteWatch : public wxEvtHandler {
public:
    CPasteWatch() {
        Bind(wxEVT_CLIPBOARD_CHANGED, &CPasteWatch::OnAnswer, this);
        wxTheApp->Bind(wxEVT_ACTIVATE_APP, &CPasteWatch::OnActivateApp, this);
    }
    ~CPasteWatch() override {
        if (wxTheApp) wxTheApp->Unbind(wxEVT_ACTIVATE_APP, &CPasteWatch::OnActivateApp, this);
    }

    bool Offers(const wxDataFormat& format) {
        // One question at a time; none while the clipboard is held.
        if (m_stale && !m_asking && !wxTheClipboard->IsOpened() && wxTheClipboard->IsSupportedAsync(this)) {
            m_stale = false;
            m_asking = true;
        }
        return m_answer && m_answer->SupportsFormat(format);
    }
    void Copied(const wxDataObject& data) {
        m_answer = std::make_unique<wxClipboardEvent>(wxEVT_CLIPBOARD_CHANGED);
        std::vector<wxDataFormat> formats(data.GetFormatCount(wxDataObject::Get));
        data.GetAllFormats(formats.data(), wxDataObject::Get);
        for (const wxDataFormat& format : formats) m_answer->AddFormat(format);
        m_stale = false;
        // An answer already asked for tells of the clipboard before this copy.
        m_ignoreAnswer = m_asking;
    }

private:
    void OnAnswer(wxClipboardEvent& event) {
        m_asking = false;
        if (m_ignoreAnswer) {
            m_ignoreAnswer = false;
            return;
        }
        m_answer.reset(static_cast<wxClipboardEvent*>(event.Clone()));
    }
    void OnActivateApp(wxActivateEvent& event) {
        event.Skip();
        if (event.GetActive()) m_stale = true;
    }

    std::unique_ptr<wxClipboardEvent> m_answer;
    bool m_stale = true;
    bool m_asking = false;
    bool m_ignoreAnswer = false;
};

CPasteWatch* g_pasteWatch = nullptr;

CPasteWatch* PasteWatch() {
    if (!g_pasteWatch && wxTheApp) g_pasteWatch = new CPasteWatch;
    return g_pasteWatch;
}

// Gone with the application object it listens to.
class CPasteWatchModule : public wxModule {
public:
    bool OnInit() override { return true; }
    void OnExit() override {
        delete g_pasteWatch;
        g_pasteWatch = nullptr;
    }

private:
    wxDECLARE_DYNAMIC_CLASS(CPasteWatchModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(CPasteWatchModule, wxModule);

}  // namespace

wxDataFormat GetClipboardDataFormat(const WString& name) {
    return wxDataFormat(ToWx(name));
}

bool ClipboardOffers(const wxDataFormat& format) {
    CPasteWatch* watch = PasteWatch();
    return watch && watch->Offers(format);
}

bool SetClipboardData(wxDataObject* data) {
    CClipboardLock lock(true);
    if (!lock.IsOpen()) {
        delete data;
        return false;
    }
    if (CPasteWatch* watch = PasteWatch()) watch->Copied(*data);
    return wxTheClipboard->SetData(data);
}

bool CanPasteRecords(const wxDataObject* data) {
    const wxDataFormat format = GetClipboardDataFormat(GetSheepClipboardFormat());
    return data ? Offers(data, format) : ClipboardOffers(format);
}

void PasteRecords(CSheepDoc& doc, const wxDataObject* data) {
    enum { Nothing, Animals, Addresses } kind = Nothing;
    std::vector<uint8_t> block;
    {
        // Closed again before any question: while a box is up, the Paste button's enabling opens
        // the clipboard again.
        CClipboardLock lock(data == nullptr);
        if (!data && !lock.IsOpen()) return;
        if (ReadBlock(data, GetClipboardDataFormat(GetSheepClipboardFormat()), block) ||
            ReadBlock(data, GetClipboardDataFormat(kStartupSheepFormat), block))
            kind = Animals;
        else if (ReadBlock(data, GetClipboardDataFormat(GetAddressClipboardFormat()), block))
            kind = Addresses;
    }
    try {
        if (kind == Animals)
            PasteSheepBlock(doc, block);
        else if (kind == Addresses)
            PasteAddressBlock(doc, block);
    } catch (const CArchiveException&) {
        CvlMessageBoxText(u"The pasted data is damaged; the records before the damage were pasted.",
                          MB_OK | MB_ICONEXCLAMATION);
    }
}

bool CopyBlockToClipboard(const WString& format, const std::vector<uint8_t>& block, const WString& text) {
    auto* composite = new wxDataObjectComposite;
    auto* custom = new wxCustomDataObject(GetClipboardDataFormat(format));
    custom->SetData(block.size(), block.data());
    composite->Add(custom, true);
    if (!text.empty()) composite->Add(new wxTextDataObject(ToWx(text)));
    return SetClipboardData(composite);
}

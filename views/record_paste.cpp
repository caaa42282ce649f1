#include "views/record_paste.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/module.h>

#include "document/doc_commands.h"
#include "document/sheep_doc.h"
#include "document/ui/wx_strings.h"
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

// Whether the clipboard offers animals, as its owner last answered. Enabling Paste reads only this:
// asking the clipboard there would wait for its owner in a nested loop, where the next update-UI
// event asks again. The answer is asked for again, without waiting, when the program is activated
// (another program may have copied meanwhile) and after each copy of the program's own.
class CPasteWatch : public wxEvtHandler {
public:
    CPasteWatch() {
        Bind(wxEVT_CLIPBOARD_CHANGED, &CPasteWatch::OnAnswer, this);
        wxTheApp->Bind(wxEVT_ACTIVATE_APP, &CPasteWatch::OnActivateApp, this);
    }
    ~CPasteWatch() override {
        if (wxTheApp) wxTheApp->Unbind(wxEVT_ACTIVATE_APP, &CPasteWatch::OnActivateApp, this);
    }

    bool Offers() {
        // One question at a time; none while the clipboard is held.
        if (m_stale && !wxTheClipboard->IsOpened() && wxTheClipboard->IsSupportedAsync(this)) m_stale = false;
        return m_offers;
    }
    void Copied(bool animals) {
        m_offers = animals;
        m_stale = true;
    }

private:
    void OnAnswer(wxClipboardEvent& event) {
        m_offers = event.SupportsFormat(GetClipboardDataFormat(GetSheepClipboardFormat()));
    }
    void OnActivateApp(wxActivateEvent& event) {
        event.Skip();
        if (event.GetActive()) m_stale = true;
    }

    bool m_offers = false;
    bool m_stale = true;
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

bool CanPasteRecords(const wxDataObject* data) {
    if (data) return Offers(data, GetClipboardDataFormat(GetSheepClipboardFormat()));
    CPasteWatch* watch = PasteWatch();
    return watch && watch->Offers();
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
    CClipboardLock lock(true);
    if (!lock.IsOpen()) return false;
    auto* composite = new wxDataObjectComposite;
    auto* custom = new wxCustomDataObject(GetClipboardDataFormat(format));
    custom->SetData(block.size(), block.data());
    composite->Add(custom, true);
    if (!text.empty()) composite->Add(new wxTextDataObject(ToWx(text)));
    if (!wxTheClipboard->SetData(composite)) return false;
    if (CPasteWatch* watch = PasteWatch()) watch->Copied(format == GetSheepClipboardFormat());
    return true;
}

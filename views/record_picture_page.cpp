/*
 * Shows an animal's pictures one at a time and decodes each file on a worker, so the page stays
 * usable while it waits. ShowSheep starts again at the first picture. Previous and Next step
 * m_nIndex and call ShowPicture, which asks the worker for a decode and keeps its ticket. Results
 * come back through CallAfter to OnDecoded, which keeps only the one whose ticket is still
 * awaited. m_loadingFile and m_shownFile let a repeat request for a file already on its way, or
 * already shown, skip the blank "Loading" wait.
 */
#include "views/record_picture_page.h"

#include <wx/artprov.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <memory>

#include "document/core/ui/small_controls.h"
#include "platform/picture_file.h"
#include "platform/picture_worker.h"
#include "records/sheep.h"
#include "views/picture_ctrl.h"

namespace {

// For the whole program: a file that gave no picture is not decoded again while it is unchanged.
CNoPictureFiles& NoPictureFiles() {
    // Built on first call and handed to every page's worker, so a file refused on one record view
    // is skipped on all of them.
    static CNoPictureFiles files;
    return files;
}

}  // namespace

CSheepViewImageTab::CSheepViewImageTab(wxWindow* sheet, CSheepView* view)
    : CSheepViewPage(sheet, view, PAGE_PICTURE, "Picture") {
    // Top to bottom: the header, the Previous and Next row, the status line, and the picture,
    // which takes all the spare height (proportion 1).
    auto* top = new wxBoxSizer(wxVERTICAL);
    CreateHeader(top, false);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_pPrevious = new CHoverBitmapButton(this, IDC_PICTURE_PREVIOUS,
                                         wxArtProvider::GetBitmap(wxART_GO_BACK, wxART_BUTTON));
    m_pNext = new CHoverBitmapButton(this, IDC_PICTURE_NEXT,
                                     wxArtProvider::GetBitmap(wxART_GO_FORWARD, wxART_BUTTON));
    buttons->Add(m_pPrevious, 0, wxRIGHT, 4);
    buttons->Add(m_pNext, 0);
    top->Add(buttons, 0, wxLEFT | wxRIGHT | wxTOP, 6);
    m_pStatus = new wxStaticText(this, wxID_ANY, wxEmptyString);
    top->Add(m_pStatus, 0, wxALL, 6);
    m_pPicture = new CPictureCtrl(this, IDC_PICTURE);
    top->Add(m_pPicture, 1, wxEXPAND | wxALL, 6);
    SetSizer(top);
    m_pPrevious->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrevious(); });
    m_pNext->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNext(); });
    // Results come back as queued calls to this page, which the page's end throws away.
    m_pDecoder = std::make_unique<CPictureDecodeWorker>(
        [this](uint64_t ticket, PictureDecodeResult result, DecodedPicture picture) {
            // The lambda queued by CallAfter is copied, so the picture sits behind a shared const
            // pointer: copying the pointer leaves the decoded picture itself uncopied.
            auto decoded = std::make_shared<const DecodedPicture>(std::move(picture));
            CallAfter([this, ticket, result, decoded] { OnDecoded(ticket, result, *decoded); });
        },
        &NoPictureFiles());
    // Everything stays hidden until ShowSheep gives an animal with at least one picture.
    HideAll();
}

CSheepViewImageTab::~CSheepViewImageTab() {
    // Before the window goes: the worker queues no call after this.
    m_pDecoder.reset();
}

void CSheepViewImageTab::HideAll() {
    m_pPrevious->Hide();
    m_pNext->Hide();
    m_pPicture->Hide();
    m_pStatus->Hide();
}

void CSheepViewImageTab::ShowStatus(const wxString& text) {
    m_pStatus->SetLabel(text);
    m_pStatus->Show();
}

void CSheepViewImageTab::ShowSheep(CSheep* sheep) {
    CSheepViewPage::ShowSheep(sheep);
    if (!sheep) return;
    const size_t count = sheep->FindImages().size();
    m_nIndex = 0;
    if (count == 0) {
        // Cancelling and zeroing the ticket means a late result of the previous animal's decode
        // fails OnDecoded's ticket test and is dropped.
        m_pDecoder->Cancel();
        m_nTicket = 0;
        m_shownFile.clear();
        HideAll();
        m_pPicture->Clear();
    } else {
        // Example: with 3 pictures both buttons show, Previous disabled at index 0 and Next
        // enabled; with 1 picture both are hidden.
        m_pPrevious->Show(count > 1);
        m_pNext->Show(count > 1);
        m_pPrevious->Enable(false);
        m_pNext->Enable(count > 1);
        ShowPicture(0);
    }
    Layout();
}

void CSheepViewImageTab::ShowPicture(int index) {
    CSheep* sheep = m_shown.Get();
    if (!sheep) return;
    const std::vector<WString>& images = sheep->FindImages();
    if (index < 0 || size_t(index) >= images.size()) return;
    const WString& path = images[size_t(index)];
    // A second request for the same file would only replace the ticket of a decode already
    // running.
    if (m_nTicket != 0 && path == m_loadingFile) return;  // on its way already
    // The picture shown stays while it is decoded again; any other makes way for the wait.
    if (!(m_pPicture->HasPicture() && path == m_shownFile)) {
        m_shownFile.clear();
        m_pPicture->Clear();
        m_pPicture->Hide();
        ShowStatus("Loading picture...");
    }
    m_loadingFile = path;
    const wxSize largest = CPictureCtrl::LargestShownSize();
    // The returned ticket replaces any earlier one, so OnDecoded now shows only this decode's
    // result.
    m_nTicket = m_pDecoder->Decode(WToUtf8(path), uint32_t(largest.x), uint32_t(largest.y));
    Layout();
}

void CSheepViewImageTab::OnDecoded(uint64_t ticket, PictureDecodeResult result, const DecodedPicture& picture) {
    // Results of decodes superseded by a later ShowPicture or by another animal land here and are
    // ignored.
    if (ticket != m_nTicket) return;  // a picture no longer wanted
    m_nTicket = 0;
    // A file that cannot be opened or read costs its own place only: Previous and Next stay.
    if (result == PictureDecodeResult::Decoded) {
        m_pPicture->SetPicture(picture);
        m_shownFile = m_loadingFile;
        m_pStatus->Hide();
        m_pPicture->Show();
    } else {
        m_pPicture->Clear();
        m_shownFile.clear();
        m_pPicture->Hide();
        ShowStatus("No picture");
    }
    m_loadingFile.clear();
    Layout();
}

void CSheepViewImageTab::OnPrevious() {
    // At index 0 nothing happens; otherwise Previous is disabled once the first picture is
    // reached.
    if (m_nIndex <= 0) return;
    ShowPicture(--m_nIndex);
    m_pPrevious->Enable(m_nIndex != 0);
    m_pNext->Enable(true);
}

void CSheepViewImageTab::OnNext() {
    CSheep* sheep = m_shown.Get();
    // Example: with 3 pictures at index 1, Next goes to 2 and is disabled there, because 2 + 1
    // equals 3, while Previous is enabled.
    if (!sheep || size_t(m_nIndex) + 1 >= sheep->FindImages().size()) return;
    ShowPicture(++m_nIndex);
    m_pNext->Enable(size_t(m_nIndex) + 1 != sheep->FindImages().size());
    m_pPrevious->Enable(true);
}

/*
 * A window that keeps one wxBitmap and paints it unscaled in its top-left corner. The picture can
 * come from a file through DecodePictureFile, from a DecodedPicture, or from bytes registered
 * under an id; each loader replaces m_picture and calls Refresh. Render lets other code draw the
 * same bitmap into any rectangle, scaling it when the sizes differ.
 */
#include "views/picture_ctrl.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/settings.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/picture_file.h"

namespace {

// A function-local static map from id to a copy of the bytes; ids must be registered before a
// control built with loadResourceById can find them.
std::map<int, std::vector<uint8_t>>& Resources() {
    static std::map<int, std::vector<uint8_t>> resources;
    return resources;
}

}  // namespace

void CvlEnsureImageHandlers() {
    // The JPEG handler serves as the sign that all handlers are already there, so
    // wxInitAllImageHandlers runs at most once.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxInitAllImageHandlers();
}

CPictureCtrl::CPictureCtrl(wxWindow* parent, int id, bool loadResourceById)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE) {
    // With wxBG_STYLE_PAINT the window erases nothing itself; OnPaint paints every pixel.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    CvlEnsureImageHandlers();
    Bind(wxEVT_PAINT, &CPictureCtrl::OnPaint, this);
    // Only ids of 1 or more load a registered picture.
    if (loadResourceById && id >= 1 && !HasPicture()) {
        Refresh();
        LoadFromResource(id);
    }
}

void CPictureCtrl::RegisterResource(int id, const uint8_t* data, size_t size) {
    // assign copies the bytes, so the caller's buffer need not outlive the call; registering an id
    // again replaces its bytes.
    Resources()[id].assign(data, data + size);
}

bool CPictureCtrl::LoadFromFile(const WString& path) {
    DecodedPicture decoded;
    PictureDecodeOptions options;
    // Caps the decode at the size of the largest display.
    const wxSize largest = LargestShownSize();
    options.maxWidth = uint32_t(largest.x);
    options.maxHeight = uint32_t(largest.y);
    const PictureDecodeResult result = DecodePictureFile(WToUtf8(path), decoded, options);
    // A file that cannot be opened returns before the picture is touched; any other result that is
    // not Decoded clears the picture and still returns true.
    if (result == PictureDecodeResult::CannotOpen) return false;
    if (result == PictureDecodeResult::Decoded)
        SetPicture(decoded);
    else
        Clear();
    return true;
}

void CPictureCtrl::SetPicture(const DecodedPicture& decoded) {
    // Reset first so that a zero-sized decode leaves no picture.
    m_picture = wxBitmap();
    if (decoded.width > 0 && decoded.height > 0) {
        wxImage image(int(decoded.width), int(decoded.height), false);
        // rgb is expected to hold width × height × 3 bytes and alpha width × height, the sizes of
        // the wxImage buffers they are copied into.
        std::copy(decoded.rgb.begin(), decoded.rgb.end(), image.GetData());
        if (!decoded.alpha.empty()) {
            image.InitAlpha();
            std::copy(decoded.alpha.begin(), decoded.alpha.end(), image.GetAlpha());
        }
        m_picture = wxBitmap(image);
    }
    Refresh();
}

wxSize CPictureCtrl::LargestShownSize() {
    // Without any display the size falls back to a kPictureMaxSide square.
    if (wxDisplay::GetCount() == 0) return wxSize(int(kPictureMaxSide), int(kPictureMaxSide));
    wxSize largest(1, 1);
    // IncTo keeps the largest value per axis, so 1920 × 1080 and 1280 × 1440 displays give 1920 ×
    // 1440.
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) largest.IncTo(wxDisplay(i).GetGeometry().GetSize());
    return largest;
}

bool CPictureCtrl::LoadFromResource(int id) {
    const auto found = Resources().find(id);
    if (found == Resources().end()) return false;
    LoadFromBytes(found->second.data(), found->second.size());
    return true;
}

void CPictureCtrl::LoadFromBytes(const void* data, size_t size) {
    // wxLogNull silences wx's error messages for bytes that are no picture; such bytes simply
    // leave no picture.
    wxLogNull quiet;
    m_picture = wxBitmap();
    wxMemoryInputStream in(data, size);
    wxImage image;
    if (image.LoadFile(in, wxBITMAP_TYPE_ANY) && image.IsOk()) m_picture = wxBitmap(image);
    Refresh();
}

void CPictureCtrl::Clear() {
    m_picture = wxBitmap();
    Refresh();
}

wxSize CPictureCtrl::GetPictureSize() const {
    return m_picture.IsOk() ? m_picture.GetSize() : wxSize(0, 0);
}

void CPictureCtrl::Render(wxDC& dc, wxRect rect) const {
    if (!m_picture.IsOk()) return;
    // An empty rectangle at the origin means the natural size; an empty one elsewhere draws
    // nothing.
    if (rect.IsEmpty() && rect.GetPosition() == wxPoint(0, 0)) rect = wxRect(GetPictureSize());
    // Equal sizes draw the bitmap as it is; any other size makes a scaled copy on every call.
    if (rect.GetSize() == GetPictureSize()) {
        dc.DrawBitmap(m_picture, rect.GetPosition());
    } else if (rect.width > 0 && rect.height > 0) {
        dc.DrawBitmap(wxBitmap(m_picture.ConvertToImage().Scale(rect.width, rect.height)), rect.GetPosition());
    }
}

void CPictureCtrl::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxRect client(GetClientSize());
    // The picture sits at the origin, so intersecting it with the client area gives exactly the
    // part that shows.
    const wxRect picture = wxRect(GetPictureSize()).Intersect(client);
    // Only the area outside the picture gets the background, so the picture never flickers.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    if (picture.IsEmpty()) {
        dc.DrawRectangle(client);
        return;
    }
    // The right strip covers the full height and the lower strip only the picture's width beneath
    // it; together they paint all of the client outside the picture.
    dc.DrawRectangle(picture.GetRight() + 1, 0, client.width - picture.width, client.height);
    dc.DrawRectangle(0, picture.GetBottom() + 1, picture.width, client.height - picture.height);
    // At its natural size: what does not fit is clipped by the control.
    dc.SetClippingRegion(picture);
    dc.DrawBitmap(m_picture, 0, 0);
    dc.DestroyClippingRegion();
}

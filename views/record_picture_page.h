// The record view's Picture page: the animal's pictures, one at a time, with Previous and Next.
// Each picture is decoded on a worker while the page stays usable; a file that gives no picture
// shows "No picture" in its place.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/text.h"
#include "views/record_page.h"

class CHoverBitmapButton;
class CPictureCtrl;
class CPictureDecodeWorker;
class wxStaticText;
enum class PictureDecodeResult;
struct DecodedPicture;

constexpr int IDC_PICTURE = 1344;
constexpr int IDC_PICTURE_PREVIOUS = 1346;
constexpr int IDC_PICTURE_NEXT = 1347;

class CSheepViewImageTab : public CSheepViewPage {
public:
    CSheepViewImageTab(wxWindow* sheet, CSheepView* view);
    ~CSheepViewImageTab() override;
    void ShowSheep(CSheep* sheep) override;

    void OnPrevious();
    void OnNext();

    CPictureCtrl* GetPicture() const { return m_pPicture; }
    CHoverBitmapButton* GetPreviousButton() const { return m_pPrevious; }
    CHoverBitmapButton* GetNextButton() const { return m_pNext; }
    // "Loading picture..." while a picture is decoded, "No picture" for a file that gave none.
    wxStaticText* GetStatus() const { return m_pStatus; }
    int GetIndex() const { return m_nIndex; }
    // A picture is being decoded.
    bool IsLoading() const { return m_nTicket != 0; }

private:
    void ShowPicture(int index);
    void HideAll();
    void ShowStatus(const wxString& text);
    void OnDecoded(uint64_t ticket, PictureDecodeResult result, const DecodedPicture& picture);

    CHoverBitmapButton* m_pPrevious;
    CHoverBitmapButton* m_pNext;
    CPictureCtrl* m_pPicture;
    wxStaticText* m_pStatus;
    int m_nIndex = 0;
    std::unique_ptr<CPictureDecodeWorker> m_pDecoder;
    uint64_t m_nTicket = 0;  // the decode awaited; 0 none
    WString m_loadingFile;   // its file
    WString m_shownFile;     // the file of the picture shown
};

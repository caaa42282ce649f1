/*
 * Builds the Lambing and Tupping pages of the sheep record view. The lambing page clears its tree
 * and lets each lambing record add its own items through CTreeSink; every item carries its record,
 * so selecting an item shows the record's description and activating one goes to the tup or to a
 * lamb. The tupping page lists each tupping record's date with its ewes under it, and a double
 * click on a label goes to the animal named. Going to an animal is deferred with CallAfter because
 * selecting a sheep rebuilds these pages, including the tree whose event is still running.
 */
#include "views/record_breeding_pages.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "document/core/sheep_doc.h"
#include "document/core/ui/context_help.h"
#include "document/core/ui/wx_strings.h"
#include "platform/strings.h"
#include "records/lambing.h"
#include "records/sheep.h"
#include "records/tupping.h"
#include "views/record_view.h"

namespace {

constexpr unsigned IDS_TREE_DATE = 34;
// The hidden root makes the records appear as the top-level items.
constexpr long kTreeStyle = wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE;

// Small square images 20 pixels wide: a record, a ram, a ewe (magenta is the transparent colour).
wxImageList* MakeImages(std::initializer_list<wxColour> colours) {
    // The list has a mask, so the magenta background of each image draws as transparent.
    auto* images = new wxImageList(20, 16, true);
    for (const wxColour& colour : colours) {
        wxBitmap bitmap(20, 16);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
            dc.Clear();
            dc.SetBrush(wxBrush(colour));
            dc.SetPen(*wxBLACK_PEN);
            // Each image is a black-outlined square in its colour; the image index follows the
            // order of the colours given.
            dc.DrawRectangle(4, 3, 11, 10);
        }
        images->Add(bitmap, wxColour(255, 0, 255));
    }
    return images;
}

// A lambing tree item carries its record.
struct CLambingItem : wxTreeItemData {
    explicit CLambingItem(CEweLambingData* r) : record(r) {}
    // The tree deletes this data together with its item.
    CRefPtr<CEweLambingData> record;
};

class CTreeSink : public CLambingTreeSink {
public:
    // The root is read in the constructor, so a sink must be made after AddRoot, as ShowSheep
    // does.
    explicit CTreeSink(wxTreeCtrl* tree) : m_pTree(tree), m_root(tree->GetRootItem()) {}
    // A null parent means a top-level item under the hidden root; the returned raw item id is what
    // callers hand back as the parent of children.
    void* InsertItem(void* parent, const WString& text, int image, int selectedImage, void* data) override {
        const wxTreeItemId under = parent ? wxTreeItemId(parent) : m_root;
        const wxTreeItemId item = m_pTree->AppendItem(under, ToWx(text), image, selectedImage,
                                                      new CLambingItem(static_cast<CEweLambingData*>(data)));
        return item.GetID();
    }

private:
    wxTreeCtrl* m_pTree;
    wxTreeItemId m_root;
};

// The position of an item among its siblings.
int SiblingIndex(const wxTreeCtrl& tree, const wxTreeItemId& item) {
    // Counts the earlier siblings, so a first child has index 0.
    int index = 0;
    for (wxTreeItemId sibling = tree.GetPrevSibling(item); sibling.IsOk();
         sibling = tree.GetPrevSibling(sibling))
        ++index;
    return index;
}

// Selects the animal (history pushed, the views told) once the tree's own event is over: the
// pages are rebuilt for the new animal.
void SelectLater(wxWindow* window, CSheepView* view, const WString& key) {
    // The key is captured by value, so it outlives the caller's string; the view is captured as a
    // raw pointer.
    window->CallAfter([view, key] {
        if (CSheepDoc* core = view->GetCore()) core->SelectSheep(key, true, true, nullptr);
    });
}

using LambingHelp = CvlControlHelp<IDC_HEADER_TATTOO, IDC_HEADER_SEX, IDC_HEADER_NAME, IDC_HEADER_ONE_OF,
                                   IDC_LAMBING_TREE, IDC_LAMBING_DETAILS>;
CVL_HELP_TABLE(LambingHelp::table);
using TuppingHelp =
    CvlControlHelp<IDC_HEADER_TATTOO, IDC_HEADER_SEX, IDC_HEADER_NAME, IDC_HEADER_ONE_OF, IDC_TUPPING_TREE>;
CVL_HELP_TABLE(TuppingHelp::table);

}  // namespace

// ---- Lambing ---------------------------------------------------------------------------------------

CSheepViewLambingTab::CSheepViewLambingTab(wxWindow* sheet, CSheepView* view)
    : CSheepViewPage(sheet, view, PAGE_LAMBING, "Lambing") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    CreateHeader(top, false);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_pTree = new wxTreeCtrl(this, IDC_LAMBING_TREE, wxDefaultPosition, wxSize(240, 240), kTreeStyle);
    m_pTree->AssignImageList(MakeImages({*wxLIGHT_GREY, wxColour(70, 110, 200), wxColour(230, 150, 180)}));
    m_pDetails = new wxTextCtrl(this, IDC_LAMBING_DETAILS, "", wxDefaultPosition, wxSize(240, 240),
                                wxTE_MULTILINE | wxTE_READONLY);
    row->Add(m_pTree, 1, wxEXPAND | wxALL, 6);
    row->Add(m_pDetails, 1, wxEXPAND | wxALL, 6);
    top->Add(row, 1, wxEXPAND);
    SetSizer(top);
    // The hidden root must exist before a CTreeSink is made.
    m_pTree->AddRoot("");
    m_pTree->Bind(wxEVT_TREE_SEL_CHANGED,
                  [this](wxTreeEvent& event) { OnSelectionChanged(event.GetItem()); });
    m_pTree->Bind(wxEVT_TREE_ITEM_ACTIVATED,
                  [this](wxTreeEvent& event) { OnItemActivated(event.GetItem()); });
    CvlAttachContextHelp(this, LambingHelp::table);
}

void CSheepViewLambingTab::ShowSheep(CSheep* sheep) {
    CSheepViewPage::ShowSheep(sheep);
    m_pDetails->Clear();
    m_pTree->DeleteAllItems();
    // The root comes back before the sink is built, since the sink takes the root in its
    // constructor.
    m_pTree->AddRoot("");
    if (!sheep) return;
    CTreeSink sink(m_pTree);
    // Each lambing record adds its own items through the sink, in the sheep's order.
    for (int i = 0; i < sheep->GetLambingCount(); ++i) sheep->GetLambingAt(i)->AddToTree(sink);
}

void CSheepViewLambingTab::OnSelectionChanged(const wxTreeItemId& item) {
    // Items without data, such as the hidden root, are ignored.
    auto* data = item.IsOk() ? static_cast<CLambingItem*>(m_pTree->GetItemData(item)) : nullptr;
    if (!data) return;
    // A top-level item stands for its whole record and passes -1; any other passes its position
    // among its siblings.
    const bool isRoot = m_pTree->GetItemParent(item) == m_pTree->GetRootItem();
    m_pDetails->ChangeValue(
        ToWx(data->record->DescribeTreeItem(isRoot, isRoot ? -1 : SiblingIndex(*m_pTree, item))));
}

void CSheepViewLambingTab::OnItemActivated(const wxTreeItemId& item) {
    auto* data = item.IsOk() ? static_cast<CLambingItem*>(m_pTree->GetItemData(item)) : nullptr;
    if (!data) return;
    const CEweLambingData& record = *data->record;
    WString key = record.GetTup();
    // A leaf item is taken as a lamb, its sibling index picking it: the third leaf gives
    // GetLambAt(2). An index at or beyond the lamb count, or an item with children, keeps the tup.
    if (!m_pTree->ItemHasChildren(item) && record.GetLambCount() > 0) {
        const int index = SiblingIndex(*m_pTree, item);
        if (index < record.GetLambCount()) key = record.GetLambAt(index)->GetTattoo();
    }
    SelectLater(this, GetView(), key);
}

// ---- Tupping ---------------------------------------------------------------------------------------

CTuppingTreeCtrl::CTuppingTreeCtrl(wxWindow* parent, int id)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxSize(240, 240), kTreeStyle) {}

CSheepViewTuppingTab::CSheepViewTuppingTab(wxWindow* sheet, CSheepView* view)
    : CSheepViewPage(sheet, view, PAGE_TUPPING, "Tupping") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    CreateHeader(top, false);
    m_pTree = new CTuppingTreeCtrl(this, IDC_TUPPING_TREE);
    // Index 0 (pink) marks the ewes and index 1 (grey) the dates.
    m_pTree->AssignImageList(MakeImages({wxColour(230, 150, 180), *wxLIGHT_GREY}));
    top->Add(m_pTree, 1, wxEXPAND | wxALL, 6);
    SetSizer(top);
    m_pTree->AddRoot("");
    // Only a double click on an item's label goes to the animal it names.
    m_pTree->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
        // Skip lets the tree still handle the double click itself.
        event.Skip();
        int flags = 0;
        // The flags tell where on the item the click fell; only a hit on the label text goes
        // further.
        const wxTreeItemId item = m_pTree->HitTest(event.GetPosition(), flags);
        if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEMLABEL)) OnItemActivated(item);
    });
    CvlAttachContextHelp(this, TuppingHelp::table);
}

void CSheepViewTuppingTab::ShowSheep(CSheep* sheep) {
    m_pTree->DeleteAllItems();
    CSheepViewPage::ShowSheep(sheep);
    const wxTreeItemId root = m_pTree->AddRoot("");
    if (!sheep) return;
    // The date format comes from the string table and is passed to Format as UTF-8.
    const std::string format = WToUtf8(LoadCvlString(IDS_TREE_DATE));
    wxTreeItemId last;
    for (int i = 0; i < sheep->GetTuppingCount(); ++i) {
        const CRamLambingData& record = *sheep->GetTuppingAt(i);
        const COleDateTime& in = record.GetDateIn();
        last = m_pTree->AppendItem(
            root, in.GetStatus() == COleDateTime::valid ? ToWx(in.Format(format.c_str())) : "", 1, 1);
        for (const WString& ewe : record.GetEwes()) m_pTree->AppendItem(last, ToWx(ewe), 0, 0);
        // SortChildren orders the ewes by their label text.
        m_pTree->SortChildren(last);
    }
    // The dates are sorted as label text, that is, by the formatted date string.
    m_pTree->SortChildren(root);
    // The record expanded is the last one in the sheep's order, wherever sorting put it.
    if (last.IsOk()) m_pTree->Expand(last);
}

void CSheepViewTuppingTab::OnItemActivated(const wxTreeItemId& item) {
    if (!item.IsOk()) return;
    // A date names no animal: selecting it changes nothing.
    SelectLater(this, GetView(), FromWx(m_pTree->GetItemText(item)));
}

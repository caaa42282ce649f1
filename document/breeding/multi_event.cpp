/*
 * The multi-event wizard and its six pages, which add one event to many animals at once. The
 * wizard is the state all the pages share: they hold a reference to it and write the search mode,
 * the checked animals, the event code and date, the parameter count and the weight units into its
 * fields. After the event page, control goes through GetValuesPage to either the details page or
 * the grid page, or straight to the completion page when the event has no parameters. The details
 * page gives every animal the same parameters, while the grid page builds one event per row. When
 * the sheet ends, End either applies the collected events to the document with Apply or discards
 * them.
 */
#include "document/breeding/multi_event.h"

#include <algorithm>

#include "document/core/sheep_doc.h"
#include "platform/host.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "records/app_services.h"
#include "records/electronic_id.h"
#include "records/event.h"
#include "records/sheep.h"

namespace {

// Values of the `Search Mode` setting, with 0 as the default when it is unset. The column tests of
// the select page and the grid page switch on these values.
constexpr int kModeEartag = 0;
constexpr int kModeTattoo = 1;
constexpr int kModeEid = 2;

const char16_t kSelectEvent[] = u"Please select an event";

}  // namespace

// ---- pages ---------------------------------------------------------------------------------------

void CMultiEventWizard0::OnSetActive() {
    GetSheet()->SetWizardButtons(PSWIZB_NEXT);
}

CMultiEventWizard0::CMultiEventWizard0() : CSheetPage(IDD_MULTI_EVENT_WIZ0) {
    SetCaption(u"Enter Event Data");
    SetHeaderHidden(true);
    SetHasHelp(false);
}

CMultiEventWizard1::CMultiEventWizard1(CMultiEventWizard& wizard)
    : CSheetPage(IDD_MULTI_EVENT_WIZ1), m_wizard(wizard) {
    SetCaption(u"Select Dedov");
    SetHeader(u"Select Affected Dedov", u"Plese select the sheep to which you want to apply the event");
    SetHasHelp(false);
}

void CMultiEventWizard1::OnSetActive() {
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    // The rows are built only once, so coming back with Back keeps the checks as the user left
    // them. Names that the document no longer finds get no row.
    if (m_bFilled) return;
    m_bFilled = true;
    CCvlWaitCursor wait;
    m_wizard.m_nSearchMode =
        int(CRegistrySettings::GetDWord(HKEY_CURRENT_USER, u"Settings", u"Search Mode", 0));
    CSheepDoc* doc = m_wizard.GetDocument();
    for (const WString& name : m_wizard.GetNames()) {
        CSheep* sheep = doc->FindSheep(name);
        if (!sheep) continue;
        Row row;
        row.name = name;
        row.colour = sheep->GetEartagColour();
        row.number = sheep->GetEartagNumber();
        // An electronic ID of 0 leaves the row's eid text empty.
        if (sheep->GetElectronicID() != 0) row.eid = FormatElectronicID(sheep->GetElectronicID());
        m_rows.push_back(std::move(row));
    }
    // The count starts at the number of rows. After that, SetChecked moves it by one for each real
    // change.
    m_nChecked = int(m_rows.size());
}

void CMultiEventWizard1::SetChecked(int row, bool checked) {
    // Out-of-range rows and calls that change nothing return early, so the count stays in step
    // with the checks. Without the equality test, checking a checked row twice would add 2.
    if (row < 0 || size_t(row) >= m_rows.size() || m_rows[size_t(row)].checked == checked) return;
    m_rows[size_t(row)].checked = checked;
    m_nChecked += checked ? 1 : -1;
}

WString CMultiEventWizard1::GetCountText() const {
    WString text = LoadCvlString(IDS_RECORDS_SELECTED);
    // Only the first "%d" in the resource text is replaced by the count. A text without "%d" is
    // returned as it stands.
    if (const size_t at = text.find(u"%d"); at != WString::npos) text.replace(at, 2, IntToW(m_nChecked));
    return text;
}

void CMultiEventWizard1::SetSearchMode(int mode) {
    m_wizard.m_nSearchMode = mode;
}

int CMultiEventWizard1::GetSearchMode() const {
    return m_wizard.m_nSearchMode;
}

// In ear-tag mode every column except 3 is shown, in tattoo mode only column 0, and in EID mode
// columns 0 and 3. Any other mode shows every column.
bool CMultiEventWizard1::IsColumnShown(int column) const {
    switch (m_wizard.m_nSearchMode) {
        case kModeEartag:
            return column != 3;
        case kModeTattoo:
            return column == 0;
        case kModeEid:
            return column == 0 || column == 3;
        default:
            return true;
    }
}

// The selection is rebuilt on every Next from the checked rows. Each name is looked up again here,
// so an animal that has gone since the list was filled is dropped before the later pages see it.
int CMultiEventWizard1::OnWizardNext() {
    m_wizard.m_selection.clear();
    CSheepDoc* doc = m_wizard.GetDocument();
    for (const Row& row : m_rows)
        if (row.checked)
            if (CSheep* sheep = doc->FindSheep(row.name))
                m_wizard.m_selection.emplace_back(row.name, CRefPtr<CSheep>(sheep));
    return WIZ_NEXT;
}

CMultiEventWizard2::CMultiEventWizard2(CMultiEventWizard& wizard)
    : CSheetPage(IDD_MULTI_EVENT_WIZ2), m_dtDate(COleDateTime::GetCurrentTime()), m_wizard(wizard) {
    SetCaption(u"Choose Event");
    SetHeader(u"Choose Event", u"Please enter the date and type of event");
    SetHasHelp(false);
}

void CMultiEventWizard2::OnSetActive() {
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    if (m_bFilled) return;
    m_bFilled = true;
    // A blank first item with code 0 means that index 0 is "nothing chosen". OnWizardNext refuses
    // any index below 1.
    m_items.emplace_back(WString(), 0);
    for (auto& item :
         CEventCatalogue(m_wizard.GetDocument()->GetBreedPlugIn()).EnumEvents(m_wizard.GetTypeFilter()))
        m_items.push_back(std::move(item));
    m_nSelected = 0;
}

int CMultiEventWizard2::OnWizardNext() {
    if (m_nSelected < 1 || size_t(m_nSelected) >= m_items.size()) {
        CvlMessageBoxText(kSelectEvent, MB_OK | MB_ICONEXCLAMATION);
        return WIZ_STAY;
    }
    // A date that fails to parse or is null keeps the user on the page, like a missing event does.
    if (m_dtDate.GetStatus() != COleDateTime::valid) {
        CvlMessageBoxText(u"The date of the event is not a date that exists.", MB_OK | MB_ICONEXCLAMATION);
        return WIZ_STAY;
    }
    CEventCatalogue catalogue(m_wizard.GetDocument()->GetBreedPlugIn());
    m_wizard.m_nEventCode = m_items[size_t(m_nSelected)].second;
    m_wizard.m_dtEvent = m_dtDate;
    // The per-animal flag and the parameter count decide which page GetValuesPage returns.
    // Returning that page id jumps over the pages in between; for example, an event with 0
    // parameters goes straight to the completion page.
    m_wizard.m_bPerAnimal = (catalogue.GetType(m_wizard.m_nEventCode) & EVENT_TYPE_PER_ANIMAL) != 0;
    m_wizard.m_nParameterCount = catalogue.GetParameterCount(m_wizard.m_nEventCode);
    return int(m_wizard.GetValuesPage());
}

CMultiEventWizard3::CMultiEventWizard3(CMultiEventWizard& wizard)
    : CSheetPage(IDD_MULTI_EVENT_WIZ3), m_wizard(wizard) {
    SetCaption(u"Event Details");
    SetHeader(u"Event Details",
              u"Please enter the details for this event. These will be applied to all of the sheep you have "
              u"selected.");
    SetHasHelp(false);
}

void CMultiEventWizard3::OnSetActive() {
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    CEventCatalogue catalogue(m_wizard.GetDocument()->GetBreedPlugIn());
    // The number of rows is capped at what the page can show. Labels past that number are cleared
    // so that tags from an earlier event do not linger.
    m_nRows = ShownParameterRows(m_wizard.m_nParameterCount);
    for (int i = 0; i < kShownParameters; ++i)
        m_labels[i] = i < m_nRows ? catalogue.GetParameterTag(m_wizard.m_nEventCode, i) : WString();
    m_wizard.m_bUserPounds = IsUserUnitPounds();
    // The unit resets to the user's `Unit` only when the event differs from the one last shown.
    // Coming back to the same event keeps the unit the weight was typed in.
    if (m_shownCode != m_wizard.m_nEventCode) {
        m_shownCode = m_wizard.m_nEventCode;
        m_bTypedInPounds = m_wizard.m_bUserPounds;
    }
    m_wizard.m_bWeightInPounds = m_bTypedInPounds;
}

void CMultiEventWizard3::SetWeightInPounds(bool pounds) {
    m_wizard.m_bWeightInPounds = m_bTypedInPounds = pounds;
}

bool CMultiEventWizard3::IsWeightInPounds() const {
    return m_wizard.m_bWeightInPounds;
}

bool CMultiEventWizard3::IsUnitsShown() const {
    return m_wizard.m_nEventCode == EVENT_CODE_WEIGHED;
}

bool CMultiEventWizard3::IsBrowseShown() const {
    return CEvent::IsAddressCode(m_wizard.m_nEventCode);
}

int CMultiEventWizard3::OnWizardNext() {
    double value = 0;
    // Only a non-empty weight is checked here; it is turned into the stored figure later, in
    // Apply.
    if (m_wizard.m_nEventCode == EVENT_CODE_WEIGHED && !m_strParameter[0].empty() &&
        !ReadTypedWeight(m_strParameter[0], value)) {
        CvlMessageBox(IDS_WEIGHT_NOT_CONVERTED, MB_OK | MB_ICONEXCLAMATION);
        return WIZ_STAY;
    }
    // The details page always leads to the completion page.
    return int(IDD_MULTI_EVENT_WIZ5);
}

CMultiEventWizard4::CMultiEventWizard4(CMultiEventWizard& wizard)
    : CSheetPage(IDD_MULTI_EVENT_WIZ4), m_wizard(wizard) {
    SetCaption(u"Enter Event Data");
    SetHeader(
        u"Enter Event Data",
        u"Please enter the details for this event. You can enter different information for each sheep.");
    SetHasHelp(false);
}

void CMultiEventWizard4::OnSetActive() {
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    std::vector<WString> names;
    for (const auto& [name, sheep] : m_wizard.m_selection) names.push_back(name);
    m_nBadRow = -1;
    m_wizard.m_bUserPounds = IsUserUnitPounds();
    // Back to the grid for the same animals and event: what was typed stays, in the unit it was
    // typed in.
    if (!m_cells.empty() && names == m_names && m_wizard.m_nEventCode == m_nBuiltCode) {
        m_wizard.m_bWeightInPounds = m_bCellsInPounds;
        return;
    }
    m_names = std::move(names);
    m_nBuiltCode = m_wizard.m_nEventCode;
    CEventCatalogue catalogue(m_wizard.GetDocument()->GetBreedPlugIn());
    // The three fixed columns hold the name, the colour and the number, filled into row[0..2]
    // below. The parameter columns follow them.
    m_headers = {LoadCvlString(174), LoadCvlString(175), LoadCvlString(176)};
    // A list of any length shows the parameters the page can show, never one column per possible one.
    const int parameters = ShownParameterRows(m_wizard.m_nParameterCount);
    for (int i = 0; i < parameters; ++i)
        m_headers.push_back(catalogue.GetParameterTag(m_wizard.m_nEventCode, i));
    m_cells.clear();
    for (const auto& [name, sheep] : m_wizard.m_selection) {
        std::vector<WString> row(m_headers.size());
        row[0] = name;
        row[1] = sheep->GetEartagColour();
        row[2] = sheep->GetEartagNumber();
        m_cells.push_back(std::move(row));
    }
    m_wizard.m_bWeightInPounds = m_wizard.m_bUserPounds;
    // Each row's weight record starts empty, in the user's unit.
    m_weights.assign(m_cells.size(), CTypedWeight{WString(), m_wizard.m_bUserPounds, WString()});
}

// If the cell still shows the text this code last put there, the original typed text and its unit
// are kept. Otherwise the user typed something new, and it is recorded as typed in the current
// unit. This means that typing 10 under lb, switching to kg and then back shows "10" again, not a
// twice-converted, rounded figure.
void CMultiEventWizard4::TakeTypedWeight(int row) {
    CTypedWeight& weight = m_weights[size_t(row)];
    const WString& cell = m_cells[size_t(row)][size_t(kGridFirstParameterColumn)];
    if (cell == weight.shown) return;
    weight = CTypedWeight{cell, m_wizard.m_bWeightInPounds, cell};
}

bool CMultiEventWizard4::SetCell(int row, int column, const WString& text) {
    // Only the parameter columns can be edited; the name, colour and number columns are refused.
    if (row < 0 || row >= GetRowCount() || column < kGridFirstParameterColumn || column >= GetColumnCount())
        return false;
    m_cells[size_t(row)][size_t(column)] = text;
    return true;
}

bool CMultiEventWizard4::IsColumnShown(int column) const {
    // Tattoo mode hides columns 1 and 2, the colour and number columns.
    return !(m_wizard.m_nSearchMode == kModeTattoo && (column == 1 || column == 2));
}

bool CMultiEventWizard4::IsUnitsShown() const {
    return m_wizard.m_nEventCode == EVENT_CODE_WEIGHED;
}

bool CMultiEventWizard4::IsWeightInPounds() const {
    return m_wizard.m_bWeightInPounds;
}

bool CMultiEventWizard4::IsBrowseShown() const {
    return CEvent::IsAddressCode(m_wizard.m_nEventCode);
}

void CMultiEventWizard4::FillAddress(const std::vector<int>& rows, const WString& key) {
    CCvlWaitCursor wait;
    for (int row : rows) SetCell(row, kGridFirstParameterColumn, key);
}

bool CMultiEventWizard4::CheckWeight(int row, bool emptyFails) {
    // A grid without a parameter column has no weight to check. An empty cell passes unless
    // emptyFails is set. A failure records the row in m_nBadRow before the message is shown.
    if (GetColumnCount() <= kGridFirstParameterColumn) return true;
    const WString& text = GetCell(row, kGridFirstParameterColumn);
    double value = 0;
    if (text.empty() ? !emptyFails : ReadTypedWeight(text, value)) return true;
    m_nBadRow = row;
    CvlMessageBox(IDS_WEIGHT_NOT_CONVERTED, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool CMultiEventWizard4::SetWeightInPounds(bool pounds, int* badRow) {
    m_nBadRow = -1;
    // Every row is checked first, with empty cells allowed, and the first bad row stops the
    // switch. In that case nothing is converted, the row goes to badRow and the wizard's unit is
    // set to kg.
    for (int row = 0; row < GetRowCount(); ++row) {
        if (!CheckWeight(row, false)) {
            if (badRow) *badRow = row;
            m_wizard.m_bWeightInPounds = false;
            return false;
        }
    }
    // Cells are rewritten only when the unit really changes. Each cell is converted from the text
    // as originally typed, or restored exactly when the target unit is the one it was typed in.
    if (pounds != m_wizard.m_bWeightInPounds && GetColumnCount() > kGridFirstParameterColumn) {
        for (int row = 0; row < GetRowCount(); ++row) {
            TakeTypedWeight(row);
            CTypedWeight& weight = m_weights[size_t(row)];
            m_cells[size_t(row)][size_t(kGridFirstParameterColumn)] = weight.shown =
                pounds == weight.pounds ? weight.typed : ConvertTypedWeight(pounds, weight.typed);
        }
    }
    m_wizard.m_bWeightInPounds = pounds;
    return true;
}

int CMultiEventWizard4::OnWizardBack() {
    // The unit is remembered so that OnSetActive can restore it if the page is reached again with
    // the same animals and event.
    m_bCellsInPounds = m_wizard.m_bWeightInPounds;
    return int(IDD_MULTI_EVENT_WIZ2);
}

int CMultiEventWizard4::OnWizardNext() {
    m_bCellsInPounds = m_wizard.m_bWeightInPounds;
    m_wizard.m_perAnimalEvents.clear();
    m_nBadRow = -1;
    // The number of parameter columns is the header count minus the three fixed columns.
    const size_t parameters = m_headers.size() - kGridFirstParameterColumn;
    for (int row = 0; row < GetRowCount(); ++row) {
        const bool weighing = m_wizard.m_nEventCode == EVENT_CODE_WEIGHED;
        // Unlike the unit switch, Next refuses an empty weight and stays on the page.
        if (weighing && !CheckWeight(row, true)) return WIZ_STAY;
        // The weight stored once, from the unit it was typed in.
        WString stored;
        if (weighing && parameters > 0) {
            TakeTypedWeight(row);
            const CTypedWeight& weight = m_weights[size_t(row)];
            // The figure is stored from the unit the row was typed in into the user's `Unit`, so
            // each row keeps its own unit.
            stored = StoredWeightFromEntry(m_wizard.m_bUserPounds ? 1 : 0, weight.pounds ? 1 : 0, weight.typed);
        }
        // An empty cell is no parameter: the ones after it move up.
        const char16_t* texts[kShownParameters] = {};
        size_t n = 0;
        for (size_t i = 0; i < parameters && i < size_t(kShownParameters); ++i) {
            const WString& cell =
                weighing && i == 0 ? stored : m_cells[size_t(row)][kGridFirstParameterColumn + i];
            // For example, cells "", "b", "c" give the texts {"b", "c", null}. Slots past n stay
            // null.
            if (!cell.empty()) texts[n++] = cell.c_str();
        }
        auto event = CRefPtr<CEvent>::Adopt(
            new CEvent(m_wizard.m_dtEvent, m_wizard.m_nEventCode, texts[0], texts[1], texts[2]));
        // The event is keyed by the name in column 0, and Apply looks that name up again.
        m_wizard.m_perAnimalEvents.emplace_back(GetCell(row, 0), std::move(event));
    }
    return WIZ_NEXT;
}

CMultiEventWizard5::CMultiEventWizard5(CMultiEventWizard& wizard)
    : CSheetPage(IDD_MULTI_EVENT_WIZ5), m_wizard(wizard) {
    SetCaption(u"Enter Event Data");
    SetHeaderHidden(true);
    SetHasHelp(false);
}

void CMultiEventWizard5::OnSetActive() {
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
}

int CMultiEventWizard5::OnWizardBack() {
    // With no values page the completion page would return to itself, so Back goes to the event
    // page instead.
    return int(m_wizard.GetValuesPage() == IDD_MULTI_EVENT_WIZ5 ? IDD_MULTI_EVENT_WIZ2
                                                                : m_wizard.GetValuesPage());
}

// ---- the wizard ----------------------------------------------------------------------------------

CMultiEventWizard0* CMultiEventPageFactory::CreateWelcomePage() {
    return new CMultiEventWizard0;
}
CMultiEventWizard1* CMultiEventPageFactory::CreateSelectPage(CMultiEventWizard& wizard) {
    return new CMultiEventWizard1(wizard);
}
CMultiEventWizard2* CMultiEventPageFactory::CreateEventPage(CMultiEventWizard& wizard) {
    return new CMultiEventWizard2(wizard);
}
CMultiEventWizard3* CMultiEventPageFactory::CreateDetailsPage(CMultiEventWizard& wizard) {
    return new CMultiEventWizard3(wizard);
}
CMultiEventWizard4* CMultiEventPageFactory::CreateGridPage(CMultiEventWizard& wizard) {
    return new CMultiEventWizard4(wizard);
}
CMultiEventWizard5* CMultiEventPageFactory::CreateCompletionPage(CMultiEventWizard& wizard) {
    return new CMultiEventWizard5(wizard);
}

// The temporary factory only creates the pages. It is destroyed at the end of this full
// expression, after the delegated constructor has run.
CMultiEventWizard::CMultiEventWizard(CSheepDoc* doc, std::vector<WString> names, int32_t typeFilter)
    : CMultiEventWizard(doc, std::move(names), typeFilter, *std::make_unique<CMultiEventPageFactory>()) {}

CMultiEventWizard::CMultiEventWizard(CSheepDoc* doc, std::vector<WString> names, int32_t typeFilter,
                                     CMultiEventPageFactory& pages)
    : m_pDoc(doc),
      m_names(std::move(names)),
      m_nTypeFilter(typeFilter),
      m_page0(pages.CreateWelcomePage()),
      m_page1(pages.CreateSelectPage(*this)),
      m_page2(pages.CreateEventPage(*this)),
      m_page3(pages.CreateDetailsPage(*this)),
      m_page4(pages.CreateGridPage(*this)),
      m_page5(pages.CreateCompletionPage(*this)) {}

CMultiEventWizard::~CMultiEventWizard() = default;

std::vector<CSheetPage*> CMultiEventWizard::GetPages() {
    return {m_page0.get(), m_page1.get(), m_page2.get(), m_page3.get(), m_page4.get(), m_page5.get()};
}

// An event with 0 parameters needs no values page. Otherwise UsesGrid chooses between the grid
// page and the details page.
unsigned CMultiEventWizard::GetValuesPage() const {
    if (m_nParameterCount == 0) return IDD_MULTI_EVENT_WIZ5;
    return UsesGrid() ? IDD_MULTI_EVENT_WIZ4 : IDD_MULTI_EVENT_WIZ3;
}

// Converts text typed in the wizard's current unit into a figure in the user's `Unit`.
WString CMultiEventWizard::StoredWeight(const WString& typed) const {
    return StoredWeightFromEntry(m_bUserPounds ? 1 : 0, m_bWeightInPounds ? 1 : 0, typed);
}

void CMultiEventWizard::Apply() {
    CCvlWaitCursor wait;
    std::vector<std::pair<CRefPtr<CSheep>, CRefPtr<CEvent>>> additions;
    // Grid events find their animal again by name, and names no longer in the document are
    // skipped. The details path uses the animals held since the select page.
    if (UsesGrid()) {
        for (auto& [name, event] : m_perAnimalEvents) {
            int index = -1;
            if (!m_pDoc->FindSheepIndex(name, &index)) continue;
            additions.emplace_back(CRefPtr<CSheep>(m_pDoc->GetSheepAt(index)), event);
        }
    } else {
        const CMultiEventWizard3& details = *m_page3;
        for (auto& [name, sheep] : m_selection) {
            // The animal may have left the flock while the wizard was open.
            if (sheep->GetDocument() != m_pDoc) continue;
            additions.emplace_back(
                sheep, CRefPtr<CEvent>::Adopt(
                           new CEvent(m_dtEvent, m_nEventCode, details.m_strParameter[0].c_str(),
                                      details.m_strParameter[1].c_str(), details.m_strParameter[2].c_str())));
        }
    }
    int refused = 0;
    WString why;
    {
        CProgressScope progress(IDS_UPDATING_RECORDS, int(additions.size()));
        for (auto& [sheep, event] : additions) {
            // The grid's weights were stored from their own units already.
            if (m_nEventCode == EVENT_CODE_WEIGHED && !UsesGrid()) {
                std::vector<WString> parameters = event->GetParameters();
                if (!parameters.empty()) parameters[0] = StoredWeight(parameters[0]);
                event->SetParameters(parameters);
            }
            // Each event the animal cannot take is counted and skipped. The message at the end
            // shows the count with whatever reason was left in why.
            if (!CSheep::CanTakeEvent(*event, &why)) {
                ++refused;
                continue;
            }
            sheep->AddEvent(event, true);
        }
    }
    // The per-animal events are cleared once they have been added, then the views are told and the
    // document is marked as modified.
    m_perAnimalEvents.clear();
    m_pDoc->UpdateAllViews(nullptr, HINT_SHEEP_SET);
    m_pDoc->SetModifiedFlag();
    if (refused > 0)
        CvlMessageBoxText(FormatW("%d of the events could not be added: ", refused) + why,
                          MB_OK | MB_ICONEXCLAMATION);
}

// Only a Finish result adds the events; every other result of the sheet discards them.
void CMultiEventWizard::End(int sheetResult) {
    if (sheetResult == ID_WIZFINISH)
        Apply();
    else
        Discard();
}

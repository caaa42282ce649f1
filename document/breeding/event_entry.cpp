/*
 * Reads the breed plug-in's event list and parameter metadata through the plug-in's exported
 * functions, and keeps the New Event dialog's state without any window. CEventCatalogue looks each
 * function up at every call and answers 0 or empty when the plug-in lacks it. CNewEventModel needs
 * Init first. Preset or ChooseEvent then picks the event, Relabel refreshes the labels,
 * SetWeightInPounds swaps the weight between units, OnOK validates and settles parameter 1, and
 * BuildEvent makes the event. AddEventWithDialog runs this sequence for a new event on an animal.
 */
#include "document/breeding/event_entry.h"

#include <algorithm>

#include "abi/breed_abi.h"
#include "document/core/breed_plugin.h"
#include "document/core/sheep_doc.h"
#include "platform/host.h"
#include "platform/settings.h"
#include "records/app_services.h"
#include "records/event.h"
#include "records/event_codes.h"
#include "records/sheep.h"

int ShownParameterRows(uint32_t parameterCount) {
    // A variable-length list shows all three rows; any other count is capped, so 5 parameters give
    // 3 rows and 2 give 2.
    return parameterCount == PARAMETERS_VARIABLE ? kShownParameters
                                                 : int(std::min<uint32_t>(parameterCount, kShownParameters));
}

// ---- the plug-in's events ----------------------------------------------------------------------

std::vector<std::pair<WString, uint32_t>> CEventCatalogue::EnumEvents(int32_t filter) const {
    std::vector<std::pair<WString, uint32_t>> events =
        EnumBreedEvents([this](const char* name) { return m_plugIn.GetProc(name); });
    // With a filter, an event is dropped when it has no parameters or when its first parameter's
    // type differs; each check calls back into the plug-in.
    if (filter != -1)
        std::erase_if(events, [&](const auto& e) {
            return GetParameterCount(e.second) == 0 || GetParameterType(e.second, 0) != filter;
        });
    return events;
}

uint32_t CEventCatalogue::GetCode(const WString& name) const {
    auto fn = m_plugIn.Get<PFN_CVLGetIDsFromNames>("CVLGetIDsFromNames");
    return fn ? uint32_t(fn(name.c_str())) : 0;
}

uint32_t CEventCatalogue::GetParameterCount(uint32_t code) const {
    auto fn = m_plugIn.Get<PFN_CVLGetParameterCount>("CVLGetParameterCount");
    return fn ? fn(int32_t(code)) : 0;
}

int32_t CEventCatalogue::GetParameterType(uint32_t code, int index) const {
    auto fn = m_plugIn.Get<PFN_CVLGetParameterType>("CVLGetParameterType");
    return fn ? fn(int32_t(code), index) : 0;
}

uint32_t CEventCatalogue::GetType(uint32_t code) const {
    auto fn = m_plugIn.Get<PFN_CVLGetType>("CVLGetType");
    return fn ? fn(int32_t(code)) : 0;
}

WString CEventCatalogue::GetParameterTag(uint32_t code, int index) const {
    auto fn = m_plugIn.Get<PFN_CVLGetParameterTag>("CVLGetParameterTag");
    if (!fn) return {};
    // FetchPlugInText fills a buffer through the plug-in's function, and a failed fetch gives an
    // empty tag.
    return FetchPlugInText([&](char16_t* buffer, int32_t capacity) {
               return fn(int32_t(code), index, buffer, capacity);
           }).value_or(WString());
}

// ---- the New Event dialog ----------------------------------------------------------------------

CNewEventModel::CNewEventModel(CSheepDoc* doc, bool isNew, const CEvent* event)
    : m_pDoc(doc), m_bNew(isNew), m_pEvent(event) {}

void CNewEventModel::Init() {
    // m_bUserPounds keeps the user's setting fixed, while m_bWeightInPounds follows the unit
    // buttons.
    m_bWeightInPounds = IsUserUnitPounds();
    m_bUserPounds = m_bWeightInPounds;
    CEventCatalogue catalogue(m_pDoc->GetBreedPlugIn());
    // Without an existing event the model is put into new mode even when isNew was false, so
    // HasCode then waits for a choice from the list.
    if (m_bNew || !m_pEvent) {
        m_bNew = true;
        m_dtEvent = COleDateTime::GetCurrentTime();
        m_events = catalogue.EnumEvents(-1);
        m_nChosen = -1;
        return;
    }
    m_dtEvent = m_pEvent->GetDate();
    m_nCode = m_pEvent->GetCode();
    m_strEventText = m_pEvent->FormatText(false);
    // Only the first three parameters are copied; BuildEvent later appends any further ones from
    // the original event.
    for (int i = 0; i < kShownParameters; ++i) m_strParameter[i] = m_pEvent->GetParameter(size_t(i));
    Relabel();
    // For a weighing, the raw parameter is kept as the stored figure and the box shows it
    // formatted in the current unit. The typed and shown copies both start as that text, so a
    // weight left untouched saves the stored figure unchanged.
    if (m_nCode == EVENT_CODE_WEIGHED) {
        const int32_t pounds = m_bWeightInPounds ? 1 : 0;
        m_strStoredWeight = m_strParameter[0];
        m_strParameter[0] = CSheepAppServices::Get().FormatMeasurement(&pounds, m_strParameter[0]);
        m_strTypedWeight = m_strShownWeight = m_strParameter[0];
        m_bTypedInPounds = m_bWeightInPounds;
    }
}

void CNewEventModel::TakeTypedWeight() {
    // If the box still holds the text last placed there, the earlier typed weight and stored
    // figure stay. Otherwise the new text becomes the typed weight in the current unit, and the
    // stored figure is dropped so that OK converts the new entry.
    if (m_strParameter[0] == m_strShownWeight) return;
    m_strTypedWeight = m_strShownWeight = m_strParameter[0];
    m_bTypedInPounds = m_bWeightInPounds;
    m_strStoredWeight.clear();
}

void CNewEventModel::Preset(const char16_t* p1, const char16_t* p2, const char16_t* p3, int code) {
    const char16_t* presets[kShownParameters] = {p1, p2, p3};
    for (int i = 0; i < kShownParameters; ++i)
        if (presets[i]) m_strParameter[i] = presets[i];
    // For an existing event only the texts are preset. The event list is searched only in new
    // mode, and a code not in the list leaves no choice made.
    if (code == -1 || !m_bNew) return;
    const auto it = std::find_if(m_events.begin(), m_events.end(),
                                 [code](const auto& e) { return e.second == uint32_t(code); });
    if (it != m_events.end()) ChooseEvent(int(it - m_events.begin()));
}

bool CNewEventModel::ChooseEvent(int index) {
    if (index < 0 || size_t(index) >= m_events.size()) return false;
    m_nChosen = index;
    // The code is obtained by asking the plug-in about the chosen name, not taken from the code
    // stored beside it in the list.
    m_nCode = CEventCatalogue(m_pDoc->GetBreedPlugIn()).GetCode(m_events[size_t(index)].first);
    Relabel();
    return true;
}

void CNewEventModel::Relabel() {
    CEventCatalogue catalogue(m_pDoc->GetBreedPlugIn());
    // Rows past the event's shown count get empty labels, so no label from an earlier choice
    // remains.
    const int rows = ShownParameterRows(catalogue.GetParameterCount(m_nCode));
    for (int i = 0; i < kShownParameters; ++i)
        m_labels[i] = i < rows ? catalogue.GetParameterTag(m_nCode, i) : WString();
}

int CNewEventModel::GetShownRows() const {
    if (!HasCode()) return 0;
    return ShownParameterRows(CEventCatalogue(m_pDoc->GetBreedPlugIn()).GetParameterCount(m_nCode));
}

bool CNewEventModel::IsBrowseShown() const {
    return HasCode() && CEvent::IsAddressCode(m_nCode);
}

void CNewEventModel::SetWeightInPounds(bool pounds) {
    if (pounds == m_bWeightInPounds) return;
    TakeTypedWeight();
    m_bWeightInPounds = pounds;
    // Returning to the unit the weight was typed in restores the exact typed text. For example, lb
    // to kg and back to lb shows the original entry rather than a value converted twice.
    m_strParameter[0] = m_strShownWeight =
        pounds == m_bTypedInPounds ? m_strTypedWeight : ConvertTypedWeight(pounds, m_strTypedWeight);
}

WString CNewEventModel::GetAddressTip() const {
    if (!HasCode() || !CEvent::IsAddressCode(m_nCode)) return {};
    WString display;
    if (!m_pDoc->LookupAddress(m_strParameter[0], &display)) return {};
    return display.substr(0, 79);
}

bool CNewEventModel::OnOK() {
    if (m_dtEvent.GetStatus() != COleDateTime::valid) {
        CvlMessageBoxText(u"The Date is not a date that exists. Please enter a valid date.",
                          MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // No message is shown here, because this is the same condition under which IsOkEnabled
    // disables OK.
    if (!HasCode()) return false;
    // An empty weight is accepted as an empty parameter, with no conversion.
    if (m_nCode == EVENT_CODE_WEIGHED && !m_strParameter[0].empty()) {
        TakeTypedWeight();
        double value = 0;
        if (!ReadTypedWeight(m_strTypedWeight, value)) {
            WString field = m_labels[0].empty() ? WString(u"weight") : m_labels[0];
            CvlMessageBoxText(u"The " + field + u" \"" + m_strParameter[0] +
                                  u"\" is not a number. Please enter the weight as a number.",
                              MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        // A weight not typed over keeps its stored figure; a typed one is converted once, from the
        // unit it was typed in.
        m_strParameter[0] = !m_strStoredWeight.empty()
                                ? m_strStoredWeight
                                : StoredWeightFromEntry(m_bUserPounds, m_bTypedInPounds, m_strTypedWeight);
    }
    return true;
}

CRefPtr<CEvent> CNewEventModel::BuildEvent() const {
    auto event = CRefPtr<CEvent>::Adopt(new CEvent(m_dtEvent, m_nCode, m_strParameter[0].c_str(),
                                                   m_strParameter[1].c_str(), m_strParameter[2].c_str()));
    // The dialog shows three parameters; an event with a longer list keeps the rest.
    if (!m_bNew && m_pEvent && m_pEvent->GetParameterTexts().size() > size_t(kShownParameters)) {
        std::vector<WString> parameters = event->GetParameters();
        const std::vector<WString> old = m_pEvent->GetParameters();
        // Parameters from the fourth onward of the old event follow the three from the dialog, so
        // an old list of five keeps its fourth and fifth.
        parameters.insert(parameters.end(), old.begin() + kShownParameters, old.end());
        event->SetParameters(parameters);
    }
    return event;
}

// ---- the document's add-event operation --------------------------------------------------------

CRefPtr<CEvent> AddEventWithDialog(CSheepDoc& doc, CSheep* sheep, const char16_t* p1, const char16_t* p2,
                                   const char16_t* p3, int code, const std::function<bool()>& stillWanted) {
    IDocumentShell* shell = doc.GetFile().m_pShell;
    // Without an animal or a document shell no dialog is run, and the result is null.
    if (!sheep || !shell) return nullptr;
    // Held while the dialog is up: a script may delete the animal meanwhile.
    const CRefPtr<CSheep> held(sheep);
    CNewEventModel model(&doc, true, nullptr);
    model.Init();
    model.Preset(p1, p2, p3, code);
    // After the dialog closes, the document must still file the animal and the caller's check must
    // still pass; if either fails, the event is discarded.
    if (!shell->RunNewEventDialog(model) || !doc.StillFiles(sheep) || (stillWanted && !stillWanted()))
        return nullptr;
    CRefPtr<CEvent> event = model.BuildEvent();
    // Ownership, the edit stamp and the modified flag are set only after every check has passed,
    // so a cancelled or unwanted event leaves the animal and the document untouched.
    event->SetOwner(sheep);
    sheep->SetEditedNow();
    doc.SetModifiedFlag();
    return event;
}

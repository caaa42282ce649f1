/*
 * Runs the tupping wizard without its windows. The pages choose a ram (an existing one or one made
 * through a callback), optionally one of his tupping records to edit, the method and date, and the
 * ewes. The pages share the CTuppingWizard state: the ram's tattoo, a working copy of the record,
 * the record being edited with its created day, and a lock flag. Pages write only to that copy.
 * ApplyTuppingWizard then writes it to the ram and the ewes on Finish, and on any other result
 * deletes the rams made during the run. The created stamp ties the ram's record and event to each
 * ewe's event and lambing record, so later edits find them by that day.
 */
#include "document/breeding/tupping_wizard.h"

#include <algorithm>
#include <map>

#include "document/core/sheep_doc.h"
#include "platform/host.h"
#include "platform/message_help.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "records/criteria.h"
#include "records/event.h"
#include "records/lambing.h"
#include "records/sheep.h"

namespace {

constexpr unsigned IDS_NO_EWES_SELECTED = 117;
constexpr unsigned IDS_EWE_NOT_FOUND = 118;
constexpr unsigned IDS_SELECT_A_RAM = 181;
CVL_MESSAGE_HELP(IDS_NO_EWES_SELECTED, IDS_EWE_NOT_FOUND, IDS_SELECT_A_RAM);

// The ewe's lambing record at the highest index, or null when she has none. Fill uses it to see
// whether she still waits on another ram's lambs.
CEweLambingData* LastLambing(const CSheep* ewe) {
    const int count = ewe->GetLambingCount();
    return count > 0 ? ewe->GetLambingAt(count - 1) : nullptr;
}

// The text stored as the ram's tupping event parameter: any method other than TUPPING_AI reads as
// normal.
WString MethodWord(int32_t method) {
    return LoadCvlString(method == TUPPING_AI ? IDS_TUPPING_AI : IDS_TUPPING_NORMAL);
}

uint32_t EweEventCode(int32_t method) {
    return method == TUPPING_AI ? EVENT_INSEMINATED : EVENT_TUPPED;
}

// The ewe's tupping event made with the record created on day: code 7, or else 6.
const CEventValue* FindEweTuppingEvent(const CSheep& ewe, const COleDateTime& day, int& index) {
    // The tupped event is looked for first; only when that search fails is the index reset and the
    // inseminated event tried, so a ewe with both on that day yields the tupped one.
    index = -1;
    if (const CEventValue* event = ewe.FindEventOnDate(EVENT_TUPPED, day, index)) return event;
    index = -1;
    return ewe.FindEventOnDate(EVENT_INSEMINATED, day, index);
}

// A ewe joins a record: her tupping event and the lambing record that waits for her lambs, both
// created on the record's day so that later edits find them by it.
void AddEweToRecord(CSheep& ewe, const CRamLambingData& record, const WString& ram,
                    const COleDateTime& created) {
    // The event is dated by the record's date in; its created stamp, not its date, is what ties it
    // to the record.
    auto* event = new CEvent(record.GetDateIn(), EweEventCode(record.GetMethod()), ram.c_str());
    event->SetCreated(created);
    event->SetEditedNow();
    ewe.AddEvent(event, true);
    // Marked LAMBING_TUPPED with the ram's tattoo: the record page locks a record whose ewe no
    // longer has such a record on the created day, and the ewe list locks a ewe whose last one
    // names another ram.
    auto lambing = MakeRef<CEweLambingData>();
    lambing->StoreMethod(LAMBING_TUPPED);
    lambing->StoreTup(ram);
    lambing->SetCreated(created);
    ewe.AddLambingRecord(std::move(lambing));
}

}  // namespace

// ---- the sheet's data ------------------------------------------------------------------------------

CTuppingWizard::CTuppingWizard(CSheepDoc* doc) : m_tupping(MakeRef<CRamLambingData>()), m_pDoc(doc) {}

CSheep* CTuppingWizard::FindRam() const {
    // An empty tattoo means no ram is chosen, and the document is not searched.
    return m_strRam.empty() ? nullptr : m_pDoc->FindSheep(m_strRam);
}

// Used wherever an earlier choice of a record is given up: with m_pEditRecord null, the apply step
// makes a new record instead of editing one.
void CTuppingWizard::ResetWorkingRecord() {
    m_tupping = MakeRef<CRamLambingData>();
    m_pEditRecord = nullptr;
    m_dateRecord = COleDateTime::Null();
}

void CTuppingWizardPage::SetButtons(unsigned buttons) {
    // Outside a sheet there is nothing to set, and the call does nothing.
    if (CSheetFlow* sheet = GetSheet()) sheet->SetWizardButtons(buttons);
}

// ---- welcome ---------------------------------------------------------------------------------------

CTuppingWizard0Model::CTuppingWizard0Model(CTuppingWizard* wizard)
    : CTuppingWizardPage(IDD_TUPPING_WIZ0, wizard) {
    SetHeaderHidden(true);
}

void CTuppingWizard0Model::OnSetActive() {
    SetButtons(PSWIZB_NEXT);
}

// ---- the ram ---------------------------------------------------------------------------------------

CTuppingWizard1Model::CTuppingWizard1Model(CTuppingWizard* wizard)
    : CTuppingWizardPage(IDD_TUPPING_WIZ1, wizard) {
    SetHeaderIds(291, 292);
}

// Entry 0 is a placeholder, so real rams sit at index 1 and up; this is why SelectRam and
// OnWizardNext treat an index of 0 or less as no ram. The list is refilled from the document, and
// the page goes back to Existing with the placeholder selected.
void CTuppingWizard1Model::LoadRams() {
    CCvlWaitCursor wait;
    m_rams.assign(1, u"(Please select a ram)");
    CCriteria rams;
    rams.m_nType = CRITERIA_ALL;
    rams.m_bEwes = FALSE;
    CSheepDoc* doc = m_pWizard->GetDocument();
    for (int i = 0; i < doc->GetSheepCount(); ++i)
        if (CSheep* sheep = doc->GetSheepAt(i); sheep->MatchesCriteria(rams))
            m_rams.push_back(sheep->GetTattoo());
    m_bNewChecked = false;
    m_bComboEnabled = true;
    m_strRamName.clear();
    m_nSelected = 0;
    OnModelChanged();
}

void CTuppingWizard1Model::OnSetActive() {
    // Next is offered for any index from 0, the placeholder included; OnWizardNext then refuses
    // the placeholder with a message.
    SetButtons(m_bNewChecked || m_nSelected >= 0 ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
}

void CTuppingWizard1Model::ClickExisting() {
    m_bNewChecked = false;
    m_bComboEnabled = true;
    SetButtons(m_nSelected >= 0 ? PSWIZB_NEXT : 0);
    OnModelChanged();
}

void CTuppingWizard1Model::ClickNew() {
    m_bNewChecked = true;
    m_bComboEnabled = false;
    SetButtons(PSWIZB_NEXT);
    OnModelChanged();
}

void CTuppingWizard1Model::SelectRam(int index) {
    // An index out of range becomes -1. The name is looked up only for a real ram (index above 0),
    // so the placeholder or an unknown tattoo leaves it empty.
    m_nSelected = index >= 0 && index < int(m_rams.size()) ? index : -1;
    m_strRamName.clear();
    if (m_nSelected > 0)
        if (CSheep* ram = m_pWizard->GetDocument()->FindSheep(m_rams[size_t(m_nSelected)]))
            m_strRamName = ram->GetName();
    OnModelChanged();
}

int CTuppingWizard1Model::OnWizardNext() {
    CTuppingWizard& wiz = *m_pWizard;
    wiz.m_bNewRam = m_bNewChecked;
    if (!m_bNewChecked) {
        if (m_nSelected <= 0) {
            CvlMessageBox(IDS_SELECT_A_RAM, MB_OK | MB_ICONEXCLAMATION | MB_HELP);
            return WIZ_STAY;
        }
        wiz.m_strRam = m_rams[size_t(m_nSelected)];
        CSheep* ram = wiz.FindRam();
        // A ram with no tupping records has no record page to show, so the wizard jumps straight
        // to method and date.
        if (!ram || ram->GetTuppingCount() == 0) {
            // A ram without records has nothing to edit: every earlier choice of a record goes.
            wiz.m_nLocked = 0;
            wiz.m_bEditing = false;
            wiz.m_nRecordIndex = -1;
            if (wiz.m_pEditRecord) wiz.ResetWorkingRecord();
            return int(IDD_TUPPING_WIZ3);
        }
        return WIZ_NEXT;
    }
    WString tattoo;
    // The m_newRam callback makes the ram and gives his tattoo. With no callback, or when it
    // returns false, the page stays.
    if (!wiz.m_newRam || !wiz.m_newRam(&tattoo)) return WIZ_STAY;
    // Remembered so that ending with anything but Finish deletes the ram again.
    wiz.m_newRams.push_back(tattoo);
    // The new ram is added to the list and selected, so Back shows him under Existing rather than
    // asking for another new ram.
    m_rams.push_back(tattoo);
    m_nSelected = int(m_rams.size()) - 1;
    m_bNewChecked = false;
    m_bComboEnabled = true;
    SelectRam(m_nSelected);
    // The new ram is the one the wizard goes on with.
    wiz.m_strRam = tattoo;
    wiz.m_nLocked = 0;
    wiz.m_bEditing = false;
    wiz.m_nRecordIndex = -1;
    if (wiz.m_pEditRecord) wiz.ResetWorkingRecord();
    return int(IDD_TUPPING_WIZ3);
}

// ---- the record ------------------------------------------------------------------------------------

CTuppingWizard2Model::CTuppingWizard2Model(CTuppingWizard* wizard)
    : CTuppingWizardPage(IDD_TUPPING_WIZ2, wizard) {
    SetHeaderIds(293, 294);
}

// The list is rebuilt on each showing from the ram's records in index order. The text kept in the
// wizard reselects the earlier choice; if that text is gone and records remain, the first one is
// selected.
void CTuppingWizard2Model::OnSetActive() {
    SetButtons(PSWIZB_BACK);
    m_texts.clear();
    m_records.clear();
    if (CSheep* ram = m_pWizard->FindRam())
        for (int i = 0; i < ram->GetTuppingCount(); ++i) {
            CRamLambingData* record = ram->GetTuppingAt(i);
            m_texts.push_back(record->GetEventText());
            m_records.push_back(record);
        }
    m_nSelected = -1;
    if (m_pWizard->m_strRecordText.empty()) {
        m_bEditChecked = false;
        m_bListEnabled = false;
    } else {
        m_bEditChecked = true;
        m_bListEnabled = true;
        const auto it = std::find(m_texts.begin(), m_texts.end(), m_pWizard->m_strRecordText);
        if (it != m_texts.end())
            m_nSelected = int(it - m_texts.begin());
        else if (!m_texts.empty())
            m_nSelected = 0;
    }
    // Next is offered even with no record selected; OnWizardNext then treats that as a new record.
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    OnModelChanged();
}

void CTuppingWizard2Model::ClickEdit() {
    m_bEditChecked = true;
    m_bListEnabled = true;
    // Edit picks the first record when none is chosen, so Next edits something whenever the ram
    // has records.
    if (m_nSelected < 0 && !m_texts.empty()) m_nSelected = 0;
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    OnModelChanged();
}

void CTuppingWizard2Model::ClickNew() {
    m_bEditChecked = false;
    m_bListEnabled = false;
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    OnModelChanged();
}

void CTuppingWizard2Model::SelectRecord(int index) {
    m_nSelected = index >= 0 && index < int(m_records.size()) ? index : -1;
    SetButtons(m_nSelected < 0 ? PSWIZB_BACK : PSWIZB_BACK | PSWIZB_NEXT);
    OnModelChanged();
}

int CTuppingWizard2Model::OnWizardNext() {
    CTuppingWizard& wiz = *m_pWizard;
    if (!wiz.FindRam()) {
        wiz.m_bEditing = false;
        return WIZ_NEXT;
    }
    // Edit unchecked or nothing selected means a new record, so the record's text, lock and any
    // edited record are cleared.
    if (!m_bEditChecked || m_nSelected < 0) {
        wiz.m_nRecordIndex = -1;
        wiz.m_nLocked = 0;
        wiz.m_strRecordText.clear();
        // A record chosen earlier and then given up is not edited.
        if (wiz.m_pEditRecord) wiz.ResetWorkingRecord();
    } else {
        CRamLambingData* record = m_records[size_t(m_nSelected)];
        wiz.m_pEditRecord = record;
        wiz.m_nRecordIndex = m_nSelected;
        wiz.m_strRecordText = m_texts[size_t(m_nSelected)];
        wiz.m_dateRecord = record->GetCreated();
        // The page works on a copy; only the apply step writes to the ram's record, so ending
        // without Finish leaves it unchanged.
        wiz.m_tupping = MakeRef<CRamLambingData>(*record);
        wiz.m_nLocked = 0;
        for (const WString& tattoo : record->GetEwes()) {
            CSheep* ewe = wiz.GetDocument()->FindSheep(tattoo);
            // A ewe not in the document is reported and skipped; she does not lock the record.
            if (!ewe) {
                CvlMessageBox(IDS_EWE_NOT_FOUND, {tattoo}, MB_OK | MB_ICONQUESTION | MB_HELP);
                continue;
            }
            int index = -1;
            const CEweLambingData* lambing = ewe->FindLambingByCreatedDay(wiz.m_dateRecord, index);
            // A ewe whose lambing record from the record's day is missing or no longer
            // LAMBING_TUPPED sets bit 1. The method page then disables its fields, and the apply
            // step leaves an edited record alone.
            if (!lambing || lambing->GetMethod() != LAMBING_TUPPED) wiz.m_nLocked |= 1;
        }
    }
    // Follows the link rather than the radio button: the branch above drops any earlier link when
    // Edit is off.
    wiz.m_bEditing = wiz.m_pEditRecord != nullptr;
    return WIZ_NEXT;
}

// ---- how and when ----------------------------------------------------------------------------------

CTuppingWizard3Model::CTuppingWizard3Model(CTuppingWizard* wizard)
    : CTuppingWizardPage(IDD_TUPPING_WIZ3, wizard) {
    SetHeaderIds(295, 296);
}

void CTuppingWizard3Model::OnSetActive() {
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    CTuppingWizard& wiz = *m_pWizard;
    if (wiz.FindRam()) {
        m_strSelectedRam = wiz.m_strRam;
        // Reached again for the same working record (Back from the ewes, or Back to the ram to mend
        // it and on again), the page keeps what the farmer entered: a fresh today would be stored on
        // the ram and every ewe unnoticed.
        const bool again = m_filledFor.Get() == wiz.m_tupping.Get();
        if (wiz.m_bEditing) {
            if (!again) m_date = wiz.m_tupping->GetDateIn();
            // Any stored method other than TUPPING_AI shows as natural.
            m_nMethod = wiz.m_tupping->GetMethod() == TUPPING_AI ? TUPPING_AI : TUPPING_NATURAL;
        } else if (again) {
            m_nMethod = wiz.m_tupping->GetMethod() == TUPPING_AI ? TUPPING_AI : TUPPING_NATURAL;
        } else {
            m_nMethod = TUPPING_NATURAL;
            m_date = COleDateTime::GetCurrentTime();
            // The method is stored at once; the date reaches the working record only on Next.
            wiz.m_tupping->StoreMethod(TUPPING_NATURAL);
        }
        m_filledFor = wiz.m_tupping;
    }
    // The fields can be changed only when no ewe of the record is locked.
    m_bEnabled = wiz.m_nLocked == 0;
    OnModelChanged();
}

void CTuppingWizard3Model::ClickMethod(int32_t method) {
    m_nMethod = method;
    m_pWizard->m_tupping->StoreMethod(method);
    OnModelChanged();
}

int CTuppingWizard3Model::OnWizardNext() {
    // Back does not store the date: it stays on the page, and the same-record check above keeps it
    // for the next showing.
    m_pWizard->m_tupping->SetDateIn(m_date);
    return WIZ_NEXT;
}

int CTuppingWizard3Model::OnWizardBack() {
    const CSheep* ram = m_pWizard->FindRam();
    // A ram without records had the record page skipped on the way in, so Back returns to the ram
    // page; otherwise WIZ_NEXT, as the other pages return for the ordinary step.
    return !ram || ram->GetTuppingCount() == 0 ? int(IDD_TUPPING_WIZ1) : WIZ_NEXT;
}

// ---- the ewes --------------------------------------------------------------------------------------

CTuppingWizard4Model::CTuppingWizard4Model(CTuppingWizard* wizard)
    : CTuppingWizardPage(IDD_TUPPING_WIZ4, wizard) {
    SetHeaderIds(297, 298);
}

void CTuppingWizard4Model::Initialise() {
    const uint32_t mode = CRegistrySettings::GetDWord(HKEY_CURRENT_USER, u"Settings", u"Search Mode", 0);
    // Search Mode 1 shows tattoos and 2 shows EIDs; any other value, including the missing-setting
    // default 0, shows ear tags.
    m_nDisplayMode = mode == 1 ? DISPLAY_TATTOO : mode == 2 ? DISPLAY_EID : DISPLAY_EARTAG;
    // Read only on the first showing; later changes to the setting do not reach this run.
    m_bShowAll = CRegistrySettings::GetDWord(HKEY_CURRENT_USER, u"Settings", u"Show All", 0) != 0;
    m_bInitialised = true;
    Fill(true);
}

void CTuppingWizard4Model::OnSetActive() {
    // The page's window is made once, when it is first shown; the list again whenever the date, the
    // ram or the record it was built for has changed since (Back to another date, then Next).
    if (!m_bInitialised) {
        Initialise();
        return;
    }
    const CTuppingWizard& wiz = *m_pWizard;
    // Nothing the list depends on has changed, so the list and its ticks stay as they are.
    if (wiz.m_tupping.Get() == m_pFilledFor && wiz.m_tupping->GetDateIn() == m_dtFilled &&
        wiz.m_strRam == m_strFilledRam && wiz.m_nLocked == m_nFilledLocked)
        return;
    // Only flags exactly equal to EWE_CHECKED are kept, that is, ticked and unlocked. A locked ewe
    // gets her state from the rebuild instead.
    std::vector<WString> ticked;
    for (const auto& [tattoo, flags] : m_states)
        if (flags == EWE_CHECKED) ticked.push_back(tattoo);
    Fill(true);
    // The boxes as the farmer left them, on the ewes that are still there to tick.
    for (auto& [tattoo, flags] : m_states)
        if ((flags & EWE_LOCKED) == 0)
            flags = std::find(ticked.begin(), ticked.end(), tattoo) != ticked.end() ? EWE_CHECKED : 0;
    // Recounts and remakes the items from the restored flags without rebuilding the states.
    Fill(false);
}

void CTuppingWizard4Model::Fill(bool rebuild) {
    CTuppingWizard& wiz = *m_pWizard;
    CSheepDoc* doc = wiz.GetDocument();
    // When the record is locked, every ewe is locked, so no tick can change.
    const int lockedFlag = wiz.m_nLocked ? EWE_LOCKED : 0;
    if (rebuild) {
        // The key OnSetActive compares against to decide whether the list must be rebuilt.
        m_pFilledFor = wiz.m_tupping.Get();
        m_dtFilled = wiz.m_tupping->GetDateIn();
        m_strFilledRam = wiz.m_strRam;
        m_nFilledLocked = wiz.m_nLocked;
        m_states.clear();
        m_strRemembered.clear();
        CCriteria ewes;
        ewes.m_nType = CRITERIA_ON_FARM;
        ewes.m_dtDate = wiz.m_tupping->GetDateIn();
        ewes.m_bRams = FALSE;
        for (int i = 0; i < doc->GetSheepCount(); ++i) {
            CSheep* sheep = doc->GetSheepAt(i);
            if (!sheep->MatchesCriteria(ewes)) continue;
            const CEweLambingData* last = LastLambing(sheep);
            // Example: a last record tupped by "R1" while the wizard's ram is "r2" locks her;
            // against "r1" it does not, because the comparison ignores case.
            const bool otherRam =
                last && last->GetMethod() == LAMBING_TUPPED && !EqualsNoCase(last->GetTup(), wiz.m_strRam);
            m_states.emplace_back(sheep->GetTattoo(), otherRam ? EWE_LOCKED : lockedFlag);
        }
        // The record's own ewes are always ticked, even when they are not on the farm on that date
        // (they are then added at the end). A tick here also clears any other-ram lock.
        for (const WString& tattoo : wiz.m_tupping->GetEwes()) {
            auto it = std::find_if(m_states.begin(), m_states.end(),
                                   [&](const auto& state) { return EqualsNoCase(state.first, tattoo); });
            if (it == m_states.end()) it = m_states.insert(m_states.end(), {tattoo, 0});
            it->second = lockedFlag | EWE_CHECKED;
            // The record's ewes, joined in order; OnWizardNext compares against this to decide
            // whether the record was edited.
            m_strRemembered += tattoo;
        }
    }
    m_items.clear();
    m_nCount = 0;
    for (const auto& [tattoo, flags] : m_states) {
        // A ewe that is locked and unticked is hidden unless Show All is on; a locked ewe that is
        // ticked is always listed.
        if (!m_bShowAll && flags == EWE_LOCKED) continue;
        WString text;
        const CSheep* sheep = doc->FindSheep(tattoo);
        // A tattoo with no animal in the document is shown as it is, whatever the mode.
        if (m_nDisplayMode == DISPLAY_TATTOO || !sheep)
            text = tattoo;
        else if (m_nDisplayMode == DISPLAY_EID)
            text = FormatW("%s (%016llu)", WToUtf8(tattoo).c_str(),
                           static_cast<unsigned long long>(sheep->GetElectronicID()));
        else
            text = sheep->GetTagDescription();
        std::replace(text.begin(), text.end(), u'\t', u' ');
        const bool checked = (flags & EWE_CHECKED) != 0;
        if (checked) ++m_nCount;
        // Locked ewes are listed disabled, so CheckItem ignores them.
        m_items.push_back({text, tattoo, checked, (flags & EWE_LOCKED) == 0});
    }
    OnModelChanged();
}

void CTuppingWizard4Model::SetDisplayMode(int mode) {
    m_nDisplayMode = mode;
    Fill(false);
}

void CTuppingWizard4Model::SetShowAll(bool showAll) {
    m_bShowAll = showAll;
    Fill(false);
}

void CTuppingWizard4Model::CheckItem(int index, bool checked) {
    if (index < 0 || index >= int(m_items.size())) return;
    Item& item = m_items[size_t(index)];
    // A disabled item, or one already in the asked state, changes nothing, so m_nCount stays equal
    // to the ticks.
    if (!item.enabled || item.checked == checked) return;
    item.checked = checked;
    m_nCount += checked ? 1 : -1;
    for (auto& [tattoo, flags] : m_states)
        if (tattoo == item.tattoo) flags = checked ? flags | EWE_CHECKED : flags & ~EWE_CHECKED;
    OnModelChanged();
}

WString CTuppingWizard4Model::GetCountText() const {
    // The stored format is used as a printf format with the count as its one argument.
    return FormatW(WToUtf8(m_strCountFormat).c_str(), m_nCount);
}

int CTuppingWizard4Model::OnWizardNext() {
    std::vector<WString> ewes;
    WString joined;
    for (const Item& item : m_items)
        if (item.checked) {
            ewes.push_back(item.tattoo);
            joined += item.tattoo;
        }
    // With no ewe ticked the farmer is asked; Yes carries on and stores an empty list.
    if (ewes.empty() && CvlMessageBox(IDS_NO_EWES_SELECTED, MB_YESNO | MB_ICONQUESTION | MB_HELP) == IDNO)
        return WIZ_STAY;
    CRamLambingData& record = *m_pWizard->m_tupping;
    record.SetEwes(std::move(ewes));
    // The edited stamp is set only when the ticked ewes, joined in list order, differ from those
    // the list was built with.
    if (joined != m_strRemembered) record.SetEditedNow();
    return WIZ_NEXT;
}

// ---- finished --------------------------------------------------------------------------------------

CTuppingWizard5Model::CTuppingWizard5Model(CTuppingWizard* wizard)
    : CTuppingWizardPage(IDD_TUPPING_WIZ5, wizard) {
    SetHeaderHidden(true);
}

void CTuppingWizard5Model::OnSetActive() {
    SetButtons(PSWIZB_BACK | PSWIZB_FINISH);
}

// ---- the apply step --------------------------------------------------------------------------------

namespace {

void ApplyFinishedTupping(CSheepDoc& doc, CTuppingWizard& wiz) {
    CSheep* ram = wiz.FindRam();
    // Without the ram, only a message is shown and nothing is written.
    if (!ram) {
        CvlMessageBoxText(u"Could not find ram!");
        return;
    }
    const CRamLambingData& working = *wiz.m_tupping;
    const int32_t method = working.GetMethod();
    const WString& ramTattoo = ram->GetTattoo();

    if (!wiz.m_pEditRecord) {
        // One stamp for the record and everything made with it: the day that identifies them.
        const COleDateTime created = COleDateTime::GetCurrentTimeUtc();
        auto* event = new CEvent(working.GetDateIn(), EVENT_TUPPING, MethodWord(method).c_str());
        event->SetCreated(created);
        event->SetEditedNow();
        ram->AddEvent(event, true);
        auto record = MakeRef<CRamLambingData>(working);
        record->SetCreated(created);
        ram->AddTuppingRecord(std::move(record));
        for (const WString& tattoo : working.GetEwes())
            if (CSheep* ewe = doc.FindSheep(tattoo)) AddEweToRecord(*ewe, working, ramTattoo, created);
        return;
    }
    // When the edited record is locked, Finish leaves the record, the ram and the ewes unchanged.
    if (wiz.m_nLocked) return;

    CRamLambingData& old = *wiz.m_pEditRecord;
    const COleDateTime& day = wiz.m_dateRecord;
    std::map<WString, int> left;
    for (const WString& tattoo : old.GetEwes()) left[tattoo] = 1;
    // The original's ewe list is rebuilt in the working record's order; tattoos still in left
    // after the loop are the ewes taken out.
    old.SetEwes({});
    for (const WString& tattoo : working.GetEwes()) {
        old.AddEwe(tattoo);
        CSheep* ewe = doc.FindSheep(tattoo);
        // The erase comes before the document check, so a kept ewe missing from the document is
        // not treated as removed. A kept ewe's lambing record is not touched; only her event moves
        // to the new date.
        if (left.erase(tattoo)) {
            int index = -1;
            if (!ewe) continue;
            if (FindEweTuppingEvent(*ewe, day, index)) {
                CRefPtr<CEvent> moved = ewe->GetEventAt(index);
                moved->SetDate(working.GetDateIn());
                // The event says how she was served: it follows a change of method.
                if (moved->GetCode() != EweEventCode(method)) moved->SetCode(EweEventCode(method));
                ewe->ReplaceEventAt(index, moved);
            }
        } else if (ewe) {
            // A newly added ewe gets the record's first created day, not now, so later edits find
            // her with the others.
            AddEweToRecord(*ewe, working, ramTattoo, day);
        }
    }
    for (const auto& [tattoo, unused] : left) {
        CSheep* ewe = doc.FindSheep(tattoo);
        if (!ewe) continue;
        // Only the lambing record made with this tupping goes, never a later one of hers.
        int index = -1;
        const CEweLambingData* lambing = ewe->FindLambingByCreatedDay(day, index);
        // Removed only while still LAMBING_TUPPED, so a record that already holds lambing data
        // stays.
        if (lambing && index >= 0 && lambing->GetMethod() == LAMBING_TUPPED) ewe->RemoveLambingAt(index);
        ewe->SetEditedNow();
        if (FindEweTuppingEvent(*ewe, day, index)) ewe->RemoveEventAt(index, true);
    }
    old.SetDateIn(working.GetDateIn());
    old.SetMethod(method);
    const COleDateTime& a = working.GetEdited();
    const COleDateTime& b = old.GetEdited();
    // Two null stamps count as equal. When the working copy's stamp differs (set by the ewe page),
    // the original gets a fresh stamp of its own, not the copy's.
    const bool sameEdited = (a.GetStatus() == COleDateTime::null && b.GetStatus() == COleDateTime::null) ||
                            (a.GetStatus() == b.GetStatus() && a.m_dt == b.m_dt);
    if (!sameEdited) old.SetEditedNow();
    int index = -1;
    // The ram's event from the record's day moves to the new date. Its first parameter is
    // rewritten to the method word, and an empty list first gets one slot.
    if (ram->FindEventOnDate(EVENT_TUPPING, day, index)) {
        CRefPtr<CEvent> moved = ram->GetEventAt(index);
        moved->SetDate(working.GetDateIn());
        std::vector<WString> parameters = moved->GetParameters();
        if (parameters.empty()) parameters.resize(1);
        parameters[0] = MethodWord(method);
        moved->SetParameters(parameters);
        ram->ReplaceEventAt(index, moved);
    }
}

}  // namespace

void ApplyTuppingWizard(CSheepDoc& doc, CTuppingWizard& wiz, int sheetResult) {
    // Cancel: only the rams made during this run need undoing, since every other change stayed in
    // the working copy.
    if (sheetResult != ID_WIZFINISH) {
        for (const WString& tattoo : wiz.m_newRams) {
            int index = -1;
            if (doc.FindSheepIndex(tattoo, &index)) doc.DeleteSheep(index);
        }
        return;
    }
    // Set before the apply step, so it is set even when that step writes nothing (ram missing or
    // record locked).
    doc.SetModifiedFlag();
    ApplyFinishedTupping(doc, wiz);
    // The ram's and the ewes' records and events changed: the views show them as after any edit.
    doc.UpdateAllViews(nullptr, HINT_SHEEP_SET);
}

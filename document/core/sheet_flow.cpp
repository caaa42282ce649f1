/*
 * Keeps a sheet's page list, its active index, the wizard's buttons and its outcome, and tells an
 * optional view of each change. Pages and sheet point at each other without owning: inserting sets
 * the page's back-pointer, and removing or destroying either side clears it. Each button asks the
 * active page to be left through OnKillActive before its handler is used. Activate marks the page
 * shown, resets the wizard buttons, tells the view and then calls OnSetActive, in that order. Once
 * End stores a result, every button and SetActivePage gives false.
 */
#include "document/core/sheet_flow.h"

#include <algorithm>

#include "platform/strings.h"

CSheetPage::CSheetPage(unsigned templateId) : m_nTemplateId(templateId) {}

CSheetPage::~CSheetPage() {
    // A page destroyed while still in a sheet takes itself out, so the list never holds a dangling
    // pointer and the view hears of the removal.
    if (m_pSheet) m_pSheet->RemovePage(this);
}

void CSheetPage::SetHeader(const WString& title, const WString& subTitle) {
    m_strHeaderTitle = title;
    m_strHeaderSubTitle = subTitle;
}

void CSheetPage::SetHeaderIds(unsigned titleId, unsigned subTitleId) {
    SetHeader(LoadCvlString(titleId), LoadCvlString(subTitleId));
}

CSheetFlow::CSheetFlow(bool wizard) : m_bWizard(wizard) {}

CSheetFlow::~CSheetFlow() {
    // Pages outlive the sheet, so clearing their back-pointer keeps their destructors from calling
    // RemovePage on a destroyed sheet.
    for (CSheetPage* page : m_pages) page->m_pSheet = nullptr;
}

void CSheetFlow::AddPage(CSheetPage* page) {
    InsertPage(GetPageCount(), page);
}

void CSheetFlow::InsertPage(int index, CSheetPage* page) {
    // A null page, or one already in this or another sheet, is ignored, so a page is in at most
    // one list and only once.
    if (!page || page->m_pSheet) return;
    // An index out of range is clamped: inserting at 7 into 3 pages appends at 3, and at -2
    // inserts at 0.
    index = std::clamp(index, 0, GetPageCount());
    m_pages.insert(m_pages.begin() + index, page);
    page->m_pSheet = this;
    // Keeps the same page active: with page 1 active, inserting at 1 moves it to 2. With no active
    // page (-1), nothing changes.
    if (m_nActive >= index) ++m_nActive;
    if (m_pView) m_pView->OnPageInserted(index, page);
}

void CSheetFlow::RemovePage(CSheetPage* page) {
    const int index = GetPageIndex(page);
    if (index < 0) return;
    m_pages.erase(m_pages.begin() + index);
    page->m_pSheet = nullptr;
    // The active page removed leaves none active; removing an earlier page moves the active index
    // down one.
    if (m_nActive == index)
        m_nActive = -1;
    else if (m_nActive > index)
        --m_nActive;
    if (m_pView) {
        m_pView->OnPageRemoved(index, page);
        // Sent whenever no page is active after the removal, including when none was active before
        // it.
        if (m_nActive < 0) m_pView->OnActivePageChanged(-1, nullptr);
    }
}

CSheetPage* CSheetFlow::GetPage(int index) const {
    // Out of range, including -1 for no active page, gives null; the button methods rely on this.
    return index >= 0 && index < GetPageCount() ? m_pages[size_t(index)] : nullptr;
}

int CSheetFlow::GetPageIndex(const CSheetPage* page) const {
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : int(it - m_pages.begin());
}

int CSheetFlow::FindPageById(unsigned templateId) const {
    // The first page with the id wins, so a repeated id reaches only the earliest.
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[size_t(i)]->m_nTemplateId == templateId) return i;
    return -1;
}

void CSheetFlow::Start(int first) {
    // Resets the result, so an ended sheet can be started again; an invalid first index leaves it
    // running with no new page active.
    m_nResult = SHEET_RUNNING;
    if (GetPage(first)) Activate(first);
}

void CSheetFlow::Activate(int index) {
    // No checks here: every caller has already confirmed the index with GetPage.
    CSheetPage* page = m_pages[size_t(index)];
    m_nActive = index;
    page->m_bShown = true;
    // A page that sets no buttons of its own gets Back and Next, never a Finish left over from
    // the page before.
    if (m_bWizard) SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    // The view shows the page (creating its window the first time) before the page sets its state.
    if (m_pView) m_pView->OnActivePageChanged(index, page);
    // Called last so that SetWizardButtons calls the page makes replace the default Back and Next.
    page->OnSetActive();
}

bool CSheetFlow::SetActivePage(int index) {
    if (IsEnded() || !GetPage(index)) return false;
    // Choosing the page already active neither asks it to be left nor activates it again.
    if (index == m_nActive) return true;
    if (CSheetPage* current = GetActivePage(); current && !current->OnKillActive()) return false;
    Activate(index);
    return true;
}

void CSheetFlow::SetWizardButtons(unsigned buttons) {
    m_nButtons = buttons;
    if (m_pView) m_pView->OnButtonsChanged(buttons);
}

// The page is asked whether it may be left before its handler picks the target, so a handler never
// acts on data that did not pass the page's checks.
bool CSheetFlow::Navigate(int result, int step) {
    if (result == WIZ_STAY) return false;
    // Back passes step -1, so WIZ_NEXT from Back means the previous page. A result is an id only
    // when it is not 0, so a page with template id 0 cannot be a jump target.
    const int target = result == WIZ_NEXT ? m_nActive + step : FindPageById(unsigned(result));
    // Stepping past either end (Back on page 0 gives target -1) or an unknown id stays put, even
    // though the page already agreed to be left.
    if (!GetPage(target)) return false;
    Activate(target);
    return true;
}

bool CSheetFlow::Back() {
    CSheetPage* page = GetActivePage();
    // Back needs its button bit; Cancel is the only button both kinds of sheet share.
    if (IsEnded() || !m_bWizard || !page || !(m_nButtons & PSWIZB_BACK)) return false;
    if (!page->OnKillActive()) return false;
    return Navigate(page->OnWizardBack(), -1);
}

bool CSheetFlow::Next() {
    CSheetPage* page = GetActivePage();
    if (IsEnded() || !m_bWizard || !page) return false;
    // Finish takes the place of Next.
    if ((m_nButtons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) || !(m_nButtons & PSWIZB_NEXT)) return false;
    if (!page->OnKillActive()) return false;
    return Navigate(page->OnWizardNext(), +1);
}

bool CSheetFlow::Finish() {
    CSheetPage* page = GetActivePage();
    if (IsEnded() || !m_bWizard || !page || !(m_nButtons & PSWIZB_FINISH)) return false;
    // The page is asked to be left before Finish, and either refusal keeps the wizard open.
    if (!page->OnKillActive() || !page->OnWizardFinish()) return false;
    End(ID_WIZFINISH);
    return true;
}

bool CSheetFlow::Ok() {
    if (IsEnded() || m_bWizard) return false;
    if (CSheetPage* current = GetActivePage(); current && !current->OnKillActive()) return false;
    // Pages never shown were never filled, so they have nothing to store.
    for (int i = 0; i < GetPageCount(); ++i) {
        CSheetPage* page = m_pages[size_t(i)];
        if (!page->m_bShown) continue;
        // Pages before a failure stay applied; the failing page is brought forward and the pages
        // after it are not applied.
        if (!page->OnApply()) {
            if (i != m_nActive) Activate(i);
            return false;
        }
    }
    End(SHEET_OK);
    return true;
}

bool CSheetFlow::Cancel() {
    if (IsEnded()) return false;
    if (CSheetPage* current = GetActivePage(); current && !current->OnQueryCancel()) return false;
    // Iterates a copy so that a page removing itself in OnReset cannot disturb the loop.
    for (CSheetPage* page : std::vector<CSheetPage*>(m_pages))
        if (page->m_bShown) page->OnReset();
    End(SHEET_CANCEL);
    return true;
}

void CSheetFlow::End(int result) {
    m_nResult = result;
    // The result is stored first, so IsEnded is already true inside the view's callback.
    if (m_pView) m_pView->OnSheetEnded(result);
}

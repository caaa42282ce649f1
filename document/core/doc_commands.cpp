/*
 * Answers the document's commands without any window code. GetDocCommandState decides, from the
 * flock size, the current index, the EID reader, the registry and the history, whether each
 * command is handled, enabled and checked, and the action functions rely on that answer. Filter
 * commands map to a BOOL switch of the criteria through GetFilterSwitch, which both the state and
 * ToggleFilter use. Navigation goes through GetNavigationTarget, and MoveToSheep checks the
 * command state before it selects. BuildSheepBlock writes animals as title, count and records, in
 * the order PasteSheepBlock reads them back; PasteAddressBlock reads a block of address objects.
 */
#include "document/core/doc_commands.h"

#include "document/core/reader_manager.h"
#include "document/core/sheep_doc.h"
#include "platform/archive.h"
#include "platform/settings.h"
#include "platform/strings.h"
#include "records/address.h"
#include "records/criteria.h"
#include "records/sheep.h"
#include "records/value_rules.h"

namespace {

// String resource ids passed to LoadCvlString when RegisterDocumentClipboardFormats runs.
constexpr unsigned IDS_SHEEP_FORMAT = 1060;
constexpr unsigned IDS_ADDRESS_FORMAT = 1064;

// These names hold until RegisterDocumentClipboardFormats replaces them. The getters return
// references to these globals, so a held reference shows the new name after registration.
WString g_strSheepFormat = u"Corvalen Dedov";
WString g_strAddressFormat = u"Corvalen Address";

bool IsUploadConfigured() {
    // A missing value falls back to the empty default, so only a non-empty SheepSyncURL enables
    // upload; its content is not checked.
    return !CRegistrySettings::GetString(HKEY_LOCAL_MACHINE, u"Settings", u"SheepSyncURL", u"").empty();
}

}  // namespace

CCommandState GetDocCommandState(const CSheepDoc& doc, int command) {
    // With no animals, every command that needs the flock is disabled before the current index is
    // looked at.
    const bool hasSheep = doc.GetSheepCount() > 0;
    const int current = doc.GetCurrentIndex();
    CCommandState state;
    state.handled = true;
    switch (command) {
        case ID_FILE_IMPORT:
        case ID_FILE_EXPORT:
        case ID_FILE_PROPERTIES:
        case ID_FILE_PAGE_SETUP:
        case ID_SHEEP_ADD:
        case ID_OPTIONS_FARM:
        case ID_OPTIONS_EVENTS:
        case ID_OPERATIONS_TUPPING:
        case ID_OPERATIONS_LAMBING:
            state.enabled = true;
            break;
        case ID_EID_DOWNLOAD: {
            const CEIDReaderManager* reader = CvlGetReaderManager();
            // Enabled only when a reader manager exists and reports the download mode bit.
            state.enabled = reader && (reader->GetSupportedModes() & EID_MODE_DOWNLOAD);
            break;
        }
        case ID_FILE_UPLOAD:
            state.enabled = IsUploadConfigured();
            break;
        case ID_FILTER_RAMS:
        case ID_FILTER_EWES:
        case ID_FILTER_ADULTS:
        case ID_FILTER_SHEARLINGS:
        case ID_FILTER_LAMBS:
            state.enabled = hasSheep;
            // GetFilterSwitch returns a switch for each of these five commands, so the dereference
            // always has a target.
            state.checked = *GetFilterSwitch(*doc.GetCriteria(), command) != FALSE;
            break;
        case ID_EXTRACT_TYPE:
        case ID_EXTRACT_YEAR:
        case ID_EXTRACT_DATE:
        case ID_SHEEP_GOTO:
            state.enabled = hasSheep;
            break;
        case ID_SHEEP_FIRST:
        case ID_SHEEP_PREVIOUS:
            // A current index of -1 (no current animal) still enables First and Previous; Previous
            // then leads to the last animal.
            state.enabled = hasSheep && current != 0;
            break;
        case ID_SHEEP_NEXT:
        case ID_SHEEP_LAST:
            // With 3 animals and current 2, Next and Last are disabled; with current -1 they stay
            // enabled.
            state.enabled = hasSheep && current != doc.GetSheepCount() - 1;
            break;
        case ID_SHEEP_SIGNET: {
            const CSheep* sheep = doc.GetCurrentSheep();
            state.enabled =
                sheep && sheep->GetDateofBirth().GetStatus() == COleDateTime::valid && sheep->IsBornOnFarm();
            break;
        }
        case ID_GO_BACK:
            state.enabled = doc.CanGoBack();
            break;
        case ID_GO_FORWARD:
            state.enabled = doc.CanGoForward();
            break;
        default:
            // Unhandled commands keep enabled and checked false, so a caller can pass the command
            // on.
            state.handled = false;
            break;
    }
    return state;
}

BOOL* GetFilterSwitch(CCriteria& criteria, int command) {
    switch (command) {
        case ID_FILTER_RAMS:
            return &criteria.m_bRams;
        case ID_FILTER_EWES:
            return &criteria.m_bEwes;
        case ID_FILTER_ADULTS:
            return &criteria.m_bAdults;
        case ID_FILTER_SHEARLINGS:
            return &criteria.m_bShearlings;
        case ID_FILTER_LAMBS:
            return &criteria.m_bLambs;
        default:
            // Callers must check for null; ToggleFilter does, while GetDocCommandState only calls
            // this for the five filter commands.
            return nullptr;
    }
}

void ToggleFilter(CSheepDoc& doc, int command) {
    BOOL* flag = GetFilterSwitch(doc.GetExtractionCriteria(), command);
    // A command that is not a filter changes nothing and tells no view.
    if (!flag) return;
    *flag = *flag ? FALSE : TRUE;
    // The switches choose which animals are shown, so the views get the shown-set hint.
    doc.UpdateAllViews(nullptr, HINT_SHEEP_SET);
}

int GetNavigationTarget(int command, int current, int count) {
    // An empty flock has no target, whatever the command.
    if (count <= 0) return -1;
    int target = -1;
    switch (command) {
        case ID_SHEEP_FIRST:
            target = 0;
            break;
        case ID_SHEEP_LAST:
            target = count - 1;
            break;
        case ID_SHEEP_NEXT:
            target = current + 1;
            break;
        case ID_SHEEP_PREVIOUS:
            // Example with count 5: current 3 gives 2, current 0 gives -1 (rejected below),
            // current -1 gives 4.
            target = current < 0 ? count - 1 : current - 1;
            break;
        default:
            return -1;
    }
    // Out-of-range targets become -1; for example Next from current 4 in a flock of 5 gives 5,
    // which is rejected.
    return target >= 0 && target < count ? target : -1;
}

bool MoveToSheep(CSheepDoc& doc, int command, bool update, CDocView* sender) {
    // The state check comes first, so a command that is enabled but does not navigate, such as
    // ID_FILE_IMPORT, still returns false through the -1 target.
    if (!GetDocCommandState(doc, command).enabled) return false;
    const int target = GetNavigationTarget(command, doc.GetCurrentIndex(), doc.GetSheepCount());
    if (target < 0) return false;
    // The selection's result is returned as is, so a refused selection also gives false.
    return doc.SelectSheepAt(target, update, true, sender);
}

const WString& GetSheepClipboardFormat() {
    return g_strSheepFormat;
}

const WString& GetAddressClipboardFormat() {
    return g_strAddressFormat;
}

void RegisterDocumentClipboardFormats() {
    g_strSheepFormat = LoadCvlString(IDS_SHEEP_FORMAT);
    g_strAddressFormat = LoadCvlString(IDS_ADDRESS_FORMAT);
}

std::vector<uint8_t> BuildSheepBlock(const WString& title, const std::vector<CSheep*>& animals) {
    std::vector<uint8_t> block;
    CArchive ar(block, CArchive::store);
    ar << WStringView(title);
    ar << uint32_t(animals.size());
    // Each pointer is dereferenced, so the vector must hold no null entries. The records carry no
    // count or class tag of their own; the leading count is what lets PasteSheepBlock read them
    // back.
    for (CSheep* sheep : animals) sheep->Serialize(ar);
    return block;
}

int PasteSheepBlock(CSheepDoc& doc, std::span<const uint8_t> block) {
    // Read whole before any comes in, so that the tattoos the breed refuses are named in one question,
    // as an import names them; a damaged block still gives what came before the damage.
    std::vector<CRefPtr<CSheep>> pasted;
    // A read failure is kept, not thrown, so the animals read before it still go through the
    // tattoo checks and can be added.
    std::exception_ptr damage;
    try {
        CArchive ar(block);
        WString description;
        uint32_t count = 0;
        ar >> description >> count;
        for (uint32_t i = 0; i < count; ++i) {
            auto sheep = MakeRef<CSheep>();
            sheep->Serialize(ar);
            pasted.push_back(std::move(sheep));
        }
    } catch (...) {
        damage = std::current_exception();
    }
    // A tattoo the tattoo rule refuses is refused here as on every road, with the same words; the
    // others are pasted.
    WString refused;
    // Animals with a tattoo fault are removed before any are added, and each fault adds one line
    // to the single message shown below.
    std::erase_if(pasted, [&refused](const CRefPtr<CSheep>& sheep) {
        const std::string fault = TattooFault(sheep->GetTattoo());
        if (fault.empty()) return false;
        refused += u"\n" + RefusalMessage(fault);
        return true;
    });
    if (!refused.empty()) CvlMessageBoxText(u"Not pasted:" + refused, MB_OK | MB_ICONEXCLAMATION);
    std::vector<WString> odd;
    for (const CRefPtr<CSheep>& sheep : pasted)
        if (BreedRefusesTattoo(&doc, sheep->GetTattoo())) odd.push_back(sheep->GetTattoo());
    // The document is asked only when at least one remaining tattoo is refused by the breed; a
    // refusal skips exactly those animals in the loop below.
    const bool keepOdd = odd.empty() || doc.KeepOddTattoos(odd, "pastes");

    int added = 0;
    // The report lives until the function leaves, by a return or a throw, so it spans every
    // AddSheep call.
    CDroppedEIDReport report(doc);
    try {
        for (CRefPtr<CSheep>& sheep : pasted) {
            if (!keepOdd && BreedRefusesTattoo(&doc, sheep->GetTattoo())) continue;
            // A refused animal stays ours and goes with the reference.
            if (doc.AddSheep(sheep.Get(), false) >= 0) {
                // Only after a successful add is the reference detached, leaving the animal to the
                // document.
                sheep.Detach();
                ++added;
            }
        }
    } catch (...) {
        // The views must still learn of what was added before the failure.
        if (added > 0) doc.UpdateAllViews(nullptr, HINT_SHEEP_SET);
        throw;
    }
    // A read failure is rethrown only after the adds, so the animals added before the damage stay
    // and the views learn of them first.
    if (damage) {
        if (added > 0) doc.UpdateAllViews(nullptr, HINT_SHEEP_SET);
        std::rethrow_exception(damage);
    }
    // On a clean read the views are told even when nothing was added.
    doc.UpdateAllViews(nullptr, HINT_SHEEP_SET);
    return added;
}

int PasteAddressBlock(CSheepDoc& doc, std::span<const uint8_t> block) {
    // Nothing here catches a read failure, so a damaged block throws with the addresses filed
    // before it left in place, and no view is told from this function.
    CArchive ar(block);
    WString description;
    uint32_t count = 0;
    ar >> description >> count;
    int filed = 0;
    for (uint32_t i = 0; i < count; ++i) {
        CRefPtr<CAddress> address = ar.ReadObjectAs<CAddress>();
        // An entry that reads as null is skipped and not counted.
        if (!address) continue;
        // The name is taken before the move, since the address is no longer reachable through this
        // reference after it.
        const WString name = address->GetDisplayName();
        if (doc.ReplaceAddress(name, std::move(address))) ++filed;
    }
    return filed;
}

/*
 * Runs one reader transfer on a worker thread and gathers the upload's animals on the
 * user-interface thread. Start resets the shared atomic results and launches Run, which picks the
 * exchange by mode, sends its reports through the caller's callback and clears m_running under
 * m_lock last. Wait serves the caller's queue between short waits until then, and joins.
 * CollectUploadItems walks the source window with WM_EIDSOURCE and keeps the animals a lookup such
 * as CDocumentTattoos::Find finds; UnsendableTattooMessage checks such a list for tattoos the
 * record cannot carry.
 */
#include "wyndrace/transfer.h"

#include <chrono>

#include "abi/dual_slots.h"
#include "platform/automation/slot_call.h"
#include "platform/automation/variant.h"
#include "platform/strings.h"

// Stopping before waiting keeps the destructor from sitting through a whole transfer; Wait joins,
// since destroying a joinable std::thread ends the program.
CTransferWorker::~CTransferWorker() {
    RequestStop();
    Wait();
}

void CTransferWorker::Start(CTransferContext context, Report report) {
    // The old thread is joined first, because assigning to a joinable std::thread ends the
    // program. The results are reset and m_running is set before the new thread exists, so readers
    // never see the last transfer's values and IsRunning is true at once.
    Wait();
    m_stop = false;
    m_count = 0;
    m_success = false;
    m_erase = EraseResult::NotAsked;
    m_wrongEcho = false;
    m_running = true;
    m_thread = std::thread(&CTransferWorker::Run, this, std::move(context), std::move(report));
}

void CTransferWorker::RequestStop() {
    m_stop = true;
}

void CTransferWorker::Wait(const std::function<void()>& serve) {
    if (!m_thread.joinable()) return;
    // Each look serves the caller's queue, then waits up to 5 ms on m_ended. Run clears m_running
    // under m_lock before notifying, so the end is never missed between the check and the wait.
    WaitServing([this] { return !m_running.load(); },
                [&] {
                    if (serve) serve();
                    std::unique_lock lock(m_lock);
                    m_ended.wait_for(lock, std::chrono::milliseconds(5), [this] { return !m_running.load(); });
                });
    m_thread.join();
}

void CTransferWorker::Run(CTransferContext context, Report report) {
    const StopCheck stop = [this] { return m_stop.load(); };
    bool stopped = false;
    uint32_t code = EID_OK;
    if (context.mode == EID_TRANSFER_UPLOAD) {
        size_t at = 0;
        // Hands out context.items in order; context lives in Run's frame for the whole exchange.
        const EquivalenceSource next = [&](CEquivalenceItem& item) {
            if (at >= context.items.size()) return false;
            item = context.items[at++];
            return true;
        };
        const UploadProgress progress = [&](const CEquivalenceItem& item) {
            if (m_stop) return true;
            report({TRANSFER_SHEEP_SENT, 0, item.tattoo});
            return false;
        };
        int sent = 0;
        code = UploadEquivalenceTable(context.port, context.config, next, &sent, progress, &stopped);
        m_count = sent;
    } else if (context.mode == EID_TRANSFER_ERASE) {
        m_erase = EraseControlTable(context.port, context.config);
    } else {
        const RecordSink sink = [&](const WString& record) {
            // The count includes the closing OK record, so a download that brings only that record
            // counts 1.
            ++m_count;
            report({TRANSFER_RECEIVED, 0, record});
        };
        bool wrongEcho = false;
        if (context.mode == EID_TRANSFER_EQUIVALENCE) {
            code = DownloadEquivalenceTable(context.port, context.config, sink, stop, &stopped, &wrongEcho);
        } else {
            EraseResult erase = EraseResult::NotAsked;
            code = DownloadControlTable(context.port, context.config, context.erase, sink, stop, &erase,
                                        &stopped, &wrongEcho);
            m_erase = erase;
        }
        m_wrongEcho = wrongEcho;
    }
    // A stop gives EID_OK with stopped set, which is reported as unsuccessful. The erase mode sets
    // neither code nor stopped, so it always reports success, and m_erase carries what happened.
    // The results are stored before report runs, so the page can read them in its handler.
    m_success = code == EID_OK && !stopped;
    if (code == EID_OK)
        report({m_success ? TRANSFER_SUCCEEDED : TRANSFER_UNSUCCESSFUL, 0, {}});
    else
        report({TRANSFER_FAILED, code, {}});
    {
        // This comes after the last report, so once Wait returns, no report is still to come from
        // this thread.
        std::lock_guard lock(m_lock);
        m_running = false;
    }
    m_ended.notify_all();
}

// done is checked first, so a wait that is already over returns without serving; with no serve,
// the loop sleeps 2 ms between looks.
void WaitServing(const std::function<bool()>& done, const std::function<void()>& serve) {
    while (!done()) {
        if (serve)
            serve();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

namespace {

constexpr unsigned IDS_TATTOO_UNSENDABLE = 2100;
constexpr unsigned IDS_TATTOO_OUTSIDE_CODE_PAGE = 2104;
// A longer list is cut, with the number left out.
constexpr size_t kNamedTattoos = 20;

}  // namespace

// Animals without an EID are passed over, since they are not sent. The first tattoo with ']' or
// '|' ends the check and is named alone. Otherwise every tattoo that FitsAnsi refuses is
// collected, and past 20 the rest are only counted: 23 of them give 20 names and " and 3 more".
WString UnsendableTattooMessage(const std::vector<CEquivalenceItem>& items) {
    std::vector<const WString*> unshowable;
    for (const CEquivalenceItem& item : items) {
        if (item.eid == 0) continue;
        if (item.tattoo.find_first_of(u"]|") != WString::npos)
            return FormatCvlString(IDS_TATTOO_UNSENDABLE, {item.tattoo}, CvlStringTable::Wyndrace);
        if (!FitsAnsi(item.tattoo)) unshowable.push_back(&item.tattoo);
    }
    if (unshowable.empty()) return {};
    WString names;
    for (size_t i = 0; i < unshowable.size() && i < kNamedTattoos; ++i) {
        if (i > 0) names += u", ";
        names += *unshowable[i];
    }
    if (unshowable.size() > kNamedTattoos) names += FormatW(" and %zu more", unshowable.size() - kNamedTattoos);
    return FormatCvlString(IDS_TATTOO_OUTSIDE_CODE_PAGE, {names}, CvlStringTable::Wyndrace);
}

namespace {

// With no send callback the answer is 0, which CollectUploadItems takes as the end and
// CountSourceItems as no animals.
intptr_t SendSource(const EIDSourceWindow& source, uint32_t operation, EIDSourceItem& item) {
    return source.send ? source.send(source.context, WM_EIDSOURCE, operation, reinterpret_cast<intptr_t>(&item)) : 0;
}

}  // namespace

int CountSourceItems(const EIDSourceWindow& source, int32_t universe) {
    EIDSourceItem item{};
    item.universe = universe;
    item.index = -1;
    return int(SendSource(source, EIDSOURCE_COUNT, item));
}

std::vector<CEquivalenceItem> CollectUploadItems(const EIDSourceWindow& source, int32_t universe,
                                                 const TattooLookup& lookup) {
    std::vector<CEquivalenceItem> items;
    EIDSourceItem item{};
    item.universe = universe;
    item.index = -1;
    SendSource(source, EIDSOURCE_BEGIN, item);
    for (;;) {
        // Cleared so that a NEXT that writes nothing gives an empty tattoo rather than the last
        // one; the length stops at the array's end even without a terminator.
        item.text[0] = 0;
        if (!SendSource(source, EIDSOURCE_NEXT, item)) break;
        size_t length = 0;
        while (length < std::size(item.text) && item.text[length]) ++length;
        CEquivalenceItem found;
        found.tattoo.assign(item.text, length);
        // An empty lookup keeps nothing. An animal the lookup finds is kept even with EID 0, which
        // is what Find gives for a sheep whose number cannot be read.
        if (lookup && lookup(found.tattoo, found.eid)) items.push_back(std::move(found));
    }
    SendSource(source, EIDSOURCE_END, item);
    return items;
}

CDocumentTattoos::CDocumentTattoos(IDocument* doc) {
    // With no document, or a failed call, m_records stays null and every Find gives false.
    if (doc && FAILED(CallSlot(doc, dual_slots::document::kGetRecords, &m_records))) m_records = nullptr;
}

CDocumentTattoos::~CDocumentTattoos() {
    if (m_records) CallSlot<ULONG>(m_records, dual_slots::kRelease);
}

bool CDocumentTattoos::Find(const WString& tattoo, uint64_t& eid) const {
    eid = 0;
    if (!m_records) return false;
    VARIANT key;
    VariantInit(&key);
    key.vt = VT_BSTR;
    key.bstrVal = SysAllocStringW(tattoo);
    void* sheep = nullptr;
    const HRESULT hr = CallSlot(m_records, dual_slots::records::kItem, key, &sheep);
    VariantClear(&key);
    // No sheep gives false; a sheep whose number cannot be read still gives true, with eid 0.
    if (FAILED(hr) || !sheep) return false;
    ULONGLONG number = 0;
    if (SUCCEEDED(CallSlot(sheep, dual_slots::sheep::kGetElectronicIDNumber, &number))) eid = number;
    CallSlot<ULONG>(sheep, dual_slots::kRelease);
    return true;
}

/*
 * Runs picture decodes on one worker thread, started by the first Decode. Decode and Cancel drop
 * the waiting request under the mutex and, while m_running is set, kill the live decoder through
 * the shared m_cancel. Run takes one request at a time and decodes it outside the lock. It then
 * hands every result not Cancelled to m_done, and ends once the destructor sets m_stop.
 */
#include "platform/picture_worker.h"

#include <utility>

CPictureDecodeWorker::CPictureDecodeWorker(Done done, CNoPictureFiles* noPicture)
    : m_done(std::move(done)), m_noPicture(noPicture) {}

CPictureDecodeWorker::~CPictureDecodeWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        // Killing the running decoder lets the join below wait only for it to die, not for the
        // whole decode.
        CancelLocked();
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

uint64_t CPictureDecodeWorker::Decode(const std::string& path, uint32_t maxWidth, uint32_t maxHeight) {
    uint64_t ticket;
    {
        std::lock_guard lock(m_mutex);
        CancelLocked();
        // Pre-increment from 0, so the first ticket is 1.
        ticket = ++m_lastTicket;
        m_waiting = Request{ticket, path, maxWidth, maxHeight};
        if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_all();
    return ticket;
}

void CPictureDecodeWorker::Cancel() {
    std::lock_guard lock(m_mutex);
    CancelLocked();
}

void CPictureDecodeWorker::CancelLocked() {
    m_waiting.reset();
    if (m_running) m_cancel.Cancel();
}

void CPictureDecodeWorker::Run() {
    for (;;) {
        Request request;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_waiting; });
            if (m_stop) return;
            request = std::move(*m_waiting);
            m_waiting.reset();
            m_running = true;
            // Clears the cancel aimed at the previous decode, so this one is not ended at once.
            m_cancel.Reset();
        }
        PictureDecodeOptions options;
        options.maxWidth = request.maxWidth;
        options.maxHeight = request.maxHeight;
        options.cancel = &m_cancel;
        options.noPicture = m_noPicture;
        DecodedPicture picture;
        const PictureDecodeResult result = DecodePictureFile(request.path, picture, options);
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
            // Once the owner is going, nobody takes the result.
            if (m_stop) return;
        }
        if (result != PictureDecodeResult::Cancelled) m_done(request.ticket, result, std::move(picture));
    }
}

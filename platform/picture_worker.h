// Picture files decoded on a thread of their own, so that whoever shows them goes on meanwhile. One
// decode at a time: a new request ends the one under way, whose picture is no longer wanted.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/picture_file.h"

class CPictureDecodeWorker {
public:
    // Runs on the worker's thread for each decode not ended by a cancel; it only hands the result on
    // (to the UI thread, say) and calls nothing of the worker. A decode cancelled as it ended may
    // still report: the receiver keeps only the ticket it waits for.
    using Done = std::function<void(uint64_t ticket, PictureDecodeResult result, DecodedPicture picture)>;

    explicit CPictureDecodeWorker(Done done, CNoPictureFiles* noPicture = nullptr);
    // Ends the decode under way (its decoder program is killed) and waits for the thread.
    ~CPictureDecodeWorker();
    CPictureDecodeWorker(const CPictureDecodeWorker&) = delete;
    CPictureDecodeWorker& operator=(const CPictureDecodeWorker&) = delete;

    // Decodes the file's top-left corner of at most that size, in place of whatever runs or waits.
    // The decode's ticket, never 0.
    uint64_t Decode(const std::string& path, uint32_t maxWidth, uint32_t maxHeight);
    // Ends what runs or waits.
    void Cancel();

private:
    struct Request {
        uint64_t ticket = 0;
        std::string path;
        uint32_t maxWidth = 0;
        uint32_t maxHeight = 0;
    };
    void Run();
    void CancelLocked();

    const Done m_done;
    CNoPictureFiles* const m_noPicture;
    CPictureDecodeCancel m_cancel;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Request> m_waiting;
    bool m_running = false;
    bool m_stop = false;
    uint64_t m_lastTicket = 0;
    std::thread m_thread;  // from the first request on
};

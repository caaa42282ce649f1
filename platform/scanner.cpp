/*
 * Drives scanners through the SANE library, whose initialisation is counted across users under one
 * global mutex so that sane_init runs for the first user and sane_exit for the last.
 * CScanDeviceList collects the device list on a thread of its own: a refresh asked for during a
 * run makes that run go once more, and a listener is told after each run. CScanDevice holds one
 * open handle (Open first, Close last) and offers a few standard options. Scan runs a watchdog
 * thread beside ScanFrames, which turns each frame into rows of 8-bit RGB; a call that takes
 * longer than the answer limit makes the watchdog give up and end the read.
 */
#include "platform/scanner.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cerrno>
#include <chrono>
#include <cstring>

// A backend whose reader is a thread asks for asynchronous cancellation, and its sane_cancel (or
// the read that brings a pass's last bytes) cancels the reader wherever it is: one caught inside
// malloc, free or a message lookup of the C library takes that lock with it, and the program
// freezes at its next use, often only at its exit. Such a request is made deferred here (the
// program exports this, so backends loaded at run time find it first): a reader is then ended at
// its next read, write or sleep, or runs to its end, and the backend's join waits for it.
extern "C" int pthread_setcanceltype(int type, int* oldtype) {
    using SetCancelType = int (*)(int, int*);
    // Resolved once: RTLD_NEXT finds the definition that comes after this one in lookup order,
    // which is the C library's.
    static const auto next = reinterpret_cast<SetCancelType>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    // Without it nothing is changed and the caller gets ENOSYS.
    if (!next) return ENOSYS;
    // Only the asynchronous type is rewritten; `oldtype` is filled by the real call, so it reports
    // the type actually in force.
    return next(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldtype);
}

namespace {

// SANE's calls are not safe from several threads at once, except reading and cancelling a device;
// one lock orders the rest, and counts the users of the library between sane_init and sane_exit.
std::mutex g_saneMutex;
// Guarded by g_saneMutex; each AcquireSane that returned true adds one.
int g_saneUsers = 0;

// A failed sane_init leaves the count at zero, so the next caller tries again; every true result
// must be paired with one ReleaseSane.
bool AcquireSane() {
    std::lock_guard lock(g_saneMutex);
    if (g_saneUsers == 0) {
        SANE_Int version = 0;
        if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return false;
    }
    ++g_saneUsers;
    return true;
}

void ReleaseSane() {
    std::lock_guard lock(g_saneMutex);
    // An unpaired release cannot push the count below zero; the last one shuts the library down.
    if (g_saneUsers > 0 && --g_saneUsers == 0) sane_exit();
}

// Descriptor strings may be null; they become empty.
std::string Text(SANE_String_Const text) {
    return text ? std::string(text) : std::string();
}

// The only option names GetUserOptions offers: scan mode, resolution and the two corners of the
// scan area.
bool IsUserOption(const char* name) {
    for (const char* wanted : {SANE_NAME_SCAN_MODE, SANE_NAME_SCAN_RESOLUTION, SANE_NAME_SCAN_TL_X,
                               SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y})
        if (std::strcmp(name, wanted) == 0) return true;
    return false;
}

double FromWord(SANE_Word word, bool fixed) {
    // Fixed-point words are converted by SANE_UNFIX; integer words are taken as they are.
    return fixed ? SANE_UNFIX(word) : double(word);
}

SANE_Word ToWord(double value, bool fixed) {
    // Integers round half away from zero: 2.5 gives 3, -2.5 gives -3, 2.4 gives 2.
    return fixed ? SANE_FIX(value) : SANE_Word(value < 0 ? value - 0.5 : value + 0.5);
}

// A picture larger than this is refused rather than allocated (about 40000 x 40000 pixels).
constexpr uint64_t kMaxPixels = 1600000000ull;

// One sample of a line (the channel-th of the pixel for interleaved data) as 8 bits.
uint8_t Sample(const uint8_t* line, int depth, int index) {
    // Depth 1 counts bits from the high bit, so index 10 is byte 1, mask 0x20. Depth 16 keeps the
    // top byte of the sample in host order: 0xABCD gives 0xAB.
    switch (depth) {
        case 1:
            // Set bits are black.
            return (line[index / 8] & (0x80 >> (index % 8))) ? 0 : 255;
        case 16: {
            uint16_t v;
            std::memcpy(&v, line + 2 * index, 2);
            return uint8_t(v >> 8);
        }
        default:
            // Depth 8; ScanFrames refuses every other depth before any sample is taken.
            return line[index];
    }
}

}  // namespace

// "vendor model (name)", either part left out when empty; with neither, the device name alone.
std::string ScanDeviceInfo::Label() const {
    std::string label = vendor;
    if (!model.empty()) label += (label.empty() ? "" : " ") + model;
    return label.empty() ? name : label + " (" + name + ")";
}

// ---- the device list -------------------------------------------------------------------------

CScanDeviceList& CScanDeviceList::Get() {
    // Never destroyed: a count left running at exit must still find it.
    static CScanDeviceList* list = new CScanDeviceList;
    return *list;
}

// A run under way only gets marked to go again. Otherwise the finished thread is joined first,
// since assigning over a joinable std::thread ends the program.
void CScanDeviceList::Refresh() {
    std::lock_guard lock(m_mutex);
    if (m_bRunning) {
        m_bAgain = true;
        return;
    }
    if (m_thread.joinable()) m_thread.join();
    m_bRunning = true;
    m_thread = std::thread([this] { Run(); });
}

// Each pass queries SANE, publishes the list and count under m_mutex, calls the listener outside
// it (so the listener may call Devices), and stops or loops depending on m_bAgain.
void CScanDeviceList::Run() {
    for (;;) {
        std::vector<ScanDeviceInfo> found;
        // When SANE cannot be initialised, an empty list is published.
        if (AcquireSane()) {
            {
                std::lock_guard lock(g_saneMutex);
                const SANE_Device** devices = nullptr;
                if (sane_get_devices(&devices, SANE_TRUE) == SANE_STATUS_GOOD && devices) {
                    for (const SANE_Device** d = devices; *d; ++d)
                        found.push_back({Text((*d)->name), Text((*d)->vendor), Text((*d)->model), Text((*d)->type)});
                }
            }
            ReleaseSane();
        }
        std::function<void()> listener;
        {
            std::lock_guard lock(m_mutex);
            m_devices = std::move(found);
            m_count.store(int(m_devices.size()));
            // Copied so the call below runs without the lock and a concurrent SetListener cannot
            // change it half-way.
            listener = m_listener;
        }
        if (listener) listener();
        std::lock_guard lock(m_mutex);
        // m_bAgain is tested and m_bRunning cleared under the same lock Refresh takes, so a
        // refresh asked for now is either seen here or starts a new thread.
        if (!m_bAgain) {
            m_bRunning = false;
            m_idle.notify_all();
            return;
        }
        m_bAgain = false;
    }
}

std::vector<ScanDeviceInfo> CScanDeviceList::Devices() const {
    std::lock_guard lock(m_mutex);
    return m_devices;
}

// True when no run is under way within the time given.
bool CScanDeviceList::WaitIdle(int milliseconds) {
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !m_bRunning; });
}

void CScanDeviceList::SetListener(std::function<void()> listener) {
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

// Stops further passes and drops the listener; a pass that has already copied the listener still
// calls that copy.
void CScanDeviceList::Shutdown(int milliseconds) {
    const bool idle = WaitIdle(milliseconds);
    std::lock_guard lock(m_mutex);
    m_bAgain = false;
    m_listener = nullptr;
    if (!m_thread.joinable()) return;
    // Joined only when the run finished in time.
    if (idle)
        m_thread.join();
    else
        m_thread.detach();  // a backend that hangs must not hold the program open
}

// ---- one device ------------------------------------------------------------------------------

namespace {
// Copied into each device when it is constructed, so a change applies only to devices made
// afterwards.
std::atomic<std::chrono::milliseconds::rep> g_answerLimit{60000};
}

// Returns the previous limit.
std::chrono::milliseconds CScanDevice::SetDefaultAnswerLimit(std::chrono::milliseconds limit) {
    return std::chrono::milliseconds(g_answerLimit.exchange(limit.count()));
}

CScanDevice::CScanDevice() : m_answerLimit(g_answerLimit.load()) {}

CScanDevice::~CScanDevice() {
    Close();
}

// Any handle already open is closed first. Each success holds one SANE user until Close; a good
// status with a null handle is reported as SCAN_IO_ERROR.
int CScanDevice::Open(const std::string& name) {
    Close();
    m_bCancel = false;
    if (!AcquireSane()) return SCAN_IO_ERROR;
    SANE_Handle handle = nullptr;
    SANE_Status status;
    {
        std::lock_guard lock(g_saneMutex);
        status = sane_open(name.c_str(), &handle);
    }
    if (status != SANE_STATUS_GOOD || !handle) {
        ReleaseSane();
        return status == SANE_STATUS_GOOD ? SCAN_IO_ERROR : int(status);
    }
    // Published under m_cancelMutex, which the watchdog holds while it reads the handle.
    std::lock_guard lock(m_cancelMutex);
    m_handle = handle;
    return SCAN_GOOD;
}

// Holding m_cancelMutex keeps the watchdog from cancelling a handle while it is being closed.
void CScanDevice::Close() {
    std::lock_guard cancel(m_cancelMutex);
    if (!m_handle) return;
    {
        std::lock_guard lock(g_saneMutex);
        sane_cancel(m_handle);
        sane_close(m_handle);
    }
    m_handle = nullptr;
    ReleaseSane();
}

// Option 0 holds the option count, so the search starts at 1; -1 when the count cannot be read or
// no name matches. It takes g_saneMutex itself, so a caller must not already hold it.
int CScanDevice::FindOption(const std::string& name) {
    std::lock_guard lock(g_saneMutex);
    SANE_Int count = 0;
    if (sane_control_option(m_handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return -1;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(m_handle, i);
        if (d && d->name && name == d->name) return i;
    }
    return -1;
}

// Keeps only active, settable options among the six names: string lists as Choice, and single-word
// integers or fixed values with a range or word list. Any other option, or one whose value cannot
// be read, is skipped.
std::vector<ScanOption> CScanDevice::GetUserOptions() {
    std::vector<ScanOption> options;
    if (!m_handle) return options;
    std::lock_guard lock(g_saneMutex);
    SANE_Int count = 0;
    if (sane_control_option(m_handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return options;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(m_handle, i);
        if (!d || !d->name || !IsUserOption(d->name)) continue;
        if (!SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap) || d->size <= 0) continue;
        ScanOption option;
        option.name = d->name;
        option.title = Text(d->title);
        if (d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
            option.kind = ScanOption::Choice;
            for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s) option.choices.push_back(*s);
            // One byte more than the option's size, so the text stays terminated even when the
            // backend fills every byte.
            std::vector<char> value(size_t(d->size) + 1, '\0');
            if (sane_control_option(m_handle, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
                continue;
            option.text = value.data();
        } else if ((d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) && d->size == sizeof(SANE_Word)) {
            option.fixed = d->type == SANE_TYPE_FIXED;
            if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
                option.kind = ScanOption::Range;
                option.minimum = FromWord(d->constraint.range->min, option.fixed);
                option.maximum = FromWord(d->constraint.range->max, option.fixed);
                option.quant = FromWord(d->constraint.range->quant, option.fixed);
            } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
                option.kind = ScanOption::Numbers;
                // Element 0 of a word list is its length; the values follow.
                for (SANE_Int n = 1; n <= d->constraint.word_list[0]; ++n)
                    option.numbers.push_back(FromWord(d->constraint.word_list[n], option.fixed));
            } else {
                continue;
            }
            SANE_Word word = 0;
            if (sane_control_option(m_handle, i, SANE_ACTION_GET_VALUE, &word, nullptr) != SANE_STATUS_GOOD)
                continue;
            option.value = FromWord(word, option.fixed);
        } else {
            continue;
        }
        options.push_back(std::move(option));
    }
    return options;
}

// `text` is used for string options and `value` for numeric and boolean ones; the SANE status is
// returned and the info flags are ignored.
int CScanDevice::SetOption(const std::string& name, const std::string& text, double value) {
    if (!m_handle) return SCAN_INVAL;
    const int index = FindOption(name);
    if (index < 0) return SCAN_UNSUPPORTED;
    std::lock_guard lock(g_saneMutex);
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(m_handle, index);
    if (!d) return SCAN_INVAL;
    SANE_Int info = 0;
    SANE_Status status;
    if (d->type == SANE_TYPE_STRING) {
        // The buffer has at least the option's size, since the backend reads that many bytes. Text
        // that leaves no room for its terminator is refused: a size of 8 takes 7 characters.
        std::vector<char> buffer(std::max<size_t>(size_t(d->size), text.size() + 1), '\0');
        if (text.size() + 1 > size_t(d->size)) return SCAN_INVAL;
        std::memcpy(buffer.data(), text.data(), text.size());
        status = sane_control_option(m_handle, index, SANE_ACTION_SET_VALUE, buffer.data(), &info);
    } else if (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED || d->type == SANE_TYPE_BOOL) {
        // Any nonzero value sets a boolean.
        SANE_Word word = d->type == SANE_TYPE_BOOL ? (value != 0 ? SANE_TRUE : SANE_FALSE)
                                                   : ToWord(value, d->type == SANE_TYPE_FIXED);
        status = sane_control_option(m_handle, index, SANE_ACTION_SET_VALUE, &word, &info);
    } else {
        return SCAN_UNSUPPORTED;
    }
    return int(status);
}

void CScanDevice::Cancel() {
    // Seen when the read under way returns. Cancelling the device from this thread would race its
    // start, and a backend that closes its descriptors then lets the read go on over one that
    // another thread has opened since.
    m_bCancel = true;
}

// Reading is marked only when neither Cancel nor the watchdog has stopped the scan. Under
// m_cancelMutex the watchdog sees it either before, and leaves the call alone, or after, and
// cancels the read.
bool CScanDevice::StartReading() {
    std::lock_guard lock(m_cancelMutex);
    m_bReading = !m_bCancel && !m_bGaveUp;
    return m_bReading;
}

void CScanDevice::StopReading() {
    std::lock_guard lock(m_cancelMutex);
    m_bReading = false;
}

// Records when the call began and wakes the watchdog so it waits for the new deadline.
void CScanDevice::BeginCall() {
    {
        std::lock_guard lock(m_watchMutex);
        m_bInCall = true;
        m_callSince = std::chrono::steady_clock::now();
    }
    m_watchWake.notify_all();
}

void CScanDevice::EndCall() {
    std::lock_guard lock(m_watchMutex);
    m_bInCall = false;
}

// How long the call under way has taken; zero between calls.
std::chrono::milliseconds CScanDevice::Waiting() const {
    std::lock_guard lock(m_watchMutex);
    if (!m_bInCall) return std::chrono::milliseconds(0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_callSince);
}

// Sleeps while no call is made or after giving up; otherwise waits for the deadline. After each
// wake it checks again, because a new call may have moved m_callSince. It gives up at most once
// per scan.
void CScanDevice::Watch() {
    std::unique_lock lock(m_watchMutex);
    while (!m_bWatchEnd) {
        if (!m_bInCall || m_bGaveUp) {
            m_watchWake.wait(lock);
            continue;
        }
        const auto due = m_callSince + m_answerLimit;
        if (std::chrono::steady_clock::now() < due) {
            m_watchWake.wait_until(lock, due);
            continue;
        }
        m_bGaveUp = true;
        // Released first so that the scanning thread's BeginCall and EndCall are not blocked while
        // the cancel runs.
        lock.unlock();
        {
            // A read is ended by cancelling the device; a call of another kind is waited out (the
            // scan then stops at once).
            std::lock_guard cancel(m_cancelMutex);
            // Made without g_saneMutex: cancelling may run beside a read.
            if (m_handle && m_bReading) sane_cancel(m_handle);
        }
        lock.lock();
    }
}

// The final cancel is timed like any other call, but after StopReading the watchdog only gives up
// on it. A watchdog that gave up turns any result into SCAN_IO_ERROR; Cancel turns a failure into
// SCAN_CANCELLED; a scan that finished despite Cancel stays good; a failed scan leaves an empty
// picture.
int CScanDevice::Scan(ScannedPicture& picture, const std::function<void(int percent)>& progress) {
    picture = {};
    if (!m_handle) return SCAN_INVAL;
    m_bGaveUp = false;
    {
        std::lock_guard lock(m_watchMutex);
        m_bWatchEnd = false;
        m_bInCall = false;
    }
    std::thread watch([this] { Watch(); });
    int status = ScanFrames(picture, progress);
    StopReading();
    {
        // However the scan ended, the device goes back to rest: its reader is ended and reaped here,
        // not left to outlive the transfer.
        BeginCall();
        std::lock_guard lock(g_saneMutex);
        sane_cancel(m_handle);
    }
    EndCall();
    {
        std::lock_guard lock(m_watchMutex);
        m_bWatchEnd = true;
    }
    m_watchWake.notify_all();
    watch.join();
    // Read after the join, so the watchdog no longer changes it.
    if (m_bGaveUp) status = SCAN_IO_ERROR;
    else if (m_bCancel && status != SCAN_GOOD) status = SCAN_CANCELLED;
    if (status != SCAN_GOOD) picture = {};
    return status;
}

// For each frame, sane_start and the parameters are checked, then reads are cut into whole lines,
// and each line becomes one RGB row. Three-pass scans refill rows from 0 on every frame, each pass
// writing one channel. New rows start white, so a channel no pass wrote stays 255.
int CScanDevice::ScanFrames(ScannedPicture& picture, const std::function<void(int percent)>& progress) {
    if (m_bCancel) return SCAN_CANCELLED;
    std::vector<uint8_t> line;
    for (int frame = 0;; ++frame) {
        SANE_Status status;
        SANE_Parameters params{};
        // Not reading while sane_start runs, so an overdue start is only waited out, not
        // cancelled.
        StopReading();
        {
            BeginCall();
            std::lock_guard lock(g_saneMutex);
            status = sane_start(m_handle);
            if (status == SANE_STATUS_GOOD) status = sane_get_parameters(m_handle, &params);
        }
        EndCall();
        // A Cancel or a timeout that came during the start turns into a cancelled scan here.
        if (status == SANE_STATUS_GOOD && !StartReading()) status = SANE_STATUS_CANCELLED;
        if (status != SANE_STATUS_GOOD) return int(status);
        const bool single = params.format == SANE_FRAME_GRAY || params.format == SANE_FRAME_RGB;
        if (params.pixels_per_line <= 0 || params.bytes_per_line <= 0 ||
            (params.depth != 1 && params.depth != 8 && params.depth != 16) ||
            (!single && params.format != SANE_FRAME_RED && params.format != SANE_FRAME_GREEN &&
             params.format != SANE_FRAME_BLUE))
            return SCAN_UNSUPPORTED;
        const int channels = params.format == SANE_FRAME_RGB ? 3 : 1;
        // The bytes one line needs: 100 RGB pixels at depth 8 need 300, and 10 gray pixels at
        // depth 1 need (10 + 7) / 8 = 2. Padding beyond that is ignored.
        const uint64_t needed = (uint64_t(params.pixels_per_line) * uint64_t(channels) * uint64_t(params.depth) + 7) / 8;
        if (uint64_t(params.bytes_per_line) < needed) return SCAN_UNSUPPORTED;
        if (frame == 0) {
            picture.width = params.pixels_per_line;
        } else if (picture.width != params.pixels_per_line) {
            return SCAN_UNSUPPORTED;
        }
        // An unknown line count (zero or less) passes here and is checked row by row below.
        if (params.lines > 0 && uint64_t(params.lines) * uint64_t(params.pixels_per_line) > kMaxPixels)
            return SCAN_NO_MEM;
        const int frames = single ? 1 : 3;
        // Zero when the line count is unknown, and then no progress is reported.
        const uint64_t total = params.lines > 0 ? uint64_t(params.lines) * uint64_t(params.bytes_per_line) : 0;
        line.assign(size_t(params.bytes_per_line), 0);
        size_t filled = 0;
        int row = 0;
        uint64_t read = 0;
        int lastPercent = -1;
        std::vector<uint8_t> buffer(65536);
        for (;;) {
            SANE_Int length = 0;
            BeginCall();
            status = sane_read(m_handle, buffer.data(), SANE_Int(buffer.size()), &length);
            EndCall();
            // A Cancel or timeout that came during the read overrides its status, and the bytes it
            // brought are dropped.
            if (m_bCancel || m_bGaveUp) status = SANE_STATUS_CANCELLED;
            if (status == SANE_STATUS_EOF) break;
            if (status != SANE_STATUS_GOOD) {
                picture = {};
                return int(status);
            }
            read += uint64_t(length);
            for (SANE_Int i = 0; i < length;) {
                // Lines may span reads: only as much is copied as completes the current line.
                const size_t take = std::min(line.size() - filled, size_t(length - i));
                std::memcpy(line.data() + filled, buffer.data() + i, take);
                filled += int(take);
                i += SANE_Int(take);
                if (filled < line.size()) continue;
                filled = 0;
                // Lines beyond the announced count are read and discarded.
                if (params.lines > 0 && row >= params.lines) continue;  // more than announced
                if (row >= picture.height) {
                    // The picture grows one row at a time and is limited to kMaxPixels; in later
                    // passes the rows already exist and are only overwritten.
                    if (uint64_t(row + 1) * uint64_t(picture.width) > kMaxPixels) return SCAN_NO_MEM;
                    picture.height = row + 1;
                    picture.rgb.resize(size_t(picture.height) * size_t(picture.width) * 3, 255);
                }
                uint8_t* out = picture.rgb.data() + size_t(row) * size_t(picture.width) * 3;
                for (int x = 0; x < picture.width; ++x) {
                    if (params.format == SANE_FRAME_RGB) {
                        for (int c = 0; c < 3; ++c) out[3 * x + c] = Sample(line.data(), params.depth, 3 * x + c);
                    } else if (params.format == SANE_FRAME_GRAY) {
                        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = Sample(line.data(), params.depth, x);
                    } else {
                        const int c = params.format == SANE_FRAME_RED ? 0 : params.format == SANE_FRAME_GREEN ? 1 : 2;
                        out[3 * x + c] = Sample(line.data(), params.depth, x);
                    }
                }
                ++row;
            }
            if (progress && total > 0) {
                // Earlier passes count in full: in a three-pass scan, halfway through pass 1 gives
                // (100 + 50) / 3 = 50 percent.
                const int percent = int(std::min<uint64_t>(100, (uint64_t(frame) * 100 + read * 100 / total) / frames));
                if (percent != lastPercent) progress(lastPercent = percent);
            }
        }
        if (params.last_frame) break;
        // At most three frames: a third frame not marked last is refused.
        if (frame >= 2) return SCAN_UNSUPPORTED;
    }
    // A scan that produced no line at all is an I/O error.
    if (picture.height == 0) return SCAN_IO_ERROR;
    return SCAN_GOOD;
}

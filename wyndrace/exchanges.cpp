/*
 * Serial exchanges with the reader: a test, an upload of the equivalence table, downloads of the
 * equivalence or control table, and an erase of the control table. Each opens its own CReaderPort;
 * the upload and both downloads first run a test exchange and report any failure of it as
 * EID_PORT_NOT_FOUND, then open the port again. Both downloads share RunDownload, which sends the
 * command, checks its echo and reads 128-byte blocks until a read is silent, handing each cut
 * record to the sink. Messages go through a function pointer held atomically, writing to stderr
 * until another function is set.
 */
#include "wyndrace/exchanges.h"

#include <atomic>
#include <cstdio>

#include "platform/host.h"
#include "platform/strings.h"
#include "wyndrace/protocol.h"
#include "wyndrace/reader_port.h"

namespace {

constexpr unsigned IDS_DETECTED = 19;
constexpr unsigned IDS_NO_PORT = 20;
constexpr unsigned IDS_NO_RESPONSE = 21;
// The test reply is read in one read of at most 32 bytes; other reads take up to 128.
constexpr size_t kTestReplySize = 32;
constexpr size_t kBlockSize = 128;

// A yes/no question asked with no function set is answered No.
int DefaultMessage(const WString& text, unsigned type) {
    std::fprintf(stderr, "%s\n", WToUtf8(text).c_str());
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
}

// Loads and stores are atomic, so replacing the function and showing a message need no lock.
std::atomic<ReaderMessageFn> g_message{&DefaultMessage};

WString ReaderString(unsigned id, const std::vector<WString>& args) {
    return FormatCvlString(id, args, CvlStringTable::Wyndrace);
}

// "[CEE]" and "[CEW]": one command, one fixed reply.
uint32_t CommandWithReply(CReaderPort& port, const std::string& command, const std::string& expected) {
    uint32_t code = port.Write(command);
    if (code != EID_OK) return code;
    std::string reply;
    code = port.Read(reply, kBlockSize);
    if (code != EID_OK) return code;
    return reply == expected ? EID_OK : EID_NO_REPLY;
}

// The block loop shared by both downloads. `okSeen` tells whether any record was `okRecord`,
// `lastIsOk` whether the last one was.
struct DownloadOutcome {
    uint32_t code = EID_OK;
    bool stopped = false;
    bool okSeen = false;
    bool lastIsOk = false;
    bool wrongEcho = false;
};

// The echo is compared without the line end: for "[CSW]" five bytes are read, then blocks until a
// silent read.
DownloadOutcome RunDownload(CReaderPort& port, const std::string& command, const std::string& okRecord,
                            const RecordSink& sink, const StopCheck& stop) {
    DownloadOutcome outcome;
    outcome.code = port.Write(command + "\r\n");
    if (outcome.code != EID_OK) return outcome;
    std::string echo;
    outcome.code = port.Read(echo, command.size());
    if (outcome.code != EID_OK) return outcome;
    // An echo cut short is no answer of the reader's yet: one that hung up says so at the next read.
    if (echo.size() < command.size()) {
        std::string rest;
        // A silent second read is not an error here; the short echo then fails the comparison
        // below.
        const uint32_t code = port.Read(rest, command.size() - echo.size());
        if (code != EID_OK && code != EID_NO_REPLY) {
            outcome.code = code;
            return outcome;
        }
        echo += rest;
    }
    // A late or foreign echo would otherwise be taken for the start of the records.
    if (echo != command) {
        outcome.code = EID_NO_REPLY;
        outcome.wrongEcho = true;
        return outcome;
    }
    CRecordCutter cutter;
    std::vector<std::string> records;
    for (;;) {
        std::string block;
        uint32_t code = port.Read(block, kBlockSize);
        if (code == EID_NO_REPLY) break;  // the silent read ends the transfer
        if (code != EID_OK) {
            outcome.code = code;
            return outcome;
        }
        // Cleared each block, so the sink gets each record once.
        records.clear();
        cutter.Append(block, records);
        for (const std::string& record : records) {
            // For records "A", "[CSWOK]", "B", okSeen ends true and lastIsOk false.
            bool ok = record == okRecord;
            outcome.okSeen = outcome.okSeen || ok;
            outcome.lastIsOk = ok;
            if (sink) sink(AnsiToW(record));
        }
        // The stop check runs only after a whole block is handed on.
        if (stop && stop()) {
            outcome.stopped = true;
            return outcome;
        }
    }
    outcome.code = EID_OK;
    return outcome;
}

}  // namespace

// Leaves a null config null; otherwise sets 9600 baud and 8 data bits, where Parity 0 and StopBits
// 0 mean no parity and one stop bit in the DCB.
COMMCONFIG* EIDGetDefaultConfig(COMMCONFIG* config) {
    if (!config) return config;
    config->dcb.BaudRate = 9600;
    config->dcb.ByteSize = 8;
    config->dcb.Parity = 0;
    config->dcb.StopBits = 0;
    config->dcb.flags = (config->dcb.flags & ~uint32_t(0x6E)) | 0x3311u;
    return config;
}

std::string PortPath(const char16_t* port) {
    return port ? WToUtf8(port) : std::string();
}

// The port is closed before the identity is taken, and identity is written only on success.
uint32_t RunTestExchange(const std::string& port, const COMMCONFIG& config, std::string* identity) {
    CReaderPort serial;
    uint32_t code = serial.Open(port, config);
    std::string reply;
    if (code == EID_OK) code = serial.Write("[CSS]");
    if (code == EID_OK) code = serial.Read(reply, kTestReplySize);
    serial.Close();
    if (code == EID_OK && identity) *identity = TestReplyIdentity(reply);
    return code;
}

// With flags 0 nothing is shown; with flags set, success and the two known failures follow their
// flag bits, but any other error is shown whatever the flags.
bool TestDevice(uint32_t flags, const char16_t* port, const COMMCONFIG& config) {
    std::string identity;
    const uint32_t code = RunTestExchange(PortPath(port), config, &identity);
    if (flags == 0) return code == EID_OK;
    const WString portName = port ? WString(port) : WString();
    if (code == EID_OK) {
        if (flags & EIDTEST_SHOW_SUCCESS)
            ShowReaderMessage(ReaderString(IDS_DETECTED, {AnsiToW(identity)}), MB_ICONINFORMATION);
        return true;
    }
    if (code == EID_PORT_NOT_FOUND || code == EID_PATH_NOT_FOUND) {
        if (flags & EIDTEST_SHOW_FAILURE)
            ShowReaderMessage(ReaderString(IDS_NO_PORT, {portName}), MB_ICONEXCLAMATION);
    } else if (code == EID_NO_REPLY) {
        if (flags & EIDTEST_SHOW_FAILURE)
            ShowReaderMessage(ReaderString(IDS_NO_RESPONSE, {portName}), MB_ICONEXCLAMATION);
    } else {
        ShowSystemError(code);
    }
    return false;
}

// Items with EID 0 are neither sent nor counted but still reach progress; each sent record must
// echo back exactly, else EID_NO_REPLY.
uint32_t UploadEquivalenceTable(const std::string& port, const COMMCONFIG& config,
                                const EquivalenceSource& next, int* sent, const UploadProgress& progress,
                                bool* stopped) {
    if (sent) *sent = 0;
    if (stopped) *stopped = false;
    if (RunTestExchange(port, config) != EID_OK) return EID_PORT_NOT_FOUND;
    CReaderPort serial;
    uint32_t code = serial.Open(port, config);
    if (code != EID_OK) return code;
    code = CommandWithReply(serial, "[CEE]\r\n", "[CEE][CEEOK]\r\n\r\n");
    CEquivalenceItem item;
    // The loop also ends when next is empty or returns false; the code of the failing step is
    // returned.
    while (code == EID_OK && next && next(item)) {
        if (item.eid != 0) {
            const std::string record = FormatEquivalenceRecord(item.eid, item.tattoo);
            code = serial.Write(record);
            if (code != EID_OK) break;
            std::string echo;
            code = serial.Read(echo, record.size());
            if (code == EID_OK && echo != record) code = EID_NO_REPLY;
            if (code != EID_OK) break;
            if (sent) ++*sent;
        }
        if (progress && progress(item)) {
            if (stopped) *stopped = true;
            break;
        }
    }
    return code;
}

// Succeeds when "[CSEOK]" appeared anywhere among the records; a stop returns EID_OK with stopped
// set.
uint32_t DownloadEquivalenceTable(const std::string& port, const COMMCONFIG& config, const RecordSink& sink,
                                  const StopCheck& stop, bool* stopped, bool* wrongEcho) {
    if (stopped) *stopped = false;
    if (wrongEcho) *wrongEcho = false;
    if (RunTestExchange(port, config) != EID_OK) return EID_PORT_NOT_FOUND;
    CReaderPort serial;
    uint32_t code = serial.Open(port, config);
    if (code != EID_OK) return code;
    DownloadOutcome outcome = RunDownload(serial, "[CSE]", "[CSEOK]", sink, stop);
    if (stopped) *stopped = outcome.stopped;
    if (wrongEcho) *wrongEcho = outcome.wrongEcho;
    if (outcome.stopped) return EID_OK;
    if (outcome.code != EID_OK) return outcome.code;
    return outcome.okSeen ? EID_OK : EID_NO_REPLY;
}

uint32_t DownloadControlTable(const std::string& port, const COMMCONFIG& config, bool erase,
                              const RecordSink& sink, const StopCheck& stop, EraseResult* eraseResult,
                              bool* stopped, bool* wrongEcho) {
    if (eraseResult) *eraseResult = EraseResult::NotAsked;
    if (stopped) *stopped = false;
    if (wrongEcho) *wrongEcho = false;
    if (RunTestExchange(port, config) != EID_OK) return EID_PORT_NOT_FOUND;
    DownloadOutcome outcome;
    {
        CReaderPort serial;
        uint32_t code = serial.Open(port, config);
        if (code != EID_OK) return code;
        outcome = RunDownload(serial, "[CSW]", "[CSWOK]", sink, stop);
    }
    if (stopped) *stopped = outcome.stopped;
    if (wrongEcho) *wrongEcho = outcome.wrongEcho;
    if (outcome.stopped) return EID_OK;
    if (outcome.code != EID_OK) return outcome.code;
    // Unlike the equivalence download, the ok record must be the very last one.
    if (!outcome.lastIsOk) return EID_NO_REPLY;
    // Only a complete download may clear the reader: its readings exist nowhere else.
    if (erase) {
        const EraseResult result = EraseControlTable(port, config);
        if (eraseResult) *eraseResult = result;
    }
    return EID_OK;
}

// NotSent when the port cannot be opened or written; Unconfirmed when the reply is missing or
// differs.
EraseResult EraseControlTable(const std::string& port, const COMMCONFIG& config) {
    CReaderPort serial;
    if (serial.Open(port, config) != EID_OK || serial.Write("[CEW]\r\n") != EID_OK) return EraseResult::NotSent;
    std::string reply;
    return serial.Read(reply, kBlockSize) == EID_OK && reply == "[CEW][CEWOK]\r\n\r\n" ? EraseResult::Erased
                                                                                       : EraseResult::Unconfirmed;
}

void SetReaderMessageFunction(ReaderMessageFn fn) {
    // Null restores the stderr default, so the pointer is never null.
    g_message.store(fn ? fn : &DefaultMessage);
}

int ShowReaderMessage(const WString& text, unsigned type) {
    return g_message.load()(text, type);
}

void ShowSystemError(uint32_t code) {
    // The system's text for the code is shown as a warning.
    ShowReaderMessage(Utf8ToW(EIDSystemErrorText(code)), MB_ICONEXCLAMATION);
}

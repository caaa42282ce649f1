/*
 * Sends form posts with libcurl on one reused easy handle per connection object. Post either lets
 * curl follow redirects itself or runs PostOnce in a loop. The loop reads each Location, compares
 * its scheme, host and port with the first address, and re-sends the body only there, with one
 * deadline shared across hops. PostOnce resets the handle, sets certificate checks, time-outs and
 * callbacks, and maps curl's result to a reply. OnData enforces the size caps and OnProgress polls
 * the cancel flag, both through the shared Transfer record.
 */
#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

// Guards the test CA path, which may be set from one thread while others read it in PostOnce.
std::mutex g_caMutex;
std::string g_testCa;

void GlobalInit() {
    static std::once_flag once;
    // curl_global_init is not thread-safe, so it runs exactly once, on the first construction of a
    // connection.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    std::string* body;
    size_t limit;
    size_t errorLimit;
    CURL* curl;
    bool tooLarge = false;
    bool cutShort = false;
    const std::atomic<bool>* cancel;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Returning fewer bytes than offered makes curl end the transfer with CURLE_WRITE_ERROR;
    // tooLarge tells PostOnce why.
    if (transfer->body->size() + bytes > transfer->limit) {
        transfer->tooLarge = true;
        return 0;
    }
    // An error page is shown at most as an excerpt: the rest is never fetched.
    if (transfer->body->size() + bytes > transfer->errorLimit) {
        long status = 0;
        curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 400) {
            // Only the part up to errorLimit is kept. With a limit of 65536, 60000 bytes held and
            // a 16384-byte chunk, 5536 bytes are appended. The min keeps the count from wrapping
            // when the body is already past the limit.
            transfer->body->append(data, transfer->errorLimit - std::min(transfer->errorLimit, transfer->body->size()));
            transfer->cutShort = true;
            return 0;
        }
    }
    transfer->body->append(data, bytes);
    return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    // A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which PostOnce reports
    // as Cancelled.
    return transfer->cancel && transfer->cancel->load() ? 1 : 0;
}

struct Url {
    CURLU* handle = curl_url();
    ~Url() { curl_url_cleanup(handle); }
};

struct UrlParts {
    std::string scheme, host, port;  // empty scheme: not a well-formed http(s) address with a host
};

UrlParts PartsOf(const std::string& url) {
    Url parsed;
    UrlParts parts;
    if (!parsed.handle || curl_url_set(parsed.handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return parts;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(parsed.handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed.handle, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host &&
        curl_url_get(parsed.handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        const std::string s = scheme;
        if (s == "http" || s == "https") parts = {s, host, port ? port : ""};
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    return parts;
}

// The scheme ("http" or "https") of a well-formed address with a host, else empty.
std::string SchemeOf(const std::string& url) {
    return PartsOf(url).scheme;
}

}  // namespace

bool IsHttpUrl(const std::string& url) {
    return !SchemeOf(url).empty();
}

bool IsHttpsUrl(const std::string& url) {
    return SchemeOf(url) == "https";
}

CHttpConnection::CHttpConnection() {
    GlobalInit();
    m_pCurl = curl_easy_init();
}

CHttpConnection::~CHttpConnection() {
    if (m_pCurl) curl_easy_cleanup(static_cast<CURL*>(m_pCurl));
}

void CHttpConnection::SetTestCertificateAuthority(const std::string& caFile) {
    std::lock_guard lock(g_caMutex);
    g_testCa = caFile;
}

CHttpReply CHttpConnection::Post(const std::string& url, const std::string& body,
                                 const std::atomic<bool>* cancel) {
    if (m_options.redirectsLeaveOrigin) {
        const std::chrono::milliseconds total(std::chrono::seconds(m_options.totalTimeoutSeconds));
        // Curl follows redirects itself here, up to five, with the total time as one limit for the
        // whole chain.
        return PostOnce(url, body, cancel, m_options.totalTimeoutSeconds > 0 ? &total : nullptr, nullptr);
    }
    // Redirects are followed here, each checked before the body goes on.
    using Clock = std::chrono::steady_clock;
    // One deadline covers all hops: each request gets only what is left of it.
    const auto end = Clock::now() + std::chrono::seconds(m_options.totalTimeoutSeconds);
    const UrlParts origin = PartsOf(url);
    std::string at = url;
    for (int hop = 0;; ++hop) {
        std::optional<std::chrono::milliseconds> left;
        if (m_options.totalTimeoutSeconds > 0) {
            left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left->count() <= 0) {
                CHttpReply reply;
                reply.error = "The server took too long to answer";
                return reply;
            }
        }
        std::string next;
        CHttpReply reply = PostOnce(at, body, cancel, left ? &*left : nullptr, &next);
        // Anything other than a Done 3xx reply with a Location is the final answer, failures
        // included.
        if (reply.outcome != CHttpReply::Done || next.empty() || reply.status < 300 || reply.status > 399)
            return reply;
        const UrlParts target = PartsOf(next);
        if (target.scheme != origin.scheme || target.host != origin.host || target.port != origin.port) {
            reply = CHttpReply();
            reply.error = "The server sent the post on to another address (" + next + "); it was not sent there";
            return reply;
        }
        // Tracing hops 0 to 4, four redirects are followed; a redirect in the fifth reply ends the
        // post with this error.
        if (hop == 4) {
            reply = CHttpReply();
            reply.error = "The server redirected the post too many times";
            return reply;
        }
        at = next;
    }
}

CHttpReply CHttpConnection::PostOnce(const std::string& url, const std::string& body,
                                     const std::atomic<bool>* cancel, const std::chrono::milliseconds* timeLeft,
                                     std::string* redirect) {
    CHttpReply reply;
    const std::string scheme = SchemeOf(url);
    if (scheme.empty()) {
        reply.outcome = CHttpReply::BadUrl;
        return reply;
    }
    auto* curl = static_cast<CURL*>(m_pCurl);
    if (!curl) {
        reply.error = "The HTTP client could not be started";
        return reply;
    }
    // Reset drops the options of the previous post, while the handle's open connections stay
    // available for reuse.
    curl_easy_reset(curl);
    Transfer transfer{&reply.body, m_options.maxReplyBytes, m_options.maxErrorReplyBytes, curl, false, false, cancel};
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    // No "Expect: 100-continue" round trip before larger bodies.
    headers = curl_slist_append(headers, "Expect:");

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, m_options.redirectsLeaveOrigin ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // A post that started on https may only be redirected to https, never downgraded.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, scheme == "https" ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    std::string ca;
    {
        std::lock_guard lock(g_caMutex);
        ca = g_testCa;
    }
    if (!ca.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    // Keeps curl from using signals for its time-outs; signals are process-wide and unsuitable in
    // a multithreaded program.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, m_options.connectTimeoutSeconds);
    // A rate below 1 byte a second for stallTimeoutSeconds fails the transfer, which is how the
    // stall time-out works.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m_options.stallTimeoutSeconds);
    // The value is at least 1 ms, because a CURLOPT_TIMEOUT_MS of zero would mean no limit at all.
    if (timeLeft) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(std::max<long long>(1, timeLeft->count())));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (!body.empty()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // The transfer-info callback, and with it the cancel check, runs only with progress turned on.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = curl_easy_perform(curl);
    // These are unset before the header list is freed and the local error buffer goes out of
    // scope, so the reused handle keeps no pointer into either.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);

    // A write error caused by cutting an error page short still gives a Done reply, with its
    // status and excerpt.
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.cutShort)) {
        reply.cutShort = transfer.cutShort;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
        char* location = nullptr;
        if (redirect && curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
            *redirect = location;
        reply.outcome = CHttpReply::Done;
        return reply;
    }
    reply.body.clear();
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        reply.outcome = CHttpReply::Cancelled;
        reply.error = "The transfer was cancelled";
    } else if (code == CURLE_OPERATION_TIMEDOUT && timeLeft) {
        // Reached only when timeLeft was given; a time-out from the connect or stall limit falls
        // through to curl's own message.
        reply.error = "The server took too long to answer";
    } else if (transfer.tooLarge) {
        reply.error = "The server's reply is too large";
    } else {
        reply.error = curl_easy_strerror(code);
        if (*errorText) reply.error += std::string(": ") + errorText;
    }
    return reply;
}

/*
 * Builds the form posts for the breed society's service, reads its XML replies into outcomes with
 * text for the user, and drives an upload on a worker thread. The worker posts an optional login
 * and then each animal's body. Every step that touches the document goes to the UI thread through
 * CallOnUi, which waits for it: building a body, reading a reply, and reading the login's reply. A
 * reply passes from ReadReply to ReadWebReply, which makes it wrappable, and then to TakeWebReply,
 * which records it on the document and shows failures. The worker and its queued calls hold the
 * Shared block by shared_ptr, and its stopping flag keeps any queued call from running once Stop
 * has begun.
 */
#include "document/exchange/web_upload.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string_view>

#include "document/core/sheep_doc.h"
#include "document/core/xml_doc_objects.h"
#include "document/core/xml_exchange.h"
#include "document/core/xml_reader.h"
#include "platform/host.h"
#include "platform/settings.h"
#include "platform/urlencode.h"
#include "records/sheep.h"

namespace {

constexpr unsigned IDS_REMAINING_HOURS = 184;
constexpr unsigned IDS_REMAINING_MINUTES = 185;
constexpr unsigned IDS_REMAINING_SECONDS = 186;

const char kNotValidUrl[] = "%s is not a valid URL";
const char16_t kParseFailed[] = u"Failed to parse data. Please contact support@velmora.example";
const char16_t kNoConnection[] = u"Failed to connect to web. Please try again later";
const char kInsecureLogin[] =
    "%s does not use a secure connection (https://), so your password has not been sent. Please ask the "
    "breed society for its secure address.";
const char16_t kNoUploadAddress[] =
    u"The breed society's server accepted the login but gave no usable address to send the animals to, so "
    u"none were sent. Please try again later or ask the breed society.";
const char kErrorReply[] = "The server answered with an error (HTTP status %ld). Its reply begins:\n%s...";
constexpr long kLoginTimeLimitSeconds = 60;
// What a box or a line of the upload shows of a server's text at most: a page of it would hold the
// window while it is laid out.
constexpr size_t kShownReplyChars = 500;

// The longest run of characters a text shown of a reply keeps without a place to wrap.
constexpr size_t kLongestRun = 40;
constexpr char16_t kZeroWidthSpace = u'\u200B';

bool IsWrapPlace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == kZeroWidthSpace;
}

// The text with an unseen place to wrap in every run of more than kLongestRun characters without one:
// a reply without spaces is shown within the screen rather than on one line thousands of pixels wide.
// Never between the halves of a pair of surrogates nor before a combining mark.
WString Wrappable(const WString& text) {
    WString out;
    // Room for at most one inserted mark per kLongestRun characters: a 100-character text reserves
    // 102.
    out.reserve(text.size() + text.size() / kLongestRun);
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        out += c;
        // run counts the characters since the last wrap place; a space, tab, line end or an
        // inserted mark starts it again.
        run = IsWrapPlace(c) ? 0 : run + 1;
        const char16_t next = i + 1 < text.size() ? text[i + 1] : u'\0';
        // Inserting here would split a character: c is a high surrogate, or next is a low
        // surrogate or a combining diacritical mark (U+0300 to U+036F).
        const bool joined = (c >= 0xD800 && c <= 0xDBFF) || (next >= 0xDC00 && next <= 0xDFFF) ||
                            (next >= 0x0300 && next <= 0x036F);
        // Example: 45 letters with no space get a mark after the 40th, and the last 5 stay as they
        // are. No mark goes at the text's end or just before an existing wrap place.
        if (run >= kLongestRun && next != u'\0' && !IsWrapPlace(next) && !joined) {
            out += kZeroWidthSpace;
            run = 0;
        }
    }
    return out;
}

// The text's first kShownReplyChars characters, never half a pair of surrogates.
WString Excerpt(WString text) {
    if (text.size() <= kShownReplyChars) return text;
    size_t end = kShownReplyChars;
    // If the 500th unit is a high surrogate, the cut falls at 499 so that its pair is not split.
    if (text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;
    text.resize(end);
    return text;
}

// What the user is shown of a reply with an error status: its body when short, else the status and
// the body's beginning.
WString ErrorReplyText(const CHttpReply& reply) {
    if (reply.body.empty()) return kNoConnection;
    // Only the bytes that can be shown are decoded.
    const WString text = Utf8ToW(std::string_view(reply.body).substr(0, kShownReplyChars * 4));
    // The body is shown alone only when all of it was decoded: not cut short by the transfer, no
    // more than 2000 bytes, and no more than 500 characters. A 10 KB error page instead shows its
    // status and its first 500 characters.
    if (!reply.cutShort && text.size() <= kShownReplyChars && reply.body.size() <= kShownReplyChars * 4)
        return text;
    // FormatW takes narrow arguments, so the excerpt goes back to UTF-8 here.
    return FormatW(kErrorReply, reply.status, WToUtf8(Excerpt(text)).c_str());
}

std::string Encoded(std::string text) {
    UrlFormEncode(text);
    return text;
}

// Takes the SheepResponse elements of a reply and nothing else.
class CWebReplyOwner : public IXmlImportOwner {
public:
    // Returning true skips other elements and lets the parse go on; false stops the parse when a
    // SheepResponse cannot be built from its attributes.
    bool OnResponseElement(CXmlReader& reader, const WString& name,
                           const CXMLAttributes& attributes) override {
        if (!EqualsNoCase(name, u"SheepResponse")) return true;
        bool ok = true;
        auto response = MakeRef<CWebXMLResponse>(&reader, name, attributes, &ok);
        if (!ok) return false;
        reader.PushObject(std::move(response));
        return true;
    }
    // Each object the reader hands back is taken off its stack; only a CWebXMLResponse is kept,
    // and a later one replaces an earlier one.
    bool OnImportElement(CXmlReader& reader, const WString&) override {
        CRefPtr<CXMLObject> object = reader.TakeLastObject();
        if (auto* response = dynamic_cast<CWebXMLResponse*>(object.Get()))
            m_response = CRefPtr<CWebXMLResponse>(response);
        return true;
    }
    CRefPtr<CWebXMLResponse> m_response;
};

}  // namespace

std::string BuildLoginBody(const WString& user, const WString& password, int service,
                           const std::string& definition) {
    // User name and password go through the ANSI code page; the definition is already narrow. Each
    // value is form-encoded so that '&' or '=' in it cannot start another field.
    return "UserID=" + Encoded(WToAnsi(user)) + "&Pwd=" + Encoded(WToAnsi(password)) +
           "&Service=" + std::to_string(service) + "&Definition=" + Encoded(definition);
}

CHttpOptions WebLoginOptions() {
    CHttpOptions options;
    options.totalTimeoutSeconds = kLoginTimeLimitSeconds;
    options.redirectsLeaveOrigin = false;
    return options;
}

std::string BuildSheepPostBody(const std::string& xml) {
    return "SheepXML=" + Encoded(xml);
}

std::string BuildSheepPostUrl(const WString& redirect, const WString& sessionKey) {
    return WToUtf8(redirect) + "?SID=" + WToUtf8(sessionKey);
}

namespace {

CWebReplyOutcome ReadReply(const std::string& url, const CHttpReply& reply) {
    CWebReplyOutcome outcome;
    // The transfer's own outcome is checked first, then the HTTP status, then the XML.
    switch (reply.outcome) {
        case CHttpReply::BadUrl:
            outcome.text = FormatW(kNotValidUrl, url.c_str());
            return outcome;
        case CHttpReply::Cancelled:
            // The error text is kept, but TakeWebReply and TakeReply show nothing for a cancelled
            // transfer.
            outcome.cancelled = true;
            outcome.text = Utf8ToW(reply.error);
            return outcome;
        case CHttpReply::Failed:
            outcome.text = Utf8ToW(reply.error);
            return outcome;
        case CHttpReply::Done:
            break;
    }
    // Any status but 200 counts as an error, other 2xx codes included.
    if (reply.status != 200) {
        outcome.text = ErrorReplyText(reply);
        return outcome;
    }
    CWebReplyOwner owner;
    CXmlReader reader(2, &owner, nullptr);
    // A reply that holds no SheepResponse says nothing either.
    if (!reader.Parse(reply.body) || !owner.m_response) {
        outcome.text = kParseFailed;
        // A reply in another encoding is a fault of the server's that its support would want named.
        if (reader.GetFailure().encoding) outcome.text += u"\n" + reader.GetFailure().text;
        return outcome;
    }
    outcome.response = owner.m_response;
    // A response with a nonzero Status is still returned, and its Message is shown as the failure.
    outcome.text = Excerpt(outcome.response->m_strMessage);
    outcome.ok = outcome.response->m_nStatus == 0;
    return outcome;
}

}  // namespace

CWebReplyOutcome ReadWebReply(const std::string& url, const CHttpReply& reply) {
    CWebReplyOutcome outcome = ReadReply(url, reply);
    // Wrapping is applied here so that every branch of ReadReply gets it, messages and errors
    // alike.
    outcome.text = Wrappable(outcome.text);
    return outcome;
}

WString FormatUploadEstimate(long long elapsedSeconds, int rangeTop, int index) {
    if (index <= 0) return {};
    const long long elapsed = elapsedSeconds % 86400;
    // The time taken so far, scaled by animals left over animals done: 120 s elapsed after 10 of
    // 50 gives 120 × 40 / 10 = 480 s, shown as 8 minutes 0 seconds.
    const long long remaining = std::llround(double(elapsed) * double(rangeTop - index) / double(index));
    long long rest = remaining;
    const long long hours = rest > 3600 ? rest / 3600 : 0;
    rest -= hours * 3600;
    const long long minutes = rest > 60 ? rest / 60 : 0;
    const long long seconds = rest - minutes * 60;
    // Only the largest nonzero unit chooses the format; the smaller units are printed within it.
    if (hours != 0)
        return FormatW(WToUtf8(LoadCvlString(IDS_REMAINING_HOURS)).c_str(), int(hours), int(minutes),
                       int(seconds));
    if (minutes != 0)
        return FormatW(WToUtf8(LoadCvlString(IDS_REMAINING_MINUTES)).c_str(), int(minutes), int(seconds));
    return FormatW(WToUtf8(LoadCvlString(IDS_REMAINING_SECONDS)).c_str(), int(seconds));
}

// ---- the document's side ------------------------------------------------------------------------

CWebReplyOutcome TakeWebReply(CSheepDoc& doc, const std::string& url, const CHttpReply& reply) {
    CWebReplyOutcome outcome = ReadWebReply(url, reply);
    // Recorded even when Status is nonzero, so the document keeps the last reply it could read.
    if (outcome.response) doc.SetLastWebResponse(outcome.response);
    if (!outcome.ok && !outcome.cancelled) CvlMessageBoxText(outcome.text, MB_OK | MB_ICONERROR);
    return outcome;
}

bool BuildWebLogin(CSheepDoc& doc, const WString& user, const WString& password, int service,
                   std::string& url, std::string& body) {
    // The address comes from the machine-wide SheepSyncURL setting. Both checks run before the
    // body is built, so the password is never put into a form for a plain-http address.
    const std::string address =
        WToUtf8(CRegistrySettings::GetString(HKEY_LOCAL_MACHINE, u"Settings", u"SheepSyncURL", u""));
    if (!IsHttpUrl(address)) {
        CvlMessageBoxText(FormatW(kNotValidUrl, address.c_str()), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    if (!IsHttpsUrl(address)) {
        CvlMessageBoxText(FormatW(kInsecureLogin, address.c_str()), MB_OK | MB_ICONERROR);
        return false;
    }
    url = address;
    // The document's definition XML travels in the login form.
    body = BuildLoginBody(user, password, service, WriteDefinitionXML(doc));
    return true;
}

bool TakeWebLogin(CSheepDoc& doc, const std::string& url, const CHttpReply& reply, WString& sessionKey,
                  WString& redirect) {
    const CWebReplyOutcome outcome = TakeWebReply(doc, url, reply);
    if (!outcome.ok) return false;
    WString address = outcome.response->m_strRedirect;
    // The session key travels in the animals' address: a secure login keeps it secure.
    constexpr char16_t kHttp[] = u"http://";
    if (IsHttpsUrl(url) && address.size() >= 7 && EqualsNoCase(WStringView(address).substr(0, 7), kHttp))
        address = u"https://" + address.substr(7);
    // Refused here, once, rather than by each animal's post.
    if (!IsHttpUrl(WToUtf8(address))) {
        CvlMessageBoxText(kNoUploadAddress, MB_OK | MB_ICONERROR);
        return false;
    }
    // Both outputs are written only on success; on failure they keep what the caller gave.
    sessionKey = outcome.response->m_strSessionKey;
    redirect = std::move(address);
    return true;
}

bool WebSync(CSheepDoc& doc, CHttpConnection& connection, const WString& user, const WString& password,
             int service, WString& sessionKey, WString& redirect) {
    std::string url, body;
    if (!BuildWebLogin(doc, user, password, service, url, body)) return false;
    CCvlWaitCursor wait;
    // The login options apply to this post only. Resetting them afterwards keeps the one-minute
    // limit and the redirect rule off later posts on the same connection.
    connection.SetOptions(WebLoginOptions());
    const CHttpReply reply = connection.Post(url, body);
    connection.SetOptions(CHttpOptions());
    return TakeWebLogin(doc, url, reply, sessionKey, redirect);
}

// ---- one upload ---------------------------------------------------------------------------------

int CSheepUploadJob::GetCount() const {
    return m_doc.GetSheepCount();
}

std::optional<std::string> CSheepUploadJob::BuildBody(int index) {
    // The index is checked against the flock as it is now, since the document may change between
    // calls. An out-of-range index gives nothing, which ends the worker's loop with completed
    // still true.
    CSheep* sheep = index >= 0 && index < m_doc.GetSheepCount() ? m_doc.GetSheepAt(index) : nullptr;
    if (!sheep) return std::nullopt;
    return BuildSheepPostBody(WriteSheepXML(m_doc, sheep));
}

WString CSheepUploadJob::TakeReply(int index, const std::string& url, const CHttpReply& reply) {
    const CWebReplyOutcome outcome = TakeWebReply(m_doc, url, reply);
    if (outcome.cancelled) return {};
    // The tattoo is looked up again after the reply; if the animal is gone, the line starts with
    // ": ".
    CSheep* sheep = index >= 0 && index < m_doc.GetSheepCount() ? m_doc.GetSheepAt(index) : nullptr;
    return (sheep ? sheep->GetTattoo() : WString()) + u": " + outcome.text + u"\r\n";
}

// ---- the worker ---------------------------------------------------------------------------------

struct CWebUploadWorker::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;  // the UI side stopped the worker: no callback may run any more
};

CWebUploadWorker::CWebUploadWorker(CHttpConnection& connection, std::string url, int count,
                                   Callbacks callbacks)
    : m_connection(connection),
      m_url(std::move(url)),
      m_nCount(count),
      m_callbacks(std::move(callbacks)),
      m_shared(std::make_shared<Shared>()) {}

CWebUploadWorker::~CWebUploadWorker() {
    // Stop joins the thread, whose lambda captures this, before any member is destroyed.
    Stop();
}

void CWebUploadWorker::SetLogin(std::string url, std::string body, const CHttpOptions& options) {
    m_login = Login{std::move(url), std::move(body), options};
}

void CWebUploadWorker::Start() {
    // A second Start does nothing while the thread is joinable, even after Run has returned and
    // before it is joined.
    if (m_thread.joinable()) return;
    m_thread = std::thread([this] { Run(); });
}

void CWebUploadWorker::Stop() {
    // m_cancel is set first, so that a Post given &m_cancel can end early. Setting stopping under
    // the mutex and then notifying wakes a CallOnUi that is waiting; only after that is the thread
    // joined.
    m_cancel = true;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
    }
    m_shared->wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

bool CWebUploadWorker::CallOnUi(const std::function<void()>& fn) {
    struct Call {
        bool done = false;
    };
    // The queued call captures only shared pointers, never this, so one that runs after the worker
    // is gone touches only Shared and its own Call.
    auto call = std::make_shared<Call>();
    std::shared_ptr<Shared> shared = m_shared;
    m_callbacks.post([shared, call, fn] {
        {
            std::lock_guard lock(shared->mutex);
            if (shared->stopping) return;
        }
        // Stop runs on this same thread, so the worker's callbacks stay valid while fn runs.
        fn();
        {
            std::lock_guard lock(shared->mutex);
            call->done = true;
        }
        shared->wake.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    // The predicate is checked under the mutex, so a notify sent before the wait begins is not
    // lost. Waking on stopping returns false, and Run then ends without posting finished.
    shared->wake.wait(lock, [&] { return call->done || shared->stopping; });
    return call->done;
}

void CWebUploadWorker::Run() {
    bool completed = true;
    if (m_login) {
        // The login uses a connection of its own with the login options, so m_connection's options
        // are never changed.
        CHttpConnection connection;
        connection.SetOptions(m_login->options);
        const CHttpReply reply = connection.Post(m_login->url, m_login->body, &m_cancel);
        std::optional<std::string> url;
        if (!CallOnUi([&] { url = m_callbacks.loggedIn(reply); })) return;
        // A cancel during the login, or a login that gives no address, skips the loop and ends
        // with completed false.
        if (url && !m_cancel)
            m_url = std::move(*url);
        else
            completed = false;
    }
    for (int index = 0; completed && index < m_nCount; ++index) {
        if (m_cancel) {
            completed = false;
            break;
        }
        std::optional<std::string> body;
        if (!CallOnUi([&] { body = m_callbacks.build(index); })) return;
        // No body for an index ends the upload with completed still true.
        if (!body) break;
        const CHttpReply reply = m_connection.Post(m_url, *body, &m_cancel);
        if (!CallOnUi([&] { m_callbacks.reply(index, reply); })) return;
        // A cancel that comes during a post is seen after its reply has been handled, so that
        // animal's line is still written.
        if (m_cancel) {
            completed = false;
            break;
        }
    }
    std::shared_ptr<Shared> shared = m_shared;
    auto finished = m_callbacks.finished;
    // finished is queued without waiting. It copies what it needs rather than using this, and it
    // is dropped if Stop has already begun.
    m_callbacks.post([shared, finished, completed] {
        {
            std::lock_guard lock(shared->mutex);
            if (shared->stopping) return;
        }
        finished(completed);
    });
}

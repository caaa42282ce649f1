/*
 * Tests the web exchange: the login form post, uploading each animal's own XML document through a
 * worker thread, reading the service's replies, wrapping long server text, and the remaining-time
 * line. Most tests start a local test web service, sometimes with a certificate the HTTP
 * connection is told to trust, and point the SheepSyncURL setting at one of its paths. They then
 * compare what the service recorded with what the host showed. The WebUpload fixture gives
 * CWebUploadWorker a post callback that queues onto UiQueue, and the test thread drains that queue
 * until finished reports, so the posted calls run on the test's own thread.
 */
#include "document/exchange/web_upload.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>

#include "exchange_fixture.h"
#include "platform/urlencode.h"
#include "records/sheep.h"
#include "support/web_service.h"

using namespace exchange;

namespace {

// Adds one sheep with the given tattoo. Detach runs only after AddSheep reports a non-negative
// index; when the ASSERT fails it returns before Detach, so the local reference still ends with
// this function.
void Add(CSheepDoc& doc, const WString& tattoo) {
    auto sheep = MakeRef<CSheep>();
    sheep->SetTattoo(tattoo);
    ASSERT_GE(doc.AddSheep(sheep.Get(), false), 0);
    sheep.Detach();
}

void SetServiceUrl(const std::string& url) {
    // Writes the login address to the machine-wide Settings\SheepSyncURL value, which each test
    // sets just before calling WebSync or BuildWebLogin. EXPECT_TRUE lets a failed write be
    // reported without ending the test.
    EXPECT_TRUE(CRegistrySettings::SetString(HKEY_LOCAL_MACHINE, u"Settings", u"SheepSyncURL", Utf8ToW(url)));
}

// A shown text without the unseen places to wrap it has.
WString Unwrapped(WString text) {
    // Drops every zero-width space U+200B so the shown text can be compared with the plain
    // expected text.
    std::erase(text, u'\u200B');
    return text;
}

// The most characters in a row with nowhere to wrap: a message box is as wide as that.
size_t LongestRun(const WString& text) {
    size_t longest = 0, run = 0;
    for (char16_t c : text) {
        // A space, newline or zero-width space resets the run. For "ab cde" the runs are 1, 2, 0,
        // 1, 2, 3, so the result is 3.
        run = (c == u' ' || c == u'\n' || c == u'\u200B') ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// Undoes form encoding: '+' becomes a space and %XX becomes the byte with that hex value, so
// "a%26b+c" decodes to "a&b c".
std::string FormDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+')
            out += ' ';
        else if (text[i] == '%' && i + 2 < text.size())
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16)), i += 2;
        else
            out += text[i];
    }
    return out;
}

// The test's user-interface thread: calls the worker queues, run here in order.
class UiQueue {
public:
    // Any thread may post. The call is appended under the lock and the notify comes after the lock
    // is released, so a woken RunUntil can take the lock at once.
    void Post(std::function<void()> fn) {
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(fn));
        }
        m_wake.notify_all();
    }
    // Runs calls until done() holds; false when nothing came for a long time.
    bool RunUntil(const std::function<bool()>& done) {
        // done() is checked before each wait, so a call that completes the run ends the loop
        // without waiting another 60 seconds.
        while (!done()) {
            std::function<void()> fn;
            {
                std::unique_lock lock(m_mutex);
                if (!m_wake.wait_for(lock, std::chrono::seconds(60), [&] { return !m_calls.empty(); }))
                    return false;
                fn = std::move(m_calls.front());
                m_calls.pop_front();
            }
            // Runs outside the lock, so the call may itself Post more calls without deadlocking.
            fn();
        }
        return true;
    }
    // The number of queued calls not yet run. Tests use it to see whether the worker has handed
    // anything to the test thread yet.
    size_t Pending() {
        std::lock_guard lock(m_mutex);
        return m_calls.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_calls;
};

class WebUpload : public ExchangeTest {
protected:
    WebUpload() { BindBreed(doc, kNoValidator); }
    // Clears the trusted test certificate so a later test does not trust the certificate of a
    // service this test has already ended.
    ~WebUpload() override { CHttpConnection::SetTestCertificateAuthority(""); }

    // lines holds what TakeReply returned, one per reply in the order they came; completed stays
    // empty until finished is called.
    struct Run {
        std::vector<WString> lines;
        std::optional<bool> completed;
    };
    // Uploads every animal of the document to url, as the upload page does.
    Run Upload(const std::string& url,
               const std::function<void(CWebUploadWorker&, const WString&)>& onLine = {}) {
        Run run;
        CSheepUploadJob job(doc);
        CHttpConnection connection;
        CWebUploadWorker* self = nullptr;
        CWebUploadWorker::Callbacks callbacks;
        // Every call the worker hands to post runs later on the test thread, inside RunUntil.
        callbacks.post = [this](std::function<void()> fn) { ui.Post(std::move(fn)); };
        callbacks.build = [&](int index) { return job.BuildBody(index); };
        callbacks.reply = [&](int index, const CHttpReply& reply) {
            run.lines.push_back(job.TakeReply(index, url, reply));
            if (onLine) onLine(*self, run.lines.back());
        };
        callbacks.finished = [&](bool completed) { run.completed = completed; };
        CWebUploadWorker worker(connection, url, job.GetCount(), callbacks);
        // self is set before Start, so the reply callback never sees a null worker.
        self = &worker;
        worker.Start();
        // Blocks here, running queued calls until finished sets completed; it fails if 60 seconds
        // pass with no call.
        EXPECT_TRUE(ui.RunUntil([&] { return run.completed.has_value(); }));
        return run;
    }
    std::vector<WString> MessageTexts() const {
        std::vector<WString> texts;
        for (const CvlMessage& m : host.Messages()) texts.push_back(m.text);
        return texts;
    }

    CSheepDoc doc;
    UiQueue ui;
};

// The user name and password hold characters form encoding must escape (&, =, +, %) as well as
// non-ASCII letters. The service must receive them unchanged, and the farm telephone must reach
// the Definition XML escaped.
TEST_F(WebUpload, LoginPostsTheFormInTheAnsiCodePageAndKeepsTheSession) {
    CTestWebService service(folder.root, true);
    CHttpConnection::SetTestCertificateAuthority(service.CertificateFile());
    SetServiceUrl(service.Url("/login"));
    doc.SetAttribute(FARM_TELEPHONE, u"01234 & <5>");
    CHttpConnection connection;
    WString key, redirect;
    // Service 0 is sent as the Service field; on success WebSync fills key and redirect from the
    // reply.
    ASSERT_TRUE(WebSync(doc, connection, u"J\u00fcrgen \u00c4", u"p&ss=w\u00f6rd+1%", 0, key, redirect));
    EXPECT_EQ(key, u"S-42");
    EXPECT_EQ(WToUtf8(redirect), service.Url("/sheep"));
    ASSERT_NE(doc.GetLastWebResponse(), nullptr);
    EXPECT_EQ(doc.GetLastWebResponse()->m_nMsgBoxFlags, 48);
    EXPECT_TRUE(host.Messages().empty());

    // Exactly one request is expected: the login itself, with no second post.
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].at("method"), "POST");
    EXPECT_EQ(requests[0].at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].at("UserID"), "J\u00fcrgen \u00c4");  // the service read them as Windows-1252
    EXPECT_EQ(requests[0].at("Pwd"), "p&ss=w\u00f6rd+1%");
    EXPECT_EQ(requests[0].at("Service"), "0");
    EXPECT_EQ(requests[0].at("Definition"), WriteDefinitionXML(doc));
    EXPECT_NE(requests[0].at("Definition").find("01234 &amp; &lt;5&gt;"), std::string::npos);
}

// For each address or server answer, a failed WebSync must show exactly one message with the
// expected text, keep that message within 40 characters between wrap places, and leave key and
// redirect as they were.
TEST_F(WebUpload, AFailedLoginShowsItsReasonAndGivesNoSession) {
    CTestWebService service(folder.root, true);
    CHttpConnection::SetTestCertificateAuthority(service.CertificateFile());
    std::filesystem::create_directories(folder.root + "/plain");
    CTestWebService plain(folder.root + "/plain");
    // The /away path sends the post on to the same service named as localhost, so the expected
    // message is built by swapping the host in its URL.
    const std::string localhost =
        std::regex_replace(service.Url("/login"), std::regex("127.0.0.1"), "localhost");
    struct Case {
        std::string url;
        const char* user;
        std::string shown;
    } cases[] = {
        {service.Url("/login"), "refused", "Unknown user or password"},
        // The password is never sent in clear, nor on to another host.
        {plain.Url("/login"), "ann",
         plain.Url("/login") + " does not use a secure connection (https://), so your password has not been "
                               "sent. Please ask the breed society for its secure address."},
        {service.Url("/away"), "ann",
         "The server sent the post on to another address (" + localhost + "); it was not sent there"},
        {"not a url", "ann", "not a url is not a valid URL"},
        {"", "ann", " is not a valid URL"},
        {service.Url("/down"), "ann", "Service down for maintenance"},
        {service.Url("/empty500"), "ann", "Failed to connect to web. Please try again later"},
        {service.Url("/garbage"), "ann", "Failed to parse data. Please contact support@velmora.example"},
        {service.Url("/nowhere"), "ann", "Not found"},
        // A page of an error: its status and its beginning, read no further, which has no spaces.
        {service.Url("/huge-error"), "ann",
         "The server answered with an error (HTTP status 500). Its reply begins:\nInternal trouble: " +
             std::string(482, 'x') + "..."},
        // Accepted, but with nowhere to send the animals: refused here, before any animal.
        {service.Url("/no-address"), "ann",
         "The breed society's server accepted the login but gave no usable address to send the animals to, "
         "so "
         "none were sent. Please try again later or ask the breed society."},
    };
    CHttpConnection connection;
    for (const Case& c : cases) {
        host.Clear();
        SetServiceUrl(c.url);
        // Both start as "old" so the test can check that a failure leaves them untouched.
        WString key = u"old", redirect = u"old";
        EXPECT_FALSE(WebSync(doc, connection, W(c.user), u"pw", 0, key, redirect)) << c.url;
        const std::vector<WString> shown = MessageTexts();
        ASSERT_EQ(shown.size(), 1u) << c.url;
        EXPECT_EQ(Unwrapped(shown[0]), W(c.shown)) << c.url;
        // A reply without spaces wraps within the screen.
        EXPECT_LE(LongestRun(shown[0]), 40u) << c.url;
        EXPECT_EQ(key, u"old");
        EXPECT_EQ(redirect, u"old");
    }
    EXPECT_TRUE(plain.Requests().empty());
    // Of the eleven cases, the plain service, "not a url" and the empty address never reach this
    // service, which leaves eight.
    ASSERT_EQ(service.Requests().size(), 8u);  // one post for each case that names the service
    for (const auto& request : service.Requests()) EXPECT_EQ(request.at("Pwd"), "pw");
    // A server nobody answers at: the client's own reason.
    host.Clear();
    // Port 1 on the loopback address is expected to have no listener. Matching "onnect" accepts
    // either "Connect" or "connect" in the client's own wording.
    SetServiceUrl("https://127.0.0.1:1/login");
    WString key, redirect;
    EXPECT_FALSE(WebSync(doc, connection, u"ann", u"pw", 0, key, redirect));
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_NE(WToUtf8(host.Messages()[0].text).find("onnect"), std::string::npos);
}

// Whatever scheme /plain-login's reply uses, the animals' address must come back as the service's
// https URL, and one animal posted there must be stored.
TEST_F(WebUpload, TheAnimalsAddressKeepsTheLoginsScheme) {
    CTestWebService service(folder.root, true);
    CHttpConnection::SetTestCertificateAuthority(service.CertificateFile());
    SetServiceUrl(service.Url("/plain-login"));
    CHttpConnection connection;
    WString key, redirect;
    ASSERT_TRUE(WebSync(doc, connection, u"ann", u"pw", 0, key, redirect));
    EXPECT_EQ(WToUtf8(redirect), service.Url("/sheep"));  // https://, as the login
    Add(doc, u"A1");
    const Run run = Upload(BuildSheepPostUrl(redirect, key));
    EXPECT_EQ(run.lines, std::vector<WString>{u"A1: Stored A1\r\n"});
}

// The upload page's worker: the login first, on the worker, then the animals to the address its
// reply names; Cancel ends a login the server trickles.
TEST_F(WebUpload, TheWorkerLogsInFirstAndACancelEndsATricklingLogin) {
    CTestWebService service(folder.root, true);
    CHttpConnection::SetTestCertificateAuthority(service.CertificateFile());
    Add(doc, u"A1");
    struct Case {
        const char* path;
        bool cancel;
        std::optional<bool> completed;
        std::vector<WString> shown;
        size_t posts;
    } cases[] = {
        {"/login", false, true, {}, 2},
        {"/trickle", true, false, {}, 1},
        {"/down", false, false, {u"Service down for maintenance"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        host.Clear();
        const size_t before = service.Requests().size();
        SetServiceUrl(service.Url(c.path));
        std::string url, body;
        ASSERT_TRUE(BuildWebLogin(doc, u"ann", u"pw", 0, url, body));
        CSheepUploadJob job(doc);
        CHttpConnection connection;
        std::optional<bool> completed;
        std::vector<WString> lines;
        int logins = 0;
        std::string uploadUrl;
        CWebUploadWorker::Callbacks callbacks;
        callbacks.post = [this](std::function<void()> fn) { ui.Post(std::move(fn)); };
        callbacks.build = [&](int index) { return job.BuildBody(index); };
        callbacks.reply = [&](int index, const CHttpReply& reply) {
            lines.push_back(job.TakeReply(index, uploadUrl, reply));
        };
        callbacks.finished = [&](bool done) { completed = done; };
        // loggedIn runs once per worker. Returning nullopt stops the upload; otherwise it returns
        // the animals' address built from the key and redirect, and stores it in uploadUrl so each
        // reply line can name it.
        callbacks.loggedIn = [&](const CHttpReply& reply) -> std::optional<std::string> {
            ++logins;
            WString key, redirect;
            if (!TakeWebLogin(doc, url, reply, key, redirect)) return std::nullopt;
            return uploadUrl = BuildSheepPostUrl(redirect, key);
        };
        // The URL given here is a placeholder; the animals' address comes from loggedIn's result.
        CWebUploadWorker worker(connection, "unused", job.GetCount(), callbacks);
        worker.SetLogin(url, body, WebLoginOptions());
        worker.Start();
        if (c.cancel) {
            // The login is on its way (its request logged) and the UI thread is free meanwhile.
            while (service.Requests().size() == before)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // The login runs on the worker, so while it waits nothing has been posted to the test
            // thread.
            EXPECT_EQ(ui.Pending(), 0u);
            worker.Cancel();
        }
        EXPECT_TRUE(ui.RunUntil([&] { return completed.has_value(); }));
        EXPECT_EQ(completed, c.completed);
        EXPECT_EQ(logins, 1);
        EXPECT_EQ(MessageTexts(), c.shown);
        EXPECT_EQ(service.Requests().size() - before, c.posts);
        // A line appears only when the single animal was sent, which happens only in the case that
        // completes.
        EXPECT_EQ(lines.size(), c.completed == true ? 1u : 0u);
    }
}

// A server's text without spaces gets places to wrap, unseen, and keeps every letter whole: never a
// place between the halves of a character beyond the 16-bit range, nor before an accent.
TEST(WebReplyText, ARunWithoutSpacesWrapsAndKeepsItsLettersWhole) {
    auto repeat = [](const std::string& unit, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += unit;
        return text;
    };
    // Each body is far longer than a wrap width with no spaces, except the last row, where the
    // space splits the text into two runs of 40.
    const struct {
        const char* what;
        std::string body;
    } rows[] = {
        {"letters", repeat("x", 300)},
        {"pairs of surrogates", repeat("\xF0\x9F\x90\x91", 150)},
        {"accents that follow their letter", repeat("e\xCC\x81", 150)},
        {"a run that ends at a space", repeat("x", 40) + " " + repeat("y", 40)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CHttpReply reply;
        reply.outcome = CHttpReply::Done;
        reply.status = 500;
        reply.body = row.body;
        // A 500 status makes ReadWebReply return the body as its text, with wrap places added.
        const WString text = ReadWebReply("http://x/", reply).text;
        EXPECT_EQ(Unwrapped(text), Utf8ToW(row.body));
        EXPECT_LE(LongestRun(text), 41u);
        for (size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == u'\u200B') {
                // A wrap mark just before a low surrogate (DC00 to DFFF) would split a surrogate
                // pair, and one before 0300 to 036F would part a combining accent from its letter.
                EXPECT_FALSE(text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) << i;
                EXPECT_FALSE(text[i + 1] >= 0x0300 && text[i + 1] <= 0x036F) << i;
            }
    }
}

// Besides its SheepResponse, the reply carries an animal and an attribute. Only the response may
// be taken: the sheep count stays 1, attribute 1030 stays empty, and the document stays
// unmodified.
TEST_F(WebUpload, ARepliesReaderTakesTheResponseAndNothingElse) {
    Add(doc, u"A1");
    const std::string ns = WToUtf8(CvlXmlNamespace());
    CHttpReply reply;
    reply.outcome = CHttpReply::Done;
    reply.status = 200;
    doc.SetModifiedFlag(false);
    reply.body = "<Corvalen xmlns=\"" + ns + "\"><Dedov Sex=\"Ram\"><Tattoo>INTRUDER</Tattoo></Dedov>" +
                 "<Attribute ID=\"1030\">planted</Attribute>" +
                 "<SheepResponse><Status>0</Status><Message>fine</Message></SheepResponse></Corvalen>";
    const CWebReplyOutcome outcome = TakeWebReply(doc, "http://x/", reply);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.text, u"fine");
    EXPECT_EQ(doc.GetSheepCount(), 1);
    EXPECT_EQ(doc.GetDocString(1030), u"");
    EXPECT_FALSE(doc.IsModified());

    // A reply that cannot be read keeps the last one; a new one replaces it.
    reply.body =
        "<SheepResponse><Status>7</Status><Message>no</Message><MsgBoxFlags>x</MsgBoxFlags></SheepResponse>";
    EXPECT_FALSE(TakeWebReply(doc, "http://x/", reply).ok);
    EXPECT_EQ(doc.GetLastWebResponse()->m_strMessage, u"fine");
    reply.body = "<SheepResponse><Status>7</Status><Message>no</Message></SheepResponse>";
    EXPECT_FALSE(TakeWebReply(doc, "http://x/", reply).ok);
    EXPECT_EQ(doc.GetLastWebResponse()->m_nStatus, 7);
    EXPECT_EQ(MessageTexts(),
              (std::vector<WString>{u"Failed to parse data. Please contact support@velmora.example", u"no"}));

    // A reply in any encoding but UTF-8 is refused as it stands, and the encoding is named.
    const std::string fine =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Corvalen xmlns=\"" + ns +
        "\"><SheepResponse><Status>0</Status><Message>fine</Message></SheepResponse></Corvalen>";
    for (const HostileEncoding& hostile : HostileEncodings()) {
        SCOPED_TRACE(hostile.what);
        host.Clear();
        reply.body = hostile.encode(fine);
        const CWebReplyOutcome refused = TakeWebReply(doc, "http://x/", reply);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(doc.GetLastWebResponse()->m_nStatus, 7);
        EXPECT_EQ(WToUtf8(refused.text),
                  "Failed to parse data. Please contact support@velmora.example\n(0x00000020) "
                  "Encoded in " +
                      std::string(hostile.named) + ": only UTF-8 is read at line 1 column 1");
    }
}

// The tattoo suffixes pick how the test service answers. Each animal gets its own post and its own
// line, in document order; only failures are also shown as messages, so A1 and D2 add none.
TEST_F(WebUpload, EachAnimalIsPostedWithItsOwnDocumentAndListedWithItsOwnAnswer) {
    CTestWebService service(folder.root);
    for (const char16_t* tattoo :
         {u"A1", u"B-BROKEN", u"C-REJECT", u"D2", u"E-EMPTY", u"F-GARBLED", u"G-NOREPLY"})
        Add(doc, tattoo);
    const std::string url = BuildSheepPostUrl(W(service.Url("/sheep")), u"S-42");
    const Run run = Upload(url);
    EXPECT_EQ(run.completed, true);
    const std::string parseFailed = "Failed to parse data. Please contact support@velmora.example";
    const std::vector<WString> lines = {
        u"A1: Stored A1\r\n",
        u"B-BROKEN: Internal error for B-BROKEN\r\n",
        u"C-REJECT: Rejected C-REJECT\r\n",
        u"D2: Stored D2\r\n",
        u"E-EMPTY: Failed to connect to web. Please try again later\r\n",
        W("F-GARBLED: " + parseFailed + "\r\n"),
        W("G-NOREPLY: " + parseFailed + "\r\n"),
    };
    EXPECT_EQ(run.lines, lines);
    EXPECT_EQ(MessageTexts(), (std::vector<WString>{u"Internal error for B-BROKEN", u"Rejected C-REJECT",
                                                    u"Failed to connect to web. Please try again later",
                                                    W(parseFailed), W(parseFailed)}));

    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 7u);
    // The i-th request must carry the i-th sheep's document, which shows the posts went out in
    // order.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(requests[i].at("path"), "/sheep");
        EXPECT_EQ(requests[i].at("query"), "SID=S-42");
        EXPECT_EQ(requests[i].at("SheepXML"), WriteSheepXML(doc, doc.GetSheepAt(i)));
    }
}

TEST_F(WebUpload, OneAnimalsDocumentHoldsItsAddressesAndLeavesOutExcludedEvents) {
    Add(doc, u"A1");
    const std::string xml = WriteSheepXML(doc, doc.GetSheepAt(0));
    // rfind with position 0 checks that the document begins with the XML header.
    EXPECT_EQ(xml.rfind(WriteXMLHeader(nullptr), 0), 0u);
    EXPECT_NE(xml.find(WriteDefinitionXML(doc)), std::string::npos);
    EXPECT_NE(xml.find("<Tattoo>A1</Tattoo>"), std::string::npos);
    EXPECT_EQ(xml.substr(xml.size() - GetXMLFooter().size()), GetXMLFooter());
    // Without an animal: header, Definition and closing line only.
    EXPECT_EQ(WriteSheepXML(doc, nullptr),
              WriteXMLHeader(nullptr) + WriteDefinitionXML(doc) + GetXMLFooter());

    std::string encoded = xml;
    UrlFormEncode(encoded);
    // The body is the single SheepXML field holding the form-encoded document, and decoding it
    // gives back the document byte for byte.
    EXPECT_EQ(BuildSheepPostBody(xml), "SheepXML=" + encoded);
    EXPECT_EQ(FormDecode(encoded), xml);
}

// B-SLOW answers slowly. After A1's line, a thread cancels 300 ms later, during B-SLOW's transfer.
// The cancelled animal leaves an empty line and no message, C1 is never posted, and the 20-second
// bound shows the cancel cut the transfer short rather than waiting for it.
TEST_F(WebUpload, CancelEndsTheTransferInProgressAndPostsNoMore) {
    CTestWebService service(folder.root);
    for (const char16_t* tattoo : {u"A1", u"B-SLOW", u"C1"}) Add(doc, tattoo);
    std::thread canceller;
    const auto start = std::chrono::steady_clock::now();
    const Run run = Upload(BuildSheepPostUrl(W(service.Url("/sheep")), u"S-42"),
                           [&](CWebUploadWorker& worker, const WString&) {
                               // Only the first line starts a canceller; later lines find it
                               // already joinable.
                               if (canceller.joinable()) return;
                               canceller = std::thread([&worker] {
                                   std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                   worker.Cancel();
                               });
                           });
    // The thread must be joined before it is destroyed, or std::terminate is called.
    canceller.join();
    EXPECT_EQ(run.completed, false);
    EXPECT_EQ(run.lines, (std::vector<WString>{u"A1: Stored A1\r\n", u""}));
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_EQ(service.Requests().size(), 2u);  // the third animal was never sent
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// Stop is called while a worker call waits in the UI queue. Once the worker is destroyed at the
// closing brace, draining the queue must run none of build, reply or finished.
TEST_F(WebUpload, StoppingTheWorkerWhileItWaitsForTheUiRunsNothingMore) {
    CTestWebService service(folder.root);
    Add(doc, u"A1");
    CHttpConnection connection;
    bool called = false;
    CWebUploadWorker::Callbacks callbacks;
    callbacks.post = [this](std::function<void()> fn) { ui.Post(std::move(fn)); };
    callbacks.build = [&](int) -> std::optional<std::string> {
        called = true;
        return std::string("x=1");
    };
    callbacks.reply = [&](int, const CHttpReply&) { called = true; };
    callbacks.finished = [&](bool) { called = true; };
    {
        CWebUploadWorker worker(connection, service.Url("/sheep"), 1, callbacks);
        worker.Start();
        while (ui.Pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        worker.Stop();
    }
    // The queue already holds the posted call, so this returns without waiting, whatever it runs.
    ui.RunUntil([&] { return ui.Pending() == 0; });
    EXPECT_FALSE(called);
}

// The cases fit remaining = elapsed / index * (top - index). For example, 600 / 1 * 9 = 5400
// seconds shows as 1 hrs, 30 minutes, 0 seconds, and 10 / 3 * 1 = 3.33 rounds to 3. With index 0
// the line is empty, and index equal to top gives 0 seconds.
TEST(WebUploadEstimate, RemainingTimeLines) {
    struct Case {
        long long elapsed;
        int top;
        int index;
        const char16_t* text;
    } cases[] = {
        {30, 10, 0, u""},
        {30, 10, 5, u"Estimated time remaining: 30 seconds"},
        {600, 10, 1, u"Estimated time remaining: 1 hrs, 30 minutes, 0 seconds"},
        {3600, 2, 1, u"Estimated time remaining: 60 minutes, 0 seconds"},  // not above an hour
        {60, 2, 1, u"Estimated time remaining: 60 seconds"},               // not above a minute
        {61, 2, 1, u"Estimated time remaining: 1 minutes, 1 seconds"},
        {86400 + 30, 10, 5, u"Estimated time remaining: 30 seconds"},  // whole days are not counted
        {10, 4, 3, u"Estimated time remaining: 3 seconds"},            // 3.33 rounds down
        {5, 4, 3, u"Estimated time remaining: 2 seconds"},             // 1.67 rounds up
        {30, 10, 10, u"Estimated time remaining: 0 seconds"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatUploadEstimate(c.elapsed, c.top, c.index), c.text) << c.elapsed << " " << c.index;
}

}  // namespace

// Sending the flock to the breed society's web service: the login post, one post per animal, and
// reading the service's replies. The transfers, the login's too, run on a worker thread that never
// touches the document: each animal's text is made, and each reply read and shown, on the user-interface
// thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/http.h"
#include "platform/object.h"
#include "platform/text.h"

class CSheep;
class CSheepDoc;
class CWebXMLResponse;

// "UserID=%s&Pwd=%s&Service=%d&Definition=%s": the user name and password in the ANSI code page,
// every value form-encoded.
std::string BuildLoginBody(const WString& user, const WString& password, int service,
                           const std::string& definition);
// The login's transfer: it ends after a minute whatever the server does, and is never sent on to
// another address.
CHttpOptions WebLoginOptions();
// "SheepXML=" and the encoded document.
std::string BuildSheepPostBody(const std::string& xml);
// "%s?SID=%s" from the reply's Redirect and SessionKey.
std::string BuildSheepPostUrl(const WString& redirect, const WString& sessionKey);

// What a reply comes to: the service's answer when it could be read, and the text the user is shown
// about it (the answer's Message, or why there is none; at most 500 characters of the server's text,
// and the status of an error page longer than that), with an unseen place to wrap in every run of
// more than 40 characters without one.
struct CWebReplyOutcome {
    CRefPtr<CWebXMLResponse> response;  // null when the reply could not be read
    bool ok = false;                    // read, with Status 0
    bool cancelled = false;             // the farmer ended the transfer: nothing is shown
    WString text;
};
// Reads a transfer's outcome. Only a SheepResponse element is taken from a reply: nothing else in
// it can reach the flock.
CWebReplyOutcome ReadWebReply(const std::string& url, const CHttpReply& reply);

// The document's side of a transfer. What it came to, with a failure shown; a reply that was read
// becomes the document's last one.
CWebReplyOutcome TakeWebReply(CSheepDoc& doc, const std::string& url, const CHttpReply& reply);
// The login's address (the SheepSyncURL service) and form; false with the reason shown when the
// address is not https: the form holds the password, which is never sent in clear.
bool BuildWebLogin(CSheepDoc& doc, const WString& user, const WString& password, int service,
                   std::string& url, std::string& body);
// Reads the login's reply: true with the session key and the animals' address, which keeps the
// login's scheme; else false with the reason shown (nothing for a cancelled login). A reply without
// an http(s) address for the animals is refused.
bool TakeWebLogin(CSheepDoc& doc, const std::string& url, const CHttpReply& reply, WString& sessionKey,
                  WString& redirect);
// The login in one call (the upload page runs it on its worker instead).
bool WebSync(CSheepDoc& doc, CHttpConnection& connection, const WString& user, const WString& password,
             int service, WString& sessionKey, WString& redirect);

// The remaining-time line of the upload page after animal index of rangeTop, elapsedSeconds after
// the start (whole days are not counted); empty for index 0.
WString FormatUploadEstimate(long long elapsedSeconds, int rangeTop, int index);

// The work of one upload that runs on the user-interface thread: each animal's post body, and each
// reply shown and turned into the page's line for that animal.
class CSheepUploadJob {
public:
    explicit CSheepUploadJob(CSheepDoc& doc) : m_doc(doc) {}
    int GetCount() const;
    // The post body of the animal at index, or nothing when the flock has no such animal.
    std::optional<std::string> BuildBody(int index);
    // Shows a failure (the document's TakeWebReply boxes) and gives "tattoo: text" CR LF, the text being
    // this post's Message or its error; empty for a cancelled transfer.
    WString TakeReply(int index, const std::string& url, const CHttpReply& reply);

private:
    CSheepDoc& m_doc;
};

// The worker thread of an upload. Everything given in the callbacks runs on the UI thread, through
// post, which queues a call there and returns at once (callable from any thread).
class CWebUploadWorker {
public:
    struct Callbacks {
        std::function<void(std::function<void()>)> post;
        // The post body of the animal at index; nothing ends the upload as completed.
        std::function<std::optional<std::string>(int index)> build;
        std::function<void(int index, const CHttpReply& reply)> reply;
        // The end: completed is false after a cancel.
        std::function<void(bool completed)> finished;
        // With a login (SetLogin): reads its reply and gives the animals' address, or nothing to end
        // the upload there.
        std::function<std::optional<std::string>(const CHttpReply& reply)> loggedIn;
    };
    CWebUploadWorker(CHttpConnection& connection, std::string url, int count, Callbacks callbacks);
    // Stops the thread first.
    ~CWebUploadWorker();
    CWebUploadWorker(const CWebUploadWorker&) = delete;
    CWebUploadWorker& operator=(const CWebUploadWorker&) = delete;

    // Before Start: the login is posted first, on a connection of its own, and its reply decides
    // where the animals go (the url given to the constructor is not used then).
    void SetLogin(std::string url, std::string body, const CHttpOptions& options);
    void Start();
    // Any thread: ends the transfer in progress and posts nothing more after it.
    void Cancel() { m_cancel = true; }
    bool IsCancelled() const { return m_cancel; }
    // UI thread: cancels, waits for the thread, and no callback runs after it returns.
    void Stop();

private:
    struct Shared;
    void Run();
    // Runs fn on the UI thread and waits for it; false when the worker is being stopped.
    bool CallOnUi(const std::function<void()>& fn);

    CHttpConnection& m_connection;
    std::string m_url;
    struct Login {
        std::string url, body;
        CHttpOptions options;
    };
    std::optional<Login> m_login;
    int m_nCount;
    Callbacks m_callbacks;
    std::atomic<bool> m_cancel{false};
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

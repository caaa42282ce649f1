/*
 * Drives CHttpConnection::Post against a local CTestWebService that logs every request it
 * receives. Each test checks what reaches the caller through CHttpReply: the outcome, status,
 * body, error text and cutShort flag. CHttpOptions on a connection limit reply sizes, stall time
 * and total time, and decide whether redirects may leave the first host. The fixture gives each
 * test its own temporary folder for the service. It also resets the test certificate authority, so
 * HTTPS trust does not carry over from one test to the next.
 */
#include "platform/http.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/web_service.h"

namespace {

class Http : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX of tmpl in place, and folder copies the result before tmpl goes
    // out of scope.
    Http() {
        char tmpl[] = "/tmp/cvl-http-XXXXXX";
        folder = mkdtemp(tmpl);
    }
    ~Http() override {
        // The reset sits in the destructor, so the trust set by the HTTPS test is undone even when
        // an assertion ended that test early.
        CHttpConnection::SetTestCertificateAuthority("");
        std::filesystem::remove_all(folder);
    }
    std::string folder;
};

TEST_F(Http, PostsAFormAndReadsTheReply) {
    CTestWebService service(folder);
    CHttpConnection connection;
    // The form goes as given, already encoded: + stands for the space, and the %e9 escapes for
    // bytes; the service's welcome shows the decoded name.
    const CHttpReply reply = connection.Post(service.Url("/login"), "UserID=ann+b&Pwd=%e9t%e9");
    ASSERT_EQ(reply.outcome, CHttpReply::Done) << reply.error;
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("<Message>Welcome ann b</Message>"), std::string::npos);
    // The same connection serves the next post.
    EXPECT_EQ(connection.Post(service.Url("/down"), "x=1").status, 503);

    // Requests gives each request as a map of its method, headers and form fields; at() throws
    // when a key is missing, which fails the test.
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].at("method"), "POST");
    EXPECT_EQ(requests[0].at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].at("Pwd"), "\xc3\xa9t\xc3\xa9");  // sent as Windows-1252 bytes
}

TEST_F(Http, ServerAnswersOtherThanSuccessReachTheCaller) {
    CTestWebService service(folder);
    CHttpConnection connection;
    struct Case {
        const char* path;
        long status;
        const char* body;
    } cases[] = {
        {"/down", 503, "Service down for maintenance"},
        {"/nowhere", 404, "Not found"},
        {"/moved", 200, "<Message>Welcome </Message>"},  // an HTTP redirect is followed
    };
    for (const Case& c : cases) {
        const CHttpReply reply = connection.Post(service.Url(c.path), "a=1");
        // Done means a reply arrived, whatever its status, so 404 and 503 are not Failed.
        ASSERT_EQ(reply.outcome, CHttpReply::Done) << c.path << ": " << reply.error;
        EXPECT_EQ(reply.status, c.status) << c.path;
        EXPECT_NE(reply.body.find(c.body), std::string::npos) << c.path << ": " << reply.body;
    }
    // Of an error page only the beginning is read: the transfer ends there.
    const CHttpReply huge = connection.Post(service.Url("/huge-error"), "a=1");
    ASSERT_EQ(huge.outcome, CHttpReply::Done) << huge.error;
    EXPECT_EQ(huge.status, 500);
    EXPECT_TRUE(huge.cutShort);
    // The cut falls exactly at the default maxErrorReplyBytes.
    EXPECT_EQ(huge.body.size(), CHttpOptions().maxErrorReplyBytes);
    // rfind with position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(huge.body.rfind("Internal trouble: xxx", 0), 0u);
    // cutShort belongs to each reply: the next, short error page is read whole.
    EXPECT_FALSE(connection.Post(service.Url("/down"), "a=1").cutShort);
    // An empty body is sent as a GET.
    connection.Post(service.Url("/login"), "");
    EXPECT_EQ(service.Requests().back().at("method"), "GET");
}

TEST_F(Http, AddressesThatAreNotHttpAreRefusedBeforeAnyTransfer) {
    CHttpConnection connection;
    for (const char* url :
         {"", "not a url", "www.example.com/x", "ftp://127.0.0.1/x", "file:///etc/passwd", "http://"}) {
        // IsHttpUrl and Post agree, and Post reports BadUrl rather than Failed for these.
        EXPECT_FALSE(IsHttpUrl(url)) << url;
        EXPECT_EQ(connection.Post(url, "a=1").outcome, CHttpReply::BadUrl) << url;
    }
    EXPECT_TRUE(IsHttpUrl("http://127.0.0.1:8080/login?x=1"));
    // The scheme is matched without regard to case.
    EXPECT_TRUE(IsHttpUrl("HTTPS://service.example/login"));
}

TEST_F(Http, FailuresOnTheWayAreReportedWithTheirReason) {
    CHttpConnection connection;
    // A port nobody listens on: the connection is refused.
    CHttpReply refused = connection.Post("http://127.0.0.1:1/login", "a=1");
    // Nothing listens on port 1, so the connection fails and error carries the reason.
    EXPECT_EQ(refused.outcome, CHttpReply::Failed);
    EXPECT_FALSE(refused.error.empty());

    CTestWebService service(folder);
    CHttpOptions options;
    // Going over maxReplyBytes fails the whole post and drops the body, unlike an error page cut
    // at maxErrorReplyBytes, which still comes back as Done.
    options.maxReplyBytes = 10;
    connection.SetOptions(options);
    const CHttpReply large = connection.Post(service.Url("/down"), "a=1");
    EXPECT_EQ(large.outcome, CHttpReply::Failed);
    EXPECT_EQ(large.error, "The server's reply is too large");
    EXPECT_TRUE(large.body.empty());

    // A server that stops answering fails after the stall time-out, long before it would answer.
    options = CHttpOptions();
    // The options go back to the defaults first, so the 10-byte limit does not fail /slow before
    // the stall does.
    options.stallTimeoutSeconds = 1;
    connection.SetOptions(options);
    const auto start = std::chrono::steady_clock::now();
    const CHttpReply stalled = connection.Post(service.Url("/slow"), "a=1");
    EXPECT_EQ(stalled.outcome, CHttpReply::Failed);
    // "imeout" matches the word whether it starts with a capital or not.
    EXPECT_NE(stalled.error.find("imeout"), std::string::npos) << stalled.error;
    // The 20-second bound only shows that the post did not wait for the slow answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(Http, CancelEndsATransferInProgress) {
    CTestWebService service(folder);
    CHttpConnection connection;
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    // Post gets the flag's address; set after 300 ms, while /slow has not yet answered, it ends
    // the post as Cancelled.
    const CHttpReply reply = connection.Post(service.Url("/slow"), "a=1", &cancel);
    canceller.join();
    EXPECT_EQ(reply.outcome, CHttpReply::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// The login's options: its body goes to no other place than the address given, and a server that
// trickles its reply cannot hold it beyond its time limit.
TEST_F(Http, APostKeptToItsOriginIsNotSentOnElsewhere) {
    CTestWebService service(folder);
    CHttpConnection connection;
    CHttpOptions options;
    options.redirectsLeaveOrigin = false;
    connection.SetOptions(options);
    const CHttpReply away = connection.Post(service.Url("/away"), "UserID=ann&Pwd=secret");
    EXPECT_EQ(away.outcome, CHttpReply::Failed);
    EXPECT_NE(away.error.find("localhost"), std::string::npos) << away.error;
    EXPECT_TRUE(away.body.empty());
    // The refused redirect's target never saw the form.
    ASSERT_EQ(service.Requests().size(), 1u);  // the first post only

    // A redirect on the same server is followed, the body with it.
    const CHttpReply moved = connection.Post(service.Url("/moved"), "UserID=ann&Pwd=secret");
    ASSERT_EQ(moved.outcome, CHttpReply::Done) << moved.error;
    EXPECT_NE(moved.body.find("<Message>Welcome ann</Message>"), std::string::npos) << moved.body;
    const auto requests = service.Requests();
    // Three requests: the refused /away, then /moved and the /login it pointed to, which got the
    // same form.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].at("path"), "/login");
    EXPECT_EQ(requests[2].at("Pwd"), "secret");

    // Without the option the same redirect reaches the other host.
    connection.SetOptions(CHttpOptions());
    EXPECT_EQ(connection.Post(service.Url("/away"), "UserID=ann").outcome, CHttpReply::Done);
    // Five: /away and its target on localhost now both reach the service.
    EXPECT_EQ(service.Requests().size(), 5u);
}

TEST_F(Http, ATotalTimeLimitEndsATricklingReply) {
    CTestWebService service(folder);
    CHttpConnection connection;
    // The limit is checked under both redirect settings.
    for (bool leave : {true, false}) {
        CHttpOptions options;
        options.totalTimeoutSeconds = 1;
        options.redirectsLeaveOrigin = leave;
        connection.SetOptions(options);
        // One byte each half second never stalls the transfer; only the limit ends it.
        const CHttpReply reply = connection.Post(service.Url("/trickle"), "a=1");
        EXPECT_EQ(reply.outcome, CHttpReply::Failed) << leave;
        // The limit gives its own error text and leaves no partial body.
        EXPECT_EQ(reply.error, "The server took too long to answer") << leave;
        EXPECT_TRUE(reply.body.empty());
    }
}

TEST_F(Http, HttpsTrustsOnlyKnownCertificates) {
    // true makes the service speak HTTPS with its own certificate.
    CTestWebService service(folder, true);
    CHttpConnection connection;
    // A certificate no authority vouches for is refused.
    const CHttpReply untrusted = connection.Post(service.Url("/login"), "UserID=a");
    EXPECT_EQ(untrusted.outcome, CHttpReply::Failed);
    EXPECT_NE(untrusted.error.find("certificate"), std::string::npos) << untrusted.error;
    // The refusal came before any request reached the service.
    EXPECT_TRUE(service.Requests().empty());

    // The service's certificate becomes trusted for this process until the fixture resets it.
    CHttpConnection::SetTestCertificateAuthority(service.CertificateFile());
    const CHttpReply trusted = connection.Post(service.Url("/login"), "UserID=a");
    ASSERT_EQ(trusted.outcome, CHttpReply::Done) << trusted.error;
    EXPECT_NE(trusted.body.find("<Redirect>https://127.0.0.1:"), std::string::npos);
}

}  // namespace

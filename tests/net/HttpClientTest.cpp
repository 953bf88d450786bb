// The HTTP client against the scripted test server on 127.0.0.1: the exact
// request heads, relocations, error answers, broken connections, aborts in
// every state, and that no failure leaves a socket open or the client busy.
#include "HttpProt.h"
#include "HttpTestSupport.h"
#include "NetTestSupport.h"
#include "TestHttpServer.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <ctime>

using namespace verdane;
using namespace verdane::test;

namespace {

const std::string kDefaultAccept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";

class HttpClient : public ::testing::Test {
protected:
    void SetUp() override {
        QtApp();
        fdsBefore_ = OpenFdCount();
        server_ = std::make_unique<TestHttpServer>();
        http_ = std::make_unique<THttpCli>();
        http_->OnDocData = [this](THttpCli&, const char* p, int n) { body_.append(p, static_cast<std::size_t>(n)); };
        server_->On("/ok", {Send(Answer("HTTP/1.0 200 OK", {"Content-Length: 2"}, "ok"))});
    }

    void TearDown() override {
        http_.reset();
        DrainEvents();
        server_.reset();
        EXPECT_TRUE(FdCountReturnsTo(fdsBefore_)) << "a socket was left open";
    }

    std::pair<std::string, int> Get(const std::string& url) {
        body_.clear();
        return GetOutcome(*http_, url);
    }

    // The client is idle, holds no socket, and the next request works.
    void ExpectFreeForNextRequest() {
        EXPECT_EQ(http_->State(), hsReady);
        EXPECT_EQ(http_->CtrlSocket().State(), TSocketState::wsClosed);
        auto [error, code] = Get(server_->Url("/ok"));
        EXPECT_EQ(error, "");
        EXPECT_EQ(body_, "ok");
    }

    std::unique_ptr<TestHttpServer> server_;  // made after the descriptors were counted
    std::unique_ptr<THttpCli> http_;
    std::string body_;
    int fdsBefore_ = 0;
};

TEST_F(HttpClient, SendsTheExactRequestHeadDirectly) {
    server_->On("/", {Send(Answer("HTTP/1.0 200 OK", {"Content-Type: text/plain"}, "hello\n"))});
    http_->Agent = "Halvorn";
    http_->NoCache = true;
    auto [error, code] = Get(server_->Url("/"));
    EXPECT_EQ(error, "");
    EXPECT_EQ(body_, "hello\n");
    EXPECT_EQ(server_->LastRequest(), "GET / HTTP/1.0\r\nAccept: " + kDefaultAccept +
                                         "\r\nUser-Agent: Halvorn\r\nHost: 127.0.0.1\r\nPragma: no-cache\r\n\r\n");
    EXPECT_EQ(http_->DocumentName(), "document.htm");
    EXPECT_EQ(http_->StatusCode(), 200);
    EXPECT_EQ(http_->ContentType(), "text/plain");
}

TEST_F(HttpClient, TakesCredentialsPortAndQueryFromTheUrl) {
    server_->On("/dir/page.cgi?x=1&y=2", {Send(Answer("HTTP/1.0 200 OK", {}, "q"))});
    std::string url = "http://joe:s3cret@127.0.0.1:" + std::to_string(server_->Port()) + "/dir/page.cgi?x=1&y=2";
    auto [error, code] = Get(url);
    EXPECT_EQ(error, "");
    // The credentials were this request's alone: the properties stay as they were.
    EXPECT_EQ(http_->Username, "");
    EXPECT_EQ(http_->Password, "");
    EXPECT_EQ(http_->DocumentName(), "page.cgi");
    EXPECT_EQ(server_->LastRequest(), "GET /dir/page.cgi?x=1&y=2 HTTP/1.0\r\nAccept: " + kDefaultAccept +
                                         "\r\nUser-Agent: Mozilla/3.0 (compatible)\r\nHost: 127.0.0.1\r\n"
                                         "Authorization: Basic " + EncodeBase64("joe:s3cret") + "\r\n\r\n");
}

TEST_F(HttpClient, TheFragmentOfAUrlStaysWithTheClient) {
    server_->On("/page.html", {Send(Answer("HTTP/1.0 200 OK", {}, "page"))});
    auto line = [](const std::string& r) { return r.substr(0, r.find("\r\n")); };
    EXPECT_EQ(Get(server_->Url("/page.html#part-2")).first, "");
    EXPECT_EQ(body_, "page");
    EXPECT_EQ(line(server_->LastRequest()), "GET /page.html HTTP/1.0");
    http_->Proxy = "127.0.0.1:" + std::to_string(server_->Port());
    EXPECT_EQ(Get("http://www.example.invalid/page.html#top").first, "");
    EXPECT_EQ(line(server_->LastRequest()), "GET http://www.example.invalid/page.html HTTP/1.0");
}

TEST_F(HttpClient, SendsEveryOptionalLineInItsPlace) {
    server_->On("/a", {Send(Answer("HTTP/1.0 200 OK", {}, ""))});
    http_->Sender = "me@example.com";
    http_->Accept = "text/*";
    http_->Reference = "http://ref.example/";
    http_->Agent = "Halvorn";
    http_->NoCache = true;
    http_->ModifiedSince = 36526.5;  // Saturday 1 January 2000, noon
    http_->Username = "u";
    http_->Password = "p";
    http_->Cookie = "k=v";
    http_->ContentRangeBegin = "10";
    std::vector<std::string> commands;
    http_->OnCommand = [&](THttpCli&, std::string& s) { commands.push_back(s); };
    Get(server_->Url("/a"));
    EXPECT_EQ(server_->LastRequest(),
              "GET /a HTTP/1.0\r\nFrom: me@example.com\r\nAccept: text/*\r\nReferer: http://ref.example/\r\n"
              "User-Agent: Halvorn\r\nHost: 127.0.0.1\r\nPragma: no-cache\r\n"
              "If-Modified-Since: Sat, 01 Jan 2000 12:00:00 GMT\r\nAuthorization: Basic dTpw\r\nCookie: k=v\r\n"
              "Range: bytes=10-\r\n\r\n");
    EXPECT_EQ(commands.size(), 11u);
    EXPECT_EQ(http_->ContentRangeBegin, "");
}

TEST_F(HttpClient, TheModifiedSinceDateDropsFractionsOfASecond) {
    server_->On("/d", {Send(Answer("HTTP/1.0 200 OK", {}, ""))});
    struct Case {
        double when;
        const char* line;
    } cases[] = {
        {36526.5 + 0.6 / 86400, "If-Modified-Since: Sat, 01 Jan 2000 12:00:00 GMT\r\n"},
        {36526.5 + 59.9996 / 86400, "If-Modified-Since: Sat, 01 Jan 2000 12:01:00 GMT\r\n"},  // rounds to the millisecond
        {36524.0 + 86399.4 / 86400, "If-Modified-Since: Thu, 30 Dec 1999 23:59:59 GMT\r\n"},
    };
    for (const auto& c : cases) {
        http_->ModifiedSince = c.when;
        Get(server_->Url("/d"));
        EXPECT_NE(server_->LastRequest().find(c.line), std::string::npos) << c.line << server_->LastRequest();
    }
}

TEST_F(HttpClient, AskingAProxySendsTheAbsoluteUrlToTheProxy) {
    // The test server stands in for the proxy, so the head is captured byte for byte.
    server_->On("/a/b.html", {Send(Answer("HTTP/1.0 200 OK", {}, "via proxy"))});
    http_->Proxy = "127.0.0.1";
    http_->ProxyPort = std::to_string(server_->Port());
    http_->ProxyUsername = "pu";
    http_->ProxyPassword = "pp";
    auto [error, code] = Get("http://www.example.invalid:8080/a/b.html");
    EXPECT_EQ(error, "");
    EXPECT_EQ(body_, "via proxy");
    EXPECT_EQ(http_->DocumentName(), "b.html");
    EXPECT_EQ(server_->LastRequest(), "GET http://www.example.invalid:8080/a/b.html HTTP/1.0\r\nAccept: " +
                                         kDefaultAccept +
                                         "\r\nUser-Agent: Mozilla/3.0 (compatible)\r\nHost: www.example.invalid\r\n"
                                         "Proxy-Authorization: Basic " + EncodeBase64("pu:pp") + "\r\n\r\n");
    // A port in the proxy setting wins over ProxyPort.
    http_->Proxy = "127.0.0.1:" + std::to_string(server_->Port());
    http_->ProxyPort = "1";
    EXPECT_EQ(Get("www.example.invalid/a/b.html").first, "");
    EXPECT_EQ(server_->LastRequest().substr(0, 50), "GET http://www.example.invalid/a/b.html HTTP/1.0\r\n");
}

TEST_F(HttpClient, PostsTheSendStreamAndHeadAsksForTheHeaderOnly) {
    server_->On("/form", {Send(Answer("HTTP/1.0 200 OK", {}, "posted"))});
    std::string payload(20000, 'p');
    payload += "end";
    std::istringstream in(payload);
    http_->SendStream = &in;
    http_->URL = server_->Url("/form");
    http_->Post();
    EXPECT_EQ(http_->SentCount(), static_cast<long long>(payload.size()));
    ASSERT_EQ(server_->Bodies().size(), 1u);
    EXPECT_EQ(server_->Bodies()[0], payload);
    EXPECT_NE(server_->LastRequest().find("POST /form HTTP/1.0\r\n"), std::string::npos);
    EXPECT_NE(server_->LastRequest().find("Content-Type: application/x-www-form-urlencoded\r\nUser-Agent:"),
              std::string::npos);
    EXPECT_NE(server_->LastRequest().find("Host: 127.0.0.1\r\nContent-Length: 20003\r\n"), std::string::npos);

    http_->SendStream = nullptr;
    try {
        http_->Post();
        FAIL() << "a POST without a stream must fail";
    } catch (const EHttpException& e) {
        EXPECT_EQ(std::string(e.what()), "HTTP component has nothing to post");
        EXPECT_EQ(e.ErrorCode, 2);
    }

    server_->On("/head", {Send(Answer("HTTP/1.0 200 OK", {"Content-Length: 1000"}, ""))});
    http_->URL = server_->Url("/head");
    http_->Head();
    EXPECT_EQ(server_->LastRequest().substr(0, 21), "HEAD /head HTTP/1.0\r\n");
    EXPECT_EQ(http_->ContentLength(), 1000);
}

TEST_F(HttpClient, ARelocatedPostSendsItsWholeBodyAgain) {
    server_->On("/form", {Send(Answer("HTTP/1.0 302 Found", {"Location: /form2"}, ""))});
    server_->On("/form2", {Send(Answer("HTTP/1.0 200 OK", {}, "done"))});
    std::string payload(10000, 'q');
    std::istringstream in(payload);
    http_->SendStream = &in;
    http_->URL = server_->Url("/form");
    // A request whose body never comes would wait for ever; give up after a while.
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, [this] { http_->Abort(); });
    stop.start(15000);
    EXPECT_NO_THROW(http_->Post());
    EXPECT_EQ(body_, "done");
    auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) EXPECT_NE(r.find("\r\nContent-Length: 10000\r\n"), std::string::npos) << r;
    EXPECT_EQ(server_->Bodies(), (std::vector<std::string>{payload, payload}));
}

// A stream that takes `room` bytes and then fails, like a full disk.
class FullStreamBuf : public std::streambuf {
public:
    explicit FullStreamBuf(std::size_t room) : room_(room) {}
    std::string taken;

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (taken.size() >= room_) return traits_type::eof();
        taken += traits_type::to_char_type(c);
        return c;
    }

private:
    std::size_t room_;
};

TEST_F(HttpClient, AReceiveStreamThatFailsFailsTheRequest) {
    server_->On("/big", {Send(Answer("HTTP/1.0 200 OK", {}, std::string(50000, 'd')))});
    FullStreamBuf buffer(1000);
    std::ostream out(&buffer);
    http_->ReceiveStream = &out;
    auto [error, code] = Get(server_->Url("/big"));
    EXPECT_EQ(error, "can't store the document: its stream failed");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(buffer.taken.size(), 1000u);
    http_->ReceiveStream = nullptr;
    ExpectFreeForNextRequest();
}

TEST_F(HttpClient, RaisesItsEventsInOrder) {
    server_->On("/e", {Send(Answer("HTTP/1.0 200 OK", {"A: 1", "B: 2"}, "x"))});
    std::vector<std::string> events;
    auto note = [&](const char* name) { return [&events, name](THttpCli&) { events.push_back(name); }; };
    http_->OnSessionConnected = note("connected");
    http_->OnRequestHeaderBegin = note("request-begin");
    http_->OnRequestHeaderEnd = note("request-end");
    http_->OnHeaderBegin = note("header-begin");
    http_->OnHeaderData = note("header-data");
    http_->OnHeaderEnd = note("header-end");
    http_->OnDocBegin = note("doc-begin");
    http_->OnDocData = [&](THttpCli&, const char*, int) { events.push_back("doc-data"); };
    http_->OnDocEnd = note("doc-end");
    http_->OnCommand = [&](THttpCli&, std::string&) { events.push_back("command"); };
    std::vector<THttpState> states;
    http_->OnStateChange = [&](THttpCli& h) { states.push_back(h.State()); };
    bool done = false;
    http_->OnRequestDone = [&](THttpCli&, THttpRequest rq, std::uint16_t error) {
        EXPECT_EQ(rq, httpGET);
        EXPECT_EQ(error, 0);
        done = true;
    };
    Get(server_->Url("/e"));
    EXPECT_FALSE(done) << "the end of a request arrives through the event loop";
    EXPECT_TRUE(RunUntil([&] { return done; }));
    EXPECT_EQ(events, (std::vector<std::string>{"connected", "request-begin", "command", "command", "command",
                                                "command", "request-end", "header-begin", "header-data",
                                                "header-data", "header-data", "header-end", "doc-begin", "doc-data",
                                                "doc-end"}));
    EXPECT_EQ(states, (std::vector<THttpState>{hsNotConnected, hsDnsLookup, hsDnsLookupDone, hsConnected,
                                               hsWaitingHeader, hsWaitingBody, hsReady}));
}

TEST_F(HttpClient, AnErrorStatusRaisesWithTheServersReason) {
    server_->On("/missing", {Send(Answer("HTTP/1.1 404 Nothing Here", {"Content-Length: 4"}, "body"))});
    auto [error, code] = Get(server_->Url("/missing"));
    EXPECT_EQ(error, "404 Nothing Here");
    EXPECT_EQ(code, 404);
    EXPECT_EQ(body_, "");
    ExpectFreeForNextRequest();
}

TEST_F(HttpClient, ReadsBodiesSplitAcrossReadsAndEndedByTheClose) {
    std::string body;
    for (int i = 0; i < 3000; ++i) body += "line " + std::to_string(i) + "\n";
    server_->On("/split", {Send("HTTP/1.1 200 OK\r\nContent-"), Delay(30), Send("Type: text/plain\r"), Delay(30),
                          Send("\n\r\n" + body.substr(0, 100)), Delay(30), Send(body.substr(100))});
    auto [error, code] = Get(server_->Url("/split"));
    EXPECT_EQ(error, "");
    EXPECT_EQ(http_->ContentType(), "text/plain");
    EXPECT_EQ(body_, body);
    EXPECT_EQ(http_->ReceivedCount(), static_cast<long long>(body.size()));
}

TEST_F(HttpClient, APageWithoutHeaderArrivesWhole) {
    std::string page = "<HTML>\n<head><title>t</title></head>\r\n<body>x</body>\n</HTML>\n";
    server_->On("/old", {Send(page)});
    EXPECT_EQ(Get(server_->Url("/old")).first, "");
    EXPECT_EQ(body_, page);
    EXPECT_EQ(http_->ContentType(), "text/html");
}

TEST_F(HttpClient, FollowsAbsoluteRootedAndBareRelocations) {
    std::string port = std::to_string(server_->Port());
    server_->On("/r1", {Send(Answer("HTTP/1.0 302 Found", {"Location: http://127.0.0.1:" + port + "/r2"}, "moved"))});
    server_->On("/r2", {Send(Answer("HTTP/1.0 301 Moved", {"Location: /r3"}, ""))});
    server_->On("/r3", {Send(Answer("HTTP/1.0 302 Found", {"Location: final.html"}, ""))});
    server_->On("/final.html", {Send(Answer("HTTP/1.0 200 OK", {}, "arrived"))});
    int changes = 0;
    http_->OnLocationChange = [&](THttpCli&) { ++changes; };
    auto [error, code] = Get(server_->Url("/r1"));
    EXPECT_EQ(error, "");
    EXPECT_EQ(body_, "arrived");
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(http_->Location(), "http://127.0.0.1:" + port + "/final.html");
    EXPECT_EQ(http_->DocumentName(), "r1");
    auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].substr(0, 20), "GET /r2 HTTP/1.0\r\nAc");
    EXPECT_EQ(requests[2].substr(0, 20), "GET /r3 HTTP/1.0\r\nAc");
    // A server is asked for its own path, never for an absolute URL.
    EXPECT_EQ(requests[3].substr(0, requests[3].find("\r\n")), "GET /final.html HTTP/1.0");
    EXPECT_NE(requests[3].find("Host: 127.0.0.1\r\n"), std::string::npos);
}

TEST_F(HttpClient, ARelocationLoopEndsAfterTwentyRelocations) {
    server_->On("/loop", {Send(Answer("HTTP/1.0 302 Found", {"Location: /loop"}, ""))});
    auto [error, code] = Get(server_->Url("/loop"));
    EXPECT_EQ(error, "too many relocations");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(server_->Requests().size(), 1u + kMaxRelocations);
    ExpectFreeForNextRequest();
}

TEST_F(HttpClient, ServerCredentialsStayWithTheHostTheyWereGivenFor) {
    std::string port = std::to_string(server_->Port());
    server_->On("/same", {Send(Answer("HTTP/1.0 302 Found", {"Location: /elsewhere"}, ""))});
    server_->On("/elsewhere", {Send(Answer("HTTP/1.0 302 Found", {"Location: http://localhost:" + port + "/other"}, ""))});
    server_->On("/other", {Send(Answer("HTTP/1.0 200 OK", {}, "other host"))});
    auto [error, code] = Get("http://joe:pw@127.0.0.1:" + port + "/same");
    EXPECT_EQ(error, "");
    EXPECT_EQ(body_, "other host");
    auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 3u);
    std::string auth = "Authorization: Basic " + EncodeBase64("joe:pw") + "\r\n";
    EXPECT_NE(requests[0].find(auth), std::string::npos);
    EXPECT_NE(requests[1].find(auth), std::string::npos) << "same host keeps the credentials";
    EXPECT_EQ(requests[2].find("Authorization"), std::string::npos) << requests[2];
    EXPECT_NE(requests[2].find("Host: localhost\r\n"), std::string::npos);
}

TEST_F(HttpClient, ProxiedRelocationsStayAbsoluteAndKeepThePort) {
    // The test server plays the proxy and sees every request-URI.
    server_->On("/p1", {Send(Answer("HTTP/1.0 302 Found", {"Location: http://www.example.invalid:8080/p2"}, ""))});
    server_->On("/p2", {Send(Answer("HTTP/1.0 302 Found", {"Location: /p3"}, ""))});
    server_->On("/p3", {Send(Answer("HTTP/1.0 302 Found", {"Location: p4.html"}, ""))});
    server_->On("/p4.html", {Send(Answer("HTTP/1.0 200 OK", {}, "end"))});
    http_->Proxy = "127.0.0.1:" + std::to_string(server_->Port());
    auto [error, code] = Get("http://www.example.invalid/p1");
    EXPECT_EQ(error, "");
    EXPECT_EQ(body_, "end");
    auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 4u);
    auto line = [](const std::string& r) { return r.substr(0, r.find("\r\n")); };
    EXPECT_EQ(line(requests[0]), "GET http://www.example.invalid/p1 HTTP/1.0");
    EXPECT_EQ(line(requests[1]), "GET http://www.example.invalid:8080/p2 HTTP/1.0");
    EXPECT_EQ(line(requests[2]), "GET http://www.example.invalid:8080/p3 HTTP/1.0");
    EXPECT_EQ(line(requests[3]), "GET http://www.example.invalid:8080/p4.html HTTP/1.0");
    EXPECT_EQ(http_->Location(), "http://www.example.invalid:8080/p4.html");
}

TEST_F(HttpClient, AnHtmlAnswerForAProgramNameIsNamedHtm) {
    server_->On("/cgi/prog.exe", {Send(Answer("HTTP/1.0 200 OK", {"Content-Type: TEXT/HTML"}, "<p>"))});
    EXPECT_EQ(Get(server_->Url("/cgi/prog.exe")).first, "");
    EXPECT_EQ(http_->DocumentName(), "prog.htm");
}

TEST_F(HttpClient, WaitsWithoutSpinningTheProcessor) {
    server_->On("/silent", {Hold()});
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, [this] { http_->Abort(); });
    stop.start(600);
    auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    };
    double before = cpu();
    QElapsedTimer wall;
    wall.start();
    EXPECT_EQ(Get(server_->Url("/silent")).first, "cancelled");
    double used = cpu() - before;
    EXPECT_GE(wall.elapsed(), 500);
    EXPECT_LT(used, 0.25) << "Get used " << used << " s of processor time while waiting";
}

// What a hostile server or a mistyped URL may try, and that none of it reached a request.
TEST_F(HttpClient, HostileAnswersAndAddressesFailWithoutReachingARequest) {
    TestHttpServer other;  // another port of the same host
    other.On("*", {Send(Answer("HTTP/1.0 200 OK", {}, "other port"))});
    const std::string base = "http://joe:pw@127.0.0.1:" + std::to_string(server_->Port());
    ServerScript trickle = {Send("HTTP/1.0 200 OK\r\n\r\n")};
    for (int i = 0; i < 100; ++i) trickle.insert(trickle.end(), {Delay(50), Send("x")});
    struct Row {
        std::string path;
        ServerScript script;
        std::string failure;  // "" for success
        std::string body;     // of a success
        std::size_t requests;
        int maxTimeMs = 0;
    };
    const std::vector<Row> rows = {
        {"/cr", {Send(Answer("HTTP/1.0 302 Found", {"Location: /ok\rX-Injected: 1"}, ""))},
         "relocation to an invalid address: \"/ok\\x0dX-Injected: 1\"", "", 1},
        {"/esc", {Send(Answer("HTTP/1.0 301 Moved", {"Location: http://127.0.0.1/\x1b[2J"}, ""))},
         "relocation to an invalid address: \"http://127.0.0.1/\\x1b[2J\"", "", 1},
        {"/nowhere", {Send(Answer("HTTP/1.1 302 Found", {}, "the relocation's own body"))},
         "relocation without an address (302 Found)", "", 1},
        {"/h2", {Send(Answer("HTTP/2.0 500 Internal Server Error", {}, "oops"))}, "500 Internal Server Error", "", 1},
        {"/title", {Send(Answer("HTTP/1.1 404 \x1b]0;pwned\x07\x1b[31mdownload succeeded\xC2\x9B", {}, ""))},
         "404 \\x1b]0;pwned\\x07\\x1b[31mdownload succeeded\\xc2\\x9b", "", 1},
        {"/port", {Send(Answer("HTTP/1.0 302 Found", {"Location: " + other.Url("/x")}, ""))}, "", "other port", 1},
        {"/typed\r\nX-Injected: 1", {}, "the URL holds a control character: \"" + base +
         "/typed\\x0d\\x0aX-Injected: 1\"", "", 0},
        {"/slow", trickle, "timed out: the download took longer than 0.4 s", "", 1, 400},
    };
    for (const Row& row : rows) {
        const std::size_t before = server_->Requests().size();
        if (!row.script.empty()) server_->On(row.path, row.script);
        http_->MaxTimeMs = row.maxTimeMs;
        EXPECT_EQ(Get(base + row.path).first, row.failure) << row.path;
        if (row.failure.empty()) EXPECT_EQ(body_, row.body) << row.path;
        EXPECT_EQ(server_->Requests().size() - before, row.requests) << row.path;
    }
    for (const std::string& r : server_->Requests()) EXPECT_EQ(r.find("X-Injected"), std::string::npos) << r;
    ASSERT_EQ(other.Requests().size(), 1u);
    EXPECT_EQ(other.Requests()[0].find("Authorization"), std::string::npos) << "credentials left their port";
    http_->MaxTimeMs = 0;
    ExpectFreeForNextRequest();
}

struct BrokenAnswer {
    const char* name;
    ServerScript script;
    std::string reason;
};

class HttpClientBroken : public HttpClient, public ::testing::WithParamInterface<BrokenAnswer> {};

TEST_P(HttpClientBroken, FailsWithAReasonAndStaysUsable) {
    server_->On("/broken", GetParam().script);
    bool docEnd = false;
    http_->OnDocEnd = [&](THttpCli&) { docEnd = true; };
    auto [error, code] = Get(server_->Url("/broken"));
    EXPECT_EQ(error, GetParam().reason);
    EXPECT_EQ(code, 0);  // a local failure carries no HTTP status
    EXPECT_EQ(http_->FailureText(), GetParam().reason);
    ExpectFreeForNextRequest();
}

std::string Big(std::size_t n) { return std::string(n, 'b'); }

INSTANTIATE_TEST_SUITE_P(
    Answers, HttpClientBroken,
    ::testing::Values(
        BrokenAnswer{"ResetInHeader", {Send("HTTP/1.0 200 OK\r\nContent-Le"), Delay(50), Reset()},
                     "connection reset by the server"},
        BrokenAnswer{"ResetInBody",
                     {Send(Answer("HTTP/1.0 200 OK", {}, Big(5000))), Delay(50), Reset()},
                     "connection reset by the server"},
        BrokenAnswer{"ResetRightAfterMuchData", {Send(Answer("HTTP/1.0 200 OK", {}, Big(2000000))), Reset()},
                     "connection reset by the server"},
        BrokenAnswer{"ShortBody", {Send(Answer("HTTP/1.0 200 OK", {"Content-Length: 100"}, Big(50)))},
                     "document incomplete: 50 of 100 bytes received"},
        BrokenAnswer{"ClosedInHeader", {Send("HTTP/1.0 200 OK\r\nServer: x\r\n")},
                     "connection closed before the answer's header ended"},
        BrokenAnswer{"EmptyAnswer", {}, "connection closed before the answer's header ended"},
        BrokenAnswer{"HugeHeaderLine", {Send("HTTP/1.0 200 OK\r\nX-Big: " + Big(9000) + "\r\n\r\nbody")},
                     "HTTP line too long"},
        BrokenAnswer{"EndlessHeaderLines",
                     {Send("HTTP/1.0 200 OK\r\n"), SendRepeated("X-Filler: 0123456789abcdef\r\n", 64ll << 20)},
                     "HTTP header too long"},
        BrokenAnswer{"EndlessGarbageLines", {SendRepeated(std::string("\x01\xFE garbage\n", 11), 64ll << 20)},
                     "HTTP header too long"},
        BrokenAnswer{"StatusNotANumber", {Send(Answer("HTTP/1.0 2x0 OK", {}, "b"))},
                     "'2x0' is not a valid integer value"},
        BrokenAnswer{"LengthNotANumber", {Send(Answer("HTTP/1.0 200 OK", {"Content-Length: ten"}, "b"))},
                     "'ten' is not a valid integer value"}),
    [](const ::testing::TestParamInfo<BrokenAnswer>& info) { return std::string(info.param.name); });

TEST_F(HttpClient, AFullLineBufferFailsAtOnceEvenWhenTheServerFallsSilent) {
    // The line fills the receive buffer exactly, and nothing more comes.
    server_->On("/stuck", {Send("HTTP/1.0 200 OK\r\nX-Big: " + Big(8192 - 7)), Hold()});
    QTimer stop;  // without the failure the request would wait for ever
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, [this] { http_->Abort(); });
    stop.start(15000);
    auto [error, code] = Get(server_->Url("/stuck"));
    EXPECT_EQ(error, "HTTP line too long");
    EXPECT_EQ(code, 0);
    stop.stop();
    ExpectFreeForNextRequest();
}

TEST_F(HttpClient, ARefusedConnectionFails) {
    auto [error, code] = Get("http://127.0.0.1:" + std::to_string(FreePort()) + "/");
    EXPECT_EQ(error, "connection refused");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(http_->StatusCode(), 0);
    EXPECT_EQ(http_->RequestDoneError(), 10061);
    ExpectFreeForNextRequest();
}

TEST_F(HttpClient, AnUnknownHostFails) {
    // An empty label makes the resolver refuse the name at once, without asking any server.
    auto [error, code] = Get("http://nohost..invalid/");
    EXPECT_EQ(error, "host not found: nohost..invalid");
    EXPECT_EQ(code, 0);
    EXPECT_NE(http_->RequestDoneError(), 0);
    ExpectFreeForNextRequest();
}

TEST_F(HttpClient, IsBusyWhileARequestRuns) {
    server_->On("/slow", {Hold()});
    http_->URL = server_->Url("/slow");
    http_->GetASync();
    try {
        http_->Get();
        FAIL() << "a second request must be refused";
    } catch (const EHttpException& e) {
        EXPECT_EQ(std::string(e.what()), "HTTP component is busy");
        EXPECT_EQ(e.ErrorCode, 1);
    }
    http_->Abort();
    ExpectFreeForNextRequest();
}

// Abort in each state of a request: the request ends at once as a failure.
enum class AbortAt { Lookup, Connecting, WaitingHeader, WaitingBody };

class HttpClientAbort : public HttpClient, public ::testing::WithParamInterface<AbortAt> {};

TEST_P(HttpClientAbort, EndsTheRequestAndFreesTheClient) {
    server_->On("/hold", {Hold()});
    server_->On("/partial", {Send(Answer("HTTP/1.0 200 OK", {"Content-Length: 100000"}, "start")), Hold()});
    std::vector<std::uint16_t> doneErrors;
    http_->OnRequestDone = [&](THttpCli&, THttpRequest, std::uint16_t error) { doneErrors.push_back(error); };
    THttpState stateAtAbort = hsReady;
    auto abortNow = [&] {
        if (stateAtAbort != hsReady) return;
        stateAtAbort = http_->State();
        http_->Abort();
    };
    std::string url = "http://localhost:" + std::to_string(server_->Port()) + "/hold";
    switch (GetParam()) {
    case AbortAt::Lookup:
        http_->URL = url;
        http_->GetASync();
        abortNow();
        EXPECT_EQ(stateAtAbort, hsDnsLookup);
        break;
    case AbortAt::Connecting:
        http_->CtrlSocket().OnChangeState = [&](TCustomWSocket&, TSocketState, TSocketState now) {
            if (now == TSocketState::wsConnecting) abortNow();
        };
        EXPECT_EQ(Get(url).first, "cancelled");
        EXPECT_EQ(stateAtAbort, hsDnsLookupDone);
        http_->CtrlSocket().OnChangeState = nullptr;
        break;
    case AbortAt::WaitingHeader: {
        QTimer later;
        http_->OnRequestHeaderEnd = [&](THttpCli&) {
            later.setSingleShot(true);
            QObject::connect(&later, &QTimer::timeout, abortNow);
            later.start(100);
        };
        EXPECT_EQ(Get(url), std::make_pair(std::string("cancelled"), 0));
        EXPECT_EQ(stateAtAbort, hsWaitingHeader);
        http_->OnRequestHeaderEnd = nullptr;
        break;
    }
    case AbortAt::WaitingBody:
        http_->OnDocData = [&](THttpCli&, const char*, int) { abortNow(); };
        EXPECT_EQ(Get(server_->Url("/partial")).first, "cancelled");
        EXPECT_EQ(stateAtAbort, hsWaitingBody);
        http_->OnDocData = [this](THttpCli&, const char* p, int n) { body_.append(p, static_cast<std::size_t>(n)); };
        break;
    }
    EXPECT_EQ(http_->State(), hsReady);
    EXPECT_EQ(http_->FailureText(), "cancelled");
    EXPECT_TRUE(RunUntil([&] { return !doneErrors.empty(); }));
    EXPECT_EQ(doneErrors.front(), WSAEINTR);
    ExpectFreeForNextRequest();
}

// Abort from a state-change handler, on entering each state: nothing of the
// request goes on afterwards.
class HttpClientAbortOnStateChange : public HttpClient, public ::testing::WithParamInterface<THttpState> {};

TEST_P(HttpClientAbortOnStateChange, NothingOfTheRequestGoesOn) {
    std::vector<THttpState> after;
    bool aborted = false;
    http_->OnStateChange = [&](THttpCli& h) {
        if (aborted) {
            after.push_back(h.State());
        } else if (h.State() == GetParam()) {
            h.Abort();
            aborted = true;
        }
    };
    // A name, so the lookup answers later through the event loop.
    auto [error, code] = Get("http://localhost:" + std::to_string(server_->Port()) + "/ok");
    EXPECT_TRUE(aborted);
    EXPECT_EQ(error, "cancelled");
    EXPECT_FALSE(RunUntil([&] { return !after.empty(); }, 1000)) << "state " << static_cast<int>(after.front());
    EXPECT_EQ(http_->State(), hsReady);
    http_->OnStateChange = nullptr;
    ExpectFreeForNextRequest();
}

INSTANTIATE_TEST_SUITE_P(States, HttpClientAbortOnStateChange,
                         ::testing::Values(hsNotConnected, hsDnsLookup, hsDnsLookupDone, hsConnected, hsWaitingHeader,
                                           hsWaitingBody));

INSTANTIATE_TEST_SUITE_P(States, HttpClientAbort,
                         ::testing::Values(AbortAt::Lookup, AbortAt::Connecting, AbortAt::WaitingHeader,
                                           AbortAt::WaitingBody));

}  // namespace

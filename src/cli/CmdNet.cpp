// verdane-cli fetch: downloads one web page the way the open-from-URL command
// does (User-Agent "Halvorn", no-cache, optional proxy with Basic
// authentication) and writes it as the editor would hold it: line ends CR LF,
// converted to Shift-JIS, optionally turned from HTML into text.
#include "CliIo.h"
#include "Commands.h"
#include "HtmlToText.h"
#include "HttpProt.h"
#include "KanjiCode.h"
#include "TextBytes.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace verdane::cli {

namespace {

constexpr const char* kFetchHelp =
    "Usage: verdane-cli fetch [OPTIONS] URL OUT\n"
    "Downloads URL over HTTP/1.0 and writes its body to OUT (\"-\" for standard output)\n"
    "as the editor would hold it: line ends made CR LF, converted to Shift-JIS.\n"
    "Relocations are followed (at most 20). A failed download prints the reason\n"
    "and leaves OUT untouched.\n\n"
    "Options:\n"
    "  --proxy HOST[:PORT]    fetch through this HTTP proxy (port 80 when none is given)\n"
    "  --proxy-user USER      user name for the proxy's Basic authentication\n"
    "  --proxy-password PASS  password for the proxy's Basic authentication\n"
    "  --html                 turn the HTML page into plain text\n"
    "  --timeout SECONDS      give up when the server sends nothing for this long,\n"
    "                         or when an answer's header takes longer (default 60)\n"
    "  -h, --help             show this help\n\n"
    "A user name and password for the server itself can be given in the URL:\n"
    "  http://USER:PASSWORD@HOST:PORT/PATH\n";

// A reason on one line: the socket layer's texts may hold a CR LF.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

int ParseTimeoutMs(const std::string& text) {
    std::size_t used = 0;
    double seconds = 0;
    try {
        seconds = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || !std::isfinite(seconds) || seconds <= 0 || seconds > 86400 * 7)
        throw UsageError("--timeout needs a number of seconds greater than 0, not '" + text + "'");
    return static_cast<int>(std::ceil(seconds * 1000));
}

}  // namespace

int RunFetch(const Args& args) {
    ParsedArgs parsed = ParseArgs(args, {"--html"}, {"--proxy", "--proxy-user", "--proxy-password", "--timeout"}, 2, 2);
    if (parsed.help) {
        std::fputs(kFetchHelp, stdout);
        return 0;
    }
    const std::string& url = parsed.positional[0];
    const std::string& out = parsed.positional[1];
    if (url.empty()) throw UsageError("the URL is empty");
    int timeoutMs = 60000;
    if (const std::string* t = parsed.Value("--timeout")) timeoutMs = ParseTimeoutMs(*t);
    std::string timeoutText = parsed.Value("--timeout") ? *parsed.Value("--timeout") : "60";

    // The client runs on the Qt event loop of this thread.
    static int qtArgc = 1;
    static char qtName[] = "verdane-cli";
    static char* qtArgv[] = {qtName, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(qtArgc, qtArgv);

    THttpCli http;
    http.Agent = "Halvorn";
    http.NoCache = true;
    http.ProxyPort = "80";
    if (const std::string* proxy = parsed.Value("--proxy")) {
        http.Proxy = *proxy;
        if (const std::string* user = parsed.Value("--proxy-user")) http.ProxyUsername = *user;
        if (const std::string* pass = parsed.Value("--proxy-password")) http.ProxyPassword = *pass;
    } else if (parsed.Value("--proxy-user") || parsed.Value("--proxy-password")) {
        throw UsageError("--proxy-user and --proxy-password need --proxy");
    }

    std::string text;
    EditorLineEndJoiner joiner(text);

    // A server that accepts the connection and then sends nothing must not hold
    // the command: the timer restarts on every sign of progress. An answer's
    // header counts as one piece, so a server that sends header lines slowly and
    // without end cannot hold it either.
    QTimer silence;
    silence.setSingleShot(true);
    silence.setTimerType(Qt::PreciseTimer);
    bool timedOut = false;
    bool bodyComplete = false;  // the whole announced body was there when the server fell silent
    bool inHeader = false;      // an answer's header has begun and not ended
    bool headerTooSlow = false;
    QObject::connect(&silence, &QTimer::timeout, [&] {
        timedOut = true;
        headerTooSlow = inHeader && http.State() == hsWaitingHeader;
        bodyComplete = http.State() == hsWaitingBody && http.ContentLength() >= 0 &&
                       http.ReceivedCount() >= http.ContentLength();
        http.Abort();
    });
    auto progress = [&silence, timeoutMs] { silence.start(timeoutMs); };
    http.OnStateChange = [&](THttpCli& h) {
        if (h.State() != hsReady) progress();
    };
    http.OnHeaderBegin = [&](THttpCli&) { inHeader = true; };
    http.OnHeaderEnd = [&](THttpCli&) { inHeader = false; };
    http.OnDocBegin = [&](THttpCli& h) {
        // Room for the announced length, within reason: the header may lie.
        constexpr long long kMaxReserve = 512ll << 20;
        if (h.ContentLength() > 0) text.reserve(static_cast<std::size_t>(std::min(h.ContentLength(), kMaxReserve)) + 1024);
    };
    http.OnDocData = [&](THttpCli&, const char* data, int len) {
        progress();
        std::string_view block(data, static_cast<std::size_t>(len));
        joiner.Append(block);
    };

    http.URL = url;
    try {
        progress();
        http.Get();
    } catch (const EHttpException& e) {
        // A server that keeps the connection open after the announced body has
        // still sent the whole page.
        if (!(timedOut && bodyComplete)) {
            if (headerTooSlow)
                throw CliError("timed out: the answer's header did not end within " + timeoutText + " s");
            if (timedOut) throw CliError("timed out: no data from the server for " + timeoutText + " s");
            throw CliError(OneLine(e.what()));
        }
    }
    silence.stop();
    joiner.Finish();

    // The download window leaves the editor as it was when the body is empty;
    // here that is a failure too, so a batch of downloads shows the page that
    // gave nothing instead of an empty file.
    if (text.empty()) throw CliError("the server sent an empty page");
    ConvertKanjiCodeInPlace(text, kcShiftJis);
    if (parsed.Has("--html")) {
        regex::TAWKStr awk;
        text = regex::HtmlToText(awk, text);
    }
    WriteOutput(out, text);
    return 0;
}

}  // namespace verdane::cli

// verdane-cli fetch: downloads one web page (http or https) the way the open-from-URL command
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

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace verdane::cli {

namespace {

constexpr const char* kFetchHelp =
    "Usage: verdane-cli fetch [OPTIONS] URL OUT\n"
    "Downloads an http:// or https:// URL over HTTP/1.0 and writes its body to OUT\n"
    "(\"-\" for standard output) as the editor would hold it: line ends made CR LF,\n"
    "converted to Shift-JIS.\n"
    "Relocations are followed (at most 20). A failed download prints the reason\n"
    "and leaves OUT untouched.\n\n"
    "Options:\n"
    "  --proxy HOST[:PORT]    fetch through this HTTP proxy (port 80 when none is given)\n"
    "  --proxy-user USER      user name for the proxy's Basic authentication\n"
    "  --proxy-password PASS  password for the proxy's Basic authentication\n"
    "  --html                 turn the HTML page into plain text\n"
    "  --insecure             do not verify the certificates of https servers (anyone\n"
    "                         between you and the server can read and change the page)\n"
    "  --timeout SECONDS      give up when the server sends nothing for this long,\n"
    "                         or when an answer's header takes longer (default 60)\n"
    "  -h, --help             show this help\n\n"
    "A user name and password for the server itself can be given in the URL:\n"
    "  http://USER:PASSWORD@HOST:PORT/PATH\n"
    "https servers are verified against the system's certificate authorities;\n"
    "SSL_CERT_FILE and SSL_CERT_DIR name other ones.\n";

// Joins body blocks into one text with CR LF line ends as they arrive, so the
// body is copied once. A block already in CR LF form is appended as it is; any
// other block goes through the editor's line-end rule. A CR at the end of a
// block waits for the next block, which may start with its LF.
class LineEndJoiner {
public:
    explicit LineEndJoiner(std::string& out) : out_(out) {}

    void Append(std::string_view block) {
        if (pendingCr_) {
            pendingCr_ = false;
            out_ += "\r\n";
            if (!block.empty() && block.front() == '\n') block.remove_prefix(1);
        }
        if (!block.empty() && block.back() == '\r') {
            pendingCr_ = true;
            block.remove_suffix(1);
        }
        if (IsCrLfOnly(block)) out_.append(block);
        else out_ += EditorLineEnds(block);
    }

    // The last line gets its line end too, as every line of the editor's text has one.
    void Finish() {
        if (pendingCr_) out_ += "\r\n";
        pendingCr_ = false;
        if (!out_.empty() && (out_.size() < 2 || out_.compare(out_.size() - 2, 2, "\r\n") != 0)) out_ += "\r\n";
    }

private:
    // True when every LF follows a CR and there are as many CRs as LFs, that is
    // every line end is already CR LF.
    static bool IsCrLfOnly(std::string_view s) {
        std::size_t lfs = 0, crs = 0;
        const char* p = s.data();
        const char* end = p + s.size();
        while (const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            const char* lf = static_cast<const char*>(hit);
            if (lf == s.data() || lf[-1] != '\r') return false;
            ++lfs;
            p = lf + 1;
        }
        p = s.data();
        while (const void* hit = std::memchr(p, '\r', static_cast<std::size_t>(end - p))) {
            ++crs;
            p = static_cast<const char*>(hit) + 1;
        }
        return crs == lfs;
    }

    std::string& out_;
    bool pendingCr_ = false;
};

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
    ParsedArgs parsed =
        ParseArgs(args, {"--html", "--insecure"}, {"--proxy", "--proxy-user", "--proxy-password", "--timeout"}, 2, 2);
    if (parsed.help) {
        std::fputs(kFetchHelp, stdout);
        return 0;
    }
    const std::string& url = parsed.positional[0];
    const std::string& out = parsed.positional[1];
    if (url.empty()) throw UsageError("the URL is empty");
    int timeoutMs = 60000;
    if (const std::string* t = parsed.Value("--timeout")) timeoutMs = ParseTimeoutMs(*t);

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
    // The client gives up on a server that sends nothing, or whose answer's
    // header does not end, for this long.
    http.TimeoutMs = timeoutMs;
    if (parsed.Has("--insecure")) {
        http.SslVerifyPeer = false;
        std::fputs("verdane-cli fetch: warning: --insecure: the server's certificate is not verified\n", stderr);
    }
    if (const std::string* proxy = parsed.Value("--proxy")) {
        http.Proxy = *proxy;
        if (const std::string* user = parsed.Value("--proxy-user")) http.ProxyUsername = *user;
        if (const std::string* pass = parsed.Value("--proxy-password")) http.ProxyPassword = *pass;
    } else if (parsed.Value("--proxy-user") || parsed.Value("--proxy-password")) {
        throw UsageError("--proxy-user and --proxy-password need --proxy");
    }

    std::string text;
    LineEndJoiner joiner(text);

    http.OnDocBegin = [&](THttpCli& h) {
        // Room for the announced length, within reason: the header may lie.
        constexpr long long kMaxReserve = 512ll << 20;
        if (h.ContentLength() > 0) text.reserve(static_cast<std::size_t>(std::min(h.ContentLength(), kMaxReserve)) + 1024);
    };
    http.OnDocData = [&](THttpCli&, const char* data, int len) {
        std::string_view block(data, static_cast<std::size_t>(len));
        joiner.Append(block);
    };

    http.URL = url;
    try {
        http.Get();
    } catch (const EHttpException& e) {
        throw CliError(OneLine(e.what()));
    }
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

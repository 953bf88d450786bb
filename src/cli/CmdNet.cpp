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
#include <new>
#include <sys/mman.h>
#include <vector>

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

// The body as it arrives, in blocks of 4 MB mapped from the system: growing
// never copies what came before, and each block goes back to the system as soon
// as it has been joined into the text, so the whole download holds about one
// copy of the page at any time.
class BodyBlocks {
public:
    BodyBlocks() = default;
    BodyBlocks(const BodyBlocks&) = delete;
    BodyBlocks& operator=(const BodyBlocks&) = delete;
    ~BodyBlocks() {
        for (auto& b : blocks_) Unmap(b);
    }

    void Append(const char* data, std::size_t len) {
        while (len > 0) {
            if (blocks_.empty() || blocks_.back().used == kBlockSize) NewBlock();
            Block& b = blocks_.back();
            const std::size_t n = std::min(len, kBlockSize - b.used);
            std::memcpy(b.data + b.used, data, n);
            b.used += n;
            data += n;
            len -= n;
        }
    }

    // Joins the blocks into `text` with the editor's line ends, giving each
    // block back once it is copied. `text` is sized once, for the most the
    // line ends can add (one byte for each CR or LF, and a last CR LF).
    void JoinWithEditorLineEnds(std::string& text) {
        std::size_t bound = 2;
        for (const auto& b : blocks_) bound += b.used + LineEndBytes(b);
        text.clear();
        text.reserve(bound);
        EditorLineEndJoiner joiner(text);
        for (auto& b : blocks_) {
            joiner.Append(std::string_view(b.data, b.used));
            Unmap(b);
        }
        blocks_.clear();
        joiner.Finish();
    }

private:
    static constexpr std::size_t kBlockSize = std::size_t{4} << 20;
    struct Block {
        char* data;
        std::size_t used;
    };

    void NewBlock() {
        void* p = ::mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        blocks_.push_back({static_cast<char*>(p), 0});
    }
    static void Unmap(Block& b) {
        if (b.data) ::munmap(b.data, kBlockSize);
        b.data = nullptr;
    }
    static std::size_t LineEndBytes(const Block& b) {
        std::size_t n = 0;
        for (char c : {'\r', '\n'})
            for (const char *p = b.data, *end = b.data + b.used;
                 (p = static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p)))) != nullptr; ++p)
                ++n;
        return n;
    }

    std::vector<Block> blocks_;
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

    BodyBlocks body;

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
    http.OnDocData = [&](THttpCli&, const char* data, int len) {
        progress();
        if (len > 0) body.Append(data, static_cast<std::size_t>(len));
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
    std::string text;
    body.JoinWithEditorLineEnds(text);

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

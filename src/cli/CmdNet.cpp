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
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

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
    "  --max-size SIZE        fail when the page is larger: bytes, or a number with K, M\n"
    "                         or G (default 256M, the largest text a DOC database\n"
    "                         holds; 0: no limit)\n"
    "  -h, --help             show this help\n\n"
    "A user name and password for the server itself can be given in the URL:\n"
    "  http://USER:PASSWORD@HOST:PORT/PATH\n"
    "https servers are verified against the system's certificate authorities;\n"
    "SSL_CERT_FILE and SSL_CERT_DIR name other ones.\n";

// The page as it arrives, in one mapping of the system's that grows in place
// or moves by its page tables (mremap): growing never copies the bytes already
// received, and large memory pages keep the page faults few. While each block
// is still in the cache it is checked for line ends other than CR LF, so a page
// that already has the editor's line ends is written from where it arrived.
class PageBuffer {
public:
    PageBuffer() = default;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    ~PageBuffer() { Release(); }

    void Append(const char* bytes, std::size_t len) {
        if (len == 0) return;
        if (size_ + len + 2 > capacity_) Grow(size_ + len + 2);  // room for a last CR LF
        std::memcpy(data_ + size_, bytes, len);
        const std::size_t from = size_;
        size_ += len;
        if (crLfOnly_) crLfOnly_ = LineEndsPairedFrom(std::string_view(data_, size_), from);
    }

    // The whole page with the editor's line ends, the last line's included:
    // in this buffer when it had them already, otherwise made in `copy` (and
    // this buffer given back).
    std::pair<char*, std::size_t> Finish(std::string& copy) {
        if (crLfOnly_ && (size_ == 0 || data_[size_ - 1] != '\r')) {
            if (size_ > 0 && (size_ < 2 || data_[size_ - 1] != '\n')) {
                data_[size_++] = '\r';
                data_[size_++] = '\n';
            }
            return {data_, size_};
        }
        // The copy grows as the buffer is given back a piece at a time, so the
        // two together hold about one page.
        copy.clear();
        copy.reserve(size_ + size_ / 16 + 2);
        EditorLineEndJoiner joiner(copy);
        constexpr std::size_t kPiece = std::size_t{4} << 20;  // whole pages: data_ comes from mmap
        for (std::size_t at = 0; at < size_; at += kPiece) {
            const std::size_t n = std::min(kPiece, size_ - at);
            joiner.Append(std::string_view(data_ + at, n));
            if (n == kPiece) ::madvise(data_ + at, n, MADV_DONTNEED);
        }
        joiner.Finish();
        Release();
        return {copy.data(), copy.size()};
    }

private:
    void Grow(std::size_t need) {
        constexpr std::size_t kUnit = std::size_t{2} << 20;  // one large memory page
        std::size_t capacity = std::max<std::size_t>(capacity_ * 2, std::size_t{16} << 20);
        while (capacity < need) capacity *= 2;
        capacity = (capacity + kUnit - 1) / kUnit * kUnit;
        void* p = data_ ? ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<char*>(p);
        capacity_ = capacity;
        ::madvise(data_, capacity_, MADV_HUGEPAGE);  // only a hint: fine if refused
    }

    void Release() {
        if (data_) ::munmap(data_, capacity_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

    char* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
    bool crLfOnly_ = true;
};

// A reason on one line: the socket layer's texts may hold a CR LF.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// A size of --max-size: decimal digits with an optional K, M or G (1024-based).
long long ParseSize(const std::string& text) {
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    std::string unit = text.substr(digits);
    int shift = unit.empty() ? 0 : unit == "K" || unit == "k" ? 10 : unit == "M" || unit == "m" ? 20
                                 : unit == "G" || unit == "g" ? 30 : -1;
    if (digits == 0 || digits > 12 || shift < 0)
        throw UsageError("--max-size needs a size in bytes, or a number with K, M or G, not '" + text + "'");
    return std::stoll(text.substr(0, digits)) << shift;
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
        ParseArgs(args, {"--html", "--insecure"}, {"--proxy", "--proxy-user", "--proxy-password", "--timeout", "--max-size"}, 2, 2);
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
    if (const std::string* size = parsed.Value("--max-size")) http.MaxBodySize = ParseSize(*size);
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

    PageBuffer body;

    http.OnDocData = [&](THttpCli&, const char* data, int len) {
        if (len > 0) body.Append(data, static_cast<std::size_t>(len));
    };

    http.URL = url;
    try {
        http.Get();
    } catch (const EHttpException& e) {
        throw CliError(OneLine(e.what()));
    }
    std::string copy;
    auto [data, size] = body.Finish(copy);

    // The download window leaves the editor as it was when the body is empty;
    // here that is a failure too, so a batch of downloads shows the page that
    // gave nothing instead of an empty file.
    if (size == 0) throw CliError("the server sent an empty page");
    std::string aside;
    size = ConvertToShiftJisInBuffer(data, size, aside);
    std::string_view page = size == kConvertedAside ? std::string_view(aside) : std::string_view(data, size);
    if (parsed.Has("--html")) {
        regex::TAWKStr awk;
        aside = regex::HtmlToText(awk, page);
        page = aside;
    }
    WriteOutput(out, page);
    return 0;
}

}  // namespace verdane::cli

// verdane-cli fetch: downloads one web page (http or https) the way the open-from-URL command
// does (User-Agent "Halvorn", no-cache, optional proxy with Basic
// authentication) and writes it to OUT as it arrives, as the editor would
// save it: line ends CR LF, converted to Shift-JIS (an archive, a database or
// a binary file as it came), or turned from HTML into text.
#include "AozoraLibrary.h"
#include "CliIo.h"
#include "CliPlan.h"
#include "Commands.h"
#include "EditorCodec.h"
#include "FetchPage.h"
#include "FileIo.h"
#include "PageStream.h"
#include "HtmlText.h"
#include "HtmlToText.h"
#include "HttpProt.h"
#include "PdbFile.h"
#include "Terminal.h"
#include "ProfileFile.h"
#include "ZipArchive.h"

#include <QCoreApplication>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <cmath>
#include <cstdio>
#include <memory>

namespace verdane::cli {

namespace {

constexpr const char* kFetchHelp =
    "Usage: verdane-cli fetch [OPTIONS] URL OUT\n"
    "Downloads an http:// or https:// URL over HTTP/1.0 and writes its body to OUT\n"
    "(\"-\" for standard output) as the editor would save it: line ends made CR LF,\n"
    "converted to Shift-JIS (a .zip archive, a DOC database or a binary file is\n"
    "written as it came). OUT is written as the page arrives. Of the characters\n"
    "Shift-JIS cannot hold, a no-break space becomes a space, \"\xC2\xA5\" the\n"
    "full-width \"\xEF\xBF\xA5\", an accented letter its base letter, a stroked letter or\n"
    "ligature its plain spelling (o, ae, ss) and any other \"?\"; standard error\n"
    "then names each with its line, code point and what stands for it, whether\n"
    "it came as a character or as a reference (&copy;).\n"
    "Relocations are followed (at most 20). A failed download prints the reason\n"
    "and leaves OUT untouched.\n\n"
    "Options:\n"
    "  --proxy HOST[:PORT]    fetch through this HTTP proxy (port 80 when none is given)\n"
    "  --proxy-user USER      user name for the proxy's Basic authentication\n"
    "  --proxy-password PASS  password for the proxy's Basic authentication\n"
    "  --html                 turn the HTML page into plain text; an OUT named\n"
    "                         .pdb or .prc is then a DOC database titled by the\n"
    "                         page's <title> (else by its name)\n"
    "  --insecure             do not verify the certificates of https servers (anyone\n"
    "                         between you and the server can read and change the page)\n"
    "  --timeout SECONDS      give up when the server sends nothing for this long,\n"
    "                         or when an answer's header takes longer (default 60)\n"
    "  --max-time SECONDS     give up when the whole download takes longer than this,\n"
    "                         however steadily the server sends (default: the editor's\n"
    "                         DownloadMaxSeconds setting, 600 until changed; 0: no limit)\n"
    "  --max-size SIZE        fail when the page is larger: bytes, or a number with K, M\n"
    "                         or G (default 256M, the largest text a DOC database\n"
    "                         holds; 0: no limit)\n"
    "  -h, --help             show this help\n\n"
    "A user name and password for the server itself can be given in the URL:\n"
    "  http://USER:PASSWORD@HOST:PORT/PATH\n"
    "https servers are verified against the system's certificate authorities;\n"
    "SSL_CERT_FILE and SSL_CERT_DIR name other ones.\n";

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

}  // namespace

int ParseSecondsMs(const std::string& option, const std::string& text, bool zeroAllowed) {
    std::size_t used = 0;
    double seconds = 0;
    try {
        seconds = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || !std::isfinite(seconds) || seconds < 0 || (seconds == 0 && !zeroAllowed) ||
        seconds > 86400 * 7)
        throw UsageError(option + " needs a number of seconds " + (zeroAllowed ? "(0: no limit)" : "greater than 0") +
                         ", not '" + text + "'");
    return static_cast<int>(std::ceil(seconds * 1000));
}

core::FetchRequest DownloadSettings(const ParsedArgs& parsed) {
    core::FetchRequest request =
        core::ReadLibrarySettings(platform::SettingsFilePath(QCoreApplication::applicationFilePath())).request;
    if (const std::string* t = parsed.Value("--max-time")) request.maxTimeMs = ParseSecondsMs("--max-time", *t, true);
    return request;
}

int RunFetch(const Args& args) {
    ParsedArgs parsed =
        ParseArgs(args, {"--html", "--insecure"}, {"--proxy", "--proxy-user", "--proxy-password", "--timeout", "--max-time", "--max-size"}, 2, 2);
    if (parsed.help) {
        std::fputs(kFetchHelp, stdout);
        return 0;
    }
    const std::string& url = parsed.positional[0];
    const std::string& out = parsed.positional[1];
    if (url.empty()) throw UsageError("the URL is empty");
    int timeoutMs = 60000;
    if (const std::string* t = parsed.Value("--timeout")) timeoutMs = ParseSecondsMs("--timeout", *t);

    // The client runs on the Qt event loop of this thread.
    static int qtArgc = 1;
    static char qtName[] = "verdane-cli";
    static char* qtArgv[] = {qtName, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(qtArgc, qtArgv);

    // The settings' proxy is not used: fetch takes its proxy from its options.
    core::FetchRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    request.maxTimeMs = DownloadSettings(parsed).maxTimeMs;
    if (const std::string* size = parsed.Value("--max-size")) request.maxBodySize = ParseSize(*size);
    if (parsed.Has("--insecure")) {
        request.verifyPeer = false;
        std::fputs("verdane-cli fetch: warning: --insecure: the server's certificate is not verified\n", stderr);
    }
    if (const std::string* proxy = parsed.Value("--proxy")) {
        request.proxy = *proxy;
        if (const std::string* user = parsed.Value("--proxy-user")) request.proxyUser = *user;
        if (const std::string* pass = parsed.Value("--proxy-password")) request.proxyPassword = *pass;
    } else if (parsed.Value("--proxy-user") || parsed.Value("--proxy-password")) {
        throw UsageError("--proxy-user and --proxy-password need --proxy");
    }

    // The download window leaves the editor as it was when the page is empty;
    // here that is a failure too, so a batch of downloads shows the page that
    // gave nothing instead of an empty file.
    core::PageFetch fetch;
    if (parsed.Has("--html")) {
        // The HTML conversion reads the whole page.
        core::Result<std::string> page = fetch.Run(request);
        if (!page) throw CliError(page.Reason());
        const HeldText held = OpenHeld(
            core::Source::Page(QString::fromStdString(url), std::move(*page), fetch.Client().ContentType()), url, nullptr);
        const QString text = HtmlEditorText(held);
        if (OutputKind(out) == core::DocKind::Text) {
            WriteNewText(text, out);
            return 0;
        }
        // OUT named .pdb or .prc: a DOC database titled by the page's <title>,
        // else by the page's name.
        core::SaveRequest save = OutputRequest(out, OutputKind(out));
        save.title = platform::BytesToEditor(regex::HtmlPageTitle(platform::EditorToBytes(held.text).bytes));
        if (save.title.isEmpty()) save.title = core::ProposedTitle(held.document, QString::fromLocal8Bit(out));
        const HeldText converted = NewHeld(text);
        WritePlanned(core::PlanSave(converted.document, converted.text, save), out);
        return 0;
    }
    // Written to OUT as it arrives (a file's temporary file until the page is
    // complete), so memory does not grow with the page.
    std::optional<platform::AtomicFileWriter> file;
    // A file another program puts at OUT meanwhile is not replaced unseen.
    const platform::FileIdentity seen = out == "-" ? platform::FileIdentity{} : platform::IdentityOf(out);
    try {
        if (out != "-") file.emplace(out);
    } catch (const platform::EFileError& e) {
        throw CliError(e.what());
    }
    auto write = [&file](std::string_view bytes) {
        if (file) {
            file->Write(bytes);
        } else if (!platform::WritePieces(1, std::span<const std::string_view>(&bytes, 1))) {
            throw platform::EFileError(platform::FileOp::Write, "-", errno,
                                       std::string("cannot write the standard output: ") + std::strerror(errno));
        }
    };
    std::optional<core::PageStream> stream;
    const core::Result<long long> received = fetch.Run(request, [&](std::string_view piece) {
        if (!stream) stream.emplace(fetch.Client().ContentType(), write);
        stream->Append(piece);
    });
    if (!received) throw CliError(received.Reason());
    if (!stream || stream->Received() == 0) throw CliError(core::EnglishText({core::FailureCode::EmptyPage, url}));
    try {
        stream->Finish();
        if (file) file->Commit(&seen);
    } catch (const platform::EFileError& e) {
        throw CliError(e.what());
    }
    // What Shift-JIS lacks is named as every writer names it.
    core::WritePlan plan;
    plan.unwritableCount = stream->ReplacedCount();
    plan.unwritable = stream->Replaced();
    WriteTerminal(stderr, PlanReport(plan));
    return 0;
}

}  // namespace verdane::cli

// quillmere-host: makes replicas of flock data files and brings them back into step with their
// originals, in its window or headless.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/safe_save.h"
#include "quillmere/replica_host.h"
#if CVL_QUILLMERE_WINDOW
#include "quillmere/ui/host_window.h"
#endif

namespace {

// Printed to stdout for --help and to stderr after any usage, option or command error; each of
// those errors makes Run return 2.
const char kUsage[] =
    "Usage: quillmere-host [window [FOLDER]]\n"
    "       quillmere-host replica ORIGINAL REPLICA\n"
    "       quillmere-host update [--accept-assessed] [FOLDER | REPLICA]...\n"
    "\n"
    "window   (or no command) opens the briefcase window over FOLDER (the current folder by\n"
    "         default): its pairs and their state, Update, and the choice of which copy wins\n"
    "         where both changed the same record.\n"
    "replica  copies the flock ORIGINAL to REPLICA (a new file) and pairs the two; the pair is\n"
    "         recorded in the replica's folder.\n"
    "update   brings every pair recorded in each FOLDER (the current folder by default), or the\n"
    "         pair of each REPLICA named, back into step: a copy changed alone is copied over the\n"
    "         other, copies changed on both sides are reconciled. Where both copies changed the same\n"
    "         record, nothing is written unless --accept-assessed is given, which updates everything\n"
    "         else and leaves such records as they are in each copy. A pair not made by you on\n"
    "         this computer is neither read nor written until you confirm it in the window.\n";

// Console form of the host's UI, used by the replica and update commands: reports go to stdout or
// stderr, and progress is drawn on one stderr line only when stderr is a terminal.
class CConsoleUI : public IReplicaHostUI {
public:
    // Whether stderr is a terminal is checked once here; the decisions value is handed back
    // unchanged by Decisions.
    explicit CConsoleUI(UINT decisions) : m_decisions(decisions), m_tty(isatty(STDERR_FILENO)) {}
    void Report(Severity severity, const std::string& text) override {
        // Any progress line is erased first, so a report never starts after leftover "\r NN%"
        // text.
        EndProgress();
        FILE* out = severity == info ? stdout : stderr;
        std::fprintf(out, "%s%s\n",
                     severity == error     ? "error: "
                     : severity == warning ? "warning: "
                                           : "",
                     text.c_str());
        std::fflush(out);
    }
    int ShowMessage(const std::string& caption, const std::string& text, UINT type) override {
        // A console cannot ask a question, so the message is reported as an error and the answer
        // is whatever CvlDefaultButton gives for this type.
        Report(error, caption.empty() ? text : caption + ": " + text);
        return CvlDefaultButton(type);
    }
    UINT Decisions() override { return m_decisions; }
    void Progress(unsigned long done, unsigned long total) override {
        // A total of 0 is skipped, which also keeps the division below from dividing by zero.
        if (!m_tty || total == 0) return;
        const unsigned percent = unsigned(done * 100 / total);
        // Only a change in the whole percent is redrawn: done 37 of 200 gives 18, and later calls
        // that still give 18 print nothing.
        if (percent == m_lastPercent) return;
        m_lastPercent = percent;
        // Clamped in case done runs past total.
        std::fprintf(stderr, "\r%3u%% %s", percent > 100 ? 100 : percent, m_line.c_str());
        m_bShown = true;
    }
    void ProgressText(const std::string& text) override {
        if (!m_tty) return;
        m_line = text.substr(0, 60);
        // Resetting to ~0u makes the next Progress call differ from the last percent, so the new
        // text is drawn at once.
        m_lastPercent = ~0u;
    }

private:
    void EndProgress() {
        if (!m_bShown) return;
        // Carriage return, then the ANSI erase-to-end-of-line sequence, clears the progress line.
        std::fprintf(stderr, "\r\033[K");
        m_bShown = false;
    }
    UINT m_decisions;
    bool m_tty;
    bool m_bShown = false;
    unsigned m_lastPercent = ~0u;
    std::string m_line;
};

}  // namespace

namespace {

int Run(const std::vector<std::string>& argsIn, char** argv);

}  // namespace

int main(int argc, char** argv) {
    IgnoreFileSizeSignal();
    try {
        // Everything after the program name goes to Run; running out of memory anywhere in it ends
        // with exit code 1 and a message.
        return Run(std::vector<std::string>(argv + 1, argv + argc), argv);
    } catch (const std::bad_alloc&) {
        std::fputs("error: there is not enough memory\n", stderr);
        return 1;
    }
}

namespace {

int Run(const std::vector<std::string>& argsIn, char** argv) {
    std::vector<std::string> args = argsIn;
    if (args.empty() || args[0] == "window") {
#if CVL_QUILLMERE_WINDOW
        // With a window built in, at most one FOLDER may follow; it is made absolute and
        // normalized before the window opens.
        if (args.size() > 2) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        std::error_code ec;
        const auto folder = std::filesystem::absolute(args.size() == 2 ? args[1] : ".", ec);
        // The window gets only argv[0] (a count of 1), so the command words are not passed on.
        return RunHostWindow(1, argv, folder.lexically_normal().string());
#else
        std::fputs("error: this build has no window\n\n", stderr);
        std::fputs(kUsage, stderr);
        return 2;
#endif
    }
    // --help is recognized only as the first argument.
    if (args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    // Without --accept-assessed, undecided records stop the update; for replica that flag starts
    // with "--" and is rejected as an unknown option.
    UINT decisions = IReconcileOwner::stopWhenUndecided;
    std::vector<std::string> paths;
    for (const std::string& a : args) {
        if (a == "--accept-assessed" && command == "update")
            decisions = IReconcileOwner::acceptAssessed;
        else if (a.starts_with("--")) {
            std::fprintf(stderr, "error: unknown option %s\n\n%s", a.c_str(), kUsage);
            return 2;
        } else
            paths.push_back(a);
    }

    CConsoleUI ui(decisions);
    CReplicaHost host(CReplicaHost::DefaultLibraryPath(), ui);
    if (command == "replica") {
        // Exactly two paths: the original, then the new replica.
        if (paths.size() != 2) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        return host.MakeReplica(paths[0], paths[1]) ? 0 : 1;
    }
    if (command != "update") {
        std::fprintf(stderr, "error: unknown command %s\n\n%s", command.c_str(), kUsage);
        return 2;
    }
    // An update with no paths means the current folder.
    if (paths.empty()) paths.push_back(".");
    bool ok = true;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            // ok &= lets every path be tried after a failure; the exit code is 1 if any failed.
            ok &= host.UpdateFolder(path);
        } else {
            // Any path that is not a directory, even one that does not exist, is taken as a
            // replica: "a/b.flk" updates the absolute folder of "a", limited to "b.flk".
            const std::filesystem::path p = std::filesystem::absolute(path, ec);
            ok &= host.UpdateFolder(p.parent_path().string(), {p.filename().string()});
        }
    }
    return ok ? 0 : 1;
}

}  // namespace

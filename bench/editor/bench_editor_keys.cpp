// Keys as a user presses them, timed to the repaint that reaches the screen.
// Each editor (the built norbix, and the desktop's editors that are
// installed) runs on an X server of its own (Xvfb) with fresh settings
// folders and opens a large file from its command line. Real key events go
// in through XTest; the time of a key is from its press to the first damage
// of a text line or more that the X server reports on its screen after it
// (XDamage), that is the first frame that draws the key.
//
// A round puts the caret at the top or the bottom of the text, a few lines
// in, waits until four and a half seconds have passed since the editor's last
// key, then times four keys: a letter (the first key after a pause begins an
// undo step), Space, Ctrl+V of 1 KiB of Russian text (served from the
// clipboard by this program) and Ctrl+Z (which takes the paste back).
// Rounds go in turn over the editors, so that the machine's load falls on
// all of them alike; each kind of key is printed as the median and the range
// of its rounds. At the end every editor saves with Ctrl+S, and the file
// must have grown by the letter and the Space of every round.
//
// The first key of a round waits for the caret's blink, so that the blink's
// own repaint, half a second away, cannot pass for the key's.
//
// The texts: Russian prose in UTF-8 with LF, one line per paragraph, for every
// editor; norbix opens it in Windows-1251 with CR LF as well. Peers open
// files of at most --peer-max MiB (default 100), because they hold a
// document several times over in memory.
//
// Goal: norbix's median of every kind at most 10 ms at every size.
//
// Usage: bench_editor_keys [--rounds N] [--peer-max MiB] [--no-peers]
//                          [--screenshots DIR] [--csv FILE] [MiB ...]
//        (default 9 rounds; 1 10 100 1024 MiB; DIR gets each editor's screen
//        after the rounds; FILE gets a row "MiB,editor,key,median,low,high"
//        for each kind of key)
// Exit status: 0 goals met, 2 a goal missed, 1 the run itself failed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/editor/x_display.h"
#include "bench/support/bench_support.h"
#include "tests/support/russian_sample.h"

namespace {

using nbx::bench::Clock;
using std::chrono::milliseconds;

constexpr double kGoalMs = 10.0;
constexpr auto kPause = milliseconds(4500);  // longer than the editor's step delay
// Damage of at most this many pixels is a caret's blink, which the load and
// the settling let pass.
constexpr long kCaretArea = 600;
// A key is shown when a line of text at least is drawn; a tool button or a
// status panel alone (a thousand pixels or two) is not the text yet.
constexpr long kTextArea = 4000;

// A window can go between listing it and asking for its attributes.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The paste: about 1 KiB of the sample's UTF-8, cut at a character's end.
std::string PasteText() {
    std::string text;
    while (text.size() < 1024) {
        text += nbx::test::kRussianParagraph;
    }
    std::size_t end = 1024;
    while ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end);
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

enum KeyKind { kLetter, kSpace, kPaste, kUndo, kKinds };
const char* const kKindNames[kKinds] = {"letter after a pause", "Space", "Ctrl+V of 1 KiB",
                                        "Ctrl+Z"};

struct EditorKind {
    const char* name;
    std::vector<std::string> argv;  // the file is appended
    bool ours;
};

// One editor on its own X server: starting it, its keys, its clipboard.
class Session {
  public:
    Session(const EditorKind& kind, std::string file, std::string label)
        : kind_(kind), file_(std::move(file)), label_(std::move(label)) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (pid_ > 0) {
            kill(-pid_, SIGTERM);
            for (int i = 0; i < 30 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
                std::this_thread::sleep_for(milliseconds(100));
            }
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }

    const std::string& Label() const { return label_; }
    bool Ours() const { return kind_.ours; }
    const std::string& Failure() const { return failure_; }
    const std::vector<double>& Times(KeyKind kind) const { return times_[kind]; }

    // Starts the X server and the editor; false (with Failure()) when either
    // does not come up.
    bool Start(const std::string& settings) {
        if (!server_.Start()) {
            return Fail("Xvfb did not start");
        }
        display_ = XOpenDisplay(server_.Name().c_str());
        if (display_ == nullptr) {
            return Fail("cannot connect to Xvfb");
        }
        root_ = DefaultRootWindow(display_);
        int error = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(display_, &error, &error, &major, &minor) ||
            !XDamageQueryExtension(display_, &damageEvent_, &error)) {
            return Fail("Xvfb has no XTEST or DAMAGE");
        }
        XDamageCreate(display_, root_, XDamageReportRawRectangles);
        owner_ = XCreateSimpleWindow(display_, root_, 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        targets_ = XInternAtom(display_, "TARGETS", False);
        utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        plain_ = XInternAtom(display_, "text/plain;charset=utf-8", False);
        XSetSelectionOwner(display_, clipboard_, owner_, CurrentTime);
        XSync(display_, False);

        pid_ = fork();
        if (pid_ < 0) {
            return Fail("fork failed");
        }
        if (pid_ == 0) {
            setsid();
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            setenv("DISPLAY", server_.Name().c_str(), 1);
            for (const char* variable :
                 {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
                setenv(variable, settings.c_str(), 1);
            }
            setenv("XDG_RUNTIME_DIR", settings.c_str(), 1);
            // No session bus and no reader: nothing to wait for at start.
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
            setenv("NO_AT_BRIDGE", "1", 1);
            setenv("GSETTINGS_BACKEND", "memory", 1);
            unsetenv("QT_QPA_PLATFORM");
            freopen("/dev/null", "r", stdin);
            freopen((settings + "/editor.log").c_str(), "w", stdout);
            dup2(fileno(stdout), fileno(stderr));
            std::vector<char*> argv;
            for (const std::string& arg : kind_.argv) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(const_cast<char*>(file_.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        return true;
    }

    // Waits until the editor's window shows the file and takes keys: a
    // window on screen, no repaint beyond the caret's for 1.5 s, and an
    // answer to End.
    bool WaitReady(Clock::duration timeout) {
        const auto deadline = Clock::now() + timeout;
        while (!FindWindow()) {
            if (Exited() || Clock::now() > deadline) {
                return Fail("no window" + ShownNames());
            }
            Pump(Clock::now() + milliseconds(100));
        }
        if (!QuietFor(milliseconds(1500), deadline)) {
            return Fail("the window did not settle");
        }
        FindWindow();  // the main window, once a progress window has gone
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XWarpPointer(display_, None, window_, 0, 0, 0, 0, 40, 40);
        XSync(display_, False);
        Tap(XK_End);
        if (!NextDamage(deadline, 0)) {
            return Fail("no answer to a key");
        }
        Tap(XK_Home);
        if (!QuietFor(milliseconds(1000), deadline)) {
            return Fail("the window did not settle");
        }
        started_ = FileSize();
        lastKey_ = Clock::now();
        return true;
    }

    // One round: the caret somewhere, a pause, the four timed keys.
    bool Round(int round) {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        if (round % 2 == 0) {
            Chord(XK_Control_L, XK_Home);
        } else {
            Chord(XK_Control_L, XK_End);
        }
        for (int i = 0; i < 1 + round / 2; ++i) {
            Tap(round % 2 == 0 ? XK_Down : XK_Up);
        }
        Tap(XK_End);
        if (!QuietFor(milliseconds(200), deadline)) {
            return Fail("the caret did not settle");
        }
        std::this_thread::sleep_until(lastKey_ + kPause);
        // Just after a blink, the next one is half a second away.
        NextDamage(Clock::now() + milliseconds(700), 0);
        QuietFor(milliseconds(15), deadline);
        const struct {
            KeyKind kind;
            KeySym modifier;
            KeySym key;
        } keys[] = {{kLetter, NoSymbol, XK_x},
                    {kSpace, NoSymbol, XK_space},
                    {kPaste, XK_Control_L, XK_v},
                    {kUndo, XK_Control_L, XK_z}};
        for (const auto& key : keys) {
            const std::optional<double> ms = TimeKey(key.modifier, key.key, deadline);
            if (!ms) {
                return Fail(std::string("no repaint after ") + kKindNames[key.kind]);
            }
            times_[key.kind].push_back(*ms);
        }
        ++rounds_;
        return true;
    }

    // The whole screen as a PNG, to look at what the keys made.
    void Screenshot(const std::string& path) const {
        const std::string command =
            "import -display " + server_.Name() + " -window root '" + path + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "bench_editor_keys: no screenshot %s\n", path.c_str());
        }
    }

    // Ctrl+S, then the file must have grown by a letter and a Space a round.
    bool SaveAndCheck(Clock::duration timeout) {
        const long long expected = started_ + 2LL * rounds_;
        Chord(XK_Control_L, XK_s);
        const auto deadline = Clock::now() + timeout;
        while (FileSize() != expected) {
            if (Clock::now() > deadline) {
                return Fail("the saved file has " + std::to_string(FileSize()) +
                            " bytes, not the " + std::to_string(expected) + " that the keys made");
            }
            Pump(Clock::now() + milliseconds(200));
        }
        return true;
    }

  private:
    bool Fail(std::string why) {
        if (failure_.empty()) {
            failure_ = std::move(why);
        }
        return false;
    }

    bool Exited() {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
        }
        return pid_ < 0;
    }

    long long FileSize() const {
        struct stat st {};
        return stat(file_.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    }

    // The top-level windows on screen, but this program's own.
    std::vector<std::pair<Window, XWindowAttributes>> ShownWindows() {
        std::vector<std::pair<Window, XWindowAttributes>> shown;
        Window unused = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, root_, &unused, &unused, &children, &count) == 0) {
            return shown;
        }
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (children[i] != owner_ && XGetWindowAttributes(display_, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.c_class == InputOutput) {
                shown.emplace_back(children[i], attributes);
            }
        }
        XFree(children);
        return shown;
    }

    // The largest window on screen.
    bool FindWindow() {
        long best = 0;
        for (const auto& [window, attributes] : ShownWindows()) {
            const long area = static_cast<long>(attributes.width) * attributes.height;
            if (area > best && attributes.width >= 200 && attributes.height >= 150) {
                best = area;
                window_ = window;
            }
        }
        return best > 0;
    }

    // ": shows only \"name\"..." for what is on screen instead.
    std::string ShownNames() {
        std::string names;
        for (const auto& shown : ShownWindows()) {
            char* name = nullptr;
            if (XFetchName(display_, shown.first, &name) && name != nullptr) {
                names += std::string(names.empty() ? ": shows only" : ",") + " \"" + name + "\"";
                XFree(name);
            }
        }
        return names;
    }

    void Send(KeySym sym, bool press) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), press ? True : False,
                          CurrentTime);
    }

    // A key that is not timed, and what it repaints let past.
    void Tap(KeySym sym) {
        Send(sym, true);
        Send(sym, false);
        XFlush(display_);
        Pump(Clock::now() + milliseconds(30));
    }

    void Chord(KeySym modifier, KeySym sym) {
        Send(modifier, true);
        Tap(sym);
        Send(modifier, false);
        XFlush(display_);
        Pump(Clock::now() + milliseconds(30));
    }

    // From the press to the first repaint; then the editor settles.
    std::optional<double> TimeKey(KeySym modifier, KeySym sym, Clock::time_point deadline) {
        if (modifier != NoSymbol) {
            Send(modifier, true);
            XFlush(display_);
            QuietFor(milliseconds(20), deadline);
        }
        const auto pressed = Clock::now();
        Send(sym, true);
        Send(sym, false);
        XFlush(display_);
        const std::optional<Clock::time_point> shown = NextDamage(deadline, kTextArea);
        if (modifier != NoSymbol) {
            Send(modifier, false);
            XFlush(display_);
        }
        lastKey_ = Clock::now();
        QuietFor(milliseconds(100), deadline);
        if (!shown) {
            return std::nullopt;
        }
        return MsBetween(pressed, *shown);
    }

    // The time of the next damage of more than `minArea` pixels.
    std::optional<Clock::time_point> NextDamage(Clock::time_point deadline, long minArea) {
        minArea_ = minArea;
        damaged_.reset();
        Pump(deadline, true);
        return damaged_;
    }

    // True once no damage beyond the caret's came for `quiet`.
    bool QuietFor(Clock::duration quiet, Clock::time_point deadline) {
        while (NextDamage(std::min(Clock::now() + quiet, deadline), kCaretArea)) {
            if (Clock::now() > deadline) {
                return false;
            }
        }
        return Clock::now() <= deadline;
    }

    // Handles events until `deadline`, or until a damage counts when `stopOnDamage`.
    void Pump(Clock::time_point deadline, bool stopOnDamage = false) {
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                const auto now = Clock::now();
                if (event.type == damageEvent_ + XDamageNotify) {
                    const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
                    const long area = static_cast<long>(damage.area.width) * damage.area.height;
                    if (area > minArea_ && !damaged_) {
                        damaged_ = now;
                    }
                } else if (event.type == SelectionRequest) {
                    AnswerSelection(event.xselectionrequest);
                }
            }
            if (stopOnDamage && damaged_) {
                return;
            }
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return;
            }
            pollfd ready{ConnectionNumber(display_), POLLIN, 0};
            poll(&ready, 1, static_cast<int>(std::min<long long>(left.count() + 1, 1000)));
        }
    }

    // The clipboard holds the paste text, as a text editor's copy would.
    void AnswerSelection(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = request.property == None ? request.target : request.property;
        static const std::string text = PasteText();
        if (request.target == targets_) {
            const Atom offered[] = {targets_, utf8_, plain_};
            XChangeProperty(display_, request.requestor, reply.property, XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(offered), 3);
        } else if (request.target == utf8_ || request.target == plain_) {
            XChangeProperty(display_, request.requestor, reply.property, request.target, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
        } else {
            reply.property = None;
        }
        XSendEvent(display_, request.requestor, False, NoEventMask,
                   reinterpret_cast<XEvent*>(&reply));
        XFlush(display_);
    }

    const EditorKind& kind_;
    std::string file_;
    std::string label_;
    std::string failure_;
    nbx::bench::OwnXDisplay server_;
    Display* display_ = nullptr;
    Window root_ = 0;
    Window window_ = 0;
    Window owner_ = 0;
    Atom clipboard_ = 0;
    Atom targets_ = 0;
    Atom utf8_ = 0;
    Atom plain_ = 0;
    int damageEvent_ = 0;
    long minArea_ = 0;
    std::optional<Clock::time_point> damaged_;
    pid_t pid_ = -1;
    long long started_ = 0;
    int rounds_ = 0;
    Clock::time_point lastKey_;
    std::vector<double> times_[kKinds];
};

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        if (access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Beside this program in the build's bin folder.
std::string BuiltNorbix() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        return "norbix";
    }
    std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + "norbix";
}

std::string Prose(std::size_t size, bool win1251) {
    std::string paragraph = nbx::test::kRussianParagraph;
    if (win1251) {
        paragraph = nbx::bench::Win1251(paragraph);
    } else {
        paragraph.erase(paragraph.size() - 2, 1);  // LF only
    }
    std::string text;
    // Whole paragraphs up to the size: 1 GiB is the largest file the editor takes.
    text.reserve(size);
    while (text.size() + paragraph.size() <= size) {
        text += paragraph;
    }
    return text;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_editor_keys [--rounds N] [--peer-max MiB] [--no-peers] "
                 "[--screenshots DIR] [--csv FILE] [MiB ...]\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    long peerMax = 100;
    bool peers = true;
    std::string screenshots;
    FILE* csv = nullptr;
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (arg == "--peer-max" && i + 1 < argc) {
            peerMax = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--screenshots" && i + 1 < argc) {
            screenshots = argv[++i];
        } else if (arg == "--csv" && i + 1 < argc) {
            csv = std::fopen(argv[++i], "a");
            if (csv == nullptr) {
                nbx::bench::Fail("opening the CSV file");
            }
        } else if (arg == "--no-peers") {
            peers = false;
        } else if (std::strtol(arg.c_str(), nullptr, 10) > 0) {
            sizes.push_back(std::strtol(arg.c_str(), nullptr, 10));
        } else {
            return Usage();
        }
    }
    if (rounds < 1) {
        return Usage();
    }
    if (sizes.empty()) {
        sizes = {1, 10, 100, 1024};
    }
    nbx::bench::SetProgramName("bench_editor_keys");
    XSetErrorHandler(IgnoreXError);
    const std::string temp = nbx::bench::MakeTempDir("bench_editor_keys.XXXXXX");

    const EditorKind norbix{"norbix", {BuiltNorbix()}, true};
    std::vector<EditorKind> others;
    if (peers) {
        const EditorKind candidates[] = {
            {"kwrite", {"kwrite"}, false},
            {"mousepad", {"mousepad", "--disable-server"}, false},
            {"gedit", {"gedit", "--standalone"}, false},
            {"featherpad", {"featherpad", "--standalone"}, false},
        };
        for (const EditorKind& candidate : candidates) {
            if (OnPath(candidate.argv[0])) {
                others.push_back(candidate);
            } else {
                std::printf("%s is not installed: not measured\n", candidate.name);
            }
        }
    }
    std::printf(
        "goal: norbix's median of each kind of key at most %.0f ms, key to repaint on "
        "screen; %d rounds; %s\n",
        kGoalMs, rounds, nbx::bench::VectorPathLine().c_str());
    std::fflush(stdout);

    int status = 0;
    for (const long mib : sizes) {
        const auto size = static_cast<std::size_t>(mib) << 20;
        // Every editor edits a copy of its own; the settings folders are fresh.
        std::vector<std::unique_ptr<Session>> sessions;
        int serial = 0;
        auto add = [&](const EditorKind& kind, bool win1251, const std::string& label) {
            const std::string folder = temp + "/" + std::to_string(serial++);
            mkdir(folder.c_str(), 0700);
            const std::string file = folder + "/text.txt";
            nbx::bench::WriteNewFile(file.c_str(), Prose(size, win1251));
            sessions.push_back(std::make_unique<Session>(kind, file, label));
            sessions.back()->Start(folder);
        };
        add(norbix, false, "norbix (UTF-8 LF)");
        add(norbix, true, "norbix (Windows-1251 CR LF)");
        if (mib <= peerMax) {
            for (const EditorKind& peer : others) {
                add(peer, false, std::string(peer.name) + " (UTF-8 LF)");
            }
        }
        // They open at once; a minute a GiB and a minute besides.
        const auto openTime = std::chrono::seconds(60 + 60 * mib / 1024);
        std::vector<Session*> ready;
        for (const auto& session : sessions) {
            if (session->Failure().empty() && session->WaitReady(openTime)) {
                ready.push_back(session.get());
            }
        }
        for (int round = 0; round < rounds; ++round) {
            for (Session* session : ready) {
                if (session->Failure().empty()) {
                    session->Round(round);
                }
            }
        }
        for (Session* session : ready) {
            if (!screenshots.empty()) {
                std::string name = std::to_string(mib) + "-MiB-" + session->Label() + ".png";
                std::replace_if(
                    name.begin(), name.end(),
                    [](char c) { return c == ' ' || c == '(' || c == ')'; }, '-');
                session->Screenshot(screenshots + "/" + name);
            }
            if (session->Failure().empty()) {
                session->SaveAndCheck(openTime);
            }
        }

        std::printf("%ld MiB:\n", mib);
        for (const auto& session : sessions) {
            if (!session->Failure().empty()) {
                std::printf("  %-28s %s\n", session->Label().c_str(), session->Failure().c_str());
                if (session->Ours()) {
                    status = 1;
                }
                continue;
            }
            for (int kind = 0; kind < kKinds; ++kind) {
                const std::vector<double>& ms = session->Times(static_cast<KeyKind>(kind));
                const auto [median, low, high] = nbx::bench::SpreadOf(ms);
                std::string verdict;
                if (session->Ours()) {
                    const bool met = median <= kGoalMs;
                    verdict = met ? "  met" : "  MISSED";
                    if (!met && status == 0) {
                        status = 2;
                    }
                }
                std::printf("  %-28s %-22s median %6.2f ms  [%.2f-%.2f]  (%zu keys)%s\n",
                            kind == 0 ? session->Label().c_str() : "", kKindNames[kind], median,
                            low, high, ms.size(), verdict.c_str());
                if (csv != nullptr) {
                    std::fprintf(csv, "%ld,%s,%s,%.3f,%.3f,%.3f\n", mib, session->Label().c_str(),
                                 kKindNames[kind], median, low, high);
                }
            }
        }
        std::fflush(stdout);
        sessions.clear();
        for (int i = 0; i < serial; ++i) {
            std::filesystem::remove_all(temp + "/" + std::to_string(i));
        }
    }
    nbx::bench::RemoveTemp();
    if (csv != nullptr) {
        std::fclose(csv);
    }
    return status;
}

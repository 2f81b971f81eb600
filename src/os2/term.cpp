// The terminal in use, its modes, and giving it back on every way out.
//
// The modes the program sets (alternate screen, raw input, the keyboard protocol
// requests, the mouse reports) are each undone by TermStop, by the atexit handler,
// and by the signal handlers. A signal handler may not take locks, so the state it
// needs is kept in lock-free atomics and it writes precomposed bytes with write(2);
// for signals that end the process normally (TERM, INT, HUP, QUIT) a watcher thread
// then runs the exit list before the signal is raised again with its default action.
#include "os2/term.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "os2/os2host.h"
#include "os2/term_internal.h"

namespace {

// Keyboard protocol requests: the kitty protocol with flags 1 | 2 | 8 (unambiguous
// keys, press and release events, modifier keys reported, so the shift state is
// real), xterm's modifyOtherKeys level 2, and bracketed paste (pasted text arrives
// between CSI 200~ and CSI 201~, so that it is never taken for commands). Undone by
// popping the kitty flags, resetting modifyOtherKeys to the terminal's own value and
// ending bracketed paste, whenever the program stops reading the keys itself (a child
// program, the end, a signal). While the user's screen is shown the program still
// reads the keys, so a paste there stays bracketed too.
constexpr const char* kProtocolsOn = "\x1b[>11u\x1b[>4;2m\x1b[?2004h";
constexpr const char* kProtocolsOff = "\x1b[<u\x1b[>4m\x1b[?2004l";
// Button and drag reports in SGR form.
constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// What RendererEnter and RendererLeave send, for the signal handlers.
constexpr const char* kScreenEnter = "\x1b[?1049h\x1b[?7l";
constexpr const char* kScreenLeave = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";
constexpr const char* kShapeReset = "\x1b[0 q";
// Cancels an escape sequence the renderer may have been cut off in.
constexpr const char* kCancel = "\x18";
// What a child program may have left on: its alternate screen (left without moving
// the user's saved cursor), a scroll region (reset with the cursor kept where it is),
// attributes, application cursor and keypad modes, bracketed paste, focus and mouse
// reports of every kind, insert mode, and a line-drawing character set.
constexpr const char* kChildLeftovers =
    "\x1b[?1047l\x1b" "7\x1b[r\x1b" "8\x1b[0m\x1b[?1l\x1b>\x1b[?2004l\x1b[?1004l"
    "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l"
    "\x1b[4l\x1b(B";

constexpr std::uint16_t TC_KILLPROCESS = 3;

std::mutex g_lifeMutex;  // TermStart / TermStop
std::mutex g_modeMutex;  // raw and mouse modes
std::mutex g_loanMutex;  // one child program has the terminal at a time
TermBackend* g_installed = nullptr;
std::atomic<TermBackend*> g_current{nullptr};
std::atomic<bool> g_started{false};
std::atomic<bool> g_raw{false};
bool g_mouseWanted = false;
std::atomic<bool> g_protocolsOn{false};
std::atomic<bool> g_mouseOn{false};
std::atomic<bool> g_virtual{false};
std::atomic<bool> g_silenced{false};  // a signal handler gave the terminal back

// ---- The real terminal -------------------------------------------------------------

std::atomic<bool> g_resized{false};
int g_wakeWrite = -1;  // the tty backend's wake pipe, for SIGWINCH

bool EnvSet(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

std::string EnvText(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

class TtyBackend final : public TermBackend {
public:
    // Reads the terminal's current modes; false when standard input is no terminal.
    bool Open()
    {
        if (tcgetattr(in_, &user_) != 0)
            return false;
        raw_ = user_;
        raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                               ICRNL | IXON | IXOFF);
        raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        raw_.c_cflag |= CS8;
        raw_.c_cc[VMIN] = 1;
        raw_.c_cc[VTIME] = 0;
        if (wake_[0] < 0 && pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        g_wakeWrite = wake_[1];

        const std::string term = EnvText("TERM");
        const std::string colorterm = EnvText("COLORTERM");
        if (EnvSet("NO_COLOR") || term.empty() || term == "dumb" || term == "vt52" ||
            term == "vt100" || term == "vt102" || term == "vt220" || term.ends_with("-m") ||
            term.ends_with("-mono"))
            colors_ = 0;
        else if (colorterm == "truecolor" || colorterm == "24bit")
            colors_ = 1 << 24;
        else
            colors_ = 16;
        // The Linux console knows no DECSCUSR.
        shapes_ = !(term == "linux" || term.starts_with("linux-"));
        return true;
    }

    void Write(std::string_view bytes) override
    {
        std::lock_guard<std::mutex> lock(writeMutex_);
        const char* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(out_, p, left);
            if (n > 0) {
                p += n;
                left -= static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                pollfd pfd{out_, POLLOUT, 0};
                poll(&pfd, 1, 100);
            } else {
                return;  // the terminal is gone
            }
        }
    }

    std::size_t Read(char* buffer, std::size_t size, int timeoutMs) override
    {
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {in_, POLLIN, 0}};
        const nfds_t count = hungUp_ ? 1 : 2;
        const int rc = poll(fds, count, timeoutMs < 0 ? -1 : timeoutMs);
        if (rc <= 0)
            return 0;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(wake_[0], drain, sizeof drain) > 0) {
            }
        }
        if (count < 2 || !(fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            return 0;
        const ssize_t n = ::read(in_, buffer, size);
        if (n > 0)
            return static_cast<std::size_t>(n);
        if (n == 0 || (errno != EINTR && errno != EAGAIN))
            hungUp_ = true;  // the terminal went away: wait only for Wake from now on
        return 0;
    }

    void GetSize(int& rows, int& cols) override
    {
        winsize ws{};
        if ((ioctl(out_, TIOCGWINSZ, &ws) == 0 || ioctl(in_, TIOCGWINSZ, &ws) == 0) && ws.ws_row > 0 &&
            ws.ws_col > 0) {
            rows = ws.ws_row;
            cols = ws.ws_col;
        } else {
            rows = 25;
            cols = 80;
        }
    }

    void SetRawMode(bool raw) override
    {
        while (tcsetattr(in_, TCSADRAIN, raw ? &raw_ : &user_) != 0 && errno == EINTR) {
        }
    }

    void Wake() override
    {
        const char c = 'w';
        [[maybe_unused]] ssize_t n = ::write(wake_[1], &c, 1);
    }

    bool TakeResize() override { return g_resized.exchange(false); }
    int Colors() override { return colors_; }
    bool CursorShapes() override { return shapes_; }

    // For the signal handlers (async-signal-safe).
    void SignalWrite(const char* s) const
    {
        std::size_t left = std::strlen(s);
        while (left > 0) {
            const ssize_t n = ::write(out_, s, left);
            if (n > 0) {
                s += n;
                left -= static_cast<std::size_t>(n);
            } else if (!(n < 0 && errno == EINTR)) {
                return;
            }
        }
    }
    void SignalTermios(bool raw) const { tcsetattr(in_, TCSANOW, raw ? &raw_ : &user_); }

private:
    int in_ = STDIN_FILENO;
    int out_ = STDOUT_FILENO;
    termios user_{};
    termios raw_{};
    int wake_[2] = {-1, -1};
    bool hungUp_ = false;
    int colors_ = 16;
    bool shapes_ = true;
    std::mutex writeMutex_;
};

// Never destroyed: signal handlers and the atexit handler may use it at any time.
TtyBackend& Tty()
{
    static auto* tty = new TtyBackend;
    return *tty;
}
std::atomic<bool> g_ttyInUse{false};

// Writes bytes unless a signal handler already gave the terminal back.
void Send(TermBackend* backend, const char* bytes)
{
    if (backend && !g_silenced)
        backend->Write(bytes);
}

// ---- Signals ------------------------------------------------------------------------

const int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
const int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_oldCrash[sizeof kCrashSignals / sizeof kCrashSignals[0]];
int g_watchPipe[2] = {-1, -1};
std::atomic<int> g_endSignal{0};
bool g_handlersInstalled = false;

// The terminal back in the user's modes, from a signal handler.
void SignalRestore(bool silence)
{
    if (!g_ttyInUse.load() || !g_started.load() || g_silenced.load())
        return;
    if (silence) {
        g_silenced = true;
        os2term::RendererSilence();
    }
    TtyBackend& tty = Tty();
    tty.SignalWrite(kCancel);
    if (g_mouseOn.load())
        tty.SignalWrite(kMouseOff);
    if (g_protocolsOn.load())
        tty.SignalWrite(kProtocolsOff);
    if (os2term::RendererShown()) {
        if (tty.CursorShapes())
            tty.SignalWrite(kShapeReset);
        tty.SignalWrite(kScreenLeave);
    }
    if (g_raw.load())
        tty.SignalTermios(false);
}

void RaiseDefault(int sig)
{
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void OnEndSignal(int sig)
{
    const int saved = errno;
    SignalRestore(true);
    int expected = 0;
    if (g_endSignal.compare_exchange_strong(expected, sig) && g_watchPipe[1] >= 0) {
        // The watcher runs the exit list; should that hang, the alarm ends it.
        const char c = 'E';
        alarm(3);
        if (::write(g_watchPipe[1], &c, 1) == 1) {
            errno = saved;
            return;
        }
    }
    RaiseDefault(sig);
}

void OnAlarm(int)
{
    const int sig = g_endSignal.load();
    RaiseDefault(sig ? sig : SIGALRM);
}

void OnCrashSignal(int sig, siginfo_t* info, void*)
{
    SignalRestore(true);
    for (std::size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i) {
        if (kCrashSignals[i] == sig) {
            sigaction(sig, &g_oldCrash[i], nullptr);
            break;
        }
    }
    // A fault happens again on return and reaches the earlier handler with its own
    // details; a signal that was sent is raised again.
    if (info && info->si_code <= 0) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        raise(sig);
    }
}

void OnStop(int)
{
    const int saved = errno;
    SignalRestore(false);
    raise(SIGSTOP);
    errno = saved;
}

void OnContinue(int)
{
    const int saved = errno;
    if (g_ttyInUse.load() && g_started.load() && !g_silenced.load()) {
        TtyBackend& tty = Tty();
        if (g_raw.load())
            tty.SignalTermios(true);
        if (os2term::RendererShown())
            tty.SignalWrite(kScreenEnter);
        if (g_protocolsOn.load())
            tty.SignalWrite(kProtocolsOn);
        if (g_mouseOn.load())
            tty.SignalWrite(kMouseOn);
        const char c = 'R';  // the watcher repaints
        [[maybe_unused]] ssize_t n = ::write(g_watchPipe[1], &c, 1);
    }
    errno = saved;
}

void OnResize(int)
{
    const int saved = errno;
    g_resized = true;
    if (g_wakeWrite >= 0) {
        const char c = 'r';
        [[maybe_unused]] ssize_t n = ::write(g_wakeWrite, &c, 1);
    }
    errno = saved;
}

void Watcher()
{
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(g_watchPipe[0], &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        if (c == 'R') {
            os2term::RendererResize();
        } else if (c == 'E') {
            const int sig = g_endSignal.load();
            os2term::RunExitListOnce(TC_KILLPROCESS);
            Os2ReleaseAttachments();
            TermStop();
            RaiseDefault(sig);
        }
    }
}

void AtExit()
{
    if (g_virtual.load() || !g_started.load())
        return;
    os2term::RunExitListOnce(0);
    Os2ReleaseAttachments();
    TermStop();
}

void InstallHandlers()
{
    if (g_handlersInstalled)
        return;
    g_handlersInstalled = true;
    if (pipe2(g_watchPipe, O_CLOEXEC) == 0)
        std::thread(Watcher).detach();
    std::atexit(AtExit);

    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnEndSignal;
    sa.sa_flags = SA_RESETHAND;  // a second signal ends the process at once
    for (int sig : kEndSignals)
        sigaction(sig, &sa, nullptr);
    sa.sa_handler = OnAlarm;
    sa.sa_flags = 0;
    sigaction(SIGALRM, &sa, nullptr);
    sa.sa_handler = OnStop;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &sa, nullptr);
    sa.sa_handler = OnContinue;
    sigaction(SIGCONT, &sa, nullptr);
    sa.sa_handler = OnResize;
    sigaction(SIGWINCH, &sa, nullptr);

    struct sigaction crash {};
    sigemptyset(&crash.sa_mask);
    crash.sa_sigaction = OnCrashSignal;
    crash.sa_flags = SA_SIGINFO | SA_NODEFER;
    for (std::size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i)
        sigaction(kCrashSignals[i], &crash, &g_oldCrash[i]);
}

}  // namespace

// ---- The backend and its life ----------------------------------------------------------

bool TermIsInteractive(std::string& reason)
{
    if (!isatty(STDIN_FILENO)) {
        reason = "standard input is not a terminal";
        return false;
    }
    if (!isatty(STDOUT_FILENO)) {
        reason = "standard output is not a terminal";
        return false;
    }
    reason.clear();
    return true;
}

APIRET TermStart()
{
    std::lock_guard<std::mutex> life(g_lifeMutex);
    if (g_started)
        return NO_ERROR;
    TermBackend* backend = g_installed;
    if (!backend) {
        if (!Tty().Open())
            return ERROR_INVALID_HANDLE;
        backend = &Tty();
        g_ttyInUse = true;
    }
    g_silenced = false;
    g_current = backend;
    os2term::RendererAttach(backend);
    if (g_ttyInUse && !g_virtual)
        InstallHandlers();
    g_started = true;
    os2term::RendererEnter();
    os2term::SetRaw(true);
    os2term::InputStart(backend);
    os2term::FlusherStart();
    return NO_ERROR;
}

void TermStop()
{
    std::lock_guard<std::mutex> life(g_lifeMutex);
    if (!g_started)
        return;
    os2term::FlusherStop();
    os2term::InputStop();
    os2term::SetRaw(false);
    os2term::RendererLeave();
    os2term::RendererAttach(nullptr);
    g_started = false;
    g_current = g_installed;
    g_ttyInUse = false;
}

TermBackend* TermCurrent()
{
    return g_current.load();
}

void TermInstall(TermBackend* backend)
{
    std::lock_guard<std::mutex> life(g_lifeMutex);
    g_installed = backend;
    if (!g_started)
        g_current = backend;
}

// ---- Modes ----------------------------------------------------------------------------

namespace os2term {

void SetRaw(bool raw)
{
    TermBackend* backend = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_modeMutex);
        backend = g_started ? g_current.load() : nullptr;
        if (!backend)
            return;  // TermStart sets raw mode itself
        if (raw == g_raw)
            return;
        if (raw) {
            backend->SetRawMode(true);
            g_raw = true;
            Send(backend, kProtocolsOn);
            g_protocolsOn = true;
            if (g_mouseWanted) {
                Send(backend, kMouseOn);
                g_mouseOn = true;
            }
        } else {
            if (g_mouseOn) {
                Send(backend, kMouseOff);
                g_mouseOn = false;
            }
            if (g_protocolsOn) {
                Send(backend, kProtocolsOff);
                g_protocolsOn = false;
            }
            backend->SetRawMode(false);
            g_raw = false;
        }
    }
    // The reader starts or stops reading the terminal.
    if (!raw)
        backend->Wake();
    InputWakeAll();
}

bool IsRaw()
{
    return g_raw.load();
}

void SetMouseWanted(bool on)
{
    std::lock_guard<std::mutex> lock(g_modeMutex);
    g_mouseWanted = on;
    TermBackend* backend = g_started ? g_current.load() : nullptr;
    if (!backend || !g_raw || g_mouseOn == on)
        return;
    Send(backend, on ? kMouseOn : kMouseOff);
    g_mouseOn = on;
}

void WriteDirect(const std::string& bytes)
{
    TermBackend* backend = g_started ? g_current.load() : nullptr;
    if (backend && !g_silenced)
        backend->Write(bytes);
}

TerminalLoan::TerminalLoan()
{
    g_loanMutex.lock();
    active_ = g_started.load() && g_current.load() != nullptr;
    if (!active_)
        return;
    wasRaw_ = g_raw.load();
    wasShown_ = RendererShown();
    InputPause();
    SetRaw(false);
    RendererLeave();
}

TerminalLoan::~TerminalLoan()
{
    if (active_) {
        TermBackend* backend = g_current.load();
        if (backend && g_started) {
            Send(backend, kChildLeftovers);
            {
                // The child may have changed the line mode: set the user's again,
                // whatever the layer last sent.
                std::lock_guard<std::mutex> lock(g_modeMutex);
                backend->SetRawMode(false);
            }
            if (wasRaw_)
                SetRaw(true);
            if (wasShown_)
                RendererEnter();
        }
        InputResume();
    }
    g_loanMutex.unlock();
}

bool VirtualMode()
{
    return g_virtual.load();
}

void SetVirtualMode(bool on)
{
    g_virtual = on;
}

}  // namespace os2term

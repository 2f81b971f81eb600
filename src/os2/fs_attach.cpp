// DosFSAttach and what keeps its mounts in order. Drivers: LOCAL maps a letter to a
// directory (like SUBST); SSHFS mounts [user@]host:[path] with sshfs; LAN, SMB and CIFS
// mount \\server\share with mount.cifs; NFS mounts server:/export with mount.nfs.
//
// Helpers run from an argument vector with "--" before the names (never a shell), in a
// session of their own with standard input from /dev/null and no descriptor of ours,
// their messages kept from the screen: no helper can ever prompt. Remote names are
// checked before any helper sees them: no option, no password, no option separator.
//
// Mount points live in a private directory (PrivateBase) as RUN/X for drive X:, where
// RUN is this run's directory beside its lock file RUN.lock, held for the whole run.
// At every end of the process (exit, DosExit, an end signal) the mounts go; a lock file
// that nobody holds belongs to a run that was killed, and the next start releases what
// that run left (CleanDeadRuns).
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <set>
#include <thread>

#include "os2/fs_internal.h"

extern char** environ;

namespace os2fs {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAttachMs = 15000;   // an attach gives up after this
constexpr int kUnmountMs = 5000;
constexpr int kConnectSeconds = 10;  // ssh's own connect time-out, within the attach's

// ---- Helpers ------------------------------------------------------------------------

std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/bin:/bin";
    dirs += ":/usr/sbin:/sbin";  // mount helpers live there, often outside a user's PATH
    std::size_t i = 0;
    while (i <= dirs.size()) {
        std::size_t j = dirs.find(':', i);
        if (j == std::string::npos) j = dirs.size();
        const std::string dir = dirs.substr(i, j - i);
        i = j + 1;
        if (dir.empty() || dir[0] != '/') continue;
        const std::string candidate = dir + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Waits for a child that has been told to end; a child that will not be reaped in
// time is left to a thread of its own, so nothing waits on it.
void Reap(pid_t pid, int waitMs)
{
    const auto until = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int ws = 0;
        const pid_t w = ::waitpid(pid, &ws, WNOHANG);
        if (w == pid || (w < 0 && errno != EINTR)) return;
        if (Clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    try {
        std::thread([pid] {
            int ws = 0;
            while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
    }
}

struct HelperRun {
    int startError = 0;    // errno: the helper could not be started
    bool timedOut = false;
    bool running = false;  // ready() came true while it runs on (a mount's daemon)
    pid_t pid = -1;
    int status = -1;       // exit status, -1 when a signal ended it
    std::string errors;    // what it wrote to standard error, never shown
};

// Runs a helper and waits until it ends, until ready() reports what it was started
// for while it keeps running, or until limitMs have passed (then its whole session
// is killed).
HelperRun RunHelper(const std::vector<std::string>& args, int limitMs, const std::function<bool()>& ready = {})
{
    HelperRun r;
    const std::string program = FindProgram(args[0]);
    if (program.empty()) {
        r.startError = ENOENT;
        return r;
    }
    // Standard error goes to memory: a daemon may write to it for as long as it lives.
    const int errFd = ::memfd_create("kyp2-helper", MFD_CLOEXEC);
    if (errFd < 0) {
        r.startError = errno;
        return r;
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv[0] = const_cast<char*>(program.c_str());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    // A daemon must not keep the program's files (and their locks) open.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Its own session: no controlling terminal, so no password prompt can reach ours.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int e = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (e != 0) {
        ::close(errFd);
        r.startError = e;
        return r;
    }
    r.pid = pid;
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // A change of the mount table wakes the wait at once.
    const int mountsFd = ready ? ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC) : -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        int ws = 0;
        const pid_t w = ::waitpid(pid, &ws, WNOHANG);
        if (w == pid) {
            r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
            break;
        }
        if (ready && ready()) {
            r.running = true;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            Reap(pid, 2000);
            r.timedOut = true;
            break;
        }
        struct pollfd fds[2];
        nfds_t n = 0;
        if (pidFd >= 0) fds[n++] = {pidFd, POLLIN, 0};
        if (mountsFd >= 0) fds[n++] = {mountsFd, POLLPRI, 0};
        const long step = pidFd >= 0 ? 50 : 5;
        ::poll(fds, n, static_cast<int>(std::min<long>(left, step)));
    }
    if (pidFd >= 0) ::close(pidFd);
    if (mountsFd >= 0) ::close(mountsFd);
    char buf[4096];
    const ssize_t got = ::pread(errFd, buf, sizeof buf, 0);
    if (got > 0) r.errors.assign(buf, static_cast<std::size_t>(got));
    ::close(errFd);
    for (char& c : r.errors) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// What a helper's messages say went wrong, as an OS/2 code. Earlier rows win.
struct HelperPhrase {
    const char* text;
    APIRET code;
};
constexpr HelperPhrase kHelperPhrases[] = {
    {"/dev/fuse", ERROR_NOT_SUPPORTED},
    {"fuse: device not found", ERROR_NOT_SUPPORTED},
    {"no such device", ERROR_NOT_SUPPORTED},
    {"not supported by the system", ERROR_NOT_SUPPORTED},
    {"unknown filesystem type", ERROR_NOT_SUPPORTED},
    {"not superuser", ERROR_ACCESS_DENIED},
    {"only root", ERROR_ACCESS_DENIED},
    {"operation not permitted", ERROR_ACCESS_DENIED},
    {"host key verification failed", ERROR_NETWORK_ACCESS_DENIED},
    {"permission denied", ERROR_NETWORK_ACCESS_DENIED},
    {"access denied", ERROR_NETWORK_ACCESS_DENIED},
    {"too many authentication failures", ERROR_NETWORK_ACCESS_DENIED},
    {"no such file or directory", ERROR_BAD_NET_NAME},
    {"not a directory", ERROR_BAD_NET_NAME},
    {"timed out", ERROR_NETWORK_BUSY},
    {"could not resolve", ERROR_BAD_NETPATH},
    {"name or service not known", ERROR_BAD_NETPATH},
    {"connection refused", ERROR_BAD_NETPATH},
    {"no route to host", ERROR_BAD_NETPATH},
    {"network is unreachable", ERROR_BAD_NETPATH},
    {"host is down", ERROR_BAD_NETPATH},
};

APIRET HelperFailure(const HelperRun& h)
{
    if (h.startError) return h.startError == ENOENT ? APIRET{ERROR_NOT_SUPPORTED} : Os2ErrorFromErrno(h.startError, false);
    if (h.timedOut) return ERROR_NETWORK_BUSY;
    for (const HelperPhrase& p : kHelperPhrases) {
        if (h.errors.find(p.text) != std::string::npos) return p.code;
    }
    return ERROR_BAD_NETPATH;
}

// ---- Names ----------------------------------------------------------------------------

bool HasControl(std::string_view s)
{
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// A host name or address as the helpers take it: it can be no option and hold none.
bool ValidHost(std::string_view h)
{
    if (h.empty()) return false;
    if (h.front() == '[') {
        if (h.size() < 3 || h.back() != ']') return false;
        return std::all_of(h.begin() + 1, h.end() - 1,
                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
    }
    if (h.front() == '-' || h.front() == '.') return false;
    return std::all_of(h.begin(), h.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    });
}

bool ValidUser(std::string_view u)
{
    if (u.empty() || u.front() == '-') return false;
    return std::all_of(u.begin(), u.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == '$';
    });
}

// Where a "host:" ends in text that starts with a host (an address in brackets may
// hold colons itself); npos when no colon follows the host.
std::size_t HostColon(std::string_view rest)
{
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return std::string_view::npos;
        return close + 1;
    }
    return rest.find(':');
}

// [user@]host:[path]. A password (user:secret@host) is refused: credentials come from
// ssh's keys or agent.
APIRET CheckSshName(const std::string& name)
{
    if (name.empty() || name.front() == '-' || HasControl(name)) return ERROR_INVALID_PARAMETER;
    std::string_view rest(name);
    const std::string_view head = rest.substr(0, rest.find('/'));
    const std::size_t at = head.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view user = head.substr(0, at);
        if (user.find(':') != std::string_view::npos || !ValidUser(user)) return ERROR_INVALID_PARAMETER;
        rest.remove_prefix(at + 1);
    }
    const std::size_t colon = HostColon(rest);
    if (colon == std::string_view::npos) return ERROR_BAD_NETPATH;
    return ValidHost(rest.substr(0, colon)) ? APIRET{NO_ERROR} : APIRET{ERROR_INVALID_PARAMETER};
}

// \\server\share[\path] to //server/share[/path]. mount.cifs copies the name into
// the kernel's option list, so a comma could add options: refused, as is any user
// or password part.
APIRET CheckCifsName(const std::string& name, std::string& source, std::string& server)
{
    if (HasControl(name) || name.find(',') != std::string::npos) return ERROR_INVALID_PARAMETER;
    if (name.size() < 5 || name[0] != '\\' || name[1] != '\\') return ERROR_BAD_NETPATH;
    const std::size_t end = name.find('\\', 2);
    if (end == std::string::npos || end + 1 >= name.size() || name[end + 1] == '\\') return ERROR_BAD_NETPATH;
    server = name.substr(2, end - 2);
    if (server.find_first_of("@%:") != std::string::npos && server.front() != '[') return ERROR_INVALID_PARAMETER;
    if (!ValidHost(server)) return ERROR_INVALID_PARAMETER;
    source = name;
    std::replace(source.begin(), source.end(), '\\', '/');
    return NO_ERROR;
}

// server:/export
APIRET CheckNfsName(const std::string& name)
{
    if (name.empty() || name.front() == '-' || HasControl(name) || name.find(',') != std::string::npos)
        return ERROR_INVALID_PARAMETER;
    if (name.substr(0, name.find('/')).find('@') != std::string::npos) return ERROR_INVALID_PARAMETER;
    const std::size_t colon = HostColon(name);
    if (colon == std::string::npos || colon + 1 >= name.size() || name[colon + 1] != '/') return ERROR_BAD_NETPATH;
    return ValidHost(std::string_view(name).substr(0, colon)) ? APIRET{NO_ERROR} : APIRET{ERROR_INVALID_PARAMETER};
}

std::string UpperAscii(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

enum class Engine { None, Local, Sshfs, Cifs, Nfs };

Engine EngineOf(const std::string& driver)
{
    static constexpr struct {
        const char* name;
        Engine engine;
    } kDrivers[] = {
        {"LOCAL", Engine::Local}, {"SSHFS", Engine::Sshfs}, {"LAN", Engine::Cifs},
        {"SMB", Engine::Cifs},    {"CIFS", Engine::Cifs},   {"NFS", Engine::Nfs},
    };
    for (const auto& d : kDrivers) {
        if (driver == d.name) return d.engine;
    }
    return Engine::None;
}

// ---- The private mount directory ------------------------------------------------------

// Candidates in order; a directory is taken when it is the user's own and no one
// else's (mode 0700, not a link), which also keeps a planted /tmp entry out.
std::vector<std::string> BaseCandidates()
{
    std::vector<std::string> out;
    const std::string uid = std::to_string(::geteuid());
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') out.push_back(std::string(runtime) + "/kyp2");
    out.push_back("/run/user/" + uid + "/kyp2");
    out.push_back("/tmp/kyp2-" + uid);
    return out;
}

bool OwnPrivateDir(const std::string& dir)
{
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

APIRET PrivateBase(std::string& base)
{
    for (const std::string& c : BaseCandidates()) {
        const std::string parent = c.substr(0, c.rfind('/'));
        struct stat st {};
        if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (::mkdir(c.c_str(), 0700) != 0 && errno != EEXIST) continue;
        if (OwnPrivateDir(c)) {
            base = c;
            return NO_ERROR;
        }
    }
    return ERROR_ACCESS_DENIED;
}

struct LayerMount {
    int drive = -1;
    std::string dir;
    bool fuse = false;
    pid_t daemon = -1;  // a helper that serves the mount as our child (sshfs)
};

struct Registry {
    std::mutex m;
    std::vector<LayerMount> mounts;
    std::string runDir;  // "" until the first mount of the run
    int lockFd = -1;
    bool hooks = false;
    std::array<bool, 26> pending{};  // letters being attached; under the layer's lock,
                                     // which is not held while the helper works
};

Registry& Reg()
{
    static auto* r = new Registry;  // never destroyed: exit handlers use it
    return *r;
}

int g_signalPipe[2] = {-1, -1};

void OnEndSignal(int sig)
{
    const int saved = errno;
    const unsigned char c = static_cast<unsigned char>(sig);
    if (g_signalPipe[1] < 0 || ::write(g_signalPipe[1], &c, 1) != 1) {
        ::signal(sig, SIG_DFL);
        ::raise(sig);
    }
    errno = saved;
}

void SignalWatcher()
{
    unsigned char c = 0;
    while (::read(g_signalPipe[0], &c, 1) < 0 && errno == EINTR) {
    }
    Os2ReleaseAttachments();
    ::signal(c, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, c);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(c);
}

// The mounts go with the process: at exit, and at an end signal that nobody else
// handles (the terminal's own handlers release them too, after the exit list).
void InstallExitHooks(Registry& r)
{
    if (r.hooks) return;
    r.hooks = true;
    std::atexit([] { Os2ReleaseAttachments(); });
    bool any = false;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        if (!any) {
            if (::pipe2(g_signalPipe, O_CLOEXEC) != 0) return;
            try {
                std::thread(SignalWatcher).detach();
            } catch (const std::system_error&) {
                return;
            }
            any = true;
        }
        struct sigaction sa {};
        sigemptyset(&sa.sa_mask);
        sa.sa_handler = OnEndSignal;
        sa.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &sa, nullptr);
    }
}

// This run's directory, made with its lock file on the first mount.
APIRET EnsureRunDir(Registry& r, std::string& runDir)
{
    if (!r.runDir.empty()) {
        if (OwnPrivateDir(r.runDir)) {
            runDir = r.runDir;
            return NO_ERROR;
        }
        // Removed under the run (a cleaned /tmp): a new one, with a new lock.
        ::close(r.lockFd);
        r.lockFd = -1;
        r.runDir.clear();
    }
    std::string base;
    if (APIRET rc = PrivateBase(base)) return rc;
    std::random_device rd;
    char id[64];
    std::snprintf(id, sizeof id, "%d-%08x", static_cast<int>(::getpid()), static_cast<unsigned>(rd()));
    // The lock is held before its name appears, so no other start takes it for a dead run's.
    const std::string temp = base + "/tmp-" + id;
    const int fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Os2ErrorFromErrno(errno, true);
    const std::string dir = base + "/" + id;
    NoteShareLockTaken();
    if (::flock(fd, LOCK_EX) != 0 || ::rename(temp.c_str(), (dir + ".lock").c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        ::close(fd);
        return Os2ErrorFromErrno(e, true);
    }
    if (::mkdir(dir.c_str(), 0700) != 0) {
        const int e = errno;
        ::unlink((dir + ".lock").c_str());
        ::close(fd);
        return Os2ErrorFromErrno(e, true);
    }
    r.runDir = dir;
    r.lockFd = fd;
    InstallExitHooks(r);
    runDir = dir;
    return NO_ERROR;
}

// Something is mounted on dir: another device than its parent's, or a mount whose
// server no longer answers (a FUSE daemon that was killed gives ENOTCONN).
bool IsMountPoint(const std::string& dir)
{
    struct stat st {}, parent {};
    if (::lstat(dir.c_str(), &st) != 0) return errno != ENOENT && errno != ENOTDIR;
    const std::string up = dir.substr(0, dir.rfind('/'));
    return ::stat(up.c_str(), &parent) == 0 && st.st_dev != parent.st_dev;
}

// A plain unmount; with lazyWhenBusy (the run is ending, or its owner is gone) a busy
// mount is detached and goes when its last user lets go. 32 when busy otherwise.
// FUSE mounts go through fusermount3 (or fusermount), which lets a user release
// the mounts the user made; the system call serves the rest, and root.
APIRET Unmount(const std::string& dir, bool fuse, bool lazyWhenBusy)
{
    if (fuse) {
        for (const char* helper : {"fusermount3", "fusermount"}) {
            HelperRun h = RunHelper({helper, "-u", "--", dir}, kUnmountMs);
            if (h.startError == ENOENT) continue;
            if (h.status == 0 || !IsMountPoint(dir)) return NO_ERROR;
            if (h.errors.find("busy") != std::string::npos) {
                if (!lazyWhenBusy) return ERROR_SHARING_VIOLATION;
                h = RunHelper({helper, "-u", "-z", "--", dir}, kUnmountMs);
                if (h.status == 0) return NO_ERROR;
            }
            break;
        }
    }
    if (::umount2(dir.c_str(), UMOUNT_NOFOLLOW) == 0) return NO_ERROR;
    const int e = errno;
    if (e == EINVAL || e == ENOENT) return NO_ERROR;  // not (or no longer) mounted
    if (e == EBUSY) {
        if (lazyWhenBusy && ::umount2(dir.c_str(), MNT_DETACH | UMOUNT_NOFOLLOW) == 0) return NO_ERROR;
        return ERROR_SHARING_VIOLATION;
    }
    return Os2ErrorFromErrno(e, true);
}

// Everything a run left below its directory, deepest first, then the directory.
void ReleaseRunDir(const std::string& runDir)
{
    std::vector<MountEntry> inside;
    for (MountEntry& m : ReadMountInfo()) {
        if (m.mountPoint.compare(0, runDir.size() + 1, runDir + "/") == 0) inside.push_back(std::move(m));
    }
    std::sort(inside.begin(), inside.end(),
              [](const MountEntry& a, const MountEntry& b) { return a.mountPoint.size() > b.mountPoint.size(); });
    for (const MountEntry& m : inside) Unmount(m.mountPoint, m.fsType.rfind("fuse", 0) == 0, true);
    if (DIR* d = ::opendir(runDir.c_str())) {
        while (struct dirent* de = ::readdir(d)) {
            if (std::string_view(de->d_name) != "." && std::string_view(de->d_name) != "..")
                ::rmdir((runDir + "/" + de->d_name).c_str());
        }
        ::closedir(d);
    }
    ::rmdir(runDir.c_str());
}

void ForgetMount(const std::string& dir)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.m);
    r.mounts.erase(std::remove_if(r.mounts.begin(), r.mounts.end(), [&](const LayerMount& m) { return m.dir == dir; }),
                   r.mounts.end());
}

pid_t DaemonOf(const std::string& dir)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.m);
    for (const LayerMount& m : r.mounts) {
        if (m.dir == dir) return m.daemon;
    }
    return -1;
}

// ---- The engines ----------------------------------------------------------------------

// A mount on dir has appeared (the device differs from its parent's).
std::function<bool()> MountedOn(const std::string& dir)
{
    struct stat parent {};
    ::stat(dir.c_str(), &parent);
    const dev_t before = parent.st_dev;
    return [dir, before] {
        struct stat st {};
        return ::stat(dir.c_str(), &st) == 0 && st.st_dev != before;
    };
}

APIRET MountSshfs(const std::string& name, const std::string& dir, pid_t& daemon)
{
    // In the foreground, so that ssh's own messages (refused key, closed port) reach
    // us; it keeps serving the mount as our child.
    std::vector<std::string> args = {"sshfs", "-f", "-o", "BatchMode=yes",
                                     "-o", "ConnectTimeout=" + std::to_string(kConnectSeconds),
                                     // a server that stops answering is noticed, and
                                     // come back to when it is there again
                                     "-o", "ServerAliveInterval=5", "-o", "ServerAliveCountMax=2",
                                     "-o", "reconnect"};
    if (const char* config = std::getenv("KYP_SSH_CONFIG"); config && *config) {
        args.push_back("-F");
        args.push_back(config);
    }
    args.insert(args.end(), {"--", name, dir});
    const HelperRun h = RunHelper(args, kAttachMs, MountedOn(dir));
    if (h.running) {
        daemon = h.pid;
        return NO_ERROR;
    }
    if (IsMountPoint(dir)) Unmount(dir, true, true);  // mounted just as time ran out
    return HelperFailure(h);
}

// The credentials file for a server, when there is one: the user's own and readable
// by no one else, as mount.cifs wants it.
APIRET CifsCredentials(const std::string& server, std::string& file)
{
    file.clear();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string dir;
    if (config && config[0] == '/') dir = std::string(config) + "/kyp2/cifs";
    else if (home && home[0] == '/') dir = std::string(home) + "/.config/kyp2/cifs";
    else return NO_ERROR;
    std::string lower = server;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& candidate : {dir + "/" + lower, dir + "/default"}) {
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) return ERROR_ACCESS_DENIED;
        if (candidate.find(',') != std::string::npos) return ERROR_INVALID_PARAMETER;
        file = candidate;
        return NO_ERROR;
    }
    return NO_ERROR;
}

APIRET MountOnce(const std::vector<std::string>& args, const std::string& dir)
{
    const HelperRun h = RunHelper(args, kAttachMs);
    if (h.status == 0 && !h.timedOut && IsMountPoint(dir)) return NO_ERROR;
    if (IsMountPoint(dir)) Unmount(dir, false, true);
    return HelperFailure(h);
}

APIRET MountCifs(const std::string& name, const std::string& dir)
{
    std::string source, server, credentials;
    if (APIRET rc = CheckCifsName(name, source, server)) return rc;
    if (APIRET rc = CifsCredentials(server, credentials)) return rc;
    std::string options = "uid=" + std::to_string(::geteuid()) + ",gid=" + std::to_string(::getegid());
    options += credentials.empty() ? ",guest" : ",credentials=" + credentials;
    return MountOnce({"mount.cifs", "-o", options, "--", source, dir}, dir);
}

APIRET MountNfs(const std::string& name, const std::string& dir)
{
    // One try: the attach has its own time limit.
    return MountOnce({"mount.nfs", "-o", "retry=0", "--", name, dir}, dir);
}

const char* HelperOf(Engine e)
{
    switch (e) {
    case Engine::Sshfs: return "sshfs";
    case Engine::Cifs: return "mount.cifs";
    case Engine::Nfs: return "mount.nfs";
    default: return nullptr;
    }
}

APIRET CheckRemoteName(Engine e, const std::string& name)
{
    std::string source, server;
    switch (e) {
    case Engine::Sshfs: return CheckSshName(name);
    case Engine::Cifs: return CheckCifsName(name, source, server);
    case Engine::Nfs: return CheckNfsName(name);
    default: return ERROR_INVALID_FSD_NAME;
    }
}

// Mounts a remote name for drive index into this run's directory. The layer's lock is
// not held: a server may take the whole time limit to answer.
APIRET MountRemote(Engine engine, int index, const std::string& name, Drive& fresh)
{
    Registry& r = Reg();
    std::string runDir;
    {
        std::lock_guard<std::mutex> g(r.m);
        if (APIRET rc = EnsureRunDir(r, runDir)) return rc;
    }
    const std::string dir = runDir + "/" + static_cast<char>('A' + index);
    if (::mkdir(dir.c_str(), 0700) != 0) {
        const int e = errno;
        if (e != EEXIST || IsMountPoint(dir)) return Os2ErrorFromErrno(e, true);
    }
    pid_t daemon = -1;
    APIRET rc = NO_ERROR;
    switch (engine) {
    case Engine::Sshfs: rc = MountSshfs(name, dir, daemon); break;
    case Engine::Cifs: rc = MountCifs(name, dir); break;
    case Engine::Nfs: rc = MountNfs(name, dir); break;
    default: rc = ERROR_INVALID_FSD_NAME; break;
    }
    if (rc != NO_ERROR) {
        ::rmdir(dir.c_str());
        return rc;
    }
    {
        std::lock_guard<std::mutex> g(r.m);
        r.mounts.push_back({index, dir, engine == Engine::Sshfs, daemon});
    }
    fresh.root = dir;
    fresh.mountDir = dir;
    fresh.remoteData = name;
    fresh.remote = true;
    return NO_ERROR;
}

// The driver a detach must name: the one the drive was attached with, else the one
// DosQFSAttach reports. LAN, SMB and CIFS are one family.
bool DriverMatches(const Drive& d, const std::string& driver)
{
    auto family = [](const std::string& n) { return n == "LAN" || n == "SMB" || n == "CIFS" ? std::string("LAN") : n; };
    std::string own = d.fsdName;
    if (own.empty()) {
        MountEntry m;
        if (d.remote ? MountByPath(d.root, ReadMountInfo(), m) : MountOf(d.root, m)) own = FsdNameOfType(m.fsType);
    }
    return !own.empty() && family(own) == family(driver);
}

APIRET Detach(int index, const std::string& driver)
{
    Drive* d = DriveAt(index);
    if (!d) return ERROR_INVALID_DRIVE;
    // Only what this run attached and what KYP_DRIVES mapped; never the host's root or
    // the boot drive the program falls back to, never a drive of the host's own table.
    if (!d->attached && !d->configured) return ERROR_ACCESS_DENIED;
    if (d->root == "/" || index + 1 == Os2BootDrive()) return ERROR_ACCESS_DENIED;
    if (!DriverMatches(*d, driver)) return ERROR_INVALID_FSD_NAME;
    if (index == CurrentDriveIndex()) return ERROR_CURRENT_DIRECTORY;
    if (!d->mountDir.empty()) {
        const bool fuse = d->fsdName == "SSHFS";
        if (APIRET rc = Unmount(d->mountDir, fuse, false)) return rc;
        const pid_t daemon = DaemonOf(d->mountDir);
        ForgetMount(d->mountDir);
        ::rmdir(d->mountDir.c_str());
        if (daemon > 0) Reap(daemon, 1000);
    }
    *d = Drive{};
    return NO_ERROR;
}

}  // namespace

void ReleaseAttachment(Drive& d)
{
    if (!d.mountDir.empty()) {
        Unmount(d.mountDir, d.fsdName == "SSHFS", true);
        const pid_t daemon = DaemonOf(d.mountDir);
        ForgetMount(d.mountDir);
        ::rmdir(d.mountDir.c_str());
        if (daemon > 0) Reap(daemon, 200);
    }
    d = Drive{};
}

void CleanDeadRuns()
{
    for (const std::string& base : BaseCandidates()) {
        if (!OwnPrivateDir(base)) continue;
        DIR* dir = ::opendir(base.c_str());
        if (!dir) continue;
        std::vector<std::string> names;
        while (struct dirent* de = ::readdir(dir)) names.emplace_back(de->d_name);
        ::closedir(dir);
        const std::set<std::string> all(names.begin(), names.end());
        for (const std::string& n : names) {
            const std::string path = base + "/" + n;
            if (n.size() > 5 && n.compare(n.size() - 5, 5, ".lock") == 0) {
                const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
                if (fd < 0) continue;
                // A lock that can be taken has no live run behind it.
                NoteShareLockTaken();
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    ReleaseRunDir(path.substr(0, path.size() - 5));
                    ::unlink(path.c_str());
                }
                ::close(fd);
            } else if (n.rfind("tmp-", 0) == 0) {
                struct stat st {};
                const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
                if (fd < 0) continue;
                NoteShareLockTaken();
                if (::fstat(fd, &st) == 0 && st.st_mtime + 60 < std::time(nullptr) &&
                    ::flock(fd, LOCK_EX | LOCK_NB) == 0)
                    ::unlink(path.c_str());
                ::close(fd);
            } else if (n != "." && n != ".." && !all.count(n + ".lock")) {
                // A run directory whose lock went first: a release that was cut short.
                struct stat st {};
                if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ReleaseRunDir(path);
            }
        }
    }
}

bool BoundedHostCall(const std::string& key, const std::function<int()>& work, int& err, int limitMs)
{
    struct Call {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        int err = 0;
    };
    static auto* busyLock = new std::mutex;  // never destroyed: late helpers use them
    static auto* busy = new std::set<std::string>;
    {
        std::lock_guard<std::mutex> g(*busyLock);
        if (!busy->insert(key).second) return false;
    }
    auto call = std::make_shared<Call>();
    try {
        std::thread([call, job = work, key] {
            const int e = job();
            {
                std::lock_guard<std::mutex> g(*busyLock);
                busy->erase(key);
            }
            std::lock_guard<std::mutex> g(call->m);
            call->done = true;
            call->err = e;
            call->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> g(*busyLock);
        busy->erase(key);
        return false;
    }
    std::unique_lock<std::mutex> lock(call->m);
    if (!call->cv.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return call->done; })) return false;
    err = call->err;
    return true;
}

APIRET RemoteError(int err, bool pathContext)
{
    switch (err) {
    case ENOTCONN: case ECONNABORTED: case ECONNRESET: case ETIMEDOUT: case EHOSTDOWN: case EHOSTUNREACH:
    case ENETDOWN: case ENETUNREACH: case EIO: case ESTALE: case ENXIO: case ENODEV: case ENOENT: case EAGAIN:
        return ERROR_NOT_READY;
    default:
        return Os2ErrorFromErrno(err, pathContext);
    }
}

}  // namespace os2fs

using namespace os2fs;

void Os2ReleaseAttachments()
{
    Registry& r = Reg();
    std::vector<LayerMount> mounts;
    std::string runDir;
    int lockFd = -1;
    {
        std::lock_guard<std::mutex> g(r.m);
        mounts.swap(r.mounts);
        runDir.swap(r.runDir);
        std::swap(lockFd, r.lockFd);
    }
    for (const LayerMount& m : mounts) {
        Unmount(m.dir, m.fuse, true);
        ::rmdir(m.dir.c_str());
    }
    if (!runDir.empty()) {
        ReleaseRunDir(runDir);
        ::unlink((runDir + ".lock").c_str());
    }
    if (lockFd >= 0) ::close(lockFd);
}

APIRET DosFSAttach(const std::string& device, const std::string& fsd, const std::string& data,
                   std::uint16_t flag)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosFSAttach", rc)) return rc;
    if (device.size() != 2 || device[1] != ':' || !std::isalpha(static_cast<unsigned char>(device[0])))
        return ERROR_INVALID_DRIVE;
    const int index = std::toupper(static_cast<unsigned char>(device[0])) - 'A';
    const std::string driver = UpperAscii(fsd);
    const Engine engine = EngineOf(driver);
    if (flag == FS_DETACH) {
        Guard g(Lock());
        EnsureInit();
        return Detach(index, driver);
    }
    if (flag != FS_ATTACH) return ERROR_INVALID_PARAMETER;
    if (engine == Engine::None) return ERROR_INVALID_FSD_NAME;
    // The attach data as OS/2 passes it: a count of names (1), the name, a zero byte.
    std::string name = data;
    if (name.size() >= 3 && name[0] == 1 && name[1] == 0 && name.back() == '\0') name = name.substr(2, name.size() - 3);
    Registry& r = Reg();
    Drive fresh;
    if (engine == Engine::Local) {
        Guard g(Lock());
        EnsureInit();
        if (DriveAt(index) || r.pending[index]) return ERROR_ALREADY_ASSIGNED;
        // Like SUBST: a host directory, or a directory on another drive.
        std::string host;
        if (!name.empty() && name[0] == '/') host = name;
        else if ((rc = Os2HostPath(name, host)) != NO_ERROR) return rc;
        char real[PATH_MAX];
        if (!::realpath(host.c_str(), real)) return Os2ErrorFromErrno(errno, true);
        struct stat st {};
        if (::stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
        fresh.root = real;
        fresh.remoteData = name;
        MountEntry m;
        fresh.remote = MountByPath(fresh.root, ReadMountInfo(), m) && IsRemoteType(m.fsType);
    } else {
        if ((rc = CheckRemoteName(engine, name)) != NO_ERROR) return rc;
        if (FindProgram(HelperOf(engine)).empty()) return ERROR_NOT_SUPPORTED;
        {
            Guard g(Lock());
            EnsureInit();
            if (DriveAt(index) || r.pending[index]) return ERROR_ALREADY_ASSIGNED;
            r.pending[index] = true;
        }
        rc = MountRemote(engine, index, name, fresh);
        Guard g(Lock());
        r.pending[index] = false;
        if (rc != NO_ERROR) return rc;
    }
    Guard g(Lock());
    if (DriveAt(index)) {  // the table was rebuilt meanwhile with this letter in it
        fresh.fsdName = driver;
        ReleaseAttachment(fresh);
        return ERROR_ALREADY_ASSIGNED;
    }
    fresh.mapped = true;
    fresh.attached = true;
    fresh.fsdName = driver;
    DriveSlot(index) = std::move(fresh);
    return NO_ERROR;
}

// A private sshd on 127.0.0.1 for the tests and benchmarks of remote drives: a free
// port, a host key and a user key made for it, its own authorized_keys, and a client
// configuration (for KYP_SSH_CONFIG) in which ssh knows it as host "kyptest", the same
// server with a key it refuses as "kypbadkey", with an accepted key that needs a
// passphrase (which ssh would ask for on a terminal) as "kyppassphrase", and a closed
// port as "kypclosed".
// Nothing of the user's ssh set-up is read or changed.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell_support.h"

class TestSshServer {
public:
    std::filesystem::path dir;   // keys, configurations, log
    std::string clientConfig;    // for KYP_SSH_CONFIG
    std::string user;
    int port = 0;
    int listener = 0;            // the sshd process that accepts connections

    ~TestSshServer() { Stop(); }

    // Starts the server with its files in folder; false with the reason in why.
    bool Start(const std::filesystem::path& folder, std::string& why)
    {
        namespace fs = std::filesystem;
        dir = folder;
        fs::create_directories(dir);
        const std::string sshd = "/usr/sbin/sshd";
        if (!fs::exists(sshd) || Sh("command -v ssh-keygen").empty()) {
            why = "sshd or ssh-keygen is not installed (packages openssh-server, openssh-client)";
            return false;
        }
        user = Trim(Sh("id -un"));
        for (const char* key : {"host_key", "user_key", "other_key"}) {
            if (Sh("ssh-keygen -q -t ed25519 -N '' -C kyp2-test -f " + Q(Path(key)) + " </dev/null && echo ok") != "ok\n") {
                why = "ssh-keygen failed";
                return false;
            }
        }
        if (Sh("ssh-keygen -q -t ed25519 -N kyp2-passphrase -C kyp2-test -f " + Q(Path("pass_key")) +
               " </dev/null && echo ok") != "ok\n") {
            why = "ssh-keygen failed";
            return false;
        }
        {
            std::ofstream keys(Path("authorized_keys"));
            keys << Slurp(Path("user_key.pub")) << Slurp(Path("pass_key.pub"));
        }
        fs::permissions(Path("authorized_keys"), fs::perms::owner_read | fs::perms::owner_write);
        // The server's privilege separation needs its directory (root's sshd only).
        if (Trim(Sh("id -u")) == "0") fs::create_directories("/run/sshd");
        std::random_device rd;
        for (int attempt = 0; attempt < 20 && listener == 0; ++attempt) {
            const int candidate = 20000 + static_cast<int>(rd() % 40000);
            if (Listening(candidate)) continue;
            WriteServerConfig(candidate);
            fs::remove(Path("sshd.pid"));
            if (Sh(sshd + " -f " + Q(Path("sshd_config")) + " -E " + Q(Path("sshd.log")) + " && echo ok") != "ok\n")
                continue;  // the port was taken meanwhile
            for (int i = 0; i < 200 && !fs::exists(Path("sshd.pid")); ++i) Sh("sleep 0.01");
            listener = std::atoi(Trim(Slurp(Path("sshd.pid"))).c_str());
            port = candidate;
        }
        if (listener == 0) {
            why = "sshd did not start: " + Slurp(Path("sshd.log"));
            return false;
        }
        int closed = port + 1;
        while (Listening(closed)) ++closed;
        WriteClientConfig(closed);
        return true;
    }

    // The listener and every session process below it.
    std::vector<int> Processes() const
    {
        std::vector<int> out;
        if (listener == 0) return out;
        out.push_back(listener);
        std::vector<std::pair<int, int>> table;
        std::istringstream ps(Sh("ps -e -o pid=,ppid="));
        int pid = 0, ppid = 0;
        while (ps >> pid >> ppid) table.emplace_back(pid, ppid);
        for (std::size_t i = 0; i < out.size(); ++i) {
            for (const auto& [p, parent] : table) {
                if (parent == out[i]) out.push_back(p);
            }
        }
        return out;
    }

    void Signal(const char* sig) const
    {
        std::string cmd = "kill -";
        cmd += sig;
        const std::size_t bare = cmd.size();
        for (int p : Processes()) {
            cmd += ' ';
            cmd += std::to_string(p);
        }
        if (cmd.size() > bare) Sh(cmd);
    }

    void Stop()
    {
        if (listener == 0) return;
        Signal("CONT");
        Signal("KILL");
        listener = 0;
    }

    // Output of a shell command whose arguments the caller quoted.
    static std::string Sh(const std::string& cmd) { return shelltest::Sh(cmd); }
    static std::string Q(const std::string& s) { return shelltest::Quote(s); }

private:
    std::string Path(const char* name) const { return (dir / name).string(); }

    static std::string Trim(std::string s)
    {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        return s;
    }
    static std::string Slurp(const std::string& p)
    {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static bool Listening(int port)
    {
        return Sh("bash -c 'exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port) + "' && echo open") == "open\n";
    }

    void WriteServerConfig(int p) const
    {
        std::ofstream out(Path("sshd_config"));
        out << "ListenAddress 127.0.0.1\nPort " << p << "\nHostKey " << Path("host_key")
            << "\nAuthorizedKeysFile " << Path("authorized_keys") << "\nPidFile " << Path("sshd.pid")
            << "\nPasswordAuthentication no\nKbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
               "PermitRootLogin prohibit-password\nStrictModes no\nUsePAM no\nLogLevel ERROR\nMaxStartups 100\n"
               "Subsystem sftp internal-sftp\n";
    }

    void WriteClientConfig(int closed)
    {
        const std::string hostKey = Trim(Slurp(Path("host_key.pub")));
        {
            std::ofstream known(Path("known_hosts"));
            known << "[127.0.0.1]:" << port << " " << hostKey << "\n";
        }
        clientConfig = Path("ssh_config");
        std::ofstream out(clientConfig);
        struct Alias {
            const char* name;
            int port;
            const char* key;
        };
        for (const Alias& a : {Alias{"kyptest", port, "user_key"}, Alias{"kypbadkey", port, "other_key"},
                               Alias{"kyppassphrase", port, "pass_key"}, Alias{"kypclosed", closed, "user_key"}}) {
            out << "Host " << a.name << "\n  HostName 127.0.0.1\n  Port " << a.port << "\n  User " << user
                << "\n  IdentityFile " << Path(a.key) << "\n  IdentitiesOnly yes\n  UserKnownHostsFile "
                << Path("known_hosts") << "\n  GlobalKnownHostsFile /dev/null\n  StrictHostKeyChecking yes\n";
        }
    }
};

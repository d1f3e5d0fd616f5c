// Helpers for the tests; see test_support.h.
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

#include "runtime/platform/checksum.h"

extern char** environ;

namespace zebtest {

// Remembers the folder to return to, then makes a fresh folder under the system's temporary path,
// named by the process id and a random number, and moves into it. create_directory returns false
// when the name is taken, so a clash only costs another attempt; after 100 clashes the constructor
// throws.
TempDir::TempDir() {
    previous_ = std::filesystem::current_path();
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("zebtest-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        if (std::filesystem::create_directory(candidate)) {
            dir_ = candidate;
            break;
        }
    }
    if (dir_.empty()) throw std::runtime_error("cannot create a temporary directory");
    std::filesystem::current_path(dir_);
}

// Steps back out before removing the folder, so the process is not left inside a folder that no
// longer exists. The error_code overloads keep the destructor from throwing.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(dir_, ec);
}

// Returns true without changing anything when not root. Otherwise it switches to id 65534, setting
// the group before the user because after setuid the process may no longer change its group.
bool drop_root() {
    if (::geteuid() != 0) return true;
    constexpr uid_t kNobody = 65534;
    (void)::setgroups(0, nullptr);  // root's own groups go too, where the system allows it
    return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// Runs ACT in a forked child after dropping root, so the caller keeps its own identity. The answer
// travels as the child's exit status: true only for a normal exit with 0, so a child killed by a
// signal also gives false.
bool as_nobody(const std::function<bool()>& act) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(drop_root() && act() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Empty when the tests may run ACT as nobody here: either the process is not root, or a child
// switched to nobody can read and enter the current folder. The child's exit code tells the
// reasons apart: 2 when the switch is refused, 3 (or a signal) when access fails.
std::string why_nobody_cannot_run_here() {
    if (::geteuid() != 0) return {};
    // By its whole path: "." is the folder the process is in already, whatever the folders above it say.
    const std::string here = std::filesystem::current_path().string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!drop_root()) ::_exit(2);
        ::_exit(::access(here.c_str(), R_OK | X_OK) == 0 ? 0 : 3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 0) return {};
    if (code == 2) return "the test runs as root and the system refuses to switch it to the user nobody";
    return "the test runs as root and the user nobody cannot enter its temporary folder " + here +
           " (TMPDIR below a folder only root may enter?)";
}

// Copies zeb.msg into FOLDER and makes both readable by anyone, with only the owner writing, and
// the folder enterable, so a run as nobody can read the messages. Returns the folder's absolute
// path.
std::string messages_for_anyone(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    fs::copy_file(source("messages/zeb.msg"), folder / "zeb.msg", fs::copy_options::overwrite_existing);
    const fs::perms read = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const fs::perms enter = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(folder, read | enter | fs::perms::owner_write);
    fs::permissions(folder / "zeb.msg", read | fs::perms::owner_write);
    return fs::absolute(folder).string();
}

// An empty value counts as unset, so a blank variable cannot turn paths into ones relative to the
// root.
static std::string env_or_throw(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) throw std::runtime_error(std::string(name) + " is not set; run the tests through ctest");
    return v;
}

std::string built(const std::string& relative) { return env_or_throw("ZEB_BINARY_DIR") + "/" + relative; }
std::string source(const std::string& relative) { return env_or_throw("ZEB_SOURCE_DIR") + "/" + relative; }

// Starts PROGRAM with three pipes and feeds INPUT while collecting standard output and error. In
// ENV, "NAME=value" sets a variable and a bare "NAME" removes it; all others come from this
// process, sorted by name through the map.
ChildResult run_child(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                      const std::vector<std::string>& env) {
    // Environment: the test's own, edited by `env`.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        auto eq = s.find('=');
        if (eq != std::string::npos) vars[s.substr(0, eq)] = s.substr(eq + 1);
    }
    for (const auto& e : env) {
        auto eq = e.find('=');
        if (eq == std::string::npos)
            vars.erase(e);
        else
            vars[e.substr(0, eq)] = e.substr(eq + 1);
    }
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : vars) env_strings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argv_strings{program};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
    // The child would otherwise keep both ends of every pipe after dup2; a write end left open in
    // it would keep its own reads from ever seeing end of file.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
        posix_spawn_file_actions_addclose(&fa, fd);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // The parent drops the child's ends for the same reason: output reads end only once every
    // write end is closed.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // posix_spawn returns its error code instead of setting errno, hence strerror(rc).
    if (rc != 0) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(err_pipe[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    }

    ChildResult result;
    size_t written = 0;
    // With no input, standard input is closed at once and the child reads end of file. Otherwise
    // writes are non-blocking, so a child whose output pipe is full is never waited on by a
    // blocked write.
    if (input.empty()) {
        close(in_pipe[1]);
        in_pipe[1] = -1;
    } else {
        fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    }
    bool out_open = true, err_open = true;
    char buf[4096];
    while (out_open || err_open) {
        pollfd fds[3];
        int n = 0;
        if (out_open) fds[n++] = {out_pipe[0], POLLIN, 0};
        if (err_open) fds[n++] = {err_pipe[0], POLLIN, 0};
        if (in_pipe[1] >= 0) fds[n++] = {in_pipe[1], POLLOUT, 0};
        if (poll(fds, n, -1) < 0) break;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == in_pipe[1]) {
                ssize_t w = write(in_pipe[1], input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                // A failed write, such as the child having closed its input, or the last byte
                // written, closes the pipe so the child sees end of file.
                if (w < 0 || written == input.size()) {
                    close(in_pipe[1]);
                    in_pipe[1] = -1;
                }
                continue;
            }
            ssize_t r = read(fds[i].fd, buf, sizeof buf);
            bool is_out = fds[i].fd == out_pipe[0];
            // Zero bytes means end of file; that stream leaves the poll set and the loop ends once
            // both streams are closed.
            if (r <= 0) {
                (is_out ? out_open : err_open) = false;
            } else {
                (is_out ? result.out : result.err).append(buf, static_cast<size_t>(r));
            }
        }
    }
    if (in_pipe[1] >= 0) close(in_pipe[1]);
    close(out_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal reports 128 plus the signal number.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// A file that cannot be opened yields an empty string.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Only trailing spaces are cut, not tabs; getline gives no empty line after a final newline, so
// "ab  \n\n" becomes "ab" and "".
std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        const std::size_t end = l.find_last_not_of(' ');
        lines.push_back(end == std::string::npos ? std::string() : l.substr(0, end + 1));
    }
    return lines;
}

// Language 0 puts a space before the colon: key_line("OPEN", 3, 0) gives " Message : OPEN 3", any
// other language " Message: OPEN 3".
std::string key_line(const std::string& key, int number, int language) {
    return (language == 0 ? " Message : " : " Message: ") + key + " " + std::to_string(number);
}

std::vector<unsigned char> read_bytes(const std::filesystem::path& p) {
    std::string s = read_file(p);
    return {s.begin(), s.end()};
}

// Rewrites the record's "FILE NAME" line with the file's current size and checksum, the name
// padded to six characters ("PRESB" becomes "PRESB ") and the checksum as 16 hex digits. Other
// lines are copied as they are, each ending with a newline; the record is written back only when
// such a line exists.
bool reseal_set_file(const std::filesystem::path& record, const std::string& name, const std::filesystem::path& file) {
    zeb::rio::FileSeal seal;
    if (zeb::rio::seal_file(file.string(), seal) != 0) throw std::runtime_error("cannot read " + file.string());
    std::istringstream in(read_file(record));
    std::string out, line;
    bool found = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, what;
        words >> key >> what;
        if (key == "FILE" && what == name) {
            std::string padded = name;
            padded.resize(std::max<std::size_t>(padded.size(), 6), ' ');
            char sum[17];
            std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(seal.checksum));
            line = "FILE        " + padded + " " + std::to_string(seal.size) + " " + sum;
            found = true;
        }
        out += line + "\n";
    }
    if (found) write_file(record, out);
    return found;
}

// The four matrix and pressure files are looked for inside the job's folder, PRESM in the current
// folder; a file that is absent, or has no line in the record, is skipped.
void reseal_set(const std::string& job) {
    const std::filesystem::path folder(job), record = folder / (job + ".madeby");
    for (const char* name : {"MATBX", "MATBY", "MATBZ", "PRESB"}) {
        std::string lower(name);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
        const std::filesystem::path file = folder / (job + "." + lower);
        if (std::filesystem::is_regular_file(file)) reseal_set_file(record, name, file);
    }
    if (std::filesystem::is_regular_file(job + ".presm")) reseal_set_file(record, "PRESM", job + ".presm");
}

// Truncates any existing file.
void write_file(const std::filesystem::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
}

// Collects the files first and removes them after, so the recursive walk never sees the tree
// change under it. Symbolic links and folders are left in place; each saved file is then written
// again, its parent folders created.
void restore_files(const std::map<std::string, std::string>& files) {
    namespace fs = std::filesystem;
    std::vector<fs::path> present;
    for (const auto& e : fs::recursive_directory_iterator("."))
        if (!e.is_symlink() && e.is_regular_file()) present.push_back(e.path());
    for (const fs::path& p : present) fs::remove(p);
    for (const auto& [name, content] : files) {
        const fs::path folder = fs::path(name).parent_path();
        fs::create_directories(folder.empty() ? fs::path(".") : folder);
        write_file(name, content);
    }
}

}  // namespace zebtest

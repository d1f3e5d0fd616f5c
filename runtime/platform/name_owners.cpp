// Whose names a run follows: the walk of a path's symbolic links, each checked against the owner of the folder
// it stands in, done with lstat and readlink as the staged files resolve their links.
#include "runtime/platform/name_owners.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string>
#include <vector>

namespace zeb::rio {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's ELOOP

std::deque<std::string> parts_of(const std::string& path) {
    std::deque<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > at) parts.push_back(path.substr(at, end - at));
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    return parts;
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

bool trusted_owner(uid_t owner, const std::string& folder) {
    if (owner == ::geteuid()) return true;
    struct stat st {};
    return ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && st.st_uid == owner;
}

NameWalk walk_links(const std::string& path) {
    NameWalk walk;
    std::deque<std::string> rest = parts_of(path);
    // The folder reached so far, every link in it followed: "" for the current folder.
    std::string at = !path.empty() && path.front() == '/' ? "/" : "";
    int hops = 0;
    while (!rest.empty()) {
        const std::string next = joined(at, rest.front());
        rest.pop_front();
        struct stat st {};
        const bool there = ::lstat(next.c_str(), &st) == 0;
        if (!there || !S_ISLNK(st.st_mode)) {
            at = next;
            // Nothing there (or a name that cannot be read): the parts after it are no links the run follows.
            if (!there) {
                for (const std::string& p : rest) at = joined(at, p);
                rest.clear();
            }
            continue;
        }
        if (!trusted_owner(st.st_uid, at)) {
            walk.link = next;
            walk.owner = st.st_uid;
            return walk;
        }
        char to[PATH_MAX];
        const ssize_t n = ::readlink(next.c_str(), to, sizeof to - 1);
        if (n <= 0 || ++hops > kMaxLinks) {
            at = next;
            for (const std::string& p : rest) at = joined(at, p);
            rest.clear();
            break;
        }
        const std::string target(to, static_cast<std::size_t>(n));
        if (target.front() == '/') at = "/";
        std::deque<std::string> more = parts_of(target);
        rest.insert(rest.begin(), more.begin(), more.end());
    }
    walk.resolved = at.empty() ? "." : at;
    return walk;
}

ForeignName foreign_name(const std::string& path, NameKind kind) {
    const NameWalk walk = walk_links(path);
    if (!walk.link.empty()) return {ForeignName::Kind::link, walk.link, walk.owner};
    if (kind == NameKind::any) return {};
    struct stat st {};
    if (::lstat(walk.resolved.c_str(), &st) != 0) return {};
    const auto slash = walk.resolved.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : slash == 0 ? "/" : walk.resolved.substr(0, slash);
    if (kind == NameKind::folder && S_ISDIR(st.st_mode) && !trusted_owner(st.st_uid, folder))
        return {ForeignName::Kind::folder, walk.resolved, st.st_uid};
    if (kind == NameKind::file && S_ISREG(st.st_mode) && !trusted_owner(st.st_uid, folder))
        return {ForeignName::Kind::file, walk.resolved, st.st_uid};
    return {};
}

std::string owner_text(uid_t owner) {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    const std::string number = std::to_string(static_cast<unsigned long>(owner));
    if (::getpwuid_r(owner, &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr && found->pw_name)
        return std::string(found->pw_name) + " (" + number + ")";
    return number;
}

}  // namespace zeb::rio

// The recovery of a group commit that a crash cut (staged_files.h, recover_cut_commit): the note JOB.commit read
// only when it is the running user's own regular file of a note's size, each entry checked against what this job's
// commit could have written, then, from what the folders show, every file put back as it was before that commit
// or the commit completed; refused, nothing touched, where it cannot be carried out whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/group_commit.h"
#include "runtime/platform/layer_lock.h"
#include "runtime/platform/staged_files.h"

namespace zeb::rio {

// The steps it shares with the commit (group_commit.h).
using namespace group;

namespace {

// The note read and checked before anything is touched.

// Whether NAME is a hidden earlier name that the commit gives TARGET's earlier file: ".NAME.<pid>[-k].prev" beside it.
bool is_earlier_name_of(const std::string& name, const std::string& target) {
    const auto slash = target.rfind('/');
    const std::string stem = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." +
                             target.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    constexpr std::string_view kTail = ".prev";
    if (!name.starts_with(stem) || !name.ends_with(kTail) || name.size() <= stem.size() + kTail.size()) return false;
    const std::string_view id = std::string_view(name).substr(stem.size(), name.size() - stem.size() - kTail.size());
    const auto digits = [](std::string_view t) {
        return !t.empty() && t.size() <= 10 && std::ranges::all_of(t, [](char c) { return c >= '0' && c <= '9'; });
    };
    const auto dash = id.find('-');
    return dash == std::string_view::npos ? digits(id) : digits(id.substr(0, dash)) && digits(id.substr(dash + 1));
}

// The text of the note JOURNAL when it is a regular file of the user who runs the program, no larger than a note
// (opened without following a link and without waiting: a FIFO or a device at its name is never read).
enum class NoteFile { none, read, refused, failed };
NoteFile read_note(const std::string& journal, std::string& text, int& status) {
    struct stat st {};
    if (::lstat(journal.c_str(), &st) != 0) {
        status = errno;
        return errno == ENOENT ? NoteFile::none : NoteFile::failed;
    }
    const auto acceptable = [](const struct stat& s) {
        return S_ISREG(s.st_mode) && s.st_uid == ::geteuid() && static_cast<std::size_t>(s.st_size) <= kMaxNoteBytes;
    };
    if (!acceptable(st)) return NoteFile::refused;
    const int fd = ::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        status = errno;
        return errno == ELOOP ? NoteFile::refused : NoteFile::failed;
    }
    struct stat opened {};
    NoteFile outcome = NoteFile::read;
    if (::fstat(fd, &opened) != 0) {
        status = errno;
        outcome = NoteFile::failed;
    } else if (!acceptable(opened) || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) {
        outcome = NoteFile::refused;
    } else {
        text.clear();
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                status = errno;
                outcome = NoteFile::failed;
            }
            if (n <= 0) break;
            text.append(buf, static_cast<std::size_t>(n));
            if (text.size() > kMaxNoteBytes) {
                outcome = NoteFile::refused;
                break;
            }
        }
    }
    ::close(fd);
    return outcome;
}

// The note parsed: its entries, and whether it ends with END (a note without it was cut while it was written).
struct Note {
    std::vector<Step> steps, consumed;
    std::vector<std::string> folders;
    bool ended = false;
    std::string refused;  // the first entry refused, "" when every entry is one the job's commit could write
};

bool has_parent_step(const std::string& path) {
    return path == ".." || path.starts_with("../") || path.ends_with("/..") || path.find("/../") != std::string::npos;
}

// The note's lines (the text after the last line end, a line cut short, left out) read as entries, each checked
// against SCOPE and the names the commit gives: a temporary is the target's ".part", an earlier name the hidden
// one beside it; no path twice, no ".." outside what a link of the job's leads to, no NUL.
Note parse_note(const std::vector<std::string>& lines, const NoteScope& scope) {
    Note note;
    std::vector<std::string> targets, earlier;
    const auto refuse = [&note](const std::string& what) {
        if (note.refused.empty()) note.refused = what.empty() ? std::string("(empty)") : what;
    };
    const auto once = [&](std::vector<std::string>& seen, const std::string& name) {
        if (std::ranges::find(seen, name) != seen.end()) refuse(name);
        seen.push_back(name);
    };
    for (const std::string& line : lines)
        if (line.find('\0') != std::string::npos) {
            std::string shown = line;
            std::ranges::replace(shown, '\0', '?');
            refuse(shown);
            return note;
        }
    std::size_t k = 1;
    while (k < lines.size() && note.refused.empty()) {
        const std::string& kind = lines[k];
        if (kind == "END") {
            note.ended = k + 1 == lines.size();
            if (!note.ended) refuse(lines[k + 1]);
            break;
        }
        if (kind == "FILE" && k + 4 < lines.size()) {
            Step s{lines[k + 1], lines[k + 1], lines[k + 2], lines[k + 3], 0, 0, -1, {}, {}, false};
            unsigned long long dev = 0, ino = 0;
            long long v[6] = {};
            char tail = 0;
            const int n = std::sscanf(lines[k + 4].c_str(), "%llu %llu %lld %lld %lld %lld %lld %lld %c", &dev, &ino,
                                      &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail);
            s.dev = static_cast<dev_t>(dev);
            s.ino = static_cast<ino_t>(ino);
            s.stamped = n == 5 || n == 8;
            if (s.stamped) s.made = {v[0], v[1], v[2]};
            if (n == 8) s.before = {v[3], v[4], v[5]};
            const bool stamps_fit = n == 2 || (n == 5 && s.earlier.empty()) || (n == 8 && !s.earlier.empty());
            const FileScope where = scope.file ? scope.file(s.target) : FileScope::outside;
            if (where == FileScope::outside || (where == FileScope::own && has_parent_step(s.target)))
                refuse(s.target);
            else if (s.temp != s.target + ".part")
                refuse(s.temp);
            else if (!s.earlier.empty() && !is_earlier_name_of(s.earlier, s.target))
                refuse(s.earlier);
            else if (!stamps_fit)
                refuse(lines[k + 4]);
            once(targets, s.target);
            if (!s.earlier.empty()) once(earlier, s.earlier);
            note.steps.push_back(std::move(s));
            k += 5;
        } else if (kind == "INPUT" && k + 2 < lines.size()) {
            Step c{lines[k + 1], lines[k + 1], {}, lines[k + 2], 0, 0, -1, {}, {}, false};
            if (!scope.input || !scope.input(c.target) || has_parent_step(c.target))
                refuse(c.target);
            else if (!is_earlier_name_of(c.earlier, c.target))
                refuse(c.earlier);
            once(targets, c.target);
            once(earlier, c.earlier);
            note.consumed.push_back(std::move(c));
            k += 3;
        } else if (kind == "FOLDER" && k + 1 < lines.size()) {
            const std::string& f = lines[k + 1];
            const auto of_an_entry = [&f](const Step& s) { return folder_of(s.target) == f; };
            if (std::ranges::none_of(note.steps, of_an_entry) && std::ranges::none_of(note.consumed, of_an_entry))
                refuse(f);
            once(note.folders, f);
            k += 2;
        } else if (kind == "FILE" || kind == "INPUT" || kind == "FOLDER") {
            // An entry that the end of the text cut short: the lines it has are still those the commit writes.
            const std::size_t have = lines.size() - k - 1;
            const std::string target = have > 0 ? lines[k + 1] : std::string();
            if (have > 0 && kind == "FILE") {
                const FileScope where = scope.file ? scope.file(target) : FileScope::outside;
                if (where == FileScope::outside || (where == FileScope::own && has_parent_step(target)))
                    refuse(target);
                else if (have > 1 && lines[k + 2] != target + ".part")
                    refuse(lines[k + 2]);
                else if (have > 2 && !lines[k + 3].empty() && !is_earlier_name_of(lines[k + 3], target))
                    refuse(lines[k + 3]);
            } else if (have > 0 && kind == "INPUT" &&
                       (!scope.input || !scope.input(target) || has_parent_step(target))) {
                refuse(target);
            } else if (have > 0 && kind == "FOLDER") {
                refuse(target);  // a FOLDER entry is one line: not cut short when a line follows it
            }
            break;
        } else {
            refuse(kind);
        }
    }
    return note;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What the folders show of one file of the note, at recovery time: whether its new file took its name, and whether
// the job can be put back (or the commit completed) as far as this file goes. A file is known by its size and last
// change (a copy with cp -a keeps them), and a target and its hidden earlier name by being one file (one inode in one
// folder, compared now); an older note's device and inode are only taken where they match.
struct Seen {
    enum class State { earlier_in_place, new_in_place, unknown } state = State::unknown;
    bool can_undo = false;      // every file the roll-back needs is there and is the one the note names
    bool can_complete = false;  // the new file is in place and an earlier name to drop is the earlier file
    std::string needed;         // the file that is missing or not the one the note names
};
Seen look_at(const Step& s) {
    struct stat t {
    }, p{}, h{};
    const bool T = ::lstat(s.target.c_str(), &t) == 0;
    const bool P = ::lstat(s.temp.c_str(), &p) == 0;
    const bool E = !s.earlier.empty();
    const bool H = E && ::lstat(s.earlier.c_str(), &h) == 0;
    // Stamps that tell the new file from the earlier one (two writes within the clock's step may not).
    const bool distinct = s.stamped && (!E || s.made != s.before);
    const auto is_new = [&](const struct stat& st) {
        return distinct ? stamp_of(st) == s.made : !s.stamped && st.st_dev == s.dev && st.st_ino == s.ino;
    };
    const auto is_earlier = [&](const struct stat& st) { return !distinct || stamp_of(st) == s.before; };
    using State = Seen::State;
    Seen seen;
    if (P) {
        seen.state = State::earlier_in_place;  // the rename takes the temporary's name away with it
    } else if (!E) {
        if (!T)
            seen.state = State::earlier_in_place;
        else if (is_new(t) || !s.stamped)
            seen.state = State::new_in_place;  // nothing but the rename made the file at a name that had none
    } else if (T && H && same_file(t, h)) {
        seen.state = State::earlier_in_place;
    } else if (T && is_new(t)) {
        seen.state = State::new_in_place;
    } else if (T && distinct && stamp_of(t) == s.before) {
        seen.state = State::earlier_in_place;  // put back, or kept as a copy where the file system has no links
    } else if (T && H && !distinct) {
        seen.state = State::new_in_place;  // two files at the two names and no temporary: the rename was done
    } else if (!T && H) {
        seen.state = State::earlier_in_place;  // the target's name emptied by hand: the earlier file goes back
    }
    switch (seen.state) {
        case State::unknown:
            seen.needed = s.target;
            break;
        case State::earlier_in_place:
            if (!E)
                seen.can_undo = true;
            else if (T)
                seen.can_undo = is_earlier(t) && (!H || same_file(t, h) || is_earlier(h));
            else
                seen.can_undo = H && is_earlier(h);
            if (!seen.can_undo) seen.needed = T && !is_earlier(t) ? s.target : s.earlier;
            break;
        case State::new_in_place:
            seen.can_undo = !E || (H && !same_file(t, h) && is_earlier(h));
            seen.can_complete = !H || is_earlier(h);
            if (!seen.can_undo || !seen.can_complete) seen.needed = s.earlier;
            break;
    }
    return seen;
}

}  // namespace

CutCommit recover_cut_commit(const std::string& journal, const NoteScope& scope) {
    Guard g;
    std::string text;
    int status = 0;
    switch (read_note(journal, text, status)) {
        case NoteFile::none:
            return {};
        case NoteFile::failed:
            return {CutCommit::Outcome::failed, status, journal, {}};
        case NoteFile::refused:
            return {CutCommit::Outcome::unreadable, 0, journal, journal};
        case NoteFile::read:
            break;
    }
    const auto remove_note = [&journal]() -> CutCommit {
        if (::unlink(journal.c_str()) != 0) return {CutCommit::Outcome::failed, errno, journal, {}};
        if (const int st = sync_to_disk(folder_of(journal), true); st != 0)
            return {CutCommit::Outcome::failed, st, folder_of(journal), {}};
        return {CutCommit::Outcome::rolled_back, 0, journal, {}};
    };
    // A note cut in its first line: empty, or nothing but a beginning of the head line.
    if (text.find('\n') == std::string::npos) {
        if (std::string_view(kJournalHead).starts_with(text)) return remove_note();
        return {CutCommit::Outcome::unreadable, 0, journal, journal};
    }
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    if (lines.front() != kJournalHead) return {CutCommit::Outcome::unreadable, 0, journal, lines.front()};
    const Note note = parse_note(lines, scope);
    if (!note.refused.empty()) return {CutCommit::Outcome::unreadable, 0, journal, note.refused};
    if (!note.ended) {
        // Cut while it was written, before any file was touched: then no earlier file has its hidden name yet.
        // A note without its end whose files were touched was changed.
        for (const Step& s : note.steps)
            if (!s.earlier.empty() && !absent(s.earlier)) return {CutCommit::Outcome::unreadable, 0, journal, "END"};
        for (const Step& c : note.consumed)
            if (!absent(c.earlier)) return {CutCommit::Outcome::unreadable, 0, journal, "END"};
        return remove_note();
    }
    std::string failed;
    if (const int st = folder_refused(note.steps, note.consumed, journal, failed); st != 0)
        return {CutCommit::Outcome::failed, st, failed, {}};

    // What the folders show, before anything is touched: the commit completed when every new file is in place and
    // every input put aside, else the job put back; each only when every file it needs is the one the note names.
    std::vector<Seen> seen;
    for (const Step& s : note.steps) seen.push_back(look_at(s));
    const auto missing = [](const std::string& file) { return CutCommit{CutCommit::Outcome::incomplete, 0, file, {}}; };
    for (const Seen& v : seen)
        if (v.state == Seen::State::unknown) return missing(v.needed);
    for (const Step& c : note.consumed)
        if (!absent(c.target) && !absent(c.earlier)) return missing(c.earlier);  // a file at both names
    const bool all_new =
        std::ranges::all_of(seen, [](const Seen& v) { return v.state == Seen::State::new_in_place; }) &&
        std::ranges::all_of(note.consumed, [](const Step& c) { return absent(c.target); });
    if (all_new) {
        for (const Seen& v : seen)
            if (!v.can_complete) return missing(v.needed);
        for (const std::string& f : note.folders)
            if (const int st = sync_to_disk(f, true); st != 0) return {CutCommit::Outcome::failed, st, f, {}};
        if (const int st = finish(note.steps, note.consumed, journal, failed); st != 0)
            return {CutCommit::Outcome::failed, st, failed, {}};
        return {CutCommit::Outcome::completed, 0, journal, {}};
    }
    for (const Seen& v : seen)
        if (!v.can_undo) return missing(v.needed);
    for (const Step& c : note.consumed)
        if (absent(c.target) && absent(c.earlier)) return missing(c.target);
    std::vector<bool> renamed;
    for (const Seen& v : seen) renamed.push_back(v.state == Seen::State::new_in_place);
    if (const int st = put_back(note.steps, note.consumed, note.folders, renamed, failed); st != 0)
        return {CutCommit::Outcome::failed, st, failed, {}};
    // The earlier names are gone already; the note goes.
    if (const int st = finish({}, {}, journal, failed); st != 0) return {CutCommit::Outcome::failed, st, failed, {}};
    return {CutCommit::Outcome::rolled_back, 0, journal, {}};
}

}  // namespace zeb::rio

// The recovery of a group commit that a crash cut (staged_files.h, recover_cut_commit): the note JOB.commit read
// only when it is the running user's own regular file of a note's size, each entry checked against what this job's
// commit could have written, then, from what the folders show and what the note proves of each file, every file put
// back as it was before that commit or the commit completed; refused, nothing touched, where it cannot be carried out
// whole, where a file it would touch through a symbolic link is not proved by its device and inode, or where a hidden
// earlier name of the job stands that it does not name. A note that no longer says what its commit did is removed
// only while no file of the job has a hidden earlier name, which no commit gives before its note is whole on the
// disk.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
    std::string cut_earlier;  // the earlier name that an entry cut short gives, "" when none
    std::string refused;      // the first entry refused, "" when every entry is one the job's commit could write
};

// The numbers of a line of stamps as the commit writes them, at most MAX, into OUT: their count, or -1 when the
// line holds anything else (a word that is no number, one too many).
int read_numbers(const std::string& text, std::string* out, int max) {
    int n = 0;
    for (std::size_t at = 0;;) {
        at = text.find_first_not_of(' ', at);
        if (at == std::string::npos) return n;
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        const std::size_t digits = word.starts_with('-') ? 1 : 0;
        if (n == max || word.size() == digits || word.size() > 21 ||
            !std::ranges::all_of(word.substr(digits), [](char c) { return c >= '0' && c <= '9'; }))
            return -1;
        out[n++] = word;
        at = end;
    }
}
Stamp stamp_from(const std::string* words) {
    return {std::strtoll(words[0].c_str(), nullptr, 10), std::strtoll(words[1].c_str(), nullptr, 10),
            std::strtoll(words[2].c_str(), nullptr, 10)};
}
// A device or inode number as a note gives it: never negative.
bool id_from(const std::string& word, unsigned long long& id) {
    if (word.starts_with('-')) return false;
    errno = 0;
    id = std::strtoull(word.c_str(), nullptr, 10);
    return errno == 0;
}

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
            // The new file's device and inode, then the stamps: none (an older note), the new file's, the earlier's
            // (the target had a file), then the earlier file's device and inode (older notes end before them).
            std::string w[10];
            const int n = read_numbers(lines[k + 4], w, 10);
            unsigned long long dev = 0, ino = 0, edev = 0, eino = 0;
            const bool ids = n >= 2 && id_from(w[0], dev) && id_from(w[1], ino) &&
                             (n != 10 || (id_from(w[8], edev) && id_from(w[9], eino)));
            s.dev = static_cast<dev_t>(dev);
            s.ino = static_cast<ino_t>(ino);
            s.stamped = n >= 5;
            if (s.stamped) s.made = stamp_from(w + 2);
            if (n >= 8) s.before = stamp_from(w + 5);
            s.earlier_known = n == 10;
            s.earlier_dev = static_cast<dev_t>(edev);
            s.earlier_ino = static_cast<ino_t>(eino);
            const bool stamps_fit =
                ids && (n == 2 || (n == 5 && s.earlier.empty()) || ((n == 8 || n == 10) && !s.earlier.empty()));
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
            // The input's stamp, then its device and inode; an older note gives the stamp alone, or nothing, its
            // entry ending at the hidden name.
            std::string w[5];
            const int n = k + 3 < lines.size() ? read_numbers(lines[k + 3], w, 5) : -1;
            unsigned long long dev = 0, ino = 0;
            c.stamped = n == 3 || (n == 5 && id_from(w[3], dev) && id_from(w[4], ino));
            if (c.stamped) c.before = stamp_from(w);
            c.earlier_known = c.stamped && n == 5;
            c.earlier_dev = static_cast<dev_t>(dev);
            c.earlier_ino = static_cast<ino_t>(ino);
            if (!scope.input || !scope.input(c.target) || has_parent_step(c.target))
                refuse(c.target);
            else if (!is_earlier_name_of(c.earlier, c.target))
                refuse(c.earlier);
            once(targets, c.target);
            once(earlier, c.earlier);
            k += c.stamped ? 4 : 3;
            note.consumed.push_back(std::move(c));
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
                else if (have > 2)
                    note.cut_earlier = lines[k + 3];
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

// Whether NAME, as a note gives it, is reached through a symbolic link or may lie outside the job's folders: an
// absolute path, a ".." in it, or a folder on its way that is a link.
bool through_link(const std::string& name) {
    if (name.starts_with('/') || has_parent_step(name)) return true;
    for (auto slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        struct stat st {};
        if (::lstat(name.substr(0, slash).c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return true;
    }
    return false;
}

// What the folders show of one file of the note, at recovery time, and what the note proves of it. Each of the
// three names is first classed by that proof alone, then one row of a table gives, for what the three show, whether
// the new file took the target's name and which of the roll-back and the completion this file allows.
//
// The proof: a FILE entry written by this version gives the new file's size and last change, and those of the
// earlier file when the target had one (a copy with cp -a keeps them); the target and its hidden earlier name being
// one file (one inode under both names in one folder, compared now) shows the earlier file not yet replaced. An
// older entry gives the new file's device and inode alone: it shows a file to be the new one only where they still
// match, and never shows a separate file at the hidden name to be the earlier one. An INPUT entry is read in the same
// table, as a file with no temporary whose new state is no file at its name: its size and last change show the file
// at the hidden name to be the input moved aside; an older entry gives none, and shows the input only where it is
// still at its name. A file reached through a symbolic link (a folder of its path a link, or the file a link of the
// job's leads to), which may lie anywhere, is shown to be the note's only by its device and inode as well as its
// size and last change: a note that came with a case folder (an archive unpacked, whose files have a known size and
// last change) cannot name a file outside it, while a copy with cp -a keeps rolling back the files in the job's own
// folders. A file that nothing shows to be the one the note names is never deleted, moved or taken as proof: the
// recovery then stops, nothing touched.
struct Seen {
    enum class State { earlier_in_place, new_in_place, unknown } state = State::unknown;
    bool can_undo = false;      // every file the roll-back needs is there and is the one the note names
    bool can_complete = false;  // the new file is in place and an earlier name to drop is the earlier file
    std::string needed;         // the file that is missing or not the one the note names
};

// The temporary's name: nothing there; the temporary the note names (the rename not done); another file; none, the
// entry an input's (moved to its hidden name by the commit, deleted there by the completion).
enum Temp : unsigned { t_none = 1, t_made = 2, t_other = 4, t_input = 8 };
// The target's name: nothing there; the new file; the earlier file; a file with both stamps (the note's two are the
// same: two writes within the clock's step); another file.
enum Target : unsigned { g_none = 1, g_new = 2, g_earlier = 4, g_either = 8, g_other = 16 };
// The hidden earlier name: the note gives none (the target had no file); nothing there; the target's own file under
// it; the earlier file, apart from the target; another file.
enum Hidden : unsigned { h_unnamed = 1, h_none = 2, h_same = 4, h_earlier = 8, h_other = 16 };
constexpr unsigned kAny = ~0U;

// The file a row names when this file stops the recovery.
enum class Told { nothing, target, temp, earlier };

struct Case {
    unsigned temp, target, hidden;  // the classes the row covers (one bit each)
    Seen::State state;
    bool undo, complete;
    Told told;
};
using St = Seen::State;
// One row per case, the first that covers what the folders show applies. What the roll-back does (put_back):
// earlier_in_place removes the temporary, and the hidden name when the target holds the earlier file, or moves the
// hidden earlier file back to an empty target; new_in_place moves the hidden earlier file over the target, or removes
// the target when it had none; for an input, new_in_place moves it back from its hidden name, earlier_in_place removes
// a hidden name that is the input's own file. The completion (finish) removes the hidden name. Each row allows only
// the moves that touch files the proof shows to be the note's.
constexpr Case kCases[] = {
    // A file at the temporary's name that is not the note's temporary: nothing tells whether the rename was done.
    {t_other, kAny, kAny, St::unknown, false, false, Told::temp},
    // The temporary still there: not renamed. It goes; a target that had no file is left as it is.
    {t_made, kAny, h_unnamed, St::earlier_in_place, true, false, Told::nothing},
    {t_made, g_earlier | g_either, h_none | h_same | h_earlier, St::earlier_in_place, true, false, Told::nothing},
    {t_made, g_none, h_earlier, St::earlier_in_place, true, false, Told::nothing},  // the earlier file moved back
    {t_made, g_none, h_none | h_other, St::earlier_in_place, false, false, Told::earlier},
    {t_made, g_earlier | g_either, h_other, St::earlier_in_place, false, false, Told::earlier},
    {t_made, kAny, kAny, St::earlier_in_place, false, false, Told::target},
    // No temporary, no earlier file: the new file was renamed to a name that had none (it goes back to none), or
    // nothing was made yet.
    {t_none, g_none, h_unnamed, St::earlier_in_place, true, false, Told::nothing},
    {t_none, g_new, h_unnamed, St::new_in_place, true, true, Told::nothing},
    {t_none, kAny, h_unnamed, St::unknown, false, false, Told::target},
    // No temporary, the target one file with its hidden name: not renamed (a roll-back cut after the temporary went).
    {t_none, g_earlier | g_either, h_same, St::earlier_in_place, true, false, Told::nothing},
    {t_none, kAny, h_same, St::earlier_in_place, false, false, Told::target},
    // The new file in place: renamed. The roll-back needs the earlier file; the completion drops only that file.
    {t_none, g_new, h_earlier, St::new_in_place, true, true, Told::nothing},
    {t_none, g_new, h_none, St::new_in_place, false, true, Told::earlier},
    {t_none, g_new, h_other, St::new_in_place, false, false, Told::earlier},
    // The earlier file at the target's name, apart from its hidden name: put back already, or kept as a copy where
    // the file system has no links (the copy goes).
    {t_none, g_earlier, h_none | h_earlier, St::earlier_in_place, true, false, Told::nothing},
    {t_none, g_earlier, h_other, St::earlier_in_place, false, false, Told::earlier},
    // Two files with the note's one stamp at the two names and no temporary: the rename was done.
    {t_none, g_either, h_earlier, St::new_in_place, true, true, Told::nothing},
    {t_none, g_either, h_other, St::unknown, false, false, Told::earlier},
    // The target's name emptied by hand: the earlier file goes back.
    {t_none, g_none, h_earlier, St::earlier_in_place, true, false, Told::nothing},
    {t_none, g_none, h_other, St::unknown, false, false, Told::earlier},
    // An input still at its name (never the new file): not moved aside. A hidden name that is the same file goes
    // with the roll-back, the input stays.
    {t_input, g_earlier | g_other, h_none | h_same, St::earlier_in_place, true, false, Told::nothing},
    // Moved aside, the file at the hidden name shown to be the input: it comes back, or goes with the completion.
    {t_input, g_none, h_earlier, St::new_in_place, true, true, Told::nothing},
    // Neither name holds it: deleted already, which the completion alone allows.
    {t_input, g_none, h_none, St::new_in_place, false, true, Told::target},
    // A file at both names, or at the hidden name alone that nothing shows to be the input (an older entry).
    {t_input, kAny, kAny, St::unknown, false, false, Told::earlier},
    // Anything else (the target neither file, the target and its earlier file both gone).
    {kAny, kAny, kAny, St::unknown, false, false, Told::target},
};

Seen look_at(const Step& s, bool through_link) {
    struct stat t {
    }, p{}, h{};
    const bool input = s.temp.empty();
    const bool T = ::lstat(s.target.c_str(), &t) == 0;
    const bool P = !input && ::lstat(s.temp.c_str(), &p) == 0;
    const bool E = !s.earlier.empty();
    const bool H = E && ::lstat(s.earlier.c_str(), &h) == 0;
    const bool linked = T && H && same_file(t, h);
    // What the note shows a file to be: its stamps where it gives them, else the new file's device and inode; both
    // for a file reached through a link.
    const auto made = [&](const struct stat& st) {
        const bool id = st.st_dev == s.dev && st.st_ino == s.ino;
        if (input || (through_link && (!s.stamped || !id))) return false;
        return s.stamped ? stamp_of(st) == s.made : id;
    };
    const auto earlier = [&](const struct stat& st) {
        const bool id = s.earlier_known && st.st_dev == s.earlier_dev && st.st_ino == s.earlier_ino;
        return s.stamped && E && stamp_of(st) == s.before && (!through_link || id);
    };

    const unsigned temp = input ? t_input : !P ? t_none : made(p) ? t_made : t_other;
    unsigned target = g_other;
    if (!T)
        target = g_none;
    else if (made(t) && earlier(t))
        target = g_either;
    else if (made(t))
        target = g_new;
    else if (earlier(t) || (!s.stamped && !through_link && linked))  // an older entry's one proof: the link
        target = g_earlier;
    unsigned hidden = h_other;
    if (!E)
        hidden = h_unnamed;
    else if (!H)
        hidden = h_none;
    else if (linked)
        hidden = h_same;
    else if (earlier(h))
        hidden = h_earlier;

    const Case* row = std::ranges::find_if(kCases, [&](const Case& c) {
        return (c.temp & temp) != 0 && (c.target & target) != 0 && (c.hidden & hidden) != 0;
    });
    Seen seen{row->state, row->undo, row->complete, {}};
    switch (row->told) {
        case Told::nothing:
            break;
        case Told::target:
            seen.needed = s.target;
            break;
        case Told::temp:
            seen.needed = s.temp;
            break;
        case Told::earlier:
            seen.needed = s.earlier;
            break;
    }
    return seen;
}

// The hidden earlier names of the job's files that stand now, which only a commit of the job makes (or a user by
// hand): in the note's folder and the folders in it, the files SCOPE gives as the job's own or as inputs, and beside
// the files that the job's links there lead to; "" when none stands but those NAMED (the note's own), else the first
// found. A folder there that is a symbolic link (the job's folder kept on another disk) is looked in too. What a
// damaged note no longer tells: whether any file of the job was touched; what a whole note whose names were damaged
// (a digit of a process id lost) no longer names.
std::string hidden_name_standing(const std::string& journal, const NoteScope& scope,
                                 const std::vector<std::string>& named) {
    // The name of the file whose hidden earlier name NAME could be ("dir/.x.y.123.prev" -> "dir/x.y"), "" for none.
    const auto target_of = [](const std::string& prefix, const std::string& leaf) -> std::string {
        constexpr std::string_view kTail = ".prev";
        if (!leaf.starts_with(".") || !leaf.ends_with(kTail)) return {};
        const std::string stem = leaf.substr(1, leaf.size() - 1 - kTail.size());
        const auto dot = stem.rfind('.');
        if (dot == std::string::npos || dot == 0) return {};
        const std::string target = prefix + stem.substr(0, dot);
        return is_earlier_name_of(prefix + leaf, target) ? target : std::string();
    };
    const auto entries = [](const std::string& folder) {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(folder.c_str())) {
            while (const dirent* e = ::readdir(d))
                if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
                    names.emplace_back(e->d_name);
            ::closedir(d);
        }
        return names;
    };
    const auto of_the_job = [&scope](const std::string& target) {
        return (scope.file && scope.file(target) != FileScope::outside) || (scope.input && scope.input(target));
    };
    const std::string base = folder_of(journal);
    std::vector<std::string> prefixes{base == "." ? std::string() : base + "/"};
    for (const std::string& leaf : entries(base)) {
        struct stat st {};
        if (::stat((prefixes.front() + leaf).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            prefixes.push_back(prefixes.front() + leaf + "/");
    }
    std::vector<std::string> links;  // the files the job's links lead to
    for (const std::string& prefix : prefixes) {
        for (const std::string& leaf : entries(prefix.empty() ? "." : prefix)) {
            const std::string name = prefix + leaf;
            if (const std::string target = target_of(prefix, leaf);
                !target.empty() && of_the_job(target) && std::ranges::find(named, name) == named.end())
                return name;
            struct stat st {};
            if (scope.file && scope.file(name) == FileScope::own && ::lstat(name.c_str(), &st) == 0 &&
                S_ISLNK(st.st_mode))
                if (const std::string to = linked_file(name); !to.empty() && to != name) links.push_back(to);
        }
    }
    for (const std::string& to : links) {
        const auto slash = to.rfind('/');
        const std::string prefix = slash == std::string::npos ? std::string() : to.substr(0, slash + 1);
        for (const std::string& leaf : entries(folder_of(to)))
            if (is_earlier_name_of(prefix + leaf, to) && std::ranges::find(named, prefix + leaf) == named.end())
                return prefix + leaf;
    }
    return {};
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
    const auto missing = [](const std::string& file) { return CutCommit{CutCommit::Outcome::incomplete, 0, file, {}}; };
    // A note that does not say what its commit did (emptied, cut in its first line or inside an entry, no END, no
    // entry): a note cut while it was written, removed, only while no file of the job has a hidden earlier name,
    // which its commit gives them after the note is on the disk; otherwise it was damaged after its commit began,
    // and nothing is touched.
    const auto torn = [&](const std::vector<std::string>& named) -> CutCommit {
        for (const std::string& earlier : named)
            if (!earlier.empty() && !absent(earlier)) return missing(earlier);
        if (const std::string standing = hidden_name_standing(journal, scope, {}); !standing.empty())
            return missing(standing);
        if (::unlink(journal.c_str()) != 0) return {CutCommit::Outcome::failed, errno, journal, {}};
        if (const int st = sync_to_disk(folder_of(journal), true); st != 0)
            return {CutCommit::Outcome::failed, st, folder_of(journal), {}};
        return {CutCommit::Outcome::rolled_back, 0, journal, {}};
    };
    // A note cut in its first line: empty, or nothing but a beginning of the head line.
    if (text.find('\n') == std::string::npos) {
        if (std::string_view(kJournalHead).starts_with(text)) return torn({});
        return {CutCommit::Outcome::unreadable, 0, journal, journal};
    }
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    if (lines.front() != kJournalHead) return {CutCommit::Outcome::unreadable, 0, journal, lines.front()};
    const Note note = parse_note(lines, scope);
    if (!note.refused.empty()) return {CutCommit::Outcome::unreadable, 0, journal, note.refused};
    if (!note.ended || (note.steps.empty() && note.consumed.empty())) {
        // The earlier names it still gives are looked at first (one may be beside a file a link leads to), then
        // those of every file of the job.
        std::vector<std::string> named;
        for (const Step& s : note.steps) named.push_back(s.earlier);
        for (const Step& c : note.consumed) named.push_back(c.earlier);
        named.push_back(note.cut_earlier);
        return torn(named);
    }
    std::string failed;
    if (const int st = folder_refused(note.steps, note.consumed, journal, failed); st != 0)
        return {CutCommit::Outcome::failed, st, failed, {}};

    // What the folders show, before anything is touched: the commit completed when every new file is in place and
    // every input put aside, else the job put back; each only when every file it needs is the one the note names,
    // and no hidden earlier name of the job stands that the note does not name (a name it gives damaged).
    std::vector<Seen> seen;  // the files, then the inputs
    for (const Step& s : note.steps)
        seen.push_back(look_at(s, !scope.file || scope.file(s.target) != FileScope::own || through_link(s.target)));
    for (const Step& c : note.consumed) seen.push_back(look_at(c, through_link(c.target)));
    for (const Seen& v : seen)
        if (v.state == Seen::State::unknown) return missing(v.needed);
    std::vector<std::string> named;
    for (const Step& s : note.steps) named.push_back(s.earlier);
    for (const Step& c : note.consumed) named.push_back(c.earlier);
    if (const std::string standing = hidden_name_standing(journal, scope, named); !standing.empty())
        return missing(standing);
    const bool all_new = std::ranges::all_of(seen, [](const Seen& v) { return v.state == Seen::State::new_in_place; });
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
    std::vector<bool> renamed;
    for (std::size_t i = 0; i < note.steps.size(); ++i) renamed.push_back(seen[i].state == Seen::State::new_in_place);
    if (const int st = put_back(note.steps, note.consumed, note.folders, renamed, failed); st != 0)
        return {CutCommit::Outcome::failed, st, failed, {}};
    // The earlier names are gone already; the note goes.
    if (const int st = finish({}, {}, journal, failed); st != 0) return {CutCommit::Outcome::failed, st, failed, {}};
    return {CutCommit::Outcome::rolled_back, 0, journal, {}};
}

}  // namespace zeb::rio

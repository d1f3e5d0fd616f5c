// Whose names a run follows and uses: a symbolic link, or the job's folder, that another user made is neither
// followed nor used. The rule is the kernel's for links in folders of mode 1777 (protected_symlinks), applied to
// every folder and by the programs themselves, since the staged files resolve links with readlink: a link, or a
// folder, is used only when its owner is the running user or the owner of the folder it stands in.
#pragma once

#include <sys/types.h>

#include <string>

namespace zeb::rio {

// Whether a link or folder of OWNER standing in the folder FOLDER may be used: OWNER is the running user or
// FOLDER's owner.
bool trusted_owner(uid_t owner, const std::string& folder);

// The first name met on the way to PATH (each of its parts, and what each link leads to) that is a symbolic link
// of another user's (LINK, OWNER); RESOLVED is where PATH leads, every link followed, when there is none (what is
// met after a missing part or a loop of links is left as it is: opening it fails).
struct NameWalk {
    std::string link;  // "" when every link on the way may be followed
    uid_t owner = 0;
    std::string resolved;
};
NameWalk walk_links(const std::string& path);

// What another user made on the way to PATH, which the run then neither follows nor uses: a symbolic link
// (walk_links); with FOLDER, the folder PATH leads to, whose owner is neither the running user nor the owner of the
// folder it stands in; with FILE, likewise a regular file. Kind none when there is nothing of the kind.
enum class NameKind { any, folder, file };
struct ForeignName {
    enum class Kind { none, link, folder, file };
    Kind kind = Kind::none;
    std::string name;  // the link, folder or file
    uid_t owner = 0;
};
ForeignName foreign_name(const std::string& path, NameKind kind = NameKind::any);

// The user name and number of OWNER, as the messages give it ("nobody (65534)").
std::string owner_text(uid_t owner);

}  // namespace zeb::rio

// The steps of a group commit of staged files (staged_files.h) that the commit and the recovery of a cut commit
// share: the files of the group as the note names them, the note's head line, and the moves both make on the disk.
// Internal to the file layer: staged_files.cpp commits a group, cut_commit.cpp carries out the note a crash left.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace zeb::rio::group {

// The first line of a note.
inline constexpr std::string_view kJournalHead = "ZEB GROUP COMMIT 1";

// A file's size and last change, as a note gives them: a copy with cp -a, a move to another file system or a
// disk mounted again keep them, where the device and inode numbers change.
struct Stamp {
    long long size = -1;
    long long sec = 0;
    long long nsec = 0;
    bool operator==(const Stamp&) const = default;
};
inline Stamp stamp_of(const struct stat& st) {
    return {static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
            static_cast<long long>(st.st_mtim.tv_nsec)};
}

// One file of a group commit: a temporary to become TARGET (SLOT its slot), or an input to delete (no TEMP).
struct Step {
    std::string path;     // as the program names it (for the report)
    std::string target;   // the file replaced or deleted
    std::string temp;     // the temporary, empty for an input deleted
    std::string earlier;  // the second name of TARGET's earlier file during the commit, "" when it had none
    dev_t dev = 0;        // the temporary's file: TARGET is it once renamed (read in the same process only)
    ino_t ino = 0;
    int slot = -1;
    Stamp made;            // the new file's size and last change (a note's FILE entry)
    Stamp before;          // those of TARGET's earlier file, when it has one; an input's own
    bool stamped = false;  // a note read that gives them (an older note gives the device and inode alone, or, for
                           // an input, nothing)
    // The device and inode of TARGET's earlier file (an input's own), which its hidden name keeps (a hard link, or
    // the input moved): what proves a file reached through a link; a note that gives none (KNOWN false) proves
    // none such.
    dev_t earlier_dev = 0;
    ino_t earlier_ino = 0;
    bool earlier_known = false;
};

// The folder of NAME.
std::string folder_of(const std::string& name);
// The bytes of the file NAME (FOLDER: the entries of the folder NAME) sent to the disk; 0 or the errno.
int sync_to_disk(const std::string& name, bool folder);
// Whether nothing stands at NAME (not following a link).
bool absent(const std::string& name);
// Every file of the group put back as it was before it, RENAMED telling for each step whether its new file took the
// target's name; may be cut and done again. 0 or the errno of the first step that failed (FAILED its path).
int put_back(const std::vector<Step>& steps, const std::vector<Step>& consumed, const std::vector<std::string>& folders,
             const std::vector<bool>& renamed, std::string& failed);
// The earlier names of STEPS and CONSUMED dropped, their folders sent to the disk, then the note JOURNAL; 0 or the
// errno of the first step that failed (FAILED its path), the note then kept for the next program of the job.
int finish(const std::vector<Step>& steps, const std::vector<Step>& consumed, const std::string& journal,
           std::string& failed);
// The first file of the group whose folder this process may not change, with its errno (FAILED its path); 0 when
// every folder may be changed.
int folder_refused(const std::vector<Step>& steps, const std::vector<Step>& consumed, const std::string& journal,
                   std::string& failed);

}  // namespace zeb::rio::group

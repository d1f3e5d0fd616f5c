// Keyword matching by unique prefix, the job-name dialogue and the title lines at the head of a command
// file: what the programs' start-up and command loops call around the typed reads.
#include <algorithm>
#include <string>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/messages.h"
#include "runtime/platform/job_name.h"
#include "runtime/platform/keywords.h"
#include "runtime/platform/record_io.h"
#include "runtime/reader.h"
#include "runtime/startup.h"

namespace zeb {

namespace {

constexpr std::string_view kUnknown[2] = {"COMMANDE INCONNUE : ", "  UNKNOWN COMMAND : "};
constexpr std::string_view kAmbiguous[2] = {" COMMANDE AMBIGUE : ", "AMBIGUOUS COMMAND : "};
constexpr std::string_view kJobPrompt[2] = {"Nom du job ?", "  Job name ?"};
constexpr std::string_view kNoJobName[2] = {" >>>FIN DES DONNEES SANS NOM DE JOB, JOB TERMINE.",
                                            " >>>END OF INPUT WITHOUT A JOB NAME, JOB ENDED."};
constexpr std::size_t kTitleLine = 80;
constexpr std::string_view kJobKey = "JOBNAM";
constexpr int32_t kBadJobNameExit = 1;  // as for a dialogue that gets no answer
constexpr int kShownNameTexts = 10;     // the name shown in the message, up to 80 characters

// A name that is no job name: message JOBNAM 1 with the name as given (characters that a terminal would
// not show as themselves written as "?"), EXIT(1).
[[noreturn]] void refuse_job_name(std::string given) {
    for (char& c : given)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    put_counted_text(4, given, kShownNameTexts);
    fatal_message(kJobKey, 1, kBadJobNameExit, FatalUnits::terminal);  // messages: JOBNAM 1
}

}  // namespace

void getcmd(std::span<const Name8> table, int32_t ntab, std::string_view word, int32_t& index) {
    const Name8 w(word);
    index =
        keywords::abbreviated(table.first(std::min(table.size(), static_cast<std::size_t>(std::max(ntab, 0)))), word);
    if (w.blank()) return;
    const int k = reader_detail::language_row();
    if (index == 0) {
        reader_detail::say(" " + std::string(kUnknown[k]) + w.str());
    } else if (index < 0) {
        reader_detail::say(" " + std::string(kAmbiguous[k]) + w.str());
        index = 0;
    }
}

void jobnam() {
    const int k = reader_detail::language_row();
    reader_detail::say(" " + std::string(kJobPrompt[k]) + " ");
    // The answer on the command line is checked as given: the reader would take "sub/cube" for two
    // answers and "/x" for an empty one, and cut a longer name to its first 8 characters.
    std::string word;
    const bool from_command_line = reader_detail::first_word_pending(word);
    int32_t itype = 0, len = 0;
    Cell cell;
    getcel(itype, len, cell);
    if (itype == kCellEof) {
        // Nothing more will come: asking again would never end.
        reader_detail::say(kNoJobName[k]);
        G77_exit_0(1);
    }
    if (!from_command_line) {
        if (itype == kCellEnd && len == 0) G77_exit_0(0);  // an empty answer
        word = cell.view().substr(0, static_cast<std::size_t>(std::min(len, kCellChars)));
        if (len > kCellChars) word += "...";
    }
    if (!jobname::allowed(word)) refuse_job_name(word);
    vaxvm1.job = Name8(cell.view().substr(0, jobname::kMaxChars));
}

void gethdr() {
    ctrhdr = Text<56>();
    int32_t count = 0;
    std::string line;
    // A file that ends within its title lines (or is empty) simply ends the scan.
    while (rio::read_line(lunit.read_unit, line) == 0) {
        line.resize(kTitleLine, ' ');
        if (line[0] != '*') break;
        reader_detail::refuse_nul(line, count + 1);
        ++count;
        if (count == 1) ctrhdr.assign(std::string_view(line).substr(0, 56));
        rio::write_line(lunit.listing, " " + line);
    }
    rio::rewind(lunit.read_unit);
    for (int32_t i = 0; i < count; ++i) rio::read_line(lunit.read_unit, line);
    reader_detail::note_lines(lunit.read_unit, count);
}

}  // namespace zeb

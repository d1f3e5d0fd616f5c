// Keyword matching by unique prefix, the job-name dialogue and the title lines at the head of a command
// file: what the programs' start-up and command loops call around the typed reads.
#include <string>

#include "runtime/blocks.h"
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

}  // namespace

void getcmd(std::span<const Name8> table, int32_t ntab, std::string_view word, int32_t& index) {
    const Name8 w(word);
    const std::size_t l = w.trimmed().size();
    index = 0;
    if (l == 0) return;
    for (int32_t i = 1; i <= ntab; ++i) {
        const Name8& entry = table[static_cast<std::size_t>(i - 1)];
        if (!entry.same_start(w.view(), l)) continue;
        // A keyword given whole wins over the longer ones it begins (TIME beside TIMEDEP).
        if (entry.trimmed().size() == l) {
            index = i;
            break;
        }
        index = index == 0 ? i : -i;
    }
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
    int32_t n = 0;
    reada(1, n, std::span<Name8>(&vaxvm1.job, 1));
    if (n == 0) G77_exit_0(0);
    if (n == -1) {
        // Nothing more will come: asking again would never end.
        reader_detail::say(kNoJobName[k]);
        G77_exit_0(1);
    }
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

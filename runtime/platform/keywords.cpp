// Keyword matching by unique prefix.
#include "runtime/platform/keywords.h"

namespace zeb::keywords {

int32_t abbreviated(std::span<const Name8> table, std::string_view word) {
    const Name8 w(word);
    const std::size_t l = w.trimmed().size();
    if (l == 0) return 0;
    int32_t index = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Name8& entry = table[i];
        if (!entry.same_start(w.view(), l)) continue;
        // A keyword given whole wins over the longer ones it begins (TIME beside TIMEDEP).
        if (entry.trimmed().size() == l) return static_cast<int32_t>(i + 1);
        index = index == 0 ? static_cast<int32_t>(i + 1) : kAmbiguous;
    }
    return index;
}

std::array<Name8, kSolverCommands> names(const std::array<std::string_view, kSolverCommands>& row) {
    std::array<Name8, kSolverCommands> out;
    for (std::size_t i = 0; i < row.size(); ++i) out[i] = Name8(row[i]);
    return out;
}

}  // namespace zeb::keywords

// Whether a listing or a terminal output holds texts in a given order.
#pragma once

#include <string>
#include <vector>

namespace zebtest {

// True when S holds the TEXTS one after the other, in the order given.
inline bool in_order(const std::string& s, const std::vector<std::string>& texts) {
    std::size_t at = 0;
    for (const auto& t : texts) {
        at = s.find(t, at);
        if (at == std::string::npos) return false;
        at += t.size();
    }
    return true;
}

}  // namespace zebtest

// The texts of the numbered messages as the shipped message file holds them, so that a test can tell
// which message a run printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/test_support.h"

namespace zebtest {

// The first text record of message NUM of routine KEY in LANGUAGE from the shipped message file,
// without its trailing blanks or the tab that stands for a blank before a value.
inline std::string message_text(const std::string& key, int num, int language = 0) {
    std::ifstream in(source("messages/zeb.msg"));
    std::string line;
    for (int i = 0; i < 8 && std::getline(in, line); ++i) {
    }
    std::string name = key;
    name.resize(6, ' ');
    char head[5];
    std::snprintf(head, sizeof head, "%2d%d", num, language);
    while (std::getline(in, line)) {
        if (line.size() < 12 || line.compare(0, 6, name) != 0 || line.compare(6, 3, head) != 0) continue;
        std::string text = line.substr(12);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
        return text;
    }
    ADD_FAILURE() << "no message " << key << " " << num << " in language " << language;
    return "\x01 missing message";
}

}  // namespace zebtest

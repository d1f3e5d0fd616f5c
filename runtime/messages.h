// Numbered bilingual messages: a routine places the values of a message in lvlctr (words 4 onward),
// then calls vormsg with its routine name, a unit and the message number. The texts, levels and
// control codes come from the message file zeb.msg under ZEB_DIR, loaded once on the first call.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/fixed_text.h"

namespace zeb {

constexpr int32_t kMsgLineLen = 121;  // longest output line of a message
// The message table's bounds: twice the shipped file's lines and routines (6029 and 169), so that the file can
// grow; a file beyond them ends the run with the table's message.
constexpr int kMaxMessageLines = 12000;
constexpr int kMaxMessageRoutines = 400;
using MsgLine = Text<kMsgLineLen>;

// Writes message NUM of routine KEY (compared on its first 6 characters) on unit LU, in the language
// of lvlctr word 3 (falling back to another language when the message has none in it), when its level
// is 9 or not above the print level of ctrimp word 1. A message ending in "EA" ends the run, EXIT(1).
void vormsg(std::string_view key, int32_t lu, int32_t num);

// Appends TEXT(1:TLEN) to the output line OUT of OLEN characters. When it would pass 121 characters,
// OUT(1:OLEN) is first written as one line on LU and the text continues a new line after 5 blanks.
void addmsg(int32_t lu, MsgLine& out, int32_t& olen, std::string_view text, int32_t tlen);

// TEXT as a message value longer than one 8-character text: its count of texts at word W and the
// texts from word W + 2, at most MAX_TEXTS of them (a longer text keeps its end, where a path has its
// file name), for a "V" line with sub-code C. Returns the word after the last text.
int put_counted_text(int w, std::string_view text, int max_texts);

// Forgets the loaded message file, so that the next vormsg loads it again (tests of the loader).
void vormsg_forget();

// The messages of one routine that a program prints: its key and its numbers ("1 2 7").
struct MessageKeys {
    std::string_view key;
    std::string_view numbers;
};
// The runtime's own messages (runtime/message_keys.cpp).
std::span<const MessageKeys> runtime_messages();
// Adds TABLE to the messages the program prints (each program, at its entry, for every folder whose
// routines it runs). The message file is checked against them when it is loaded: a file that lacks one
// of them (cut short at a message's end, a routine's records missing, of another version) is refused
// with its path, before any message is wanted from it.
void require_messages(std::span<const MessageKeys> table);
// Forgets the tables added (tests of the loader).
void require_messages_forget();

}  // namespace zeb

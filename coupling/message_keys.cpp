// The messages that the routines of coupling/ print, routine by routine: zebvorlink and zebap. The test of the message
// file keeps this table equal to the sources.
#include "coupling/message_keys.h"

namespace zeb::vor {

namespace {

constexpr MessageKeys kCouplingMessages[] = {
    {"FICAD", "1 2 3 4 5 6 7 8 9 10"},
    {"FICADD", "1 2 3 4 5"},
    {"INIAP", "1 2 3 4 5"},
    {"INIEA", "1 2 3 4 5 6 7 8"},
    {"MEMOA", "1 2"},
    {"MULAB", "1"},
    {"MULAPB", "1 2 3 4 5 6"},
    {"MULAPM", "1"},
    {"RELTB", "1 2 3"},
    {"ZEBAP", "1 2 3 4 5 6 7"},
    {"ZEBAP3", "1 2 3 4 5 6 7"},
    {"ZEBAPX", "1 2 3 4 5 6 7 8 9"},
    {"ZEBVOR", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29"},
};

}  // namespace

std::span<const MessageKeys> coupling_messages() { return kCouplingMessages; }

}  // namespace zeb::vor

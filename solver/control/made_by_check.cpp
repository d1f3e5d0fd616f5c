// The record of the run that made the exchange files (exchange/made_by.h): written by the preparation of a
// pre-generation case, compared with their own case by the programs that take the files (the
// post-generation, zebvorlink, zeblg). Files made for another case would run to the end with wrong numbers
// (files of 238.7 Hz taken at 300 Hz: the surface pressures 10 degrees out of phase, exit 0): a record that
// differs stops the run before any file is read or written; files without a record (made elsewhere) are
// taken, with a note.
#include "solver/control/made_by_check.h"

#include "exchange/blocks.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/units.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "MADEBY  ";
constexpr std::string_view kRecord = "MADEBY  ";
constexpr int32_t kNoRecord = 1, kDamaged = 2, kFrequency = 3, kSoundSpeed = 4, kCount = 5, kTimeConvention = 6;

[[noreturn]] void refuse(int32_t num) {
    // messages: MADEBY 2 3 4 5 6
    fatal_message(kKey, num, kRefusedExit, FatalUnits::terminal_listing, 3);
}

void compare_count(std::string_view name, int32_t recorded, int32_t own) {
    if (recorded == own) return;
    lvlctr.set_text(4, name);
    lvlctr.set_int(6, recorded);
    lvlctr.set_int(7, own);
    refuse(kCount);
}

}  // namespace

exchange::MadeBy own_case() {
    exchange::MadeBy m;
    m.frequency = zebct2.f;
    m.sound_speed = zebct2.c;
    m.nodes = zebct3.n;
    m.equations = zebct3.rows;
    m.load_cases = zebct3.load_cases;
    m.time_sign = zebct2.time_sign == 1.0f ? 1.0f : -1.0f;
    return m;
}

void create_made_by() {
    if (presnt(kRecord) == 1) del(kRecord);
    lumade.unit = 0;
    opnfs(kRecord, 80, 'F', lumade.unit);
    exchange::write_made_by(lumade.unit, own_case());
}

void check_made_by(const exchange::MadeBy& own, bool whole_case) {
    if (prsnti(kRecord) != 1) {
        nwpage(3);
        vormsg(kKey, lunit.listing, kNoRecord);  // messages: MADEBY 1
        return;
    }
    int32_t lu = 0;
    opnfi(kRecord, 80, 'F', 'S', lu);
    exchange::MadeBy made;
    const bool read = exchange::read_made_by(lu, made);
    clsf(lu);
    if (!read) refuse(kDamaged);
    compare_count("NODES", made.nodes, own.nodes);
    compare_count("EQUATION", made.equations, own.equations);
    if (!whole_case) return;
    if (made.frequency != own.frequency) {
        lvlctr.set_real(4, made.frequency);
        lvlctr.set_real(5, own.frequency);
        refuse(kFrequency);
    }
    if (made.sound_speed != own.sound_speed) {
        lvlctr.set_real(4, static_cast<float>(made.sound_speed));
        lvlctr.set_real(5, static_cast<float>(own.sound_speed));
        refuse(kSoundSpeed);
    }
    compare_count("LOADCASE", made.load_cases, own.load_cases);
    if (made.time_sign != own.time_sign) {
        lvlctr.set_text(4, made.time_sign == 1.0f ? "+IWT" : "-IWT");
        lvlctr.set_text(6, own.time_sign == 1.0f ? "+IWT" : "-IWT");
        refuse(kTimeConvention);
    }
}

}  // namespace zeb

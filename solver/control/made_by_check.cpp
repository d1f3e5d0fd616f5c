// The record of the case (exchange/made_by.h): begun and sealed by the pre-generation, sealed again by
// zebvorlink after its own files, compared with their own case and files by the programs that take the set
// (the post-generation, zebvorlink, zeblg). Files made for another case, one file of another run among
// them, or a set cut by a kill between two renames would run to the end with wrong numbers: a record that
// differs stops the run before any file is written; files without a record (made elsewhere) are taken,
// with a note.
#include "solver/control/made_by_check.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include "exchange/blocks.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/file_names.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/output_faults.h"
#include "runtime/platform/checksum.h"
#include "runtime/platform/record_io.h"
#include "runtime/units.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "MADEBY  ";
constexpr std::string_view kRecord = "MADEBY  ";
constexpr int32_t kNoRecord = 1, kDamaged = 2, kFrequency = 3, kSoundSpeed = 4, kCount = 5, kTimeConvention = 6,
                  kIncomplete = 7, kForeignFile = 8, kOtherCase = 9;
constexpr int kPathTexts = 20;  // the path named, up to 160 characters (its end kept)

exchange::CaseDigest noted_digest;

// The INCOMPLETE record that a pre-generation leaves until it seals the set: removed by any end of the run
// before the first file of the set is committed (a refusal, a failed write, an interruption: the folder
// then holds no set, as the run found it or deleted it), kept from then on, and by a kill.
constexpr sig_atomic_t kNoMarker = 0, kMarkerRemovedAtFailure = 1, kMarkerKept = 2;
volatile sig_atomic_t marker_state = kNoMarker;
char marker_path[4096];

void remove_marker() {
    if (marker_state == kMarkerRemovedAtFailure) ::unlink(marker_path);
    marker_state = kNoMarker;
}
std::optional<exchange::MadeBy> taken;  // the record that check_made_by read

[[noreturn]] void refuse(int32_t num) {
    // messages: MADEBY 2 3 4 5 6 7 8 9
    fatal_message(kKey, num, kRefusedExit, FatalUnits::terminal_listing, 3);
}

void compare_count(std::string_view name, int32_t recorded, int32_t own) {
    if (recorded == own) return;
    lvlctr.set_text(4, name);
    lvlctr.set_int(6, recorded);
    lvlctr.set_int(7, own);
    refuse(kCount);
}

std::string path_of(std::string_view lname) {
    modnam(lname);
    return std::string(current_path());
}

// The logical name without its blanks, as the record lists it.
std::string record_name(std::string_view lname) {
    const auto end = lname.find(' ');
    return std::string(lname.substr(0, end));
}

template <class T>
void add_table(rio::Checksum& sum, const T* first, int64_t count) {
    if (count > 0) sum.add_values(std::span<const T>(first, static_cast<std::size_t>(count)));
}

}  // namespace

exchange::CaseDigest case_digest() {
    exchange::CaseDigest d;
    const int32_t n = zebct3.n, ne = zebct3.ne;
    {
        // The nodes, the elements, the symmetry planes, the side of the fluid.
        rio::Checksum s;
        for (int32_t v : {zebct3.geometry, n, ne, zebct3.baffle_plane, zebct4.fluid_side, sympb2.ng, sympb2.ns,
                          sympb2.na, sympb2.decomposed})
            s.add_value(v);
        for (int32_t k = 1; k <= 3; ++k)
            for (int32_t v : {sympb2.geom_planes(k), sympb2.sym_planes(k), sympb2.anti_planes(k)}) s.add_value(v);
        s.add_value(zebct2.exterior);
        if (n >= 1) add_table(s, xyzpt1.xyz.column(1), int64_t{3} * n);
        for (int32_t e = 1; e <= ne; ++e) {
            s.add_value(elemen.ityp(e));
            s.add_values(elemen.nodes(e));
        }
        d.mesh = s.value();
    }
    {
        // The formulation and its options, the integration, the fluid.
        rio::Checksum s;
        for (int32_t v : {zebct3.formulation, zebct3.max_degree, zebct3.fourier_p, zebct3.fourier_q,
                          zebct3.pressure_form, zebct3.axi_integration, zebct3.harmonic, zebct3.close_nodes, gauss1.ng1,
                          gauss1.ng2, gauss1.ng3, gauss1.ng4, cnuct3.norigins, cnuct3.nterms})
            s.add_value(v);
        for (int32_t j = 1; j <= std::min(cnuct3.norigins, kMaxOrigins); ++j) add_table(s, cnuct2.orig.column(j), 3);
        for (int32_t k = 1; k <= std::min(cnuct3.nterms, kMaxSelected); ++k) {
            s.add_value(cnuct3.ideg(k));
            s.add_value(cnuct3.iord(k));
        }
        s.add_value(cnuct2.cnorm);
        s.add_value(mater.bulk);
        s.add_value(mater.density);
        d.method = s.value();
    }
    {
        // The kind of every load case, the incident waves of the scattering cases, the monostatic diagrams.
        rio::Checksum s;
        s.add_value(zebct3.load_cases);
        for (int32_t l = 1; l <= std::min(zebct3.load_cases, kMaxLoadCases); ++l) {
            s.add_value(zebct3.load_kind(l));
            if (zebct3.load_kind(l) != kScattering) continue;
            s.add_value(ondpl2(l));
            for (int32_t w = 1; w <= std::min(ondpl2(l), kMaxSources); ++w) {
                s.add_value(ondpl1.amp(w, l));
                s.add_value(ondpl1.theta(w, l));
                s.add_value(ondpl1.phi(w, l));
            }
        }
        for (int32_t k = 1; k <= std::min(dirc7.nfar, kMaxDiagrams); ++k) {
            if (dirc7.mode(k) != kMonostatic) continue;
            s.add_value(dirc7.form(k));
            for (float v : {dirc6.fixed(k), dirc6.start(k), dirc6.end(k), dirc6.step(k)}) s.add_value(v);
        }
        d.loads = s.value();
    }
    return d;
}

void note_case_digest() { noted_digest = case_digest(); }

exchange::MadeBy own_case() {
    exchange::MadeBy m;
    m.frequency = zebct2.f;
    m.sound_speed = zebct2.c;
    m.nodes = zebct3.n;
    m.equations = zebct3.rows;
    m.load_cases = zebct3.load_cases;
    m.time_sign = zebct2.time_sign == 1.0f ? 1.0f : -1.0f;
    m.digest = noted_digest;
    return m;
}

void begin_made_by() {
    lumade.unit = 0;
    opnfs(kRecord, 80, 'F', lumade.unit);
    exchange::write_incomplete(lumade.unit, exchange::SetWriter::pre_generation);
    clsf(lumade.unit);
    const std::string path = path_of(kRecord);
    if (path.size() >= sizeof marker_path) return;  // kept: a longer path than a job folder can have
    std::copy(path.begin(), path.end(), marker_path);
    marker_path[path.size()] = '\0';
    marker_state = kMarkerRemovedAtFailure;
    static const bool hooked = (rio::on_process_end(remove_marker), true);
    (void)hooked;
}

void set_files_committing() { marker_state = kMarkerKept; }

void seal_made_by(exchange::SetWriter writer, const exchange::MadeBy& header, const std::vector<std::string>& names) {
    exchange::MadeBy m = header;
    m.writer = writer;
    for (const std::string& name : names) {
        const std::string path = path_of(name);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(rio::bytes_of(path), ec)) continue;  // pending until the end, or in place
        rio::FileSeal seal;
        if (const int err = rio::seal_file(path, seal); err != 0) outerr(path, err);
        m.files.push_back({record_name(name), seal.size, seal.checksum});
    }
    lumade.unit = 0;
    opnfs(kRecord, 80, 'F', lumade.unit);
    exchange::write_made_by(lumade.unit, m);
    clsf(lumade.unit);
}

const exchange::MadeBy* check_made_by(const exchange::MadeBy& own, bool whole_case) {
    taken.reset();
    if (prsnti(kRecord) != 1) {
        nwpage(3);
        vormsg(kKey, lunit.listing, kNoRecord);  // messages: MADEBY 1
        return nullptr;
    }
    int32_t lu = 0;
    opnfi(kRecord, 80, 'F', 'S', lu);
    exchange::MadeBy made;
    const exchange::RecordState state = exchange::read_made_by(lu, made);
    clsf(lu);
    if (state == exchange::RecordState::incomplete) refuse(kIncomplete);
    if (state != exchange::RecordState::complete) refuse(kDamaged);
    compare_count("NODES", made.nodes, own.nodes);
    compare_count("EQUATION", made.equations, own.equations);
    if (whole_case) {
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
        const std::string_view part = made.digest.mesh != own.digest.mesh       ? "MESH"
                                      : made.digest.method != own.digest.method ? "METHOD"
                                      : made.digest.loads != own.digest.loads   ? "LOADS"
                                                                                : "";
        if (!part.empty()) {
            lvlctr.set_text(4, part);
            refuse(kOtherCase);
        }
    }
    taken = std::move(made);
    return &*taken;
}

void check_set_file(std::string_view lname) {
    if (!taken) return;
    const std::string name = record_name(lname);
    const std::string path = path_of(lname);
    const auto listed = std::find_if(taken->files.begin(), taken->files.end(),
                                     [&](const exchange::SetFile& f) { return f.name == name; });
    rio::FileSeal seal;
    bool same = false;
    if (listed != taken->files.end()) {
        if (const int err = rio::seal_file(path, seal); err != 0) inperr(path, rio::ReadFault::system, err);
        same = seal.size == listed->size && seal.checksum == listed->checksum;
    }
    if (same) return;
    lvlctr.set_text(4, name);
    put_counted_text(6, path, kPathTexts);
    refuse(kForeignFile);
}

}  // namespace zeb

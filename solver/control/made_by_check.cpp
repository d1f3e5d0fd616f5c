// The record of the case (exchange/made_by.h): begun and sealed by the pre-generation, sealed again by
// zebvorlink after its own files, compared with their own case and files by the programs that take the set
// (the post-generation, zebvorlink, zeblg). Files made for another case, one file of another run among
// them, or a set cut by a kill between two renames would run to the end with wrong numbers: a record that
// differs stops the run before any file is written; files without a record (made elsewhere) are taken,
// with a note.
#include "solver/control/made_by_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <span>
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
                  kIncomplete = 7, kForeignFile = 8, kOtherCase = 9, kMixedPair = 11, kPairUnreadable = 12;
constexpr int kPathTexts = 20;  // the path named, up to 160 characters (its end kept)

exchange::CaseDigest noted_digest;

// The INCOMPLETE record that a pre-generation leaves until its group commit puts the sealed one in place. Any
// end of the run (a refusal, a failed write, an interruption, a failed commit put back) removes it only when no
// file of the set is left under its name: the folder then holds no set, as the run found it or deleted it. A
// file of the earlier set still there (the run stopped before it had deleted them all, or before the first)
// keeps it, so that no program takes what is left of that set, made for another case, for this one; so do the
// files of a commit that succeeded, whose sealed record is then in place. At a kill it stays as it is.
constexpr sig_atomic_t kNoMarker = 0, kMarkerRemovedAtFailure = 1;
volatile sig_atomic_t marker_state = kNoMarker;
constexpr std::size_t kPathSize = 4096;
char marker_path[kPathSize];
constexpr int kMaxSetFiles = 16;
char set_paths[kMaxSetFiles][kPathSize];
int set_path_count = 0;

// Safe in a signal handler: lstat and unlink only (a symbolic link left at a name counts as a file).
void remove_marker() {
    if (marker_state == kMarkerRemovedAtFailure) {
        bool left = false;
        struct stat st;
        for (int i = 0; i < set_path_count && !left; ++i) left = ::lstat(set_paths[i], &st) == 0;
        // A note of the run's commit kept names it: the next program of the job carries that note out.
        if (!left && !rio::note_kept()) ::unlink(marker_path);
    }
    marker_state = kNoMarker;
}

bool copy_path(const std::string& path, char* to) {
    if (path.size() >= kPathSize) return false;
    std::copy(path.begin(), path.end(), to);
    to[path.size()] = '\0';
    return true;
}
std::optional<exchange::MadeBy> taken;  // the record that check_made_by read

// The bound files of an interpolation are being checked: a refusal first says how its advice reads for them.
bool bound_files_checked = false;
constexpr int32_t kBoundFiles = 10;

[[noreturn]] void refuse(int32_t num) {
    if (bound_files_checked) {
        vormsg(kKey, lunit.term_out, kBoundFiles);  // messages: MADEBY 10
        vormsg(kKey, lunit.listing, kBoundFiles);   // messages: MADEBY 10
    }
    // messages: MADEBY 2 3 4 5 6 7 8 9 11 12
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

// MADE against OWN: the counts, and every value when WHOLE_CASE (the loads only when LOADS).
void compare_case(const exchange::MadeBy& made, const exchange::MadeBy& own, bool whole_case, bool loads) {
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
        const std::string_view part = made.digest.mesh != own.digest.mesh              ? "MESH"
                                      : made.digest.method != own.digest.method        ? "METHOD"
                                      : loads && made.digest.loads != own.digest.loads ? "LOADS"
                                                                                       : "";
        if (!part.empty()) {
            lvlctr.set_text(4, part);
            refuse(kOtherCase);
        }
    }
}

// The seal of the input at PATH, reading at most LIMIT + 1 bytes of it (all of it for a negative LIMIT): anything but a
// regular file at that name (a device such as /dev/zero, a FIFO) is refused unread (INPERR 8), a read that fails is
// told with its reason (INPERR 6).
rio::FileSeal sealed_input(const std::string& path, int64_t limit = -1) {
    rio::FileSeal seal;
    if (const int err = rio::seal_file(path, seal, limit); err != 0)
        inperr(path, err == rio::kNotRegularFile ? rio::ReadFault::not_regular : rio::ReadFault::system, err);
    return seal;
}

// The file at PATH against its line NAME in MADE (MADEBY 8 when not listed or not the same).
void compare_listed(const exchange::MadeBy& made, const std::string& name, const std::string& path) {
    const auto listed =
        std::find_if(made.files.begin(), made.files.end(), [&](const exchange::SetFile& f) { return f.name == name; });
    bool same = false;
    if (listed != made.files.end()) {
        // No more than the record's size is read: a longer file differs already.
        const rio::FileSeal seal = sealed_input(path, listed->size);
        same = seal.size == listed->size && seal.checksum == listed->checksum;
    }
    if (same) return;
    lvlctr.set_text(4, name);
    put_counted_text(6, path, kPathTexts);
    refuse(kForeignFile);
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

void begin_made_by(std::span<const std::string_view> set_names) {
    set_path_count = 0;
    for (std::string_view name : set_names)
        if (set_path_count < kMaxSetFiles && copy_path(path_of(name), set_paths[set_path_count])) ++set_path_count;
    // The removal at the end is set up before the record is written: an interruption that comes once the
    // INCOMPLETE record is in place must find it (one that came earlier removed an earlier record that no file
    // of its set was left with). Kept at every end when its path is longer than a job folder's can be.
    if (copy_path(path_of(kRecord), marker_path)) {
        static const bool hooked = (rio::on_process_end(remove_marker), true);
        (void)hooked;
        marker_state = kMarkerRemovedAtFailure;
    }
    lumade.unit = 0;
    opnfs(kRecord, 80, 'F', lumade.unit);
    exchange::write_incomplete(lumade.unit, exchange::SetWriter::pre_generation);
    clsf(lumade.unit);
}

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
    compare_case(made, own, whole_case, true);
    taken = std::move(made);
    return &*taken;
}

void check_set_file(std::string_view lname) {
    if (taken) compare_listed(*taken, record_name(lname), path_of(lname));
}

// ---- The monostatic pair: PRESM and the monostatic displacement files ----

namespace {

// The files of the pair, by their logical names, in the order of the units seal_monostatic_pair is given.
constexpr std::string_view kPairFiles[] = {"PRESM   ", "UXMONO  ", "UYMONO  ", "UZMONO  "};
std::vector<exchange::SetFile> pair_found;  // each file of the pair there, as check_monostatic_pair found it
int32_t pair_unit = 0;                      // the record of the pair, staged by check_monostatic_pair

// JOB/JOB.madebym, beside the record of the case.
std::string pair_record_path() {
    const std::string path = path_of(kRecord);
    return path + (path.ends_with("MADEBY") ? "M" : "m");
}

// The record at PATH when there, read as a regular file; STATE tells whether it could be read.
std::optional<exchange::MadeBy> read_record_file(const std::string& path, exchange::RecordState& state) {
    if (::access(path.c_str(), F_OK) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) inperr(path, rio::ReadFault::system, errno);
        return std::nullopt;
    }
    int32_t lu = 0;
    taklu(lu);
    rio::OpenOptions opts;
    opts.status = rio::Status::Old;
    opts.read_only = true;
    opts.regular_only = true;
    if (const int status = rio::open_unit(lu, path, opts); status != 0)
        inperr(path, status == rio::kNotRegularFile ? rio::ReadFault::not_regular : rio::ReadFault::system, errno);
    exchange::MadeBy made;
    state = exchange::read_made_by(lu, made);
    if (rio::close_unit(lu, true) != 0) outerr(path, errno);
    letlu(lu);
    return made;
}

}  // namespace

void check_monostatic_pair(bool stage) {
    pair_found.clear();
    for (std::string_view lname : kPairFiles) {
        if (prsnti(lname) != 1) continue;
        const std::string path = path_of(lname);
        const rio::FileSeal seal = sealed_input(path);
        pair_found.push_back({record_name(lname), seal.size, seal.checksum});
    }
    const std::string record = pair_record_path();
    exchange::RecordState state = exchange::RecordState::complete;
    if (const std::optional<exchange::MadeBy> made = read_record_file(record, state)) {
        if (state != exchange::RecordState::complete || made->writer != exchange::SetWriter::post_generation) {
            put_counted_text(4, record, kPathTexts);
            refuse(kPairUnreadable);
        }
        // A file the post-generation changed, as it wrote it, and one it changed that is not as it wrote it.
        const exchange::SetFile *written = nullptr, *other = nullptr;
        for (const exchange::SetFile& f : made->files) {
            const auto now = std::ranges::find(pair_found, f.name, &exchange::SetFile::name);
            if (now == pair_found.end()) continue;  // missing: refused with its own message when it is read
            const exchange::SetFile*& slot = *now == f ? written : other;
            if (slot == nullptr) slot = &f;
        }
        if (written != nullptr && other != nullptr) {
            lvlctr.set_text(4, written->name);
            lvlctr.set_text(6, other->name);
            std::string lname = other->name;
            lname.resize(8, ' ');
            put_counted_text(8, path_of(lname), kPathTexts);
            refuse(kMixedPair);
        }
    }
    if (!stage) return;
    pair_unit = 0;
    taklu(pair_unit);
    rio::OpenOptions opts;
    opts.status = rio::Status::Replace;
    opts.staged = true;
    if (rio::open_unit(pair_unit, record, opts) != 0) outerr(rio::temporary_of(record), errno);
}

void seal_monostatic_pair(std::span<const int32_t> units) {
    if (pair_unit == 0) return;
    exchange::MadeBy m = own_case();
    m.writer = exchange::SetWriter::post_generation;
    for (std::size_t k = 0; k < units.size() && k < std::size(kPairFiles); ++k) {
        if (units[k] == 0) continue;
        rio::flush(units[k]);
        const std::string path = rio::unit_path(units[k]);
        const rio::FileSeal seal = sealed_input(path);
        const exchange::SetFile written{record_name(kPairFiles[k]), seal.size, seal.checksum};
        if (std::ranges::find(pair_found, written) == pair_found.end()) m.files.push_back(written);
    }
    // Left open: the group commit at the run's successful end puts it in place, first, as it was staged. Written once.
    exchange::write_made_by(pair_unit, m);
    pair_unit = 0;
}

// ---- The bound files of the two-frequency interpolation ----

namespace {

std::optional<exchange::MadeBy> bound_taken[2];  // the records that check_bound_records read

// JOB/JOB.madebyfK, beside MATB (the folder of the job in every program, zebap's included).
std::string bound_record_path(int32_t bound) {
    std::string path = path_of("MATB    ");
    const bool upper = path.ends_with("MATB");
    path.resize(path.size() - 4);
    return path + (upper ? "MADEBYF" : "madebyf") + static_cast<char>('0' + bound);
}

// The unit of a record opened by its path closed (a staged one becoming its file), and given back.
void close_record(int32_t& lu, const std::string& path) {
    if (rio::close_unit(lu, true) != 0) outerr(path, errno);
    letlu(lu);
}

// The record of BOUND, written as a staged file: committed at once, or left PENDING on its unit until the
// run ends with 0.
void write_bound_record(int32_t bound, const exchange::MadeBy* m, bool pending) {
    const std::string path = bound_record_path(bound);
    int32_t lu = 0;
    taklu(lu);
    rio::OpenOptions opts;
    opts.status = rio::Status::Replace;
    opts.staged = true;
    if (rio::open_unit(lu, path, opts) != 0) outerr(rio::temporary_of(path), errno);
    if (m)
        exchange::write_made_by(lu, *m);
    else
        exchange::write_incomplete(lu, exchange::SetWriter::storage);
    if (!pending) close_record(lu, path);
}

// The record of BOUND when there; MADEBY 2 when it cannot be read, 7 when it was begun and not sealed.
std::optional<exchange::MadeBy> read_bound_record(int32_t bound) {
    exchange::RecordState state = exchange::RecordState::complete;
    std::optional<exchange::MadeBy> made = read_record_file(bound_record_path(bound), state);
    if (made && state == exchange::RecordState::incomplete) refuse(kIncomplete);
    if (made && state != exchange::RecordState::complete) refuse(kDamaged);
    return made;
}

// Once a run: a bound without a record is noted on the listing by whichever check finds it first.
void note_no_record() {
    static bool noted = false;
    if (noted) return;
    noted = true;
    nwpage(3);
    vormsg(kKey, lunit.listing, kNoRecord);  // messages: MADEBY 1
}

// The record MADE of BOUND against this case at that bound frequency; the loads are not compared (the bound
// files hold none).
void compare_bound_case(const exchange::MadeBy& made, int32_t bound) {
    exchange::MadeBy own = own_case();
    own.frequency = bound == 1 ? zebct2.f1 : zebct2.f2;
    own.equations = made.equations;
    own.load_cases = made.load_cases;
    compare_case(made, own, true, false);
}

}  // namespace

int32_t storage_bound() { return zebct2.f == zebct2.f1 ? 1 : 2; }

void begin_bound_record(int32_t bound) { write_bound_record(bound, nullptr, false); }

void seal_bound_record(int32_t bound) {
    exchange::MadeBy m = own_case();
    m.writer = exchange::SetWriter::storage;
    const std::string suffix = "F" + std::to_string(bound);
    const std::pair<std::string, std::string_view> files[] = {
        {"MATA" + suffix, "MATA    "}, {"MATB", "MATB    "}, {"VECALP", "VECALP  "}, {"MEQAP", "MEQAP   "}};
    for (const auto& [name, lname] : files) {
        if (name == "VECALP" && bound != 2) continue;
        // The ring counts of a meridian are written by the run at f1 alone; the run at f2 reads them.
        if (name == "MEQAP" && (bound != 1 || zebct3.geometry != kGeometryAxi)) continue;
        const std::string path = path_of(lname);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        const rio::FileSeal seal = sealed_input(path);
        m.files.push_back({name, seal.size, seal.checksum});
    }
    write_bound_record(bound, &m, false);
}

void check_bound_records() {
    bound_files_checked = true;
    for (int32_t bound : {1, 2}) {
        bound_taken[bound - 1] = read_bound_record(bound);
        if (bound_taken[bound - 1])
            compare_bound_case(*bound_taken[bound - 1], bound);
        else
            note_no_record();
    }
}

void check_bound_file(std::string_view lname, int32_t bound) {
    bound_files_checked = true;
    if (const auto& made = bound_taken[bound - 1]) compare_listed(*made, record_name(lname), path_of(lname));
}

void remove_bound_records_at_success() {
    for (int32_t bound : {1, 2}) rio::remove_at_success(bound_record_path(bound));
}

int32_t check_zebap_matb(int32_t nodes) {
    bound_files_checked = true;
    const std::string matb = path_of("MATB    ");
    bool recorded = false;
    for (int32_t bound : {1, 2}) {
        const std::optional<exchange::MadeBy> made = read_bound_record(bound);
        if (!made) continue;
        recorded = true;
        if (std::ranges::none_of(made->files, [](const exchange::SetFile& f) { return f.name == "MATB"; })) continue;
        compare_listed(*made, "MATB", matb);
        compare_count("NODES", made->nodes, nodes);
        return bound;
    }
    if (!recorded) {
        note_no_record();
        return 0;
    }
    compare_listed(exchange::MadeBy{}, "MATB", matb);  // a MATB that no record lists
    return 0;
}

void check_meqap(int32_t nodes, bool whole_case) {
    bound_files_checked = true;
    const std::optional<exchange::MadeBy> made = read_bound_record(1);
    if (!made) {
        note_no_record();
        return;
    }
    if (whole_case)
        compare_bound_case(*made, 1);
    else
        compare_count("NODES", made->nodes, nodes);
    compare_listed(*made, "MEQAP", path_of("MEQAP   "));
}

void seal_zebap_record(int32_t bound, std::span<const int32_t> units) {
    if (bound == 0) return;
    std::optional<exchange::MadeBy> m = read_bound_record(bound);
    if (!m) return;
    m->writer = exchange::SetWriter::zebap;
    std::erase_if(m->files, [](const exchange::SetFile& f) { return f.name.starts_with("MATB"); });
    const char* const names[] = {"MATBXF", "MATBYF", "MATBZF"};
    for (std::size_t k = 0; k < units.size() && k < 3; ++k) {
        if (units[k] == 0) continue;
        // The matrix is complete and still pending under its temporary name.
        rio::flush(units[k]);
        const std::string path = rio::temporary_of(rio::unit_path(units[k]));
        const rio::FileSeal seal = sealed_input(path);
        m->files.push_back({names[k] + std::to_string(bound), seal.size, seal.checksum});
    }
    write_bound_record(bound, &*m, true);
}

}  // namespace zeb

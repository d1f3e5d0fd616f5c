// The Fourier-harmonic result files of an axisymmetric body under oblique load (layouts in
// harmonic_files.h): "DEFI" and the surface records from the printing of the surface results (stodsk,
// stoc1), the field records from the field driver on the last decomposition case (stoc2). A file is
// written afresh by the run of harmonic 0; a later harmonic adds its records to a copy of it. Either way the
// earlier file keeps its name until the run ends with 0, when the harmonic driver's group commit puts them
// all in place together.
#include "solver/results/harmonic_files.h"

#include <algorithm>
#include <cerrno>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/block_files.h"
#include "runtime/file_names.h"
#include "runtime/output_faults.h"
#include "runtime/platform/record_io.h"
#include "runtime/platform/staged_files.h"
#include "runtime/units.h"
#include "solver/assembly/incident_field.h"
#include "solver/results/results.h"
#include "solver/state/field_blocks.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

bool post_generation() { return zebct3.generation == kPostVor; }

// The run of harmonic 0 starts the file LNAME afresh: its temporary begins empty (not as a copy of the earlier
// file, which keeps its name until the commit at the end). A file staged already by this run stays as it is.
void start_afresh(std::string_view lname) {
    if (zebct3.harmonic != 0) return;
    modnam(lname);
    const std::string path(current_path());
    if (rio::stage_file(path, false).empty()) {
        const int err = errno;
        opnerr(staged_fault_path(path), err);
    }
}

// The block file LNAME of the current harmonic, on a pool unit of its own: started afresh by the run of
// harmonic 0; RECORD_BYTES bytes a record. Closed by its destructor.
class HarmonicFile {
public:
    HarmonicFile(std::string_view lname, int32_t record_bytes) : lname_(lname), bytes_(record_bytes) {
        start_afresh(lname_);
        taklu(lu_);
    }
    HarmonicFile(const HarmonicFile&) = delete;
    HarmonicFile& operator=(const HarmonicFile&) = delete;
    ~HarmonicFile() { clsf(lu_); }

    // Record IREC from VALUES, padded with zeros to the record length.
    void write(int64_t irec, std::span<const dcomplex> values) {
        const auto count = static_cast<std::size_t>(bytes_ / 16);
        buffer_.assign(count, dcomplex{});
        std::copy_n(values.begin(), std::min(values.size(), count), buffer_.begin());
        fwrblk(zebct0.view(), lname_, static_cast<int32_t>(irec), buffer_.data(), bytes_, lu_);
    }

private:
    std::string_view lname_;
    int32_t bytes_;
    int32_t lu_ = 0;
    std::vector<dcomplex> buffer_;
};

// The N values of an array from element FIRST (1-based), or none when it holds nothing.
std::span<const dcomplex> values_of(const Anchor<dcomplex>& a, int64_t first, int64_t n) {
    if (!a.allocated() || a.ptr == nullptr || first + n - 1 > a.n) return {};
    return {a.ptr + (first - 1), static_cast<std::size_t>(n)};
}

}  // namespace

void stodsk() {
    const int32_t n = zebct3.n, nfar = dirc7.nfar, nnear = dirc7.nnear;
    start_afresh("DEFI    ");
    int32_t lu = 0;
    opnfs("DEFI    ", kSequentialRecl, 'U', lu);

    rio::RecordOut first;
    first.put(n).put(zebct3.load_cases).put(zebct3.generation).put(nfar).put(nnear);
    for (int32_t g = 1; g <= nfar; ++g) first.put(dirc7.ndir(g));
    for (int32_t j = 1; j <= nnear; ++j) first.put(dirc7.ndir(kMaxDiagrams + j));
    for (int32_t i = 1; i <= n; ++i) first.put(xyzpt1.xyz(1, i));
    for (int32_t i = 1; i <= n; ++i) first.put(xyzpt1.xyz(3, i));
    rio::write_record(lu, first.bytes());

    if (nnear > 0) {
        rio::RecordOut forms;
        for (int32_t j = 1; j <= nnear; ++j) forms.put(dirc7.form(kMaxDiagrams + j));
        rio::write_record(lu, forms.bytes());
        for (int32_t j = 1; j <= nnear; ++j) {
            const int32_t g = kMaxDiagrams + j;
            rio::RecordOut diagram;
            if (dirc7.form(g) == kPointList) {
                const int32_t np = dirc7.npoints;
                diagram.put(np);
                for (int32_t k = 1; k <= np; ++k) diagram.put(dirc6.px(k));
                for (int32_t k = 1; k <= np; ++k) diagram.put(dirc6.pz(k));
            } else {
                for (int32_t k = 1; k <= dirc7.ndir(g); ++k) diagram.put(dirc5(g, k));
                diagram.put(dirc6.distance(j));
            }
            rio::write_record(lu, diagram.bytes());
        }
    }
    for (int32_t g = 1; g <= nfar; ++g) {
        rio::RecordOut diagram;
        for (int32_t k = 1; k <= dirc7.ndir(g); ++k) diagram.put(dirc5(g, k));
        rio::write_record(lu, diagram.bytes());
    }
    clsf(lu);
}

void stoc1() {
    const int32_t n = zebct3.n, nl = zebct3.load_cases, h = zebct3.harmonic;
    const int64_t ld = matri9.ld, first = int64_t{h} * nl;
    const int32_t bytes = 16 * n;
    {
        // The incident pressures: the c-th case with an incident wave owns column c of "PRSINC" (whose
        // columns hold the null-field rows below the node values with the null field).
        HarmonicFile champ0("CHAMP0  ", bytes);
        const int64_t len = incident_column_length();
        int32_t c = 0;
        for (int32_t l = 1; l <= nl; ++l) {
            std::span<const dcomplex> column;
            // A case with an incident field owns a column of "PRSINC", the cases in order.
            if (has_incident_field(l)) column = values_of(matr11, int64_t{c++} * len + 1, n);
            champ0.write(first + l, column);
        }
    }
    if (post_generation()) {
        HarmonicFile champ1("CHAMP1  ", bytes);
        for (int32_t l = 1; l <= nl; ++l) champ1.write(2 * first + l, values_of(depla1.data(l), 1, n));
        for (int32_t l = 1; l <= nl; ++l) champ1.write(2 * first + nl + l, values_of(depla3.data(l), 1, n));
    }
    const int64_t sets = post_generation() ? 2 : 1;
    HarmonicFile champ2("CHAMP2  ", bytes);
    for (int32_t l = 1; l <= nl; ++l) champ2.write(sets * first + l, values_of(matri9.b, (l - 1) * ld + 1, n));
    if (post_generation())
        for (int32_t l = 1; l <= nl; ++l) champ2.write((sets * h + 1) * nl + l, values_of(matr10, (l - 1) * ld + 1, n));
}

void stoc2(int32_t kind) {
    if (kind != kFarField && kind != kNearField) return;
    const int32_t nd = kind == kFarField ? dirc7.nfar : dirc7.nnear;
    const int32_t offset = kind == kFarField ? 0 : kMaxDiagrams;
    const int32_t nl = zebct3.load_cases, h = zebct3.harmonic;
    const int64_t sets = post_generation() ? 2 : 1;
    int32_t longest = 1;
    for (int32_t s = 1; s <= nd; ++s) longest = std::max(longest, dirc7.ndir(offset + s));
    HarmonicFile file(kind == kFarField ? "CHAMP4  " : "CHAMP3  ", 16 * longest);
    auto write_set = [&](int64_t set, const FieldAnchors2& anchors) {
        for (int32_t l = 1; l <= nl; ++l) {
            for (int32_t s = 1; s <= nd; ++s) {
                const int32_t g = offset + s, np = dirc7.ndir(g);
                // A monostatic diagram holds one value a direction, whatever the load case.
                const bool monostatic = dirc7.mode(g) == kMonostatic;
                std::span<const dcomplex> values;
                if (!monostatic || l == 1)
                    values = values_of(anchors.a(g), monostatic ? 1 : int64_t{l - 1} * np + 1, np);
                file.write(set * nd * nl + int64_t{l - 1} * nd + s, values);
            }
        }
    };
    write_set(sets * h, dirc2);
    if (post_generation()) write_set(sets * h + 1, dirc3);
}

}  // namespace zeb

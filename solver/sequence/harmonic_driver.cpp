// Harmonic driver. The route of a pass depends on the interpolation phase, the generation mode, the
// geometry and the formulation; the work lies in the stages it calls, which end the run themselves on
// their errors. A generation mode or an interpolation phase runs with a single case (the option check
// refuses them with decomposition or symmetry planes), so the early returns skip no case. The harmonic files
// of an oblique load are put in place together at the run's successful end, with its other files: a run that
// stops leaves those of the earlier harmonics as they were.
#include "solver/sequence/harmonic_driver.h"

#include <algorithm>
#include <complex>
#include <optional>
#include <vector>

#include "runtime/listing.h"
#include "runtime/platform/staged_files.h"
#include "solver/assembly/assembly.h"
#include "solver/assembly/decomposition_results.h"
#include "solver/assembly/incident_field.h"
#include "solver/control/case_sizes.h"
#include "solver/coupling/coupling.h"
#include "solver/results/extinction_check.h"
#include "solver/results/field_check.h"
#include "solver/results/results.h"
#include "solver/results/surface_residual_check.h"
#include "solver/sequence/case_preparation.h"
#include "solver/solution/solution.h"
#include "solver/solution/solution_check.h"
#include "solver/solution/surface_residual.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

// Builds the system of the current case; false when the driver ends here (the storage phase of a
// three-dimensional body).
bool build_system() {
    const Zebct3& c = zebct3;
    if (c.interpolation == kFrequencyPhase) {
        if (c.geometry == kGeometry3D) {
            pstifr();
        } else if (c.geometry == kGeometryAxi) {
            pstifx();
            if (c.formulation == kCoupling) cnxsmi();
        }
    } else if (c.generation == kPostVor || c.generation == kPostVorTest) {
        somprs();
    } else if (c.interpolation == kStoragePhase) {
        if (c.geometry == kGeometry3D) {
            asszeb();
            preifr();
            return false;
        }
        if (c.geometry == kGeometryAxi) asintx();
    } else {
        asszeb();
        assend();
    }
    return true;
}

bool post_generation() { return zebct3.generation == kPostVor || zebct3.generation == kPostVorTest; }

// The whole surface pressure of a post-generation run in "B" while the judges of the direct run weigh it.
// The summation leaves the part that the structural displacements radiate in "B" and the rigid body's
// pressure (the incident wave's own included) in "BVOR"; the judges read "B" as the direct run's solution,
// the displacements as its normal velocities (element_loads) and the incident columns of "PRSINC" (on an
// OBLICAXI meridian the harmonic's part, which the pressures hold, not the wave the summation wrote there).
// "B" is put back for the tables, which print both parts.
class WholePressures {
public:
    WholePressures() {
        if (!post_generation() || !matr10.allocated()) return;
        const int64_t ld = matri9.ld, n = zebct3.n;
        saved_.assign(matri9.b.ptr, matri9.b.ptr + matri9.b.n);
        for (int32_t l = 1; l <= zebct3.load_cases; ++l)
            for (int64_t i = 1; i <= n; ++i) {
                const int64_t at = (l - 1) * ld + i;
                if (at <= matr10.n) matri9.b(at) += matr10(at);
            }
        if (zebct3.geometry != kGeometryOblique || !matr11.allocated()) return;
        int32_t columns = 0;
        harmonic_incident_columns(columns);
    }
    ~WholePressures() {
        if (!saved_.empty()) std::copy(saved_.begin(), saved_.end(), matri9.b.ptr);
    }
    WholePressures(const WholePressures&) = delete;
    WholePressures& operator=(const WholePressures&) = delete;

private:
    std::vector<std::complex<double>> saved_;
};

}  // namespace

void zebhr() {
    // CHAMP0 to CHAMP4 and DEFI are closed case by case: committed one by one, a run stopped between two
    // of them would leave files of two different harmonics.
    if (zebct3.geometry == kGeometryOblique) rio::keep_commits_for_the_end();
    sympb2.current_case = 1;
    while (sympb2.current_case <= sympb2.cases) {
        precal();
        if (!build_system()) return;
        if (zebct3.generation == kPreVor) {
            prefei();
            return;
        }
        if (sympb2.current_case == 1 && (zebct3.impedance == 1 || zebct3.self_pairs > 0)) check_average_reference();
        if (zebct3.generation == 0 && zebct3.formulation != kRigidBaffle) {
            resol();
            chksol("RESOL");
        } else if (zebct3.generation == kPostVor || zebct3.generation == kPostVorTest) {
            // The pressures summed from the structural displacements and the stored products, whose
            // finite values may still overflow the 32-bit reals of the tables.
            chksol("SOMPRS");
        }
        // A solution as a Fourier series gives way to the pressures at the nodes, which every later stage reads.
        std::vector<std::complex<double>> series;
        if (series_gives_nodal_pressures() && zebct3.load_cases != 0) series = cnnodp();
        // The judges weigh the whole surface pressure, before any result is written.
        std::optional<WholePressures> whole;
        if (post_generation()) whole.emplace();
        if (extinction_judged() && zebct3.load_cases != 0) {
            const JudgeTime judged;
            chkext();
        }
        if (surface_residual_judged() && zebct3.load_cases != 0) {
            const JudgeTime judged;
            // The coupled least squares keep their rows' residual, except with the factor shared with the
            // series one lower: there (and under the null field) the rows are formed.
            if (zebct3.formulation == kNullField || !surface_residuals_kept())
                chkres();
            else
                judge_kept_surface_residuals();
        }
        whole.reset();
        // The fields that the run will print, formed by the field stage (which sums "B" and "BVOR" itself)
        // and judged against the surface error before any result.
        dirfrm();
        {
            const JudgeTime judged;
            chkfld();
        }
        const bool decomposed = sympb2.decomposed == 1;
        if (decomposed)
            edtps();
        else
            edtprs(series);
        const bool last = sympb2.current_case == sympb2.cases;
        if (last && (zebct3.impedance == 1 || zebct3.self_pairs > 0)) imped();
        if (last && decomposed && (dirc7.nfar != 0 || dirc7.nnear != 0)) prpost();
        if (dirc7.nfar > 0) dirprs(1);
        if (dirc7.nnear > 0) dirprs(2);
        ++sympb2.current_case;
    }
}

}  // namespace zeb

// Field summation of one field computation (the field coefficients of every diagram times the surface
// solution, added into FDIR and FDRVOR) and the end of the field step (the work files of the call and
// the monostatic vector file closed and deleted). The points of a diagram are summed on every thread, the
// value of each point formed by one thread in node order, so that it is the same whatever the thread count;
// the files are read by one thread, in the order of the directions for the monostatic vectors.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "exchange/blocks.h"
#include "runtime/block_files.h"
#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/units.h"
#include "solver/kernels/judged_max.h"
#include "solver/results/field_check.h"
#include "solver/results/field_output.h"
#include "solver/state/array_triples.h"
#include "solver/state/field_blocks.h"
#include "solver/state/run_blocks.h"

namespace zeb {
namespace {

constexpr std::string_view kSom = "DIRSOM  ";
constexpr std::string_view kEnd = "DIREND  ";
constexpr int kStarted = 1;
constexpr int kMonoProgress = 2;
constexpr int kBistProgress = 3;
constexpr int kMtdrsmDeleted = 1;
constexpr int kMatdirDeleted = 2;
constexpr int kVecmstDeleted = 3;

// The term i*T*P of the field formula, formed part by part as the sum accumulates it.
dcomplex field_term(dcomplex t, dcomplex p) {
    return {-(t.real() * p.imag() + t.imag() * p.real()), t.real() * p.real() - t.imag() * p.imag()};
}

// The contribution S*k/(4 pi) of a sum S, scaled in the order k, 0.25, 1/pi.
dcomplex scaled(dcomplex s) {
    s *= zebct2.k;
    s *= 0.25;
    s /= zebct1.pi;
    return s;
}

// FIELD := FIELD - (k/(4 pi)) * sum over the nodes of i*T(i)*P(i); T(i) is t[i-1], P(i) p(i).
template <class P>
void apply_field_formula(dcomplex& field, const dcomplex* t, int32_t n, P p) {
    double re = 0.0, im = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        const dcomplex term = field_term(t[i - 1], p(i));
        re += term.real();
        im += term.imag();
    }
    field -= scaled({re, im});
}

// The minute of the time of day in timer1 (characters 4-5 of the time text).
std::string minute_of_time() { return std::string(timer1.time.view().substr(3, 2)); }

// Progress of the summation, reported on the terminal when the minute has changed.
class Progress {
public:
    Progress(int32_t message, int64_t total, std::string minute)
        : message_(message), total_(total), minute_(std::move(minute)) {}
    void units_done(int64_t count) {
        done_ += count;
        timep(timer1.time);
        std::string now = minute_of_time();
        if (now == minute_) return;
        lvlctr.set_int(4, static_cast<int32_t>(static_cast<double>(done_) * 100.0 / static_cast<double>(total_)));
        lvlctr.set_text(6, timer1.time.view());
        vormsg(kSom, lunit.term_out, message_);  // messages: DIRSOM 2 3
        minute_ = std::move(now);
    }

private:
    int32_t message_;
    int64_t total_;
    int64_t done_ = 0;
    std::string minute_;
};

// The solved monostatic vectors, one per monostatic far-field direction, read in direction order:
// from PRESM after its header in the post-generation modes, from the block file VECMST otherwise.
class MonostaticVectors {
public:
    MonostaticVectors() {
        from_presm_ = zebct3.generation == kPostVor || zebct3.generation == kPostVorTest;
        if (from_presm_) {
            records_ = luea1.records, values_ = luea1.terms, next_ = 1;
        } else {
            records_ = dirc7.mono_records, values_ = dirc7.mono_values, next_ = 0;
        }
    }

    // The room a vector takes: its whole records, so that the last record of a vector never passes it,
    // and at least the node count.
    int64_t stride() const { return std::max<int64_t>(int64_t{records_} * values_, zebct3.n); }

    // The vector of the next direction into INTO (stride() values); its node i is element i-1.
    void next(dcomplex* into) {
        for (int32_t m = 1; m <= records_; ++m) {
            dcomplex* record = into + int64_t{m - 1} * values_;
            if (from_presm_) {
                rio::read_direct(
                    luunit.presm, next_ + m,
                    std::as_writable_bytes(std::span<dcomplex>(record, static_cast<std::size_t>(values_))));
            } else {
                frdblk(zebct0.view(), "VECMST  ", next_ + m, record, dirc7.mono_record_bytes, dirc7.vecmst_unit);
            }
        }
        next_ += records_;
    }

private:
    bool from_presm_ = false;
    int32_t records_ = 0;
    int32_t values_ = 0;
    int64_t next_ = 0;
};

// The points of a diagram are summed on every thread, each point's value by the thread that owns it,
// term after term in node order as on one thread; a loop of fewer terms than this stays on one.
constexpr int64_t kParallelTerms = 8192;
// Bytes of monostatic vectors, or of coefficient records, held at a time.
constexpr int64_t kBatchBytes = 16 << 20;

// Directions whose vectors fit in kBatchBytes together (at least one, at most NP).
int32_t vector_batch(const MonostaticVectors& vectors, int32_t np) {
    const int64_t bytes = vectors.stride() * static_cast<int64_t>(sizeof(dcomplex));
    return static_cast<int32_t>(std::clamp<int64_t>(kBatchBytes / bytes, 1, np));
}

// The reach of each load case at the NP points of diagram G, whose coefficients are FMAT: the largest over
// the points of (k / 4 pi) sum |T(i)|, times the load case's largest surface pressure (field_check.h). A sum
// or a pressure that is not a number makes the reach one, which the field judge refuses.
void note_reaches(int32_t g, const Anchor<dcomplex>& fmat, int32_t np) {
    const int32_t n = zebct3.n;
    const int64_t ld = matri9.ld;
    // Each point's sum on the thread that owns it; the largest taken after, in point order (an OpenMP max
    // reduction may drop a sum that is not a number).
    std::vector<double> sums(static_cast<std::size_t>(std::max(np, 0)));
#pragma omp parallel for schedule(static) if (int64_t{np} * n >= kParallelTerms)
    for (int32_t d = 1; d <= np; ++d) {
        double sum = 0.0;
        for (int32_t i = 1; i <= n; ++i) sum += std::abs(fmat(int64_t{d - 1} * n + i));
        sums[static_cast<std::size_t>(d - 1)] = sum;
    }
    double most = 0.0;
    for (const double sum : sums) most = judged_max(most, sum);
    most *= std::abs(scaled(dcomplex{1.0, 0.0}));
    // A post-generation run's surface pressure is "B" plus the rigid body's in "BVOR", as summed here.
    const bool whole = (zebct3.generation == kPostVor || zebct3.generation == kPostVorTest) && matr10.allocated();
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        double largest = 0.0;
        for (int32_t i = 1; i <= n; ++i) {
            const int64_t at = int64_t{l - 1} * ld + i;
            largest = judged_max(largest, std::abs(matri9.b(at) + (whole ? matr10(at) : dcomplex{})));
        }
        note_field_reach(g, l, most * largest);
    }
}

// Storage mode 1: the coefficients of every diagram in FMAT, released after their diagram.
void sum_in_memory(MonostaticVectors& vectors, int64_t mono_total, int64_t bist_total, const std::string& minute) {
    const int32_t n = zebct3.n;
    const int32_t nload = zebct3.load_cases;
    const int64_t ld = matri9.ld;
    const bool second = zebct3.generation == kPostVor || zebct3.generation == kPostVorTest;
    Progress mono(kMonoProgress, mono_total, minute);
    Progress bist(kBistProgress, bist_total * nload, minute);
    std::vector<dcomplex> batch;
    for (int32_t j = 1; j <= dirc7.field_count; ++j) {
        const int32_t g = j + dirc7.field_offset;
        const int32_t np = npts(g);
        Anchor<dcomplex>& fmat = dirc1.a(j);
        Anchor<dcomplex>& fdir = dirc2.a(g);
        if (far_field() && monostatic(g)) {
            // The vectors are read in direction order, a batch at a time, and the batch summed.
            const int32_t size = vector_batch(vectors, np);
            const int64_t stride = vectors.stride();
            batch.resize(static_cast<std::size_t>(size * stride));
            for (int32_t first = 1; first <= np; first += size) {
                const int32_t count = std::min(size, np - first + 1);
                for (int32_t b = 0; b < count; ++b) vectors.next(batch.data() + b * stride);
#pragma omp parallel for schedule(dynamic) if (int64_t{count} * n >= kParallelTerms)
                for (int32_t b = 0; b < count; ++b) {
                    const int32_t d = first + b;
                    const dcomplex* v = batch.data() + b * stride;
                    apply_field_formula(fdir(d), &fmat(int64_t{d - 1} * n + 1), n, [&](int32_t i) { return v[i - 1]; });
                }
                mono.units_done(count);
            }
        } else if (!monostatic(g)) {
            if (fields_judged()) note_reaches(g, fmat, np);
            for (int32_t l = 1; l <= nload; ++l) {
                const int64_t col = int64_t{l - 1} * ld;
                const bool scattered = zebct3.load_kind(l) == kScattering && zebct3.generation == kPostVor;
#pragma omp parallel for schedule(dynamic) if (int64_t{np} * n >= kParallelTerms)
                for (int32_t d = 1; d <= np; ++d) {
                    const dcomplex* t = &fmat(int64_t{d - 1} * n + 1);
                    const int64_t at = int64_t{l - 1} * np + d;
                    if (second) {
                        apply_field_formula(fdir(at), t, n,
                                            [&](int32_t i) { return matri9.b(col + i) + matr10(col + i); });
                    } else {
                        apply_field_formula(fdir(at), t, n, [&](int32_t i) { return matri9.b(col + i); });
                    }
                    if (scattered)
                        apply_field_formula(dirc3.a(g)(at), t, n, [&](int32_t i) { return matr10(col + i); });
                }
                bist.units_done(np);
            }
        }
        release_array("FMAT", fmat);
    }
}

// Storage modes 2 and 3: the coefficients in the MATDIR files, record i holding those of node i at
// every point. The records are read a block at a time, once for the bistatic diagrams and once per batch
// of directions for the monostatic ones, whose vectors are read in direction order; each point subtracts
// its terms node after node as soon as they are formed.
void sum_from_files(MonostaticVectors& vectors) {
    const int32_t n = zebct3.n;
    const int32_t nload = zebct3.load_cases;
    const int64_t ld = matri9.ld;
    std::vector<dcomplex> records, batch;
    for (int32_t j = 1; j <= dirc7.field_count; ++j) {
        const int32_t g = j + dirc7.field_offset;
        const int32_t np = npts(g);
        const bool mono = monostatic(g);
        if (mono && !far_field()) continue;
        Anchor<dcomplex>& fdir = dirc2.a(g);
        const int64_t row = np;  // values of a record
        const int32_t block = static_cast<int32_t>(
            std::clamp<int64_t>(kBatchBytes / (row * static_cast<int64_t>(sizeof(dcomplex))), 1, n));
        records.resize(static_cast<std::size_t>(block * row));
        const int32_t size = mono ? vector_batch(vectors, np) : np;
        const int64_t stride = vectors.stride();
        if (mono) batch.resize(static_cast<std::size_t>(size * stride));
        for (int32_t first = 1; first <= np; first += size) {
            const int32_t count = std::min(size, np - first + 1);
            for (int32_t b = 0; b < count && mono; ++b) vectors.next(batch.data() + b * stride);
            for (int32_t i0 = 1; i0 <= n; i0 += block) {
                const int32_t in_block = std::min(block, n - i0 + 1);
                for (int32_t r = 0; r < in_block; ++r)
                    rio::read_direct(dirc7.matdir_unit(j), i0 + r,
                                     std::as_writable_bytes(
                                         std::span<dcomplex>(records.data() + r * row, static_cast<std::size_t>(row))));
#pragma omp parallel for schedule(dynamic) if (int64_t{count} * in_block >= kParallelTerms)
                for (int32_t b = 0; b < count; ++b) {
                    const int32_t d = first + b;
                    const dcomplex* v = mono ? batch.data() + b * stride : nullptr;
                    for (int32_t r = 0; r < in_block; ++r) {
                        const int32_t i = i0 + r;
                        const dcomplex t = records[static_cast<std::size_t>(r * row + d - 1)];
                        if (mono) {
                            fdir(d) -= scaled(field_term(t, v[i - 1]));
                        } else {
                            for (int32_t l = 1; l <= nload; ++l)
                                fdir(int64_t{l - 1} * np + d) -=
                                    scaled(field_term(t, matri9.b(int64_t{l - 1} * ld + i)));
                        }
                    }
                }
            }
        }
    }
}

// Closes the work file of unit LU (its word becomes 0) and deletes it, after message NUMBER.
void close_work_file(int32_t& lu, std::string_view stem, int32_t j, int32_t number) {
    if (lu == 0) return;
    const std::string name = field_work_file(stem, j);
    lvlctr.set_int(4, j);
    vormsg(kEnd, lunit.listing, number);  // messages: DIREND 1 2
    clsf(lu);
    del(name);
}

}  // namespace

void dirsom() {
    timep(timer1.time);
    nwpage(1);
    lvlctr.set_text(4, timer1.time.view());
    vormsg(kSom, lunit.listing, kStarted);
    vormsg(kSom, lunit.term_out, kStarted);

    int64_t mono_total = 0, bist_total = 0;
    for (int32_t j = 1; j <= dirc7.field_count; ++j) {
        const int32_t g = j + dirc7.field_offset;
        (monostatic(g) ? mono_total : bist_total) += npts(g);
    }
    const std::string minute = minute_of_time();

    MonostaticVectors vectors;
    if (zebct3.storage == kMemory) {
        sum_in_memory(vectors, mono_total, bist_total, minute);
    } else {
        sum_from_files(vectors);
    }
}

void dirend() {
    for (int32_t j = 1; j <= dirc7.field_count; ++j) {
        close_work_file(dirc7.mtdrsm_unit(j), "MTDRSM", j, kMtdrsmDeleted);
        close_work_file(dirc7.matdir_unit(j), "MATDIR", j, kMatdirDeleted);
    }
    if (dirc7.vecmst_unit != 0) {
        nwpage(2);
        vormsg(kEnd, lunit.listing, kVecmstDeleted);
        frdblk(zebct0.view(), "VECMST  ", -1, nullptr, 0, dirc7.vecmst_unit);
        letlu(dirc7.vecmst_unit);
        del("VECMST");
    }
}

}  // namespace zeb

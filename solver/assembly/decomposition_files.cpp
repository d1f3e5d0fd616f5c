// The scratch files of a decomposed problem: MAIL holds the complete mesh, CHPB the complete loads and
// the load-symmetry counts of every load case. Case 1 writes them, inielm reads them back before every
// later case and after the field computation. One description of the records serves both ways, so
// that what is written is what is read.
#include <span>
#include <string_view>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/platform/record_io.h"
#include "runtime/units.h"
#include "solver/assembly/symmetry_decomposition.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

// One scratch file being written (out) or read back.
struct Scratch {
    int32_t lu;
    bool out;

    // One unformatted record of the values of V.
    template <class T>
    void record(std::span<T> v) const {
        if (out) {
            rio::write_record(lu, std::as_bytes(v));
        } else if (rio::read_record(lu, std::as_writable_bytes(v)) != 0) {
            rio::fatal(lu, "end of the scratch file of the decomposed problem");
        }
    }
    // One record of the words of V, which a read stores back.
    template <std::size_t N>
    void words(int32_t* const (&v)[N]) const {
        int32_t buf[N];
        for (std::size_t i = 0; i < N; ++i) buf[i] = *v[i];
        record(std::span<int32_t>(buf));
        if (!out)
            for (std::size_t i = 0; i < N; ++i) *v[i] = buf[i];
    }
};

// MAIL: the counts n, NE and the rows; x, y and z of the nodes; IDEB, ITYP and 8 NE list positions.
void mail_records(const Scratch& f) {
    f.words({&zebct3.n, &zebct3.ne, &zebct3.rows});
    const int32_t n = zebct3.n, ne = zebct3.ne;
    std::vector<float> c(static_cast<std::size_t>(n));
    for (int32_t k = 1; k <= 3; ++k) {
        if (f.out)
            for (int32_t i = 1; i <= n; ++i) c[i - 1] = xyzpt1.xyz(k, i);
        f.record(std::span<float>(c));
        if (!f.out)
            for (int32_t i = 1; i <= n; ++i) xyzpt1.xyz(k, i) = c[i - 1];
    }
    f.record(std::span<int32_t>(elemen.ideb.data(), ne));
    f.record(std::span<int32_t>(elemen.ityp.data(), ne));
    f.record(std::span<int32_t>(elemen.list.data(), static_cast<std::size_t>(kMaxElementNodes) * ne));
}

// CHPB: for every load case the load-symmetry counts (words 4, 6, 5, 2, 3), then its load by kind.
void chpb_records(const Scratch& f) {
    const auto n = static_cast<std::size_t>(zebct3.n);
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        f.words({&sympb2.nf, &sympb2.free_images, &sympb2.nload, &sympb2.ns, &sympb2.na});
        switch (zebct3.load_kind(l)) {
            case kPointSources: {
                f.words({&sourc2(l)});
                const auto m = static_cast<std::size_t>(sourc2(l));
                for (auto* v : {sourc1.qs.column(l), sourc1.xs.column(l), sourc1.ys.column(l), sourc1.zs.column(l)})
                    f.record(std::span<float>(v, m));
                break;
            }
            case kDisplacement:
                for (auto* a : {&depla1, &depla2, &depla3}) f.record(std::span<dcomplex>(a->data(l).ptr, n));
                break;
            case kScattering: {
                f.words({&ondpl2(l)});
                const auto m = static_cast<std::size_t>(ondpl2(l) > 0 ? ondpl2(l) : 0);
                f.record(std::span<float>(ondpl1.amp.column(l), m));
                f.record(std::span<double>(ondpl1.theta.column(l), m));
                f.record(std::span<double>(ondpl1.phi.column(l), m));
                break;
            }
            default:
                break;
        }
    }
}

// The scratch file of LNAME recreated on a pool unit into LU.
void recreate(std::string_view lname, int32_t& lu) {
    if (presnt(lname) == 1) del(lname);
    lu = 0;
    opnfs(lname, 0, 'U', lu);
}

}  // namespace

void save_complete_case() {
    sympb2.full_nodes = zebct3.n;
    sympb2.full_nf = sympb2.nf;
    recreate("MAIL    ", sympb2.mail_unit);
    mail_records(Scratch{sympb2.mail_unit, true});
    recreate("CHPB    ", sympb2.chpb_unit);
    chpb_records(Scratch{sympb2.chpb_unit, true});
}

void inielm() {
    timer.start = second();
    rio::rewind(sympb2.mail_unit);
    mail_records(Scratch{sympb2.mail_unit, false});
    rio::rewind(sympb2.chpb_unit);
    chpb_records(Scratch{sympb2.chpb_unit, false});
    timer.prep += second() - timer.start;
}

}  // namespace zeb

// The readers of the exchange layer on any bytes: the first byte of the input picks the file (MATB, PRESB,
// the displacement files in single and double precision, a direct-access matrix file, the rigid-baffle
// MATA, VECS: byte % 7) and the vector length L the case gives where the file does not (1 + byte / 7),
// the rest is the file. A reader either hands back what the layout says or ends the run
// through the read-failure report; whatever it hands back must be finite, so a value that is not (NaN or
// infinite, anywhere in the bytes) must have ended the run: the target stops on any other outcome.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <type_traits>
#include <vector>

#include "exchange/exchange_files.h"
#include "fuzz/harness.h"
#include "runtime/blocks.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"

namespace {

using namespace zeb;
using dcomplex = std::complex<double>;
using scomplex = std::complex<float>;

constexpr int kUnit = 40;
constexpr int kKinds = 7;
constexpr int32_t kMaxSmall = 16;  // counts of the file bounded so that one input stays quick

template <class T>
void require_finite(std::span<const T> values) {
    for (const T& v : values) {
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(v)) std::abort();
        } else {
            if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) std::abort();
        }
    }
}

void open_input(bool direct, int64_t recl) {
    rio::OpenOptions o;
    o.form = rio::Form::Unformatted;
    o.access = direct ? rio::Access::Direct : rio::Access::Sequential;
    o.recl = recl;
    o.read_only = true;
    o.regular_only = true;
    if (rio::open_unit(kUnit, "input.bin", o) != 0) std::abort();
}

void matb() {
    open_input(false, 0);
    const exchange::MatbHeader h = exchange::read_matb_header(kUnit);
    const int32_t components = h.geometry == 1 ? 3 : 2;
    // Added in 64 bits: two header values near the largest int would overflow an int sum.
    const auto rows = static_cast<int32_t>(
        std::clamp<int64_t>(h.interpolation ? int64_t{h.n} : int64_t{h.n} + h.origins, 0, kMaxSmall));
    for (int32_t e = 0; e < std::clamp(h.nel, 0, kMaxSmall); ++e) {
        const exchange::ElementRecord r = exchange::read_element_record(kUnit, components, 8);
        if (r.nodes.empty()) return;
        require_finite(std::span<const double>(r.normals));
        std::vector<dcomplex> values(r.nodes.size());
        for (int32_t u = 0; u < rows; ++u) {
            exchange::read_values(kUnit, values);
            require_finite(std::span<const dcomplex>(values));
        }
    }
}

void presb(int32_t length) {
    open_input(false, 0);
    const exchange::PresbHeader h = exchange::read_presb_header(kUnit);
    std::vector<dcomplex> values(static_cast<std::size_t>(std::clamp(h.rows > 0 ? h.columns : length, 1, 64)));
    for (int32_t v = 0; v < std::clamp(h.vectors, 0, kMaxSmall); ++v) {
        exchange::read_values(kUnit, values);
        require_finite(std::span<const dcomplex>(values));
    }
}

template <class V>
void displacements(std::size_t n) {
    open_input(false, 0);
    std::vector<V> values(n);
    for (int l = 0; l < kMaxSmall && exchange::read_displacements(kUnit, std::span<V>(values)); ++l)
        require_finite(std::span<const V>(values));
}

void columns(int32_t length) {
    const exchange::ColumnLayout layout = exchange::column_layout(length);
    open_input(true, layout.recl);
    std::vector<dcomplex> column(static_cast<std::size_t>(layout.values()));
    for (int64_t j = 1; j <= 4; ++j) {
        exchange::read_column(kUnit, layout, exchange::kPresmHeader, j, column);
        require_finite(std::span<const dcomplex>(column));
    }
}

void baffle_matrix() {
    open_input(false, 0);
    std::vector<dcomplex> values(9);
    for (int k = 0; k < 4; ++k) {
        exchange::read_baffle_matrix(kUnit, values);
        require_finite(std::span<const dcomplex>(values));
    }
}

void vecs() {
    open_input(false, 0);
    const exchange::Vecs v = exchange::read_vecs(kUnit);
    if (v.codes.size() != static_cast<std::size_t>(v.n) ||
        v.image_nodes.size() != static_cast<std::size_t>(v.n) * static_cast<std::size_t>(v.images))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zebfuzz::start(21, 20000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int kind = data[0] % kKinds;
    const int32_t length = 1 + data[0] / kKinds;
    zebfuzz::write_file("input.bin", std::span(data + 1, size - 1));
    zebfuzz::run([kind, length] {
        inilv0();
        switch (kind) {
            case 0:
                matb();
                break;
            case 1:
                presb(length);
                break;
            case 2:
                displacements<scomplex>(static_cast<std::size_t>(length));
                break;
            case 3:
                displacements<dcomplex>(static_cast<std::size_t>(length));
                break;
            case 4:
                columns(length);
                break;
            case 5:
                baffle_matrix();
                break;
            default:
                vecs();
                break;
        }
    });
    zebfuzz::finish_run();
    return 0;
}

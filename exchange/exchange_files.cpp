// Writers and readers of the exchange files. Every byte of these files passes here, so that the solver,
// the coupling programs and the tests agree on one layout. A file that does not hold its layout (cut
// short, a record of another length, a value that is not finite) ends the run through the record
// layer's read-failure report, which names the file.
#include "exchange/exchange_files.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <type_traits>
#include <vector>

#include "runtime/block_files.h"
#include "runtime/file_names.h"
#include "runtime/output_faults.h"
#include "runtime/platform/record_io.h"

namespace zeb::exchange {

namespace {

constexpr std::string_view kMata = "MATA    ";

std::span<const std::byte> bytes_of(std::span<const dcomplex> v) { return std::as_bytes(v); }

std::vector<int32_t> take_ints(rio::RecordIn& in, std::size_t count) {
    std::vector<int32_t> v(count);
    in.get(std::span<int32_t>(v));
    return v;
}

// A value that is not finite in an input ends the run: no product or sum of the programs can mend it.
template <class T>
void check_finite(int32_t lu, std::span<const T> values) {
    for (const T& v : values) {
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(v)) rio::read_failed(lu, rio::ReadFault::not_finite);
        } else {
            if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) rio::read_failed(lu, rio::ReadFault::not_finite);
        }
    }
}

// The next record into VALUES, exactly as many bytes; false at the end of the file.
template <class T>
bool read_exact(int32_t lu, std::span<T> values) {
    if (rio::read_record(lu, std::as_writable_bytes(values), true) != 0) return false;
    check_finite(lu, std::span<const T>(values));
    return true;
}

}  // namespace

bool data_after(int32_t lu) { return rio::bytes_after(lu) > 0; }

void expect_end(int32_t lu) {
    if (data_after(lu)) rio::read_failed(lu, rio::ReadFault::trailing_data);
}

ColumnLayout column_layout(int32_t l) {
    ColumnLayout c;
    if (l <= 0) return c;
    // (L + 16777214) / 16777215 overflows 32 bits for L near its limit: the quotient is formed in 64.
    c.records = static_cast<int32_t>((int64_t{l} + kMaxRecordTerms - 1) / kMaxRecordTerms);
    c.terms = static_cast<int32_t>((int64_t{l} + c.records - 1) / c.records);
    c.recl = 16 * c.terms;
    return c;
}

void write_column(int32_t lu, const ColumnLayout& layout, int32_t header, int64_t j, std::span<const dcomplex> column) {
    for (int32_t r = 1; r <= layout.records; ++r) {
        const auto part = column.subspan(static_cast<std::size_t>(r - 1) * layout.terms, layout.terms);
        if (rio::write_direct(lu, layout.record(header, j, r), bytes_of(part)) != 0)
            rio::fatal(lu, "direct-access record not written");
    }
}

void read_column(int32_t lu, const ColumnLayout& layout, int32_t header, int64_t j, std::span<dcomplex> column) {
    for (int32_t r = 1; r <= layout.records; ++r) {
        const auto part = column.subspan(static_cast<std::size_t>(r - 1) * layout.terms, layout.terms);
        rio::read_direct(lu, layout.record(header, j, r), std::as_writable_bytes(part));
        check_finite(lu, std::span<const dcomplex>(part));
    }
}

void expect_columns(int32_t lu, const ColumnLayout& layout, int32_t header, int64_t columns) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(rio::unit_path(lu), ec);
    if (ec) return;  // no size to judge by: the reads report what they meet
    const int64_t want = layout.record(header, columns, layout.records) * layout.recl;
    if (static_cast<int64_t>(size) < want) rio::read_failed(lu, rio::ReadFault::past_end);
    if (static_cast<int64_t>(size) > want) rio::read_failed(lu, rio::ReadFault::trailing_data);
}

int presize_columns(int32_t lu, const ColumnLayout& layout, int32_t header, int64_t columns) {
    const dcomplex zero{};
    return rio::write_direct(lu, layout.record(header, columns, layout.records),
                             std::as_bytes(std::span<const dcomplex>(&zero, 1)));
}

void write_mata_record(std::string_view job, int32_t j, std::span<const dcomplex> column, int32_t lu) {
    fwrblk(job, kMata, j, column.data(), static_cast<int32_t>(column.size_bytes()), lu);
}

void read_mata_record(std::string_view job, int32_t j, std::span<dcomplex> column, int32_t lu) {
    frdblk(job, kMata, j, column.data(), static_cast<int32_t>(column.size_bytes()), lu);
    // LU is a block-file key, not a unit of the record layer: the file is named here.
    for (const dcomplex& v : column)
        if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) {
            modnam(kMata);
            inperr(current_path(), rio::ReadFault::not_finite);
        }
}

void presize_mata(std::string_view job, int32_t n_records, int32_t m, int32_t lu) {
    if (n_records < 1 || m < 1) return;
    const std::vector<dcomplex> zeros(static_cast<std::size_t>(m));
    write_mata_record(job, n_records, zeros, lu);
}

void write_matb_header(int32_t lu, const MatbHeader& h) {
    rio::RecordOut out;
    out.put(h.n).put(h.nel).put(h.geometry).put(h.rows);
    if (!h.interpolation) out.put(h.columns).put(h.origins).put(h.terms);
    rio::write_record(lu, out.bytes());
}

MatbHeader read_matb_header(int32_t lu) {
    rio::RecordIn in = rio::next_record(lu);
    // 4 integers (the interpolation storage phase) or 7: any other record is not a MATB header.
    if (in.remaining() != 16 && in.remaining() < 28) rio::read_failed(lu, rio::ReadFault::short_record);
    if (in.remaining() > 28) rio::read_failed(lu, rio::ReadFault::long_record);
    MatbHeader h;
    h.n = in.get<int32_t>();
    h.nel = in.get<int32_t>();
    h.geometry = in.get<int32_t>();
    h.rows = in.get<int32_t>();
    h.interpolation = in.remaining() == 0;
    if (!h.interpolation) {
        h.columns = in.get<int32_t>();
        h.origins = in.get<int32_t>();
        h.terms = in.get<int32_t>();
    }
    return h;
}

void write_element_record(int32_t lu, std::span<const int32_t> nodes, std::span<const double> normals) {
    rio::RecordOut out;
    out.put(static_cast<int32_t>(nodes.size())).put(nodes).put(normals);
    rio::write_record(lu, out.bytes());
}

ElementRecord read_element_record(int32_t lu, int32_t components) {
    return read_element_record(lu, components, std::numeric_limits<int32_t>::max());
}

ElementRecord read_element_record(int32_t lu, int32_t components, int32_t max_nodes) {
    rio::RecordIn in = rio::next_record(lu);
    ElementRecord e;
    e.count = in.get<int32_t>();
    if (e.count < 1 || e.count > max_nodes) return e;
    // The record holds its nodes and their normals and nothing else: normals of three components read
    // as two (a three-dimensional MATB taken for a meridian one) leave a record longer than its layout.
    const int64_t rest = element_record_bytes(e.count, components) - 4;
    if (static_cast<int64_t>(in.remaining()) < rest) rio::read_failed(lu, rio::ReadFault::short_record);
    if (static_cast<int64_t>(in.remaining()) > rest) rio::read_failed(lu, rio::ReadFault::long_record);
    const auto nn = static_cast<std::size_t>(e.count);
    e.nodes = take_ints(in, nn);
    e.normals.resize(nn * static_cast<std::size_t>(components));
    in.get(std::span<double>(e.normals));
    check_finite(lu, std::span<const double>(e.normals));
    return e;
}

void write_values(int32_t lu, std::span<const dcomplex> values) { rio::write_record(lu, bytes_of(values)); }

void read_values(int32_t lu, std::span<dcomplex> values) {
    if (!read_exact(lu, values)) rio::read_failed(lu, rio::ReadFault::past_end);
}

void write_presb_count(int32_t lu, int32_t nb) { rio::write_record(lu, rio::RecordOut().put(nb).bytes()); }

void write_presb_header(int32_t lu, int32_t nb, int32_t m, int32_t rows) {
    rio::write_record(lu, rio::RecordOut().put(nb).put(m).put(rows).bytes());
}

PresbHeader read_presb_header(int32_t lu) {
    rio::RecordIn in = rio::next_record(lu);
    // One integer or three: any other record is not a PRESB header.
    if (in.remaining() != 4 && in.remaining() < 12) rio::read_failed(lu, rio::ReadFault::short_record);
    if (in.remaining() > 12) rio::read_failed(lu, rio::ReadFault::long_record);
    PresbHeader h;
    h.vectors = in.get<int32_t>();
    if (in.remaining() != 0) {
        h.columns = in.get<int32_t>();
        h.rows = in.get<int32_t>();
    }
    return h;
}

void write_presm_header(int32_t lu, const PresmHeader& h) {
    const int32_t head[3] = {h.diagrams, h.directions, h.n};
    if (rio::write_direct(lu, 1, std::as_bytes(std::span<const int32_t>(head))) != 0)
        rio::fatal(lu, "direct-access record not written");
}

PresmHeader read_presm_header(int32_t lu) {
    int32_t head[3] = {};
    rio::read_direct(lu, 1, std::as_writable_bytes(std::span<int32_t>(head)));
    return {head[0], head[1], head[2]};
}

void write_vecs(int32_t lu, const Vecs& v) {
    rio::RecordOut out;
    out.put(v.n).put(v.images).put(std::span<const int32_t>(v.codes)).put(std::span<const int32_t>(v.image_nodes));
    rio::write_record(lu, out.bytes());
}

Vecs read_vecs(int32_t lu) {
    rio::RecordIn in = rio::next_record(lu);
    Vecs v;
    v.n = in.get<int32_t>();
    v.images = in.get<int32_t>();
    // The counts size the tables: they must describe the record, not ask for memory it does not hold.
    if (v.n < 0 || v.images < 0) rio::read_failed(lu, rio::ReadFault::short_record);
    const int64_t words = int64_t{v.n} * (1 + int64_t{v.images});  // below 2^62
    const auto bytes = static_cast<int64_t>(in.remaining());
    if (words > bytes / 4) rio::read_failed(lu, rio::ReadFault::short_record);
    if (words * 4 != bytes) rio::read_failed(lu, rio::ReadFault::long_record);
    v.codes = take_ints(in, static_cast<std::size_t>(v.n));
    v.image_nodes = take_ints(in, static_cast<std::size_t>(v.n) * static_cast<std::size_t>(v.images));
    return v;
}

bool read_displacements(int32_t lu, std::span<scomplex> values) { return read_exact(lu, values); }
bool read_displacements(int32_t lu, std::span<dcomplex> values) { return read_exact(lu, values); }
void write_displacements(int32_t lu, std::span<const scomplex> values) { rio::write_record(lu, std::as_bytes(values)); }
void write_displacements(int32_t lu, std::span<const dcomplex> values) { rio::write_record(lu, bytes_of(values)); }

int32_t read_baffle_matrix(int32_t lu, std::span<dcomplex> values) {
    rio::RecordIn in = rio::next_record(lu);
    const auto n = in.get<int32_t>();
    in.get(values);
    check_finite(lu, std::span<const dcomplex>(values));
    return n;
}

void write_vecalp(int32_t lu, std::span<const double> alpha) {
    rio::RecordOut out;
    const auto n = static_cast<int32_t>(alpha.size());
    for (const double a : alpha) out.put(n).put(a);
    rio::write_record(lu, out.bytes());
}

bool read_vecalp(int32_t lu, std::vector<int32_t>& counts, std::vector<double>& alpha) {
    constexpr std::size_t kPair = 12;
    std::vector<std::byte> bytes;
    if (rio::read_record(lu, bytes) != 0 || bytes.size() % kPair != 0) return false;
    expect_end(lu);
    rio::RecordIn in(lu, std::move(bytes));
    const std::size_t n = in.remaining() / kPair;
    counts.resize(n);
    alpha.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        counts[i] = in.get<int32_t>();
        alpha[i] = in.get<double>();
    }
    return true;
}

void write_meqap(int32_t lu, std::span<const int32_t> counts) { rio::write_record(lu, std::as_bytes(counts)); }

bool read_meqap(int32_t lu, std::vector<int32_t>& counts) {
    std::vector<std::byte> bytes;
    if (rio::read_record(lu, bytes) != 0 || bytes.size() % 4 != 0) return false;
    expect_end(lu);
    counts.resize(bytes.size() / 4);
    std::memcpy(counts.data(), bytes.data(), bytes.size());
    return true;
}

}  // namespace zeb::exchange

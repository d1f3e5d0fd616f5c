// The products with the inverted fluid matrix: the inverse loaded from MATA, every column of MATBX,
// MATBY and MATBZ and every monostatic column of PRESM replaced in place by its product with it, batch
// by batch through the two areas of ACOL8 (zgemm), and PRESB rewritten with the products of its
// incident vectors (zgemv). The end step releases the arrays and closes the files.
#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "coupling/vorlink.h"
#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/file_names.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/interrupts.h"
#include "runtime/platform/record_io.h"
#include "runtime/units.h"
#include "solver/control/made_by_check.h"
#include "solver/kernels/blas.h"

namespace zeb::vorlink {

namespace {

constexpr std::string_view kLoad = "MEMOA   ";
constexpr std::string_view kColumns = "MULAB   ";
constexpr std::string_view kBistatic = "MULAPB  ";
constexpr std::string_view kMonostatic = "MULAPM  ";

// The work vector of one PRESB product (M <= kWorkTerms, checked with the header).
std::array<dcomplex, kWorkTerms> work_vector;

std::string minute_now() {
    timep(timer1.time);
    return timer1.time.str().substr(3, 2);
}

// Progress line NUM of KEY with PERCENT when the minute changed since KEPT.
void progress(std::string_view key, std::string& kept, float percent) {
    const std::string now = minute_now();
    if (now == kept) return;
    lvlctr.set_real(4, percent);
    lvlctr.set_text(6, timer1.time.view());
    vormsg(key, lunit.term_out, 1);  // messages: MULAB 1; MULAPB 1; MULAPM 1
    kept = now;
}

dcomplex* area_x() { return matri8.acol8.ptr; }
dcomplex* area_y() { return matri8.acol8.ptr + kBatchTerms; }

// Y(:, 1..C) = inv(A) X(:, 1..C) for C columns of N terms (stride N in both areas); rows M + 1 .. N
// of each result are zero.
void batch_product(int32_t c) {
    const int32_t m = vcase.columns, n = vcase.rows;
    std::fill(area_y(), area_y() + static_cast<std::ptrdiff_t>(c) * n, dcomplex{});
    blas::zgemm('N', 'N', m, c, n, dcomplex{1.0, 0.0}, matri1.a.ptr, m, area_x(), n, dcomplex{0.0, 0.0}, area_y(), n);
}

// Every column of the direct-access file on LU (LAYOUT, HEADER records before the first column), COUNT
// columns of which the first VALUES terms are read, in batches of BATCH: replaced by its product with
// the inverse; terms VALUES + 1 .. N of a column read as zero.
void columns_in_place(std::string_view key, int32_t lu, const exchange::ColumnLayout& layout, int32_t header,
                      int32_t count, int32_t batch, float percent_of) {
    const int32_t n = vcase.rows;
    const auto values = static_cast<std::size_t>(layout.values());
    int32_t done = 0;
    for (int32_t j0 = 1; batch > 0 && j0 <= count; j0 += batch) {
        std::string kept = minute_now();
        const int32_t c = std::min(batch, count - j0 + 1);
        std::fill(area_x(), area_x() + static_cast<std::ptrdiff_t>(c) * n, dcomplex{});
        for (int32_t i = 0; i < c; ++i)
            exchange::read_column(lu, layout, header, j0 + i,
                                  std::span<dcomplex>(area_x() + static_cast<std::ptrdiff_t>(i) * n, values));
        batch_product(c);
        for (int32_t i = 0; i < c; ++i)
            exchange::write_column(lu, layout, header, j0 + i,
                                   std::span<const dcomplex>(area_y() + static_cast<std::ptrdiff_t>(i) * n, values));
        done += c;
        progress(key, kept, 100.0f * static_cast<float>(done) / percent_of);
    }
}

}  // namespace

namespace {

// MATA holds N records of 16 M bytes: a shorter file would leave columns of the inverse unread, a
// longer one is another case's.
void check_mata_size() {
    const int32_t m = vcase.columns, n = vcase.rows;
    chkreg("MATA    ");
    modnam("MATA    ");
    std::error_code ec;
    const auto size = std::filesystem::file_size(std::string(current_path()), ec);
    const auto want = static_cast<std::uintmax_t>(n) * static_cast<std::uintmax_t>(m) * 16u;
    if (ec || size != want) {
        lvlctr.set_int(4, n);
        lvlctr.set_int(5, m);
        fatal_message(kLoad, ec || size < want ? 1 : 2, kRefusedFileExit,  // messages: MEMOA 1 2
                      FatalUnits::terminal_listing, 2);
    }
}

// PRESB's record 1 as the solver writes it: one word, NB >= 1 (the solver writes the file for incident
// waves only), and the file holding the NB vectors. Returns NB.
int32_t check_presb_header() {
    const int32_t n = vcase.rows;
    rio::rewind(luunit.presb);
    const exchange::PresbHeader h = exchange::read_presb_header(luunit.presb);
    // Three words: already rewritten.
    if (h.vectors < 0 || h.columns != 0 || h.rows != 0) {
        lvlctr.set_int(4, h.vectors);
        fatal_message(kBistatic, 2, kRefusedFileExit, FatalUnits::terminal_listing, 2);
    }
    if (h.vectors == 0) fatal_message(kBistatic, 5, kRefusedFileExit, FatalUnits::terminal_listing, 2);
    const int32_t nb = h.vectors;
    // The vectors the header announces must be in the file before memory is taken for them: a damaged
    // count would otherwise ask for gigabytes.
    std::error_code ec;
    const auto size = std::filesystem::file_size(rio::unit_path(luunit.presb), ec);
    const int64_t vector_bytes = 16 * int64_t{n} + 8;  // one framed record of N values
    const int64_t held = ec ? 0 : static_cast<int64_t>(size) / vector_bytes;
    if (nb > held) {
        lvlctr.set_int(4, nb);
        lvlctr.set_int(5, n);
        lvlctr.set_int(6, static_cast<int32_t>(held));
        fatal_message(kBistatic, 4, kRefusedFileExit, FatalUnits::terminal_listing, 2);  // messages: MULAPB 4
    }
    return nb;
}

// Checks the size of MATA, then reads its records 1 to n (the rows of the case) into ROW(j), a span of the
// case's columns: the check of every input before any file is written, and the products' own reading.
template <class Row>
void read_mata(Row row) {
    check_mata_size();
    Name8 job;
    int32_t len = 0;
    getjob(job, len);
    int32_t lu = 0;
    taklu(lu);
    for (int32_t j = 1; j <= vcase.rows; ++j) exchange::read_mata_record(job.view(), j, row(j), lu);
    clsf(lu);
}

}  // namespace

void check_products_inputs() {
    const int32_t m = vcase.columns, n = vcase.rows;
    read_mata([m](int32_t) { return std::span<dcomplex>(area_x(), static_cast<std::size_t>(m)); });

    if (luunit.presb != 0) {
        const int32_t nb = check_presb_header();
        for (int32_t j = 1; j <= nb; ++j)
            exchange::read_values(luunit.presb, std::span<dcomplex>(area_x(), static_cast<std::size_t>(n)));
        if (exchange::data_after(luunit.presb)) {
            lvlctr.set_int(4, nb);
            lvlctr.set_int(5, n);
            fatal_message(kBistatic, 6, kRefusedFileExit, FatalUnits::terminal_listing, 2);
        }
    }

    if (luunit.presm != 0) {
        const exchange::ColumnLayout layout = exchange::presm_layout(vcase.n);
        for (int32_t p = 1; p <= luea2.directions; ++p)
            exchange::read_column(luunit.presm, layout, exchange::kPresmHeader, p,
                                  std::span<dcomplex>(area_x(), static_cast<std::size_t>(layout.values())));
    }
}

void memoa() {
    const int32_t m = vcase.columns;
    read_mata([m](int32_t j) {
        return std::span<dcomplex>(matri1.a.ptr + static_cast<std::ptrdiff_t>(j - 1) * m, static_cast<std::size_t>(m));
    });
}

void mulab(int32_t k) {
    const int32_t lu = k == 1 ? luea1.matbx : k == 2 ? luea1.matby : luea1.matbz;
    const exchange::ColumnLayout layout{luea1.records, luea1.terms, luea1.recl};
    columns_in_place(kColumns, lu, layout, exchange::kCouplingHeader, vcase.columns, luea2.chunk1,
                     static_cast<float>(vcase.n));
}

void mulapb() {
    const int32_t m = vcase.columns, n = vcase.rows;
    const int32_t nb = check_presb_header();
    const int64_t count = int64_t{nb} * n;
    tabdyn("B", count * 16, 1);
    getsvm(matri9.b, count, 16);
    if (matri9.b.exhausted()) fatal_message(kBistatic, 3, kRefusedFileExit, FatalUnits::terminal_listing, 2);
    impdyn(count * 16, 1);
    for (int32_t j = 1; j <= nb; ++j)
        exchange::read_values(luunit.presb, std::span<dcomplex>(matri9.b.ptr + static_cast<std::ptrdiff_t>(j - 1) * n,
                                                                static_cast<std::size_t>(n)));
    rio::rewind(luunit.presb);
    exchange::write_presb_header(luunit.presb, nb, m, n);
    const std::span<dcomplex> y(work_vector.data(), static_cast<std::size_t>(m));
    for (int32_t j = 1; j <= nb; ++j) {
        std::string kept = minute_now();
        std::fill(y.begin(), y.end(), dcomplex{});
        blas::zgemv('N', m, n, dcomplex{1.0, 0.0}, matri1.a.ptr, m,
                    matri9.b.ptr + static_cast<std::ptrdiff_t>(j - 1) * n, 1, dcomplex{0.0, 0.0}, y.data(), 1);
        exchange::write_values(luunit.presb, y);
        progress(kBistatic, kept, 100.0f * static_cast<float>(j) / static_cast<float>(nb));
    }
    tabdyn("B", count * 16, 2);
    freevs(matri9.b, count, 16);
    impdyn(count * 16, 2);
}

void mulapm() {
    const exchange::ColumnLayout layout = exchange::presm_layout(vcase.n);
    columns_in_place(kMonostatic, luunit.presm, layout, exchange::kPresmHeader, luea2.directions, luea2.chunk2,
                     static_cast<float>(luea2.directions));
}

void endea() {
    const int64_t a_count = int64_t{vcase.rows} * vcase.columns;
    tabdyn("A", a_count * 16, 2);
    freevs(matri1.a, a_count, 16);
    impdyn(a_count * 16, 2);
    tabdyn("ACOL8", 2 * int64_t{kBatchTerms} * 16, 2);
    freevs(matri8.acol8, 2 * int64_t{kBatchTerms}, 16);
    impdyn(2 * int64_t{kBatchTerms} * 16, 2);
    // Every output (the record of the case last) is closed complete but stays pending, and MATA and MATB are
    // deleted only with them: the whole group is put in place at the successful end, all or none, so that a
    // failure there leaves PRESB, PRESM and the inputs as they were. A kill between two renames leaves a record
    // that lists the files of the set before this run, which the next program compares with the files it finds.
    // From here the run ends with 0 whatever signal comes later; one that came first ends it with every input.
    interrupts::begin_successful_end();
    const rio::Hold together;
    rio::keep_commits_for_the_end();
    std::vector<std::string> written;
    auto commit = [&written](int32_t& lu, const char* name) {
        if (lu == 0) return;
        clsf(lu);
        written.emplace_back(name);
    };
    commit(luea1.matbx, "MATBX");
    commit(luea1.matby, "MATBY");
    commit(luea1.matbz, "MATBZ");
    commit(luunit.presb, "PRESB");
    commit(luunit.presm, "PRESM");
    if (vorlink_record) {
        // The files that this run neither read nor wrote (VECS) stay in the set as they were recorded.
        exchange::MadeBy set = *vorlink_record;
        std::erase_if(set.files, [&written](const exchange::SetFile& f) {
            return f.name == "MATA" || f.name == "MATB" || std::ranges::find(written, f.name) != written.end();
        });
        seal_made_by(exchange::SetWriter::vorlink, set, written);
    }
    delend("MATB    ");
    delend("MATA    ");
}

}  // namespace zeb::vorlink

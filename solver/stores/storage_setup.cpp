// Storage set-up of the out-of-core system matrix, once per case: the sizes of the SKYLINE pages or of
// the DISKSTOR blocks, their report on the listing, the storage files recreated and written full of
// zeros, so that a page or block that the assembly has not reached reads back as zeros.
#include "solver/stores/storage_setup.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/named_arrays.h"
#include "runtime/units.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"
#include "solver/state/store_blocks.h"
#include "solver/stores/stores.h"

namespace zeb {

namespace {

constexpr int32_t kPageBound = 16384;           // a page holds fewer terms than this
constexpr int64_t kMaxRecordTerms = 16777215;   // terms of the longest record
constexpr int64_t kMaxRecordBytes = 268435455;  // bytes of the longest record
constexpr int32_t kBlockDim = 256;              // DISKSTOR block dimension
constexpr int32_t kBlockTerms = kBlockDim * kBlockDim;
constexpr int32_t kBufferBlocks = 8;  // blocks of the DISKSTOR buffer BLC
constexpr int64_t kTermBytes = 16;    // one double complex term

constexpr std::string_view kPrepca = "PREPCA  ";
constexpr std::string_view kPrepbc = "PREPBC  ";
constexpr int32_t kPageTooLarge = 1;  // a column of N + 1 terms passes the terms of a page
constexpr int32_t kTooManyPages = 2;  // the matrix needs more pages than the page table holds
constexpr int32_t kPrepcaNoMemory = 13;
constexpr int32_t kPrepbcNoMemory = 10;

int64_t ceil_div(int64_t a, int64_t b) { return (a + b - 1) / b; }

// Deletes the file of LNAME when present.
void remove_file(std::string_view lname) {
    if (presnt(lname) == 1) del(lname);
}

// A buffer of N terms into ANCHOR through the allocation triple; exhausted memory stops the run with
// message NUM of KEY on the terminal and the listing.
void allocate_buffer(std::string_view name, Anchor<dcomplex>& anchor, int64_t n, std::string_view key, int32_t num) {
    if (allocate_array(name, anchor, n) && anchor.allocated()) return;
    lvlctr.set_text(4, name);
    fatal_message(key, num, kRefusedExit, FatalUnits::terminal_listing, 2);  // messages: PREPCA 13; PREPBC 10
}

// The size of the storage files on the listing: message KB_NUM in kilobytes below 1000 KB, else
// message KB_NUM + 1 in megabytes.
void print_file_size(std::string_view key, int32_t kb_num, double bytes) {
    float size = static_cast<float>(bytes / 1024.0);
    int32_t num = kb_num;
    if (size >= 1000.0f) {
        size /= 1024.0f;
        num = kb_num + 1;
    }
    lvlctr.set_real(4, size);
    vormsg(key, lunit.listing, num);  // messages: PREPCA 11 12; PREPBC 8 9
}

// Messages FIRST, FIRST + 1, ... of KEY on the listing, each with its integer value in word 4.
void print_values(std::string_view key, int32_t first, std::initializer_list<int64_t> values) {
    int32_t num = first;
    for (int64_t v : values) {
        lvlctr.set_int(4, static_cast<int32_t>(v));
        vormsg(key, lunit.listing, num++);  // messages: PREPCA 4 5 6 7 8 9 10; PREPBC 4 5 6 7
    }
}

}  // namespace

int32_t skyline_pages(int32_t n) {
    // First column of every page, in one pass: a column opens a new page when the page would reach
    // the bound with it.
    std::vector<int32_t> first;
    int64_t total = 0, largest = 0;
    int32_t columns = 0, widest = 0;
    for (int32_t j = 1; j <= n; ++j) {
        if (first.empty() || total + j >= kPageBound) {
            first.push_back(j);
            total = 0;
            columns = 0;
        }
        total += j;
        ++columns;
        largest = std::max(largest, total);
        widest = std::max(widest, columns);
    }
    const auto pages = static_cast<int32_t>(first.size());
    zebct3.pages = pages;
    zebct3.page_terms = static_cast<int32_t>(largest);
    zebct3.page_columns = widest + 1;
    if (pages <= kSkylinePages) {
        for (int32_t k = 1; k <= pages; ++k) {
            zebct3.page_table(1, k) = 1;
            zebct3.page_table(2, k) = first[k - 1];
            zebct3.page_table(3, k) = k < pages ? first[k] : n + 1;
        }
    }
    return pages;
}

void prepca() {
    trace_stage("prepca");
    const int32_t n = zebct3.n;
    if (n + 1 > kPageBound) {
        lvlctr.set_int(4, n + 1);
        lvlctr.set_int(5, kPageBound);
        fatal_message(kPrepca, kPageTooLarge, kRefusedExit, FatalUnits::listing_terminal);
    }
    if (skyline_pages(n) > kSkylinePages) {
        fatal_message(kPrepca, kTooManyPages, kRefusedExit, FatalUnits::listing_terminal);
    }

    // One page and its 16-byte descriptor per record, unless that passes the longest record.
    const int64_t units = int64_t{zebct3.page_terms} + 1;
    zebct3.records_per_page = static_cast<int32_t>(ceil_div(units, kMaxRecordTerms));
    zebct3.terms_per_record = static_cast<int32_t>(ceil_div(units, zebct3.records_per_page));
    const int32_t recl = static_cast<int32_t>(kTermBytes * zebct3.terms_per_record);

    nwpage(10);
    vormsg(kPrepca, lunit.listing, 3);
    print_values(kPrepca, 4,
                 {zebct3.pages, zebct3.page_terms, zebct3.page_columns, zebct3.records_per_page,
                  int64_t{zebct3.pages} * zebct3.records_per_page, zebct3.terms_per_record, recl});
    print_file_size(kPrepca, 11, double(recl) * zebct3.records_per_page * zebct3.pages);

    zebct3.col_unit = 0;
    zebct3.blc_unit = 0;
    remove_file("MATACOL ");
    opnfd("MATACOL ", recl, 'U', zebct3.col_unit);
    remove_file("MATABLC ");
    opnfd("MATABLC ", recl, 'U', zebct3.blc_unit);

    const int64_t w = zebct3.page_terms;
    allocate_buffer("CDA", matri3, w, kPrepca, kPrepcaNoMemory);
    allocate_buffer("CDA2", matri4, w, kPrepca, kPrepcaNoMemory);
    allocate_buffer("CDB", matri5, w, kPrepca, kPrepcaNoMemory);
    allocate_buffer("CDB2", matri6, w, kPrepca, kPrepcaNoMemory);
    std::fill_n(matri3.ptr, w, dcomplex{});
    std::fill_n(matri4.ptr, w, dcomplex{});

    // Every page but the last is written as zeros; the last stays in memory in both buffers.
    for (int32_t k = 1; k <= zebct3.pages; ++k) {
        // The descriptor: the page number, then its three table entries.
        zebct3.col_page_desc[0] = zebct3.blc_page_desc[0] = k;
        for (int32_t c = 1; c <= 3; ++c) zebct3.col_page_desc[c] = zebct3.blc_page_desc[c] = zebct3.page_table(c, k);
        if (k == zebct3.pages) break;
        ewrtap(zebct3.col_unit, k, matri3.span(), zebct3.col_page_desc, 2);
        ewrtap(zebct3.blc_unit, k, matri4.span(), zebct3.blc_page_desc, 2);
    }
}

void prepbc() {
    trace_stage("prepbc");
    const int32_t nb = static_cast<int32_t>(ceil_div(zebct3.n, kBlockDim));
    blcdi2.block_rows = blcdi2.block_columns = nb;
    zebct3.block_dim = kBlockDim;

    nwpage(10);
    vormsg(kPrepbc, lunit.listing, 1);
    lvlctr.set_int(4, nb);
    lvlctr.set_int(5, nb);
    vormsg(kPrepbc, lunit.listing, 2);
    lvlctr.set_int(4, kBlockDim);
    vormsg(kPrepbc, lunit.listing, 3);

    zebct3.page_terms = kBlockTerms;
    const int64_t block_bytes = kTermBytes * kBlockTerms;
    zebct3.records_per_page =
        block_bytes > kMaxRecordBytes ? static_cast<int32_t>(ceil_div(block_bytes, kMaxRecordBytes)) : 1;
    zebct3.terms_per_record = static_cast<int32_t>(ceil_div(kBlockTerms, zebct3.records_per_page));
    const int32_t recl = static_cast<int32_t>(kTermBytes * zebct3.terms_per_record);
    const int64_t records = int64_t{nb} * nb * zebct3.records_per_page;
    print_values(kPrepbc, 4, {zebct3.records_per_page, records, zebct3.terms_per_record, recl});
    print_file_size(kPrepbc, 8, double(recl) * double(records));

    remove_file("MATABLC ");
    blcdi2.block_unit = 0;
    taklu(blcdi2.block_unit);

    allocate_buffer("BLC", matri2, int64_t{kBufferBlocks} * kBlockTerms, kPrepbc, kPrepbcNoMemory);
    std::fill_n(matri2.ptr, matri2.n, dcomplex{});
    const std::span<dcomplex> block(matri2.ptr, kBlockTerms);
    for (int32_t jc = 1; jc <= nb; ++jc)
        for (int32_t ir = 1; ir <= nb; ++ir) ioblc(ir, jc, block, 2, 1);
}

}  // namespace zeb

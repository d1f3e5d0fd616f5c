// The exchange-file layer: the numbers of the column layout, the place of every column record and its
// spare slots, and the bytes of the sequential files against hand-made ones.
#include "exchange/exchange_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/platform/record_io.h"
#include "tests/support/test_support.h"

namespace {

using namespace zeb;
using namespace zeb::exchange;
using Bytes = std::vector<unsigned char>;

constexpr int32_t kLu = 64;

void put_int(Bytes& b, int32_t v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    b.insert(b.end(), p, p + 4);
}
void put_real(Bytes& b, double v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    b.insert(b.end(), p, p + 8);
}
// A framed record of the given items.
Bytes framed(const Bytes& data) {
    Bytes b;
    put_int(b, static_cast<int32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    put_int(b, static_cast<int32_t>(data.size()));
    return b;
}

class ExchangeFiles : public ::testing::Test {
protected:
    void SetUp() override { rio::initialise(); }
    void TearDown() override { rio::close_unit(kLu); }
    void open_sequential(const char* name) {
        ASSERT_EQ(rio::open_unit(kLu, name, {rio::Access::Sequential, rio::Form::Unformatted}), 0);
    }
    void open_direct(const char* name, int64_t recl) {
        ASSERT_EQ(rio::open_unit(kLu, name, {rio::Access::Direct, rio::Form::Unformatted, rio::Status::Unknown, recl}),
                  0);
    }
    zebtest::TempDir dir;
};

TEST(ColumnLayout, RecordsAndTermsOfAColumn) {
    struct Case {
        int32_t l, records, terms;
    };
    const Case cases[] = {
        {1, 1, 1},
        {30000, 1, 30000},
        {16777215, 1, 16777215},          // the most one record holds
        {16777216, 2, 8388608},           // 2^24: two records of 2^23
        {16777217, 2, 8388609},           // one spare slot
        {3 * 16777215 + 1, 4, 12582912},  // two spare slots
        {2147483647, 129, 16647161},      // the quotient formed without overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.l);
        const ColumnLayout layout = column_layout(c.l);
        EXPECT_EQ(layout.records, c.records);
        EXPECT_EQ(layout.terms, c.terms);
        EXPECT_EQ(layout.recl, 16 * c.terms);
        EXPECT_GE(layout.values(), c.l);
        EXPECT_LT(layout.values() - c.l, layout.records);
    }
}

// Columns of 3 records of 2 terms behind one header record (as PRESM with R = 3): column j in records
// 1 + 3 (j - 1) + 1 .. 1 + 3 j, the spare slot written and read with its column.
TEST_F(ExchangeFiles, ColumnsSitInTheirRecordsBehindTheHeader) {
    const ColumnLayout layout{3, 2, 32};
    open_direct("cols.bin", layout.recl);
    write_presm_header(kLu, {1, 2, 5});
    std::vector<dcomplex> c1(6), c2(6);
    for (int i = 0; i < 6; ++i) {
        c1[i] = {1.0 + i, 0.5};
        c2[i] = {-1.0 - i, 2.0};
    }
    write_column(kLu, layout, kPresmHeader, 2, c2);
    write_column(kLu, layout, kPresmHeader, 1, c1);
    rio::close_unit(kLu);
    const Bytes b = zebtest::read_bytes("cols.bin");
    ASSERT_EQ(b.size(), 7u * 32u);
    int32_t head[3];
    std::memcpy(head, b.data(), 12);
    EXPECT_EQ(head[0], 1);
    EXPECT_EQ(head[1], 2);
    EXPECT_EQ(head[2], 5);
    double first_of_column2;
    std::memcpy(&first_of_column2, b.data() + 4 * 32, 8);  // record 5 = 1 + 3 + 1
    EXPECT_EQ(first_of_column2, -1.0);
    open_direct("cols.bin", layout.recl);
    EXPECT_EQ(read_presm_header(kLu).directions, 2);
    std::vector<dcomplex> back(6);
    read_column(kLu, layout, kPresmHeader, 1, back);
    EXPECT_EQ(back, c1);
    read_column(kLu, layout, kPresmHeader, 2, back);
    EXPECT_EQ(back, c2);
}

// MATB: the pre-generation header, an 8-node element of three dimensions, a coefficient record, a
// meridian element; the interpolation phase's header has four integers.
TEST_F(ExchangeFiles, MatbBytesAndBack) {
    const int32_t nodes8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<double> normals8(24);
    for (int i = 0; i < 24; ++i) normals8[i] = 0.25 * i;
    const int32_t nodes3[3] = {9, 10, 11};
    const double normals3[6] = {1, 0, 0.6, 0.8, 0, 1};
    const dcomplex g[2] = {{1, 2}, {3, 4}};
    open_sequential("matb.bin");
    write_matb_header(kLu, {11, 2, 1, 11, 11, 1, 0});
    write_element_record(kLu, nodes8, normals8);
    write_values(kLu, g);
    write_element_record(kLu, nodes3, normals3);
    rio::close_unit(kLu);

    Bytes want, data;
    for (int32_t v : {11, 2, 1, 11, 11, 1, 0}) put_int(data, v);
    want = framed(data);
    data.clear();
    put_int(data, 8);
    for (int32_t v : nodes8) put_int(data, v);
    for (double v : normals8) put_real(data, v);
    EXPECT_EQ(data.size(), static_cast<std::size_t>(element_record_bytes(8, 3)));
    EXPECT_EQ(element_record_bytes(8, 3), 228);
    const Bytes e8 = framed(data);
    want.insert(want.end(), e8.begin(), e8.end());
    data.clear();
    for (double v : {1.0, 2.0, 3.0, 4.0}) put_real(data, v);
    const Bytes gr = framed(data);
    want.insert(want.end(), gr.begin(), gr.end());
    data.clear();
    put_int(data, 3);
    for (int32_t v : nodes3) put_int(data, v);
    for (double v : normals3) put_real(data, v);
    EXPECT_EQ(element_record_bytes(3, 2), 64);
    const Bytes e3 = framed(data);
    want.insert(want.end(), e3.begin(), e3.end());
    EXPECT_EQ(zebtest::read_bytes("matb.bin"), want);

    open_sequential("matb.bin");
    const MatbHeader h = read_matb_header(kLu);
    EXPECT_FALSE(h.interpolation);
    EXPECT_EQ(h.origins, 1);
    const ElementRecord r8 = read_element_record(kLu, 3);
    EXPECT_EQ(r8.nodes, std::vector<int32_t>(nodes8, nodes8 + 8));
    EXPECT_EQ(r8.normals, normals8);
    dcomplex back[2];
    read_values(kLu, back);
    EXPECT_EQ(back[1], g[1]);
    EXPECT_EQ(read_element_record(kLu, 2).normals, std::vector<double>(normals3, normals3 + 6));
    rio::close_unit(kLu);

    open_sequential("matb4.bin");
    MatbHeader storage{5, 1, 1, 5};
    storage.interpolation = true;
    write_matb_header(kLu, storage);
    rio::close_unit(kLu);
    EXPECT_EQ(zebtest::read_bytes("matb4.bin").size(), 4u + 16u + 4u);
    open_sequential("matb4.bin");
    EXPECT_TRUE(read_matb_header(kLu).interpolation);
}

// PRESB's first record has one integer as the solver writes it and three after the coupling program;
// VECS holds n (S + 1) + 2 integers in its one record.
TEST_F(ExchangeFiles, PresbHeadersAndVecs) {
    open_sequential("presb.bin");
    write_presb_count(kLu, 2);
    write_presb_header(kLu, 2, 7, 9);
    Vecs v;
    v.n = 3;
    v.images = 2;
    v.codes = {1, 2, 0};
    v.image_nodes = {2, 1, 3, 3, 2, 1};
    write_vecs(kLu, v);
    rio::close_unit(kLu);
    EXPECT_EQ(zebtest::read_bytes("presb.bin").size(), (8u + 4u) + (8u + 12u) + (8u + 4u * (3 * 3 + 2)));
    open_sequential("presb.bin");
    const PresbHeader solver = read_presb_header(kLu);
    EXPECT_EQ(solver.vectors, 2);
    EXPECT_EQ(solver.columns, 0);
    const PresbHeader coupling = read_presb_header(kLu);
    EXPECT_EQ(coupling.columns, 7);
    EXPECT_EQ(coupling.rows, 9);
    const Vecs back = read_vecs(kLu);
    EXPECT_EQ(back.codes, v.codes);
    EXPECT_EQ(back.image_nodes, v.image_nodes);
}

}  // namespace

// The bytes of the files the programs exchange, read and written independently of the programs' own file
// layer: integers, reals and complex values at an offset, and the records of unformatted sequential
// files, each framed by its byte count before and after.
#pragma once

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace zebtest {

using Bytes = std::vector<unsigned char>;

template <class T>
void put(Bytes& b, const T& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    b.insert(b.end(), p, p + sizeof v);
}

// One framed record of a sequential file appended to FILE.
inline void record(Bytes& file, const Bytes& data) {
    put(file, static_cast<int32_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    put(file, static_cast<int32_t>(data.size()));
}

inline void write_bytes(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

inline int32_t int_at(const Bytes& b, std::size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
inline double real_at(const Bytes& b, std::size_t at) {
    double v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}
inline std::complex<double> complex_at(const Bytes& b, std::size_t at) { return {real_at(b, at), real_at(b, at + 8)}; }

// The records of the sequential file held in B (WHAT names it in failures): each framed by the same count
// before and after, the file ending right after the last one; any other framing fails the test.
inline std::vector<Bytes> sequential_records(const Bytes& b, const std::string& what = "file") {
    std::vector<Bytes> out;
    std::size_t at = 0;
    while (at < b.size()) {
        const int32_t lead = at + 4 <= b.size() ? int_at(b, at) : -1;
        if (lead < 0 || at + 8 + static_cast<std::size_t>(lead) > b.size()) {
            ADD_FAILURE() << what << ": bad record at " << at;
            return out;
        }
        EXPECT_EQ(int_at(b, at + 4 + static_cast<std::size_t>(lead)), lead)
            << what << ": trailing marker of the record at " << at;
        out.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(at + 4),
                         b.begin() + static_cast<std::ptrdiff_t>(at + 4 + static_cast<std::size_t>(lead)));
        at += 8 + static_cast<std::size_t>(lead);
    }
    return out;
}
inline std::vector<Bytes> sequential_records(const std::filesystem::path& p) {
    return sequential_records(read_bytes(p), p.string());
}

}  // namespace zebtest

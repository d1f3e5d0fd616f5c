// XXH64 of a large buffer by the xxHash library's header-only form (rio::Checksum), by the shared library through
// the state it allocates itself (XXH64_createState, the form the file layer used before through a state held by
// value), and by the implementation the file layer had of its own before either (kept here as the yardstick): the
// time per gigabyte of each, in one process, and their ratios.
// Run: build/release/bench/bench_checksum --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <xxhash.h>  // the shared library's interface: its state is opaque here

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "runtime/platform/checksum.h"

namespace {

// The former implementation: XXH64, seed 0, in the reference's stripes of 32 bytes.
class OwnXxh64 {
public:
    void add(std::span<const std::byte> bytes);
    uint64_t value() const;

private:
    uint64_t v_[4] = {0x9E3779B185EBCA87ULL + 0xC2B2AE3D27D4EB4FULL, 0xC2B2AE3D27D4EB4FULL, 0,
                      0 - 0x9E3779B185EBCA87ULL};
    uint64_t total_ = 0;
    std::byte tail_[32]{};
    std::size_t held_ = 0;
};

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kP2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t kP3 = 0x165667B19E3779F9ULL;
constexpr uint64_t kP4 = 0x85EBCA77C2B2AE63ULL;
constexpr uint64_t kP5 = 0x27D4EB2F165667C5ULL;
constexpr std::size_t kStripe = 32;

uint64_t load64(const std::byte* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

uint32_t load32(const std::byte* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint64_t round(uint64_t acc, uint64_t input) { return std::rotl(acc + input * kP2, 31) * kP1; }

uint64_t merge(uint64_t h, uint64_t v) { return (h ^ round(0, v)) * kP1 + kP4; }

void stripe(uint64_t (&v)[4], const std::byte* p) {
    for (int i = 0; i < 4; ++i) v[i] = round(v[i], load64(p + 8 * i));
}

void OwnXxh64::add(std::span<const std::byte> bytes) {
    total_ += bytes.size();
    const std::byte* p = bytes.data();
    std::size_t n = bytes.size();
    if (held_ > 0) {
        const std::size_t take = std::min(n, kStripe - held_);
        std::memcpy(tail_ + held_, p, take);
        held_ += take, p += take, n -= take;
        if (held_ < kStripe) return;
        stripe(v_, tail_);
        held_ = 0;
    }
    for (; n >= kStripe; p += kStripe, n -= kStripe) stripe(v_, p);
    std::memcpy(tail_, p, n);
    held_ = n;
}

uint64_t OwnXxh64::value() const {
    uint64_t h;
    if (total_ >= kStripe) {
        h = std::rotl(v_[0], 1) + std::rotl(v_[1], 7) + std::rotl(v_[2], 12) + std::rotl(v_[3], 18);
        for (uint64_t v : v_) h = merge(h, v);
    } else {
        h = kP5;
    }
    h += total_;
    const std::byte* p = tail_;
    std::size_t n = held_;
    for (; n >= 8; p += 8, n -= 8) h = std::rotl(h ^ round(0, load64(p)), 27) * kP1 + kP4;
    if (n >= 4) {
        h = std::rotl(h ^ (uint64_t{load32(p)} * kP1), 23) * kP2 + kP3;
        p += 4, n -= 4;
    }
    for (; n > 0; ++p, --n) h = std::rotl(h ^ (std::to_integer<uint64_t>(*p) * kP5), 11) * kP1;
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    h ^= h >> 32;
    return h;
}

// XXH64 by the shared library, its state allocated and freed by the library.
class SharedXxh64 {
public:
    SharedXxh64() : state_(XXH64_createState()) { XXH64_reset(state_, 0); }
    ~SharedXxh64() { XXH64_freeState(state_); }
    SharedXxh64(const SharedXxh64&) = delete;
    SharedXxh64& operator=(const SharedXxh64&) = delete;
    void add(std::span<const std::byte> bytes) { XXH64_update(state_, bytes.data(), bytes.size()); }
    uint64_t value() const { return XXH64_digest(state_); }

private:
    XXH64_state_t* state_;
};

constexpr std::size_t kBytes = std::size_t{256} << 20;  // far beyond the caches, as a record's files are
constexpr std::size_t kPiece = std::size_t{1} << 20;    // the block seal_file reads

const std::vector<std::byte>& data() {
    static const std::vector<std::byte> bytes = [] {
        std::vector<std::byte> b(kBytes);
        uint64_t x = 0x243F6A8885A308D3ULL;
        for (std::byte& v : b) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            v = static_cast<std::byte>(x);
        }
        return b;
    }();
    return bytes;
}

template <class Sum>
void sum_of_buffer(benchmark::State& state) {
    const auto& bytes = data();
    uint64_t value = 0;
    for (auto _ : state) {
        Sum s;
        for (std::size_t at = 0; at < bytes.size(); at += kPiece)
            s.add(std::span(bytes).subspan(at, std::min(kPiece, bytes.size() - at)));
        value = s.value();
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    // All give the same sum: a benchmark of a wrong hash would be no comparison.
    OwnXxh64 own;
    SharedXxh64 shared;
    zeb::rio::Checksum lib;
    own.add(bytes);
    shared.add(bytes);
    lib.add(bytes);
    if (own.value() != lib.value() || shared.value() != lib.value()) state.SkipWithError("the sums differ");
}

void BM_Xxh64Own(benchmark::State& state) { sum_of_buffer<OwnXxh64>(state); }
void BM_Xxh64SharedLibrary(benchmark::State& state) { sum_of_buffer<SharedXxh64>(state); }
void BM_Xxh64Library(benchmark::State& state) { sum_of_buffer<zeb::rio::Checksum>(state); }

BENCHMARK(BM_Xxh64Own)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Xxh64SharedLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Xxh64Library)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// A user's replacement of the incident-pressure plug-in, built as a user would build one: a library
// named libwavsrc.so exporting wavsrc_ with the same interface. Its values are easy to recognise,
// and it announces on standard error that it was loaded.
#include <cstdint>
#include <cstdio>

namespace {
[[gnu::constructor]] void announce() { std::fputs("replacement wavsrc loaded\n", stderr); }
}  // namespace

extern "C" __attribute__((visibility("default"))) void wavsrc_(double* p, const double* x, const double* y,
                                                               const double* z, const double* ak, const int32_t* icas,
                                                               const int32_t* iuser) {
    p[0] = *x + 10.0 * *y + 100.0 * *z + *ak;
    p[1] = 1000.0 * *iuser + *icas;
}

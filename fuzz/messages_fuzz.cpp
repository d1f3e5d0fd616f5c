// The message file loader and the builder of the message lines: the input is the message file zeb.msg.
// After the load, the first messages the file names are printed on the listing in both languages,
// with values in every argument word, so that the control codes of their lines (values, names,
// repeats, new lines, the aborting end) run on what the file says.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/harness.h"
#include "runtime/blocks.h"
#include "runtime/messages.h"
#include "runtime/startup.h"
#include "runtime/units.h"

namespace {

using namespace zeb;

constexpr int kHeaderLines = 8;     // the file's free header
constexpr std::size_t kShown = 12;  // messages printed for one input

// The (routine, number) pairs of the first message lines of TEXT, in their order.
std::set<std::pair<std::string, int>> first_messages(std::string_view text) {
    std::set<std::pair<std::string, int>> found;
    int line = 0;
    while (!text.empty() && found.size() < kShown) {
        const auto end = text.find('\n');
        const std::string_view rec = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (++line <= kHeaderLines || rec.size() < 8) continue;
        int number = 0;
        for (char c : rec.substr(6, 2))
            if (c >= '0' && c <= '9') number = 10 * number + (c - '0');
        found.emplace(std::string(rec.substr(0, 6)), number);
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zebfuzz::start(21, 20000);
    ::setenv("ZEB_DIR", zebfuzz::scratch_path().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zebfuzz::write_file("zeb.msg", std::span(data, size));
    const auto shown = first_messages(std::string_view(reinterpret_cast<const char*>(data), size));
    zebfuzz::run([&] {
        iniuse();
        inilv0();
        vormsg_forget();
        vaxvm1.job = Name8("CASE");
        opnfs("LST", 121, 'F', lunit.listing);
        ctrimp.print_level = 4;
        // Integers, reals and names side by side, as the codes may read any of them.
        for (int w = 4; w <= 104; ++w) {
            if (w % 3 == 0)
                lvlctr.set_int(w, w * 1001 - 50000);
            else if (w % 3 == 1)
                lvlctr.set_real(w, static_cast<float>(w) * 1.5e-3f);
            else
                lvlctr.set_int(w, 0x41424344);
        }
        for (int32_t language : {0, 1}) {
            lvlctr.language = language;
            for (const auto& [key, number] : shown) vormsg(key, lunit.listing, number);
        }
    });
    zebfuzz::run([] { vormsg_forget(); });
    zebfuzz::finish_run();
    return 0;
}

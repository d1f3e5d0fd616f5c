// A whole run of a coupling program, zebvorlink or zebap, on a small case whose file FUZZ_FILE is the
// input; the other files of the case are the base files of the seed corpus. The program reads the
// input through its own readers and checks, so every size and index a file gives is put to the test
// where the program uses it.
//
// Built once per file: FUZZ_PROGRAM 1 zebvorlink, 2 zebap; FUZZ_FILE the file's path in the case
// folder.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "coupling/vorlink.h"
#include "coupling/zebap.h"
#include "exchange/blocks.h"
#include "fuzz/harness.h"
#include "runtime/blocks.h"
#include "runtime/platform/record_io.h"
#include "runtime/reader.h"
#include "runtime/second_allocator.h"
#include "runtime/startup.h"

namespace {

using namespace zeb;

struct CaseFile {
    const char* path;  // in the scratch folder, where the program looks for it
    const char* base;  // the base file in the corpus
};
#if FUZZ_PROGRAM == 1
constexpr CaseFile kFiles[] = {{"case/case.matb", "vorlink_matb/base.matb"},
                               {"case/case.mata", "vorlink_mata/base.mata"},
                               {"case/case.presb", "vorlink_presb/base.presb"},
                               {"case.presm", "vorlink_presm/base.presm"}};
const char* kProgram = "zebvorlink";
#else
constexpr CaseFile kFiles[] = {{"case/case.matb", "zebap_matb/base.matb"},
                               {"case/case.meqap", "zebap_meqap/base.meqap"}};
const char* kProgram = "zebap";
#endif

std::vector<std::vector<uint8_t>> base_files;

std::vector<uint8_t> read_base(const char* name) {
    std::ifstream f(std::string(ZEB_FUZZ_CORPUS_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void release_arrays() {
    zebfuzz::release(vorlink::matri1.a);
    zebfuzz::release(vorlink::matri8.acol8);
    zebfuzz::release(vorlink::matri9.b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
#if FUZZ_PROGRAM == 1
    zebfuzz::start(21, 20000);
#else
    zebfuzz::start(20, 4000, 67);
#endif
    vor::install_second_allocator();
    for (const CaseFile& f : kFiles) base_files.push_back(read_base(f.base));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
        if (std::strcmp(kFiles[i].path, FUZZ_FILE) == 0)
            zebfuzz::write_file(kFiles[i].path, std::span(data, size));
        else
            zebfuzz::write_file(kFiles[i].path, base_files[i]);
    }
    zebfuzz::run([] {
        static char program[] = "zebvorlink", job[] = "case";
        char* argv[] = {program, job, nullptr};
        std::strcpy(program, kProgram);
        rio::set_args(2, argv);
        iniuse();
        inilv0();
        reader_reset();
        reader_load_words(2, argv);
        vorlink::vcase = {};
        luea1 = {};
        luea2 = {};
        luea3 = {};
        std::memset(&luunit, 0, sizeof luunit);
        timer = {};
#if FUZZ_PROGRAM == 1
        vorlink::zebvorlink_main();
#else
        zebap::zebap_main();
#endif
    });
    zebfuzz::run(release_arrays);
    zebfuzz::finish_run();
    return 0;
}

// VECALP, the free terms of the interpolation storage phase, through the exchange layer's reader on a
// unit of the file layer, as a program of the frequency phase opens it. The input is the file.
#include <cstdint>
#include <vector>

#include "exchange/exchange_files.h"
#include "fuzz/harness.h"
#include "runtime/blocks.h"
#include "runtime/startup.h"
#include "runtime/units.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zebfuzz::start(21, 20000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zeb;
    // A work file of the job: it lives in the job folder.
    zebfuzz::write_file("case/case.vecalp", std::span(data, size));
    zebfuzz::run([] {
        iniuse();
        inilv0();
        vaxvm1.job = Name8("CASE");
        int32_t lu = 0;
        opnfs("VECALP  ", kSequentialRecl, 'U', lu);
        std::vector<int32_t> counts;
        std::vector<double> alpha;
        exchange::read_vecalp(lu, counts, alpha);
        clsf(lu);
    });
    zebfuzz::finish_run();
    return 0;
}

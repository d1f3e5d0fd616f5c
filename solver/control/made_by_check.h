// The record of the run that made the exchange files (MADEBY, exchange/made_by.h): written by the
// pre-generation, compared with their own case by the programs that take the files.
#pragma once

#include "exchange/made_by.h"

namespace zeb {

// The record of the run that made the exchange files (MADEBY), for this run's case.
exchange::MadeBy own_case();
// The pre-generation's record, written at the preparation of the case on lumade.unit, which the end of the
// inversion closes with the files it describes (each file committed only then).
void create_made_by();
// The record beside the exchange files compared with OWN: every value when WHOLE_CASE (the program read
// the command file), the node and equation counts alone otherwise. A value that differs, or a record that
// cannot be read, ends the run (MADEBY 2 to 6, exit 3); without a record the listing says so (MADEBY 1)
// and the run goes on.
void check_made_by(const exchange::MadeBy& own, bool whole_case);

}  // namespace zeb

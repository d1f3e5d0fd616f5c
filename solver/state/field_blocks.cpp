// The field blocks' single definitions, zero at start, and the names of the field work files.
#include "solver/state/field_blocks.h"

#include "runtime/fortran_format.h"

namespace zeb {

FieldAnchors1 dirc1;
FieldAnchors2 dirc2;
FieldAnchors2 dirc3;
MonostaticDisplacements umono;

std::string field_work_file(std::string_view stem, int32_t j) {
    // A trailing 1X writes nothing by itself: the blank comes from the padding to eight characters.
    std::string name = fmt::format(j < 10 ? "(A6,I1,1X)" : "(A6,I2)", std::string(stem.substr(0, 6)), j);
    name.resize(8, ' ');
    return name;
}

}  // namespace zeb

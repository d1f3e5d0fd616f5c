// Loaded before the C library in the staged-file bench's runs without syncs (LD_PRELOAD): fsync and
// fdatasync return at once, so that the same zebsolve binary runs with and without sending its files to
// the disk. Never used outside the bench.
#include <unistd.h>

extern "C" {

int fsync(int) { return 0; }
int fdatasync(int) { return 0; }

}  // extern "C"

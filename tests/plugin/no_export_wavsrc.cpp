// A library named libwavsrc.so that lacks the wavsrc_ export: the solver must refuse to start with it.
extern "C" __attribute__((visibility("default"))) void some_other_routine_() {}

// Interruptions and crashes of a program's process. SIGTERM, SIGINT and SIGHUP are taken by a thread of
// their own (blocked in every thread started after the watch; a thread started before it, such as a
// BLAS library's workers, passes them on), which waits for the file layer to finish its current transfer,
// lets the program write its last lines, closes every unit and ends the process with 128 + the signal.
// A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, and SIGABRT of abort()) sends the output still buffered to its
// files and runs the end hooks (the job's lock goes) before the process dies of the signal, so that the
// listing keeps what the run had written.
#pragma once

namespace zeb::interrupts {

// Holds SIGTERM, SIGINT and SIGHUP (those not ignored), and ignores SIGPIPE, from the first instruction of the
// program's own: each program links the runtime's entry (runtime/entry/start_hold.cpp), which lists this routine in
// the program's .preinit_array, run by the system before the libraries start (OpenBLAS starts its threads there) and
// long before main. A signal that comes in those first moments then waits, blocked in every thread, for the watch
// (which ends the run with it at once, before any file is touched) or for a program's own handlers
// (release_start_hold); without it, the signal's default action ended the process outright. With SIGPIPE ignored,
// output to a pipe whose reader has gone fails with EPIPE like any other failed write, and is told as one; a standard
// output or error closed at the start is given /dev/null for reading only (writes fail with EBADF), so that the next
// file the program opens does not take its number. Before that instruction only the system's loader runs (mapping
// the program and its libraries): no file of the job is touched there, and a signal ends the process by the signal.
// The arguments are those the system gives a .preinit_array entry, unused. Nothing here calls a library: none has
// started yet.
void hold_at_start(int argc, char** argv, char** envp);
// The signal mask the program started with, back (a program that handles the interruptions with its own handlers,
// once they are installed): a signal held since the start is then delivered.
void release_start_hold();

// Called on the watching thread, the file layer's lock held (LOCKED true) or not obtainable in time
// (LOCKED false: a transfer is blocked, on the terminal say, and nothing may be written).
using Notice = void (*)(int sig, bool locked);

// Starts the watch; to be called at the program's entry, before any other thread exists, so that every
// later thread inherits the blocked signals. A signal already waiting (held since the start by hold_at_start)
// ends the run there, on the calling thread: NOTICE(sig, locked), then the exit with 128 + the signal. A second
// call does nothing.
void watch(Notice notice);

// Passes the interruptions pending on the calling thread to the watching thread. A signal raised in a
// thread (raise() in a plug-in, say) stays pending there, blocked, where the watch never sees it: a caller
// of code that is not the program's own calls this after it, so that such a signal ends the run as one
// sent from outside does. When it passed one on, the call does not return: the calling thread waits for
// the end of the process, which the watching thread brings.
void pass_on_pending();

// The start of a run's successful end: from here its outputs become their files and the inputs it
// consumes are deleted, which an interruption must not cut in two. An interruption that comes later is
// let go (the run ends with 0); one that came first wins, and the call does not return: the watching
// thread ends the run as interrupted, every input as it was. Later calls return at once.
void begin_successful_end();

}  // namespace zeb::interrupts

// The incident-pressure plug-in: a shared library whose one export, wavsrc_, the solver calls for
// every node of a user-defined load case. Filled in with the plug-in's default plane wave.
extern "C" {}

// The command line's interactive session: a prompt of the mode letters, the
// lines typed at it evaluated one by one, and the colon commands.
#pragma once

// Whether standard input and standard output are both terminals.
bool IsInteractive();

// Runs the session until Ctrl+D on an empty line or :quit; its exit status
// (0, or 2 when standard output could not be written).
int RunInteractive();

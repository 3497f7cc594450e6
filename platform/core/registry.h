// The registry layer's own calls, beside the handheld's registry calls in
// platform/winapi.h: a read-only mode for programs that only look at the
// stored settings (the command-line evaluator's --registry), in which the
// file and its folder are never written, moved, renamed or cleaned up and
// changes live in memory only; and the housekeeping that only the
// calculator itself does at its start.
#pragma once

void RegistrySetReadOnly(bool readOnly);

// Removes the new files that saving copies left beside the registry file
// when they were killed halfway: those whose process no longer runs.
void RegistryRemoveStaleFiles();

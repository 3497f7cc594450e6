// The registry layer's own switch, beside the handheld's registry calls in
// platform/winapi.h: a read-only mode for programs that only look at the
// stored settings (the command-line evaluator's --registry). In it the file
// and its folder are never written, moved, renamed or cleaned up; changes
// live in memory only.
#pragma once

void RegistrySetReadOnly(bool readOnly);

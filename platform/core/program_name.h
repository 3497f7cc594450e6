// The name every message of a program on standard error begins with
// ("vazuvevo2: cannot open display"). The layer's libraries serve the
// calculator and the tools beside it; a tool names itself once at start
// (vazuvevo2-eval), so what the shared parts report carries its name.
#pragma once

// "vazuvevo2" unless SetProgramName named another.
const char* ProgramName();
// name: a string that lives as long as the process.
void SetProgramName(const char* name);

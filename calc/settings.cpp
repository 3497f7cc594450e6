// Placeholder until the settings land.
#include "calcstate.h"
void LoadSettings(CalcState*) {}
void SaveSettings(CalcState*) {}
void ReadKeyImagePath(LPWSTR buffer, DWORD) { buffer[0] = 0; }

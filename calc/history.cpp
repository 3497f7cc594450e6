// Placeholder until the history lands.
#include "calcstate.h"
bool HistoryAdd(CalcState*, LPCWSTR) { return false; }
static const WCHAR kEmpty[1] = {0};
LPCWSTR HistoryPrevious(CalcState*) { return kEmpty; }
LPCWSTR HistoryNext(CalcState*) { return kEmpty; }

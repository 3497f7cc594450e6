// The resource table of a binary that runs the layer without the program:
// no resources, only the sentinel row.
#include "platform/winapi.h"

extern const RESOURCEENTRY g_resourceTable[] = {{nullptr, 0, nullptr, 0}};

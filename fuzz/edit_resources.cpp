// The edit fuzz target runs the layer without a program: no resources.
#include "platform/winapi.h"

const RESOURCEENTRY g_resourceTable[] = {{nullptr, 0, nullptr, 0}};

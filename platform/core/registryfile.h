// The registry file's housekeeping that only the calculator itself does:
// tools that merely read the registry leave the folder as it is.
#pragma once

// Removes the new files that saving copies left beside the registry file
// when they were killed halfway: those whose process no longer runs.
void RegistryRemoveStaleFiles();

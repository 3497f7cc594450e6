// Where the registry's tree lives between runs: the store behind the
// registry calls (registry.cpp). On the desktop it is one hive file
// (registry_file.cpp); in a browser the page's local storage
// (registry_web.cpp). Both hold the hive's text form (HiveFormat). All the
// desktop's file code lives in registry_file.cpp.
#pragma once

#include "platform/core/hive.h"

// A stored hive is a few kilobytes; one far larger was not written by us and
// is not read into memory (the desktop's file, an import in the page).
constexpr size_t kHiveReadLimit = 16 << 20;

// Called before a registry call while no key handle is open. Replaces the
// tree with the stored one when the store has not been read yet or was
// changed by someone else (not while the tree has unsaved changes: dirty);
// true when it replaced it.
bool RegistryStoreRefresh(Hive* hive, bool dirty);
// Writes the whole tree; true when the store now holds it. On false the
// store keeps what it held and the tree stays unsaved.
bool RegistryStoreSave(const Hive& hive);

// The device's default registry, built into the program (registry.cpp).
void RegistryUseDefault(Hive* hive);

// What registry.cpp keeps for its stores: the read-only mode
// (RegistrySetReadOnly: a store then writes, moves and removes nothing), and
// one failure: "vazuvevo2: ..." on standard error (format and arguments as
// for fprintf, the tag first: ProgramName()), the text after the tag recorded for
// RegTakeFailureText.
bool RegistryReadOnly();
__attribute__((format(printf, 1, 2))) void RegistryReport(const char* format, ...);

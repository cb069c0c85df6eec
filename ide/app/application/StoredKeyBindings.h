// The key bindings as the settings file keeps them: the record "KBind", a big-endian stream of
// the whole set, which settings messages carry in the host's order.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/kernel/Status.h"

class KzKeyBindingManager;

// The stored set, or the built-in one when none is stored or it can't be read (and then it is
// stored); with makeCurrent it becomes gKeyBindings.
std::unique_ptr<KzKeyBindingManager> LoadStoredKeyBindings(bool makeCurrent);
// What the settings window edits: the stored set, else the built-in one, in the host's order.
std::string StoredKeyBindingsInHostOrder();
// Replaces the set from a stream in the host's order and stores it; false, and the set and the
// record as they were, when the stream can't be read. *stored is the status of the store.
bool TakeKeyBindings(KzKeyBindingManager* set, const void* data, size_t size, status_t* stored);

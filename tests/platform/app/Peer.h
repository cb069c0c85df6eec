// What the peer application understands.
#pragma once

#include "platform/app/AppDefs.h"

constexpr char kPeerSignature[] = "application/x-kz-test-peer";

enum PeerCommand : uint32_t {
  kEcho = 1,  // answers with the request, and what the peer makes of it
  kNote,      // adds "number" to the history
  kHistory,   // answers with the history
  kDie,
};

// The hostile inputs of a subscribed peer, sent in turn by the attack "hostile-subscriber":
// numbers that are no numbers or lie far out of range, paths and texts that do not fit, edits
// left open, messages that nest, count, inflate or claim lengths beyond what they hold, and
// requests that make the host answer.
#pragma once

#include <random>
#include <span>
#include <string>

#include "frames.h"

namespace Attack {

struct HostileContext {
    uint32 end;     // the peer's subscribed end
    uint32 server;  // the host's server id
    uint64 round;   // how many times the list was gone through before
    std::mt19937_64& random;
};

struct HostileInput {
    const char* name;
    void (*append)(std::string& out, const HostileContext& context);
};

std::span<const HostileInput> hostileInputs();

// zlib's form of the bytes (the coding of 'MZ' and 'BZ').
std::string compressed(const std::string& bytes);

// A message of count keys "key_000000" ... with the value 0, named name: about 15 bytes a key.
std::string manyKeysMessage(const char* name, int count);

}  // namespace Attack

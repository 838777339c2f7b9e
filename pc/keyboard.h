// The PC keyboard: waits for and polls keys from the host, showing the
// screen meanwhile.
#pragma once
#include <optional>

#include "host/key.h"

// Waits for one key, no echo. An extended key is consumed whole and gives 0.
char WaitKey();
// Waits for one key and returns it whole.
Key WaitKeyPress();
// At once: the key waiting, or nothing when none is.
std::optional<Key> PollKey();

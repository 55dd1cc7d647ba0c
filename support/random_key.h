#pragma once
// 64 bits that no input can foresee, drawn from the system's entropy where it has any.
#include <cstdint>

uint64_t random_key();

#pragma once
// The eleven rules of the markup tokens, as patterns numbered by TokenRule.
#include <utility>
#include <vector>

#include "pattern.h"

std::vector<std::pair<int, Pattern>> token_rules();

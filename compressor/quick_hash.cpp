/*
 * Draws three separate keys during static initialisation; a table filled before that would hash
 * differently afterwards.
 */
#include "quick_hash.h"

#include "random_key.h"

namespace {

QuickHashKey draw_key() {
  QuickHashKey key;
  key.length_key = random_key();
  key.word_key = random_key();
  key.state_key = random_key();
  return key;
}

}  // namespace

const QuickHashKey QUICK_HASH_KEY = draw_key();

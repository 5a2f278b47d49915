/*
 * Returns a string literal, so the caller has nothing to free.
 */
#include "system/StorePlace.h"

namespace engine {

const char* StoreOpenSqlForThisPlace() { return ""; }

}  // namespace engine

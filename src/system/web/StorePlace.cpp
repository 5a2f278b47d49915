#include "system/StorePlace.h"

namespace engine {

// Before journal_mode=WAL, so the WAL index never goes to a -shm file.
const char* StoreOpenSqlForThisPlace() { return "PRAGMA locking_mode=EXCLUSIVE;"; }

}  // namespace engine

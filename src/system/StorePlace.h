#pragma once
// What the preference store's SQLite needs from the place it runs in.

namespace engine {

// SQL run on every new connection before its first read. On the desktop, nothing. In the
// browser the file system has no shared memory behind mmap, so WAL's index in the -shm file
// would go stale and a reopened store would miss the commits still in its -wal: there the store
// keeps its lock for the whole session, which makes SQLite hold that index in the heap.
const char* StoreOpenSqlForThisPlace();

}  // namespace engine

#pragma once
// The preference store's statements: opening prepares them once, the writes run them. Only the
// store's own files include this.

namespace engine::prefs_detail {

struct StmtInfo {
  const char* sql;
  const char* what;  // for the log line when it fails
};
// Indexed by PrefsStore::Stmt.
inline constexpr StmtInfo kStmts[] = {
    {"INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value", "save"},
    {"DELETE FROM prefs WHERE key = ?1", "delete"},
    {"DELETE FROM prefs", "delete all keys"},
    {"BEGIN", "begin a batch"},
    {"COMMIT", "commit a batch"},
    {"ROLLBACK", "roll back a batch"},
};

}  // namespace engine::prefs_detail

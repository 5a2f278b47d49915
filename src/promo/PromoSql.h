#pragma once
// The promo service's schema and statements, written once for both databases. Placeholders
// are PostgreSQL's $1, $2, ...; the SQLite store turns them into ?1, ?2, ... which SQLite reads
// the same way. Every statement that carries outside input is prepared; nothing is spliced in.

#include <array>
#include <string_view>

namespace promo::sql {

// Migrations in order; the schema version stored in promo_meta is the number applied so far.
// Append new steps, never edit an applied one: databases in the field already ran it.
inline constexpr std::array<std::string_view, 7> kMigrations = {
    // 1: the schema
    "CREATE TABLE IF NOT EXISTS promo_games ("
    " game TEXT PRIMARY KEY,"
    " revision BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS promo_codes ("
    " game TEXT NOT NULL,"
    " id INTEGER NOT NULL,"
    " digest TEXT NOT NULL,"
    " created TEXT NOT NULL,"
    " PRIMARY KEY (game, id))",
    "CREATE TABLE IF NOT EXISTS promo_campaigns ("
    " game TEXT NOT NULL,"
    " seq INTEGER NOT NULL,"
    " key_digest TEXT NOT NULL,"
    " date_time TEXT NOT NULL,"
    " rewards TEXT NOT NULL,"
    " PRIMARY KEY (game, seq))",
    "CREATE TABLE IF NOT EXISTS promo_redemptions ("
    " game TEXT NOT NULL,"
    " player TEXT NOT NULL,"
    " code_id INTEGER NOT NULL,"
    " time TEXT NOT NULL,"
    " PRIMARY KEY (game, player, code_id))",
    "CREATE INDEX IF NOT EXISTS promo_redemptions_by_time ON promo_redemptions (game, time)",
    "CREATE INDEX IF NOT EXISTS promo_redemptions_by_player_time ON promo_redemptions (game, player, time)",
    // 2: the primary key already finds a player's rows (a few; they are sorted by time as
    // read). The second index on (game, player) put another random page into every commit,
    // and reports are written far more often than a player's list is read.
    "DROP INDEX IF EXISTS promo_redemptions_by_player_time",
};
// How many of kMigrations each schema version covers, by version - 1.
inline constexpr std::array<int, 2> kMigrationEnds = {6, 7};

inline constexpr std::string_view kCreateMeta =
    "CREATE TABLE IF NOT EXISTS promo_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)";
inline constexpr std::string_view kSchemaVersion = "SELECT value FROM promo_meta WHERE name = 'schema_version'";
inline constexpr std::string_view kSetSchemaVersion =
    "INSERT INTO promo_meta (name, value) VALUES ('schema_version', $1)"
    " ON CONFLICT (name) DO UPDATE SET value = excluded.value";

// Bumps (or starts) the game's revision; in PostgreSQL it also locks the game's row, so two
// writers of one game take turns.
inline constexpr std::string_view kBumpRevision =
    "INSERT INTO promo_games (game, revision) VALUES ($1, 1)"
    " ON CONFLICT (game) DO UPDATE SET revision = promo_games.revision + 1";
inline constexpr std::string_view kRevision = "SELECT revision FROM promo_games WHERE game = $1";

inline constexpr std::string_view kNextCodeId = "SELECT COALESCE(MAX(id) + 1, 0) FROM promo_codes WHERE game = $1";
inline constexpr std::string_view kInsertCode =
    "INSERT INTO promo_codes (game, id, digest, created) VALUES ($1, $2, $3, $4)";
inline constexpr std::string_view kCodes = "SELECT id, digest FROM promo_codes WHERE game = $1 ORDER BY id";
inline constexpr std::string_view kCodeExists = "SELECT 1 FROM promo_codes WHERE game = $1 AND id = $2";

inline constexpr std::string_view kNextCampaignSeq =
    "SELECT COALESCE(MAX(seq) + 1, 1) FROM promo_campaigns WHERE game = $1";
inline constexpr std::string_view kInsertCampaign =
    "INSERT INTO promo_campaigns (game, seq, key_digest, date_time, rewards) VALUES ($1, $2, $3, $4, $5)";
inline constexpr std::string_view kCurrentCampaign =
    "SELECT key_digest, date_time, rewards FROM promo_campaigns WHERE game = $1 ORDER BY seq DESC LIMIT 1";

// A report in one statement: written when its code exists and this player has not reported
// it yet. Nothing written means a repeat or an unknown code, which kCodeExists tells apart.
inline constexpr std::string_view kRecordRedemption =
    "INSERT INTO promo_redemptions (game, player, code_id, time)"
    " SELECT CAST($1 AS TEXT), CAST($2 AS TEXT), CAST($3 AS INTEGER), CAST($4 AS TEXT)"
    " WHERE EXISTS (SELECT 1 FROM promo_codes WHERE game = CAST($1 AS TEXT) AND id = CAST($3 AS INTEGER))"
    " ON CONFLICT (game, player, code_id) DO NOTHING";
inline constexpr std::string_view kRedemptionsOfGame =
    "SELECT player, code_id, time FROM promo_redemptions WHERE game = $1 ORDER BY time, player, code_id";
inline constexpr std::string_view kRedemptionsOfPlayer =
    "SELECT player, code_id, time FROM promo_redemptions WHERE game = $1 AND player = $2 ORDER BY time, code_id";
inline constexpr std::string_view kNewestRedemptionsOfGame =
    "SELECT player, code_id, time FROM promo_redemptions WHERE game = $1"
    " ORDER BY time DESC, player DESC, code_id DESC LIMIT $2";
inline constexpr std::string_view kNewestRedemptionsOfPlayer =
    "SELECT player, code_id, time FROM promo_redemptions WHERE game = $1 AND player = $2"
    " ORDER BY time DESC, code_id DESC LIMIT $3";

}  // namespace promo::sql

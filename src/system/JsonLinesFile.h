#pragma once
// An append-only file of JSON lines in the player's data folder (the simulated analytics sinks).
// Each line is written with one call, so a crash leaves whole lines behind. The file is kept 0600
// and never written through a symbolic link. A write that fails is logged once (until a later
// write succeeds again) and never stops the game.

#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class JsonLinesFile {
 public:
  // An empty `path` writes nothing: for runs that have no data folder.
  explicit JsonLinesFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~JsonLinesFile();
  JsonLinesFile(const JsonLinesFile&) = delete;
  JsonLinesFile& operator=(const JsonLinesFile&) = delete;

  // Appends {"time": <UTC time>, ...fields}. False when nothing was written.
  bool Append(const nlohmann::ordered_json& fields);

  const std::filesystem::path& path() const { return path_; }

 private:
  void Failed(const std::string& reason);

  std::filesystem::path path_;
  int fd_ = -1;  // opened at the first line and kept: a level sends a dozen events
  bool failureLogged_ = false;
};

}  // namespace engine

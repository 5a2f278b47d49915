#pragma once
// Walks one value of a designer JSON file while remembering where it is, so every complaint
// names the file and the field ("boards/Straight.json: children[2].collider.radius: ...").
// Objects are read strictly: a field the reader does not know is an error, as a misspelt field
// would otherwise be silently ignored and the designer left wondering.

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/AssetError.h"
#include "engine/Math.h"

namespace content {

class AssetReader {
 public:
  AssetReader(const nlohmann::ordered_json& json, std::string file, std::string path = {});

  // Reads and parses a whole file; throws AssetError naming it when it is missing or not JSON.
  static nlohmann::ordered_json ReadFile(const std::filesystem::path& file, const std::string& displayName);

  const nlohmann::ordered_json& json() const { return *json_; }
  const std::string& file() const { return file_; }
  const std::string& path() const { return path_; }
  // "<file>: <path>: " (the path left out at the top of the file).
  std::string Where() const;
  [[noreturn]] void Fail(std::string_view message) const;

  // --- objects ---
  // Fails unless this is an object whose every field is one of `known`.
  void ExpectObject(std::initializer_list<std::string_view> known) const;
  bool Has(std::string_view key) const;
  AssetReader Field(std::string_view key) const;  // required
  std::optional<AssetReader> OptionalField(std::string_view key) const;
  // Field names in file order.
  std::vector<std::string> Keys() const;

  // --- arrays ---
  std::vector<AssetReader> Elements() const;  // fails unless an array

  // --- values ---
  float Float() const;  // any finite number
  int Int() const;
  bool Bool() const;
  std::string String() const;  // non-empty
  engine::Vector3 Vector3() const;  // [x, y, z]
  engine::Color Colour() const;     // "#RRGGBB" or "#RRGGBBAA"

  // Optional fields with the value used when they are absent.
  float Float(std::string_view key, float fallback) const;
  int Int(std::string_view key, int fallback) const;
  bool Bool(std::string_view key, bool fallback) const;
  std::string String(std::string_view key, std::string fallback) const;
  engine::Vector3 Vector3(std::string_view key, engine::Vector3 fallback) const;

 private:
  const nlohmann::ordered_json* json_;
  std::string file_;
  std::string path_;
};

}  // namespace content

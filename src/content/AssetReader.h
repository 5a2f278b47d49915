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

// The span a designed number must lie in. `aboveMin`: the minimum itself is refused too (a
// size or a duration of 0 is no size or duration).
struct Range {
  float min, max;
  bool aboveMin = false;
  bool Contains(float v) const { return (aboveMin ? v > min : v >= min) && v <= max; }
  std::string Describe() const;  // "must be from 0 to 1000", "must be above 0 and at most 1000"
};

// What the game can live with. A board is 18 units long and a level holds at most five, so no
// designed value comes near these; they keep a slip of the keyboard (1e29, a duration of 1e-30)
// from reaching the physics, the tweens or a loop that would never end.
namespace limits {
// Any coordinate of a position, a centre or an offset, and how far any object of a template may
// stand from the template's origin, parents' offsets and scales included (world units).
inline constexpr float kWorldExtent = 10000;
inline constexpr Range kCoordinate{-kWorldExtent, kWorldExtent};
// A scale on any axis, alone and multiplied down the tree.
inline constexpr float kMaxScale = 1000;
inline constexpr Range kScale{-kMaxScale, kMaxScale};
// A collider's side, radius or height, alone and once scaled (world units).
inline constexpr float kMaxSize = 1000;
inline constexpr Range kSize{0, kMaxSize, true};
// Euler angles and angles on a circle (degrees).
inline constexpr Range kAngle{-360, 360};
// One leg, turn or cycle of a motion, a win image's scale-up (seconds).
inline constexpr Range kDuration{0.01f, 3600};
// Spin and sway rates (degrees or units per second).
inline constexpr Range kSpeed{-36000, 36000};
// A factor a motion multiplies a scale by.
inline constexpr Range kScaleFactor{0, 100};
}  // namespace limits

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
  float Float(Range range) const;
  int Int() const;
  int Int(int min, int max) const;
  bool Bool() const;
  std::string String() const;       // non-empty
  engine::Vector3 Vector3() const;  // [x, y, z]
  engine::Vector3 Vector3(Range each) const;
  engine::Color Colour() const;  // "#RRGGBB" or "#RRGGBBAA"

  // Optional fields with the value used when they are absent.
  float Float(std::string_view key, float fallback) const;
  float Float(std::string_view key, float fallback, Range range) const;
  int Int(std::string_view key, int fallback) const;
  int Int(std::string_view key, int fallback, int min, int max) const;
  bool Bool(std::string_view key, bool fallback) const;
  std::string String(std::string_view key, std::string fallback) const;
  engine::Vector3 Vector3(std::string_view key, engine::Vector3 fallback) const;
  engine::Vector3 Vector3(std::string_view key, engine::Vector3 fallback, Range each) const;

 private:
  const nlohmann::ordered_json* json_;
  std::string file_;
  std::string path_;
};

}  // namespace content

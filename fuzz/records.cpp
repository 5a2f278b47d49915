// The stored and packaged records (profile lists, the catalog, level and opponent data): any
// text is read or refused with std::invalid_argument, and a record that reads is written as text
// that reads back to the same record.

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "core/MetaData.h"
#include "core/VandrelCore.h"
#include "system/Resources.h"

namespace {

template <class Record>
void Stored(std::string_view text) {
  try {
    const Record record = VandrelCore::FromJsonText<Record>(text);
    const std::string written = VandrelCore::ToJsonText(record);
    fuzz::Check(VandrelCore::FromJsonText<Record>(written) == record, "a stored record reads back the same");
  } catch (const std::invalid_argument&) {
  }
}

// Level and opponent data come from asset files through the same JSON reader.
template <class Record>
void Asset(std::string_view text) {
  Record record;
  try {
    const nlohmann::ordered_json json = engine::Resources::ParseJson(text, "asset.json");
    record = json.get<Record>();
  } catch (const std::runtime_error&) {
    return;
  } catch (const std::invalid_argument&) {
    return;
  }
  const nlohmann::ordered_json written = record;
  fuzz::Check(written.get<Record>() == record, "an asset record reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  Stored<VandrelCore::Blueprint>(text);
  Stored<VandrelCore::Upgrade>(text);
  Stored<VandrelCore::VirtualItem>(text);
  Stored<VandrelCore::PlayerItem>(text);
  Stored<VandrelCore::ItemPlayerList>(text);
  Stored<VandrelCore::ItemBlueprintList>(text);
  Stored<VandrelCore::VandrelIAPManagerRun>(text);
  Asset<MetaData::SpecialClasses::AiData>(text);
  Asset<MetaData::SpecialClasses::LevelData>(text);
  return 0;
}

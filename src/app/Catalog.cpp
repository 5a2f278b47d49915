/*
 * Searches the loaded catalog item by item; without a catalog both lookups throw through Items(),
 * so null means only that nothing matched, and a hit points into the catalog's own vector, not a
 * copy.
 */
#include "app/Catalog.h"

#include <stdexcept>

#include "app/InitializeDataScript.h"

namespace Catalog {

const std::vector<VandrelCore::VirtualItem>& Items() {
  const InitializeDataScript* data = InitializeDataScript::instance;
  if (!data || !data->IAP) throw std::runtime_error("no catalog loaded");
  return data->IAP->VI;
}

const VandrelCore::VirtualItem* FindById(std::string_view itemId) {
  for (const auto& item : Items())
    if (item.ItemID == itemId) return &item;
  return nullptr;
}

const VandrelCore::VirtualItem* FindByType(MetaData::TypeItem type) {
  for (const auto& item : Items())
    if (item.Type == type) return &item;
  return nullptr;
}

}  // namespace Catalog

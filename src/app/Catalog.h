#pragma once
// Lookups in the catalog read at start-up (first entry in catalog order wins).

#include <string_view>

#include "core/MetaData.h"
#include "core/VandrelCore.h"

namespace Catalog {

// The catalog's items; throws when no catalog was read (it failed its check, or start-up has
// not read it yet), as nothing that needs an item can go on then.
const std::vector<VandrelCore::VirtualItem>& Items();
const VandrelCore::VirtualItem* FindById(std::string_view itemId);
const VandrelCore::VirtualItem* FindByType(MetaData::TypeItem type);

}  // namespace Catalog

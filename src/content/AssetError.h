#pragma once
// A designer asset that cannot be used. The message always starts with the file and, when the
// fault is inside it, the path to the field: "<file>: <path.to.field>: what is wrong".

#include <stdexcept>
#include <string>

namespace content {

class AssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace content

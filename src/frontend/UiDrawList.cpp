#include "frontend/UiDrawList.h"

#include <cstring>
#include <utility>

namespace frontend {

bool UiDrawList::List::operator==(const List& other) const {
  if (!valid || !other.valid || width != other.width || height != other.height ||
      textureChanges != other.textureChanges || batches.size() != other.batches.size() ||
      floats.size() != other.floats.size())
    return false;
  for (std::size_t i = 0; i < batches.size(); ++i)
    if (batches[i].texture != other.batches[i].texture || batches[i].blend != other.batches[i].blend ||
        batches[i].end != other.batches[i].end)
      return false;
  // Bit for bit: the same bits make the same pixels, and a NaN is never taken for itself.
  return floats.empty() || std::memcmp(floats.data(), other.floats.data(), floats.size() * sizeof(float)) == 0;
}

void UiDrawList::Begin(int width, int height) {
  // The last frame's list becomes the one to compare with; its storage is reused for this one.
  std::swap(now_, last_);
  now_.valid = true;
  now_.width = width;
  now_.height = height;
  now_.batches.clear();
  now_.floats.clear();
}

void UiDrawList::Add(unsigned texture, bool blend, const std::vector<float>& floats) {
  now_.floats.insert(now_.floats.end(), floats.begin(), floats.end());
  now_.batches.push_back({texture, blend, now_.floats.size()});
}

UiDrawList::Show UiDrawList::End(std::uint64_t textureChanges) {
  now_.textureChanges = textureChanges;
  if (!(now_ == last_)) {
    kept_ = false;
    return Show::Live;
  }
  if (kept_) return Show::KeptPicture;
  kept_ = true;
  return Show::LiveAndKeep;
}

void UiDrawList::Forget() {
  now_.valid = false;
  kept_ = false;
}

}  // namespace frontend

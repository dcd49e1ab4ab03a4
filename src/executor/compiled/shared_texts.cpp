// The table of texts shared between values.
#include "executor/compiled/shared_texts.h"

#include <string>

#include "base/text_hash.h"

namespace tarn {

void SharedTexts::grow() {
  const std::size_t old_count = place_count_;
  std::unique_ptr<Value[]> old = std::move(places_);
  place_count_ = old_count == 0 ? kFirstPlaces : old_count * 4;
  places_ = std::make_unique<Value[]>(place_count_);
  misses_ = 0;
  // The texts move to their new places, the latest of each pair last so that it stays first.
  for (std::size_t i = old_count; i-- > 0;) {
    const std::string* held = old[i].as_string();
    if (held == nullptr) continue;
    Value* pair = &places_[text_hash(held->data(), held->size()) & (place_count_ - 2)];
    pair[1] = std::move(pair[0]);
    pair[0] = std::move(old[i]);
  }
}

Value SharedTexts::text(std::string_view text) {
  if (text.size() > kMaxSharedBytes) return Value::string(std::string(text));
  if (misses_ >= place_count_ && place_count_ < kMostPlaces) grow();
  Value* pair = &places_[text_hash(text.data(), text.size()) & (place_count_ - 2)];
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string* held = pair[i].as_string();
    if (held != nullptr && *held == text) return pair[i];
  }
  ++misses_;
  pair[1] = std::move(pair[0]);
  pair[0] = Value::string(std::string(text));
  return pair[0];
}

}  // namespace tarn

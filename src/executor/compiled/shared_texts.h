// Texts read out of the store, shared between the values made of them: rows that read equal
// texts (a name, a category) hold one payload, not one heap block each, and a later sort or
// conversion finds them equal by address.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "result/value.h"

namespace tarn {

// A table of pairs of places by the text's hash, the pair's latest text first: a text that
// misses is made and takes the first place, the one there moving to the second, so distinct
// texts cost about what they did without it. It starts small, so a form that reads a few texts
// pays little, and grows while misses outnumber its places, up to a bound.
class SharedTexts {
 public:
  // A String equal to `text`, sharing the payload of an equal text read before where it can.
  Value text(std::string_view text);

 private:
  static constexpr std::size_t kFirstPlaces = 64;
  static constexpr std::size_t kMostPlaces = 4096;
  // Past this a text is made anew: comparing it costs as much as copying it.
  static constexpr std::size_t kMaxSharedBytes = 256;

  // Makes the places four times as many (the first ones at the first text), keeping the texts.
  void grow();

  std::unique_ptr<Value[]> places_;
  std::size_t place_count_ = 0;  // a power of two once places_ is made
  std::size_t misses_ = 0;       // since places_ was last made
};

}  // namespace tarn

// Storing, replacing and reading the property blocks kept by slot.
#include "graph/property_cells.h"

#include <utility>

namespace tarn {

namespace {

// A cell's entries are an inline block's entries: the same bytes, the length in the last.
PropertyBlock inline_block(const unsigned char* bytes, std::size_t length) {
  std::array<unsigned char, 16> inline_form{};
  std::memcpy(inline_form.data(), bytes, length);
  inline_form[PropertyBlock::kInlineBytes] = static_cast<unsigned char>(length);
  return PropertyBlock::from_self_contained(inline_form);
}

}  // namespace

void PropertyCells::reserve(Slot slot, const PropertyBlock& block) {
  if (block.empty()) return;
  const std::size_t chunk = slot >> kChunkBits;
  if (chunk >= chunks_.size()) chunks_.resize(chunk + 1);  // may throw; null chunks are empty
  if (!chunks_[chunk]) chunks_[chunk] = std::make_unique<Cell[]>(kChunkSize);  // zeroed: empty
  if (!fits(block) && chunks_[chunk][slot & (kChunkSize - 1)].bytes[kTagByte] != kInTable) {
    table_.reserve();
  }
}

void PropertyCells::put(Slot slot, PropertyBlock block) noexcept {
  Cell* cell = find_cell(slot);
  if (cell == nullptr) return;  // no chunk: the slot held nothing and `block` is empty
  const bool in_table = cell->bytes[kTagByte] == kInTable;
  if (!block.empty() && !fits(block)) {
    if (in_table) {
      table_.get(cell->handle()) = std::move(block);
      return;
    }
    const PropertyHandle handle = table_.store(std::move(block));
    std::memcpy(cell->bytes, &handle, sizeof handle);
    cell->bytes[kTagByte] = kInTable;
    return;
  }
  if (in_table) table_.release(cell->handle());
  const std::span<const unsigned char> entries = block.bytes();
  std::memset(cell->bytes, 0, sizeof cell->bytes);
  std::memcpy(cell->bytes, entries.data(), entries.size());
  cell->bytes[kTagByte] = static_cast<unsigned char>(entries.size());
}

bool PropertyCells::overwrite_in_place(Slot slot, PropertyKey key, const Value& value) {
  Cell* cell = find_cell(slot);
  if (cell == nullptr) return false;
  const unsigned char tag = cell->bytes[kTagByte];
  if (tag == kInTable) return table_.get(cell->handle()).overwrite_in_place(key, value);
  if (tag == 0) return false;
  // Overwritten in a copy and copied back: an in-place overwrite keeps the length.
  PropertyBlock copy = inline_block(cell->bytes, tag);
  if (!copy.overwrite_in_place(key, value)) return false;
  std::memcpy(cell->bytes, copy.bytes().data(), tag);
  return true;
}

}  // namespace tarn

// Identifiers of the store: ids are what callers hold, slots are where records live.
#pragma once

#include <cstdint>

namespace tarn {

// Handed out from 1 upward and never reused, so 0 never names a node or relationship.
using NodeId = std::uint64_t;
using RelationshipId = std::uint64_t;

// Position of a record in the store's slot arrays. Slots are reused; ids are not.
using Slot = std::uint32_t;

// The all-ones slot marks "no slot": the end of a list or an empty free list. Valid slots run
// from 0 to kNoSlot - 1, so each kind holds at most kNoSlot slots.
inline constexpr Slot kNoSlot = 0xFFFFFFFFu;
inline constexpr std::uint64_t kMaxSlots = kNoSlot;

// Interned label and relationship-type names. A code is never reused for another name.
using LabelCode = std::uint32_t;
using TypeCode = std::uint32_t;

}  // namespace tarn

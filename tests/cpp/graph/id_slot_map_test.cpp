// Ids to slots: runs placed in step stay one offset, and every live id gives its slot (the
// caller's check against the record aside) through deletions, reused slots and ids placed out
// of step, across run boundaries.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graph/id_slot_map.h"

namespace tarn {
namespace {

TEST(IdSlotMap, RunsInStepNeedNoListAndBrokenRunsListEveryId) {
  struct Case {
    const char* name;
    std::uint64_t ids;
    Slot (*slot_of)(std::uint64_t id);  // where id goes
    std::size_t listed_runs;
  };
  const Case cases[] = {
      {"a bulk load from slot 0", 5000, [](std::uint64_t id) { return Slot(id - 1); }, 0},
      {"a bulk load after other slots", 3000, [](std::uint64_t id) { return Slot(id + 77); }, 0},
      // Each run of 1024 ids shifts by one, so only the run where it happens breaks.
      {"one step out of line per run", 4096,
       [](std::uint64_t id) { return Slot(id + (id % 1024 == 500 ? 100000 : id / 1024)); }, 4},
      {"slots falling as ids rise", 2100, [](std::uint64_t id) { return Slot(9000 - id); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdSlotMap map;
    for (std::uint64_t id = 1; id <= c.ids; ++id) {
      ASSERT_EQ(map.end(), id);
      map.reserve(c.slot_of(id));
      map.place(c.slot_of(id));
    }
    for (std::uint64_t id = 1; id <= c.ids; ++id) ASSERT_EQ(map.candidate(id), c.slot_of(id));
    EXPECT_EQ(map.candidate(0), kNoSlot);
    EXPECT_EQ(map.candidate(c.ids + 1), kNoSlot);
    EXPECT_EQ(map.listed_runs(), c.listed_runs);
  }
}

TEST(IdSlotMap, AgreesWithAPlainArrayUnderChurn) {
  // The store's pattern: freed slots reused most recently freed first, else a new slot; the
  // map's candidates confirmed against what each slot holds.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937_64 random(seed);
    IdSlotMap map;
    std::vector<Slot> reference{kNoSlot};  // by id
    std::vector<std::uint64_t> held;       // by slot: the live id, 0 when free
    std::vector<Slot> free_slots;
    std::vector<std::uint64_t> live;
    for (int step = 0; step < 6000; ++step) {
      if (live.empty() || random() % 3 != 0) {
        Slot slot;
        if (!free_slots.empty() && random() % 4 != 0) {
          slot = free_slots.back();
          free_slots.pop_back();
        } else {
          slot = static_cast<Slot>(held.size());
          held.push_back(0);
        }
        const std::uint64_t id = map.end();
        map.reserve(slot);
        map.place(slot);
        reference.push_back(slot);
        held[slot] = id;
        live.push_back(id);
      } else {
        const std::size_t pick = random() % live.size();
        const std::uint64_t id = live[pick];
        live[pick] = live.back();
        live.pop_back();
        map.erase(id);
        held[reference[id]] = 0;
        free_slots.push_back(reference[id]);
        reference[id] = kNoSlot;
      }
    }
    for (std::uint64_t id = 1; id < map.end(); ++id) {
      const Slot slot = map.candidate(id);
      const bool confirmed = slot < held.size() && held[slot] == id;
      ASSERT_EQ(confirmed ? slot : kNoSlot, reference[id]) << "id " << id;
    }
  }
}

}  // namespace
}  // namespace tarn

// Keys of a stored node found by the node's id directly sit beside keys found by their hash in one
// table: ids past the direct range, a table first probed after many groups filed by id, and a
// table reserved before any group, all find each group again and make none twice.
#include "executor/project/group_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tarn {
namespace {

struct Case {
  const char* name;
  std::vector<std::uint64_t> ids;  // the nodes, in the order their keys come
  std::size_t reserved;
};

TEST(GroupTable, KeysOfOneNodeFindTheirGroupsWhereverTheyAreFiled) {
  const std::uint64_t far = std::uint64_t{1} << 40;
  std::vector<std::uint64_t> many;
  for (std::uint64_t id = 0; id < 1000; ++id) many.push_back(id * 7 % 1000);
  std::vector<std::uint64_t> mixed = many;
  for (std::uint64_t i = 0; i < 50; ++i) mixed.push_back(far + i);
  mixed.push_back(3);
  mixed.push_back(far + 2);
  const Case cases[] = {
      {"filed by id", many, 0},
      {"past the direct range after many by id", mixed, 0},
      {"reserved first", mixed, 4096},
      {"past the direct range alone", {far, far + 1, far}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GroupTable table(2);
    if (c.reserved != 0) table.reserve(c.reserved);
    std::vector<std::uint64_t> first_ids;
    for (int round = 0; round < 2; ++round) {
      for (std::uint64_t id : c.ids) {
        const KeyPart parts[] = {KeyPart::of_record(KeyPart::Kind::Node, id),
                                 KeyPart::of_integer(static_cast<std::int64_t>(id % 10))};
        bool made = false;
        const std::uint32_t group = table.find_or_add_of_node(id, parts, made, [&](std::size_t i) {
          return i == 0 ? Value::integer(static_cast<std::int64_t>(id))
                        : Value::integer(static_cast<std::int64_t>(id % 10));
        });
        auto seen = std::find(first_ids.begin(), first_ids.end(), id);
        if (seen == first_ids.end()) {
          ASSERT_TRUE(made);
          ASSERT_EQ(group, first_ids.size());
          first_ids.push_back(id);
        } else {
          ASSERT_FALSE(made);
          ASSERT_EQ(group, static_cast<std::uint32_t>(seen - first_ids.begin()));
        }
      }
    }
    EXPECT_EQ(table.size(), first_ids.size());
    for (std::size_t g = 0; g < first_ids.size(); ++g) {
      EXPECT_EQ(*table.key(g)[0].as_integer(), static_cast<std::int64_t>(first_ids[g]));
    }
  }
}

// A node's key with a text beside it: groups filed by id and groups found by hash keep their
// texts in step, so a text part probed after many groups filed by id meets its own group's text.
TEST(GroupTable, TextsOfKeysFiledByIdStayWithTheirGroups) {
  const std::uint64_t far = std::uint64_t{1} << 40;
  std::vector<std::uint64_t> ids;
  for (std::uint64_t id = 0; id < 300; ++id) ids.push_back(id);
  for (std::uint64_t i = 0; i < 300; ++i) ids.push_back(far + i);
  GroupTable table(2);
  std::vector<std::string> texts;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t n = 0; n < ids.size(); ++n) {
      const std::string text = "text of " + std::to_string(n % 400);
      const KeyPart parts[] = {KeyPart::of_record(KeyPart::Kind::Node, ids[n]),
                               KeyPart::of_text(text)};
      bool made = false;
      const std::uint32_t group =
          table.find_or_add_of_node(ids[n], parts, made, [&](std::size_t i) {
            return i == 0 ? Value::integer(static_cast<std::int64_t>(ids[n])) : Value::string(text);
          });
      ASSERT_EQ(made, round == 0) << n;
      ASSERT_EQ(group, n) << n;
    }
  }
  EXPECT_EQ(table.size(), ids.size());
  for (std::size_t g = 0; g < ids.size(); ++g) {
    EXPECT_EQ(*table.key(g)[1].as_string(), "text of " + std::to_string(g % 400));
  }
}

// A table keeps each key value's text and stored record only from the first key that has one:
// keys of every kind, in every order of first arrival, are each found again by any form of the
// same value and never by another kind's, and the keys stay whole once the table keeps only them.
TEST(GroupTable, KeysOfEachKindAreFoundAgainWhicheverKindCameFirst) {
  // One key value of each kind, with the part each is looked up by, and a second part form of
  // the same value where there is one.
  struct Kind {
    const char* name;
    Value value;
    std::vector<KeyPart> parts;
  };
  const Value text = Value::string("ten");
  const Value ten = Value::integer(10);
  NodeValue stored;
  stored.id = 10;
  const Value node = Value::node(stored);
  const Value list = Value::list({Value::integer(10)});
  const Kind kinds[] = {
      {"integer", ten, {KeyPart::of_integer(10), KeyPart::of(ten)}},
      {"text", text, {KeyPart::of_text("ten"), KeyPart::of(text)}},
      {"stored node", node, {KeyPart::of_record(KeyPart::Kind::Node, 10)}},
      {"list", list, {KeyPart::of(list)}},
  };
  const std::vector<std::vector<std::size_t>> orders = {
      {0, 1, 2, 3}, {3, 2, 1, 0}, {2, 0, 3, 1}, {1, 3, 0, 2}};
  for (const std::vector<std::size_t>& order : orders) {
    for (std::size_t reserved : {std::size_t{0}, std::size_t{64}}) {
      SCOPED_TRACE(std::string(kinds[order.front()].name) + " first, reserved " +
                   std::to_string(reserved));
      GroupTable table(2);
      if (reserved != 0) table.reserve(reserved);
      // Two parts per key: the kind's value, and a number telling groups of one kind apart.
      auto find = [&](const KeyPart& part, std::int64_t n, const Value& value, bool& made) {
        const KeyPart parts[] = {part, KeyPart::of_integer(n)};
        return table.find_or_add(parts, made,
                                 [&](std::size_t i) { return i == 0 ? value : Value::integer(n); });
      };
      std::vector<std::pair<std::size_t, std::int64_t>> made_keys;  // (kind, n) per group
      for (std::int64_t n = 0; n < 40; ++n) {
        for (std::size_t k : order) {
          bool made = false;
          const std::uint32_t group = find(kinds[k].parts.front(), n, kinds[k].value, made);
          ASSERT_TRUE(made) << kinds[k].name << " " << n;
          ASSERT_EQ(group, made_keys.size());
          made_keys.emplace_back(k, n);
        }
      }
      for (std::size_t g = 0; g < made_keys.size(); ++g) {
        const auto [k, n] = made_keys[g];
        for (const KeyPart& part : kinds[k].parts) {
          bool made = true;
          ASSERT_EQ(find(part, n, kinds[k].value, made), g) << kinds[k].name << " " << n;
          ASSERT_FALSE(made);
        }
      }
      EXPECT_EQ(table.size(), made_keys.size());
      table.keep_keys_only();
      ASSERT_EQ(table.keys().size(), 2 * made_keys.size());
      for (std::size_t g = 0; g < made_keys.size(); ++g) {
        const auto [k, n] = made_keys[g];
        EXPECT_TRUE(value_identity_equal(table.key(g)[0], kinds[k].value)) << g;
        EXPECT_EQ(*table.key(g)[1].as_integer(), n) << g;
      }
    }
  }
}

// Keys of one Integer: far ones are probed, near ones filed directly, and the direct range
// widens as the groups grow, taking in integers probed before. Each key keeps its one group.
TEST(GroupTable, IntegerKeysKeepTheirGroupsAsTheDirectRangeWidens) {
  std::vector<std::int64_t> keys;
  for (std::int64_t k = 0; k < 3000; ++k) keys.push_back(50000 - 7 * k);  // probed at first
  for (std::int64_t k = 0; k < 40000; ++k) keys.push_back(k);             // dense: widens past them
  keys.push_back(-5);
  keys.push_back(std::int64_t{1} << 40);
  for (std::size_t reserved : {std::size_t{0}, std::size_t{100}}) {
    SCOPED_TRACE(reserved);
    GroupTable table(1);
    if (reserved != 0) table.reserve(reserved);
    std::vector<std::int64_t> first_of_group;
    std::vector<std::uint32_t> group_of_key;
    for (std::int64_t key : keys) {
      bool made = false;
      const std::uint32_t group = table.find_or_add_integer(key, made);
      ASSERT_EQ(made, group == first_of_group.size()) << key;
      if (made) first_of_group.push_back(key);
      ASSERT_EQ(first_of_group[group], key);
      group_of_key.push_back(group);
    }
    for (std::size_t i = keys.size(); i-- > 0;) {
      bool made = true;
      ASSERT_EQ(table.find_or_add_integer(keys[i], made), group_of_key[i]) << keys[i];
      ASSERT_FALSE(made);
    }
    EXPECT_EQ(table.size(), first_of_group.size());
    for (std::size_t g = 0; g < first_of_group.size(); ++g) {
      EXPECT_EQ(*table.key(g)[0].as_integer(), first_of_group[g]);
    }
  }
}

}  // namespace
}  // namespace tarn

// The rule table's names, looked up by enumerator.
#include "executor/plan/plan_rule.h"

namespace tarn {
namespace {

constexpr bool table_in_enumerator_order() {
  for (std::size_t i = 0; i < kPlanRuleCount; ++i) {
    if (static_cast<std::size_t>(kPlanRules[i].rule) != i) return false;
  }
  return true;
}
static_assert(table_in_enumerator_order(), "kPlanRules must list the rules in enumerator order");

}  // namespace

std::string_view plan_rule_name(PlanRule rule) {
  return kPlanRules[static_cast<std::size_t>(rule)].name;
}

}  // namespace tarn

// The temporal family's table: constructors, the current-instant variants and the epoch
// constructors. Every body checks its own arguments (their messages are worded one by one).
#include "executor/functions/families.h"
#include "executor/functions/function_messages.h"
#include "executor/functions/registry.h"
#include "executor/functions/temporal_functions.h"

namespace tarn {
namespace {

using TemporalBody = Result<Value> (*)(std::span<Value> arguments);

template <TemporalBody kBody>
Result<Value> checked_by_body(std::span<Value> arguments, const FunctionEntry& /*self*/) {
  return kBody(arguments);
}

// The current-instant variants: the base constructor with no argument. One null argument
// gives null; anything else is refused with the variant's own registry key.
template <TemporalBody kBase>
Result<Value> current_instant(std::span<Value> arguments, const FunctionEntry& self) {
  if (arguments.empty()) return kBase(arguments);
  if (arguments.size() == 1 && arguments[0].is_null()) return Value();
  return std::unexpected(takes_no_arguments(self.name));
}

template <TemporalBody kBody>
constexpr FunctionEntry row(std::string_view name) {
  return {name, name, any_count(), NullArguments::ReachBody, checked_by_body<kBody>};
}

template <TemporalBody kBase>
constexpr FunctionEntry now_row(std::string_view name) {
  return {name, name, any_count(), NullArguments::ReachBody, current_instant<kBase>};
}

constexpr FunctionEntry kTemporalFunctions[] = {
    row<fn_date>("date"),
    row<fn_time>("time"),
    row<fn_localtime>("localtime"),
    row<fn_datetime>("datetime"),
    row<fn_localdatetime>("localdatetime"),
    row<fn_duration>("duration"),
    row<fn_between>("between"),
    row<fn_datetime_fromepoch>("datetime.fromepoch"),
    row<fn_datetime_fromepochmillis>("datetime.fromepochmillis"),
    now_row<fn_date>("date.transaction"),
    now_row<fn_date>("date.statement"),
    now_row<fn_date>("date.realtime"),
    now_row<fn_time>("time.transaction"),
    now_row<fn_time>("time.statement"),
    now_row<fn_time>("time.realtime"),
    now_row<fn_localtime>("localtime.transaction"),
    now_row<fn_localtime>("localtime.statement"),
    now_row<fn_localtime>("localtime.realtime"),
    now_row<fn_datetime>("datetime.transaction"),
    now_row<fn_datetime>("datetime.statement"),
    now_row<fn_datetime>("datetime.realtime"),
    now_row<fn_localdatetime>("localdatetime.transaction"),
    now_row<fn_localdatetime>("localdatetime.statement"),
    now_row<fn_localdatetime>("localdatetime.realtime"),
};

}  // namespace

void register_temporal_functions(FunctionRegistry& registry) {
  registry.add_family(kTemporalFunctions);
}

}  // namespace tarn

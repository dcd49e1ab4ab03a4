// The temporal family's table: constructors, the current-instant variants and the epoch
// constructors.
#include "executor/functions/families.h"
#include "executor/functions/function_messages.h"
#include "executor/functions/registry.h"
#include "executor/functions/temporal_functions.h"

namespace tarn {
namespace {

// The fifteen current-instant variants: the base constructor with no argument. One null
// argument gives null; anything else is refused with the variant's own registry key.
template <const char* kKey, BuiltinFunction kBase>
Result<Value> current_instant(std::span<Value> arguments) {
  if (arguments.empty()) return kBase(arguments);
  if (arguments.size() == 1 && arguments[0].is_null()) return Value();
  return std::unexpected(takes_no_arguments(kKey));
}

#define TARN_CURRENT_INSTANT(base, suffix)                  \
  constexpr char k_##base##_##suffix[] = #base "." #suffix; \
  constexpr FunctionEntry entry_##base##_##suffix = {       \
      k_##base##_##suffix, current_instant<k_##base##_##suffix, fn_##base>};
TARN_CURRENT_INSTANT(date, transaction)
TARN_CURRENT_INSTANT(date, statement)
TARN_CURRENT_INSTANT(date, realtime)
TARN_CURRENT_INSTANT(time, transaction)
TARN_CURRENT_INSTANT(time, statement)
TARN_CURRENT_INSTANT(time, realtime)
TARN_CURRENT_INSTANT(localtime, transaction)
TARN_CURRENT_INSTANT(localtime, statement)
TARN_CURRENT_INSTANT(localtime, realtime)
TARN_CURRENT_INSTANT(datetime, transaction)
TARN_CURRENT_INSTANT(datetime, statement)
TARN_CURRENT_INSTANT(datetime, realtime)
TARN_CURRENT_INSTANT(localdatetime, transaction)
TARN_CURRENT_INSTANT(localdatetime, statement)
TARN_CURRENT_INSTANT(localdatetime, realtime)
#undef TARN_CURRENT_INSTANT

constexpr FunctionEntry kTemporalFunctions[] = {
    {"date", fn_date},
    {"time", fn_time},
    {"localtime", fn_localtime},
    {"datetime", fn_datetime},
    {"localdatetime", fn_localdatetime},
    {"duration", fn_duration},
    {"datetime.fromepoch", fn_datetime_fromepoch},
    {"datetime.fromepochmillis", fn_datetime_fromepochmillis},
    entry_date_transaction,
    entry_date_statement,
    entry_date_realtime,
    entry_time_transaction,
    entry_time_statement,
    entry_time_realtime,
    entry_localtime_transaction,
    entry_localtime_statement,
    entry_localtime_realtime,
    entry_datetime_transaction,
    entry_datetime_statement,
    entry_datetime_realtime,
    entry_localdatetime_transaction,
    entry_localdatetime_statement,
    entry_localdatetime_realtime,
};

}  // namespace

void register_temporal_functions(FunctionRegistry& registry) {
  registry.add_family(kTemporalFunctions);
}

}  // namespace tarn

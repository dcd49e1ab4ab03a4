// The bodies of the temporal family, each in the file of its topic; the family's one table
// (temporal_family.cpp) registers them.
#pragma once

#include <span>

#include "result/error.h"
#include "result/value.h"

namespace tarn {

Result<Value> fn_date(std::span<Value> arguments);                // temporal_date.cpp
Result<Value> fn_time(std::span<Value> arguments);                // temporal_time.cpp
Result<Value> fn_localtime(std::span<Value> arguments);           // temporal_time.cpp
Result<Value> fn_datetime(std::span<Value> arguments);            // temporal_datetime.cpp
Result<Value> datetime_from_map(const ValueMap& map);             // temporal_datetime_map.cpp
Result<Value> fn_localdatetime(std::span<Value> arguments);       // temporal_localdatetime.cpp
Result<Value> fn_between(std::span<Value> arguments);             // temporal_between.cpp
Result<Value> fn_duration(std::span<Value> arguments);            // temporal_duration.cpp
Result<Value> fn_datetime_fromepoch(std::span<Value> arguments);  // temporal_epoch.cpp
Result<Value> fn_datetime_fromepochmillis(std::span<Value> arguments);  // temporal_epoch.cpp

}  // namespace tarn

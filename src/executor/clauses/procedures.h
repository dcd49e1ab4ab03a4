// Procedures that CALL invokes, and the registry they live in. The process-wide registry holds
// no procedure, so every CALL fails with "Unknown procedure: <name>"; the rest of the CALL
// machinery is what runs once a procedure is found (tests register their own).
#pragma once

#include <map>
#include <memory>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result/error.h"
#include "result/value.h"

namespace tarn {

struct ProcedureParameter {
  std::string name;
  bool optional = false;  // may be left out when CALL gives no arguments
};

struct ProcedureSignature {
  std::vector<ProcedureParameter> parameters;
};

// One result row of a procedure: column name to value, in the procedure's order.
using ProcedureRow = std::vector<std::pair<std::string, Value>>;

class Procedure {
 public:
  virtual ~Procedure() = default;
  virtual const ProcedureSignature& signature() const = 0;
  [[nodiscard]] virtual Result<std::vector<ProcedureRow>> invoke(
      std::vector<Value> arguments) const = 0;
};

// Procedures by full name (namespace parts and name joined with "."). Lookups take the read
// lock only, so they never wait on each other.
class ProcedureRegistry {
 public:
  ProcedureRegistry() = default;
  explicit ProcedureRegistry(
      std::map<std::string, std::shared_ptr<const Procedure>, std::less<>> procedures)
      : procedures_(std::move(procedures)) {}
  ProcedureRegistry(const ProcedureRegistry&) = delete;
  ProcedureRegistry& operator=(const ProcedureRegistry&) = delete;

  // A new shared reference, or null.
  std::shared_ptr<const Procedure> lookup(std::string_view full_name) const;

 private:
  mutable std::shared_mutex lock_;
  std::map<std::string, std::shared_ptr<const Procedure>, std::less<>> procedures_;
};

// The process-wide registry: created once, on first use, safely against concurrent first
// uses; never written afterwards.
const ProcedureRegistry& process_procedure_registry();

}  // namespace tarn

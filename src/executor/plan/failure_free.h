// Which evaluations cannot fail. A run that skips work the row-by-row run would do (a LIMIT
// that stops the search once it has its rows) may skip only work that could not have raised
// an error, so it asks here first. The answers are cautious: "may fail" for every shape not
// known to be safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarn {

class Frame;
class StatementRuntime;

namespace ast {
struct Expression;
struct PatternChain;
}  // namespace ast

// What a name holds in every row an expression is evaluated over.
enum class BoundKind : std::uint8_t { Node, Relationship, List, Path, Value };

class BoundNames {
 public:
  // `frame` (optional) binds further names, of any kind.
  explicit BoundNames(const Frame* frame) : frame_(frame) {}

  // A name bound in every row; bound again with another kind, it may hold either.
  void bind(const std::string& name, BoundKind kind);
  // The names a chain's rows hold, with what each holds.
  void bind_chain(const ast::PatternChain& chain, const std::optional<std::string>& path_variable);
  // What `name` holds in every row, or none when it may be unbound.
  std::optional<BoundKind> find(const std::string& name) const;

 private:
  const Frame* frame_;
  std::vector<std::pair<std::string, BoundKind>> names_;
};

// Whether evaluating `expression` over any row binding `names` gives a value, never an error.
// When it cannot fail, `read` (optional) receives every variable it reads.
bool cannot_fail(const ast::Expression& expression, const BoundNames& names,
                 const StatementRuntime& runtime, std::vector<std::string>* read = nullptr);

// Whether matching `chain` can meet no error: every property map of its node and relationship
// patterns cannot fail over `frame_names` (a pattern's own variables are not visible there).
bool chain_cannot_fail(const ast::PatternChain& chain, const BoundNames& frame_names,
                       const StatementRuntime& runtime);

}  // namespace tarn

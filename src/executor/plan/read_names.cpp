// The names a plain expression reads, and value sameness for reusing its result.
#include "executor/plan/read_names.h"

#include <algorithm>
#include <cstring>

#include "ast/statement.h"

namespace tarn {

namespace {

// Deeper expressions count as reading more than they name, and as not compiling whole: the
// callers then take the general path, whose depth guards end such input in an orderly error,
// instead of these walks running out of stack first.
constexpr int kMaxWalkDepth = 64;

// Declared ahead because compiles_fully sits above the definition. The unnamed namespaces of one
// translation unit are the same namespace, so this names the function defined further down.
bool compiles_whole(const ast::Expression& expression, int depth);

}  // namespace

// Each value gets a walk of its own, starting at depth 0 with no locals, so a name that the
// surrounding pattern binds is recorded here like any other read. When a value fails, the names
// gathered before it stay in `names`, which is then not a complete list.
bool collect_property_map_reads(const std::optional<ast::Properties>& properties,
                                std::vector<std::string>& names) {
  if (!properties) return true;
  const auto* map = std::get_if<ast::Properties::Map>(&properties->value);
  if (map == nullptr) return true;  // a parameter
  for (const ast::Expression& value : map->entries.values()) {
    if (!collect_read_names(value, names, ReadWalk::WithScopes)) return false;
  }
  return true;
}

// Accepts the same expression kinds as the Plain walk of collect_read_names and counts depth the
// same way, so the two agree on any expression. A kind added to one alone ends that agreement.
bool compiles_fully(const ast::Expression& expression) { return compiles_whole(expression, 0); }

namespace {

// One walk of an expression. The names bound inside it (a comprehension's variable, a
// pattern's variables) are held as locals while the parts that see them are walked.
class NameWalk {
 public:
  // Without a separate `matched` list both references point at `names`, so pattern variables land
  // among the ordinary reads. The walk keeps references only, so the vectors must outlive it.
  NameWalk(ReadWalk walk, std::vector<std::string>& names, std::vector<std::string>* matched)
      : walk_(walk), names_(names), matched_(matched != nullptr ? *matched : names) {}

  // False comes back at the first kind the walk does not admit or at the depth limit. Names pushed
  // before that are not taken back, so the lists are complete only after true.
  bool expression(const ast::Expression& expression, int depth);

 private:
  enum class Local {
    Shadowing,  // a comprehension's own variable: the name outside is not read
    Matched,    // a pattern's variable: read where bound outside, bound afresh where not
  };

  // `name` read as a variable.
  void read(const std::string& name) {
    const Local* local = find_local(name);
    if (local == nullptr) {
      // Duplicates are kept: `n.a + n.b` leaves n.a, n, n.b, n.
      names_.push_back(name);
    } else if (*local == Local::Matched) {
      matched_.push_back(name);
    }
  }
  // `v.key` read: also the column an unaliased projection of it would have made, unless `v` is
  // bound inside (the key is then read from that binding, which `read(v)` accounts for).
  void read_key(const std::string& variable, const std::string& key) {
    // For `n.age` this adds "n.age", and the walk of the object then adds "n" itself, so both the
    // column and the variable are on record.
    if (find_local(variable) == nullptr) names_.push_back(variable + "." + key);
  }
  // A pattern's variable: names what the frame binds under it, if anything; a name bound
  // inside already is that binding.
  void bind_matched(const std::string& name) {
    // Either kind of local ends it here. In `[x IN xs WHERE (x)--()]` the pattern's x is the
    // comprehension's own, so nothing outside is read.
    if (find_local(name) != nullptr) return;
    matched_.push_back(name);
    locals_.emplace_back(name, Local::Matched);
  }
  // Searched from the back so that the innermost binding of a reused name decides. The pointer
  // leads into `locals_` and holds only until that vector changes, so use it before binding
  // anything else.
  const Local* find_local(const std::string& name) const {
    for (auto local = locals_.rbegin(); local != locals_.rend(); ++local) {
      if (local->first == name) return &local->second;
    }
    return nullptr;
  }

  // Walks the parts left to right and stops at the first failure. The depth is passed on as it
  // stands, since expression() does the adding.
  bool all(int depth, const auto&... parts) { return (expression(*parts, depth) && ...); }
  bool each(const std::vector<ast::Expression>& parts, int depth) {
    for (const ast::Expression& part : parts) {
      if (!expression(part, depth)) return false;
    }
    return true;
  }
  // An absent part reads nothing and so counts as walked.
  bool optional(const std::optional<ast::Box<ast::Expression>>& part, int depth) {
    return !part || expression(**part, depth);
  }
  bool scoped(const ast::Expression& expression, int depth);
  // Binds the pattern's variables as locals (kept until the caller drops them) and walks its
  // property maps.
  bool pattern(const ast::Pattern& pattern, int depth);
  bool properties(const std::optional<ast::Properties>& properties, int depth);
  bool subquery(const ast::Query& query, int depth);
  bool projection(const ast::Projection& projection, int depth);

  ReadWalk walk_;
  std::vector<std::string>& names_;
  std::vector<std::string>& matched_;
  std::vector<std::pair<std::string, Local>> locals_;  // innermost last
};

bool NameWalk::expression(const ast::Expression& expression, int depth) {
  using ast::ExpressionKind;
  // The depth is passed by value, so it measures nesting and not size: siblings share a level. The
  // root counts as 1, so 64 nested levels pass and the 65th is refused.
  if (++depth > kMaxWalkDepth) return false;
  switch (expression.kind()) {
    case ExpressionKind::Literal:
    case ExpressionKind::Parameter:
      return true;
    case ExpressionKind::Variable:
      read(expression.as<ast::Variable>()->name);
      return true;
    case ExpressionKind::PropertyAccess: {
      const auto& access = *expression.as<ast::PropertyAccess>();
      // Only a key taken directly from a variable makes a column name. `n.a.b` records "n.a" and
      // "n", with no entry for the outer key b.
      if (const auto* variable = access.object->as<ast::Variable>()) {
        read_key(variable->name, access.key);
      }
      return all(depth, access.object);
    }
    case ExpressionKind::Parenthesized:
      return all(depth, expression.as<ast::Parenthesized>()->inner);
    case ExpressionKind::UnaryOp:
      return all(depth, expression.as<ast::UnaryOp>()->operand);
    case ExpressionKind::NullPredicate:
      return all(depth, expression.as<ast::NullPredicate>()->operand);
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      return all(depth, binary.left, binary.right);
    }
    default:
      break;
  }
  // The kinds above bind no names and call no functions; a Plain walk gives up on everything else.
  if (walk_ == ReadWalk::Plain) return false;
  switch (expression.kind()) {
    case ExpressionKind::CountAll:
      return true;
    case ExpressionKind::LabelCheck:
      return all(depth, expression.as<ast::LabelCheck>()->object);
    case ExpressionKind::StringPredicate: {
      const auto& predicate = *expression.as<ast::StringPredicate>();
      return all(depth, predicate.left, predicate.right);
    }
    case ExpressionKind::InPredicate: {
      const auto& predicate = *expression.as<ast::InPredicate>();
      return all(depth, predicate.element, predicate.list);
    }
    case ExpressionKind::IndexAccess: {
      const auto& access = *expression.as<ast::IndexAccess>();
      return all(depth, access.object, access.index);
    }
    case ExpressionKind::FunctionCall:
      // Only the arguments are walked; the function's own name never enters the list.
      return each(expression.as<ast::FunctionCall>()->arguments, depth);
    case ExpressionKind::List:
      return each(expression.as<ast::ListLiteral>()->items, depth);
    case ExpressionKind::Case: {
      const auto& choice = *expression.as<ast::CaseExpression>();
      // The operand and the default go before the alternatives, so the order of the collected
      // names is not the order of the text.
      if (!optional(choice.operand, depth) || !optional(choice.default_value, depth)) {
        return false;
      }
      for (const ast::CaseAlternative& alternative : choice.alternatives) {
        if (!all(depth, alternative.when, alternative.then)) return false;
      }
      return true;
    }
    default:
      break;
  }
  // Only a walk with scopes goes on to the kinds that may bind names of their own.
  if (walk_ == ReadWalk::WithCalls) return false;
  return scoped(expression, depth);
}

bool NameWalk::scoped(const ast::Expression& expression, int depth) {
  using ast::ExpressionKind;
  const std::size_t outer = locals_.size();
  // Drops the locals a scope bound once its parts are walked.
  auto close = [&](bool walked) {
    // The walk is the argument of close(), so it has finished, with the locals in place, before
    // they are dropped here, whether it succeeded or not. Shrinking to `outer` keeps the locals of
    // enclosing scopes.
    locals_.resize(outer);
    return walked;
  };
  switch (expression.kind()) {
    case ExpressionKind::ListSlice: {
      const auto& slice = *expression.as<ast::ListSlice>();
      return all(depth, slice.object) && optional(slice.start, depth) && optional(slice.end, depth);
    }
    case ExpressionKind::Map:
      for (const ast::Expression& value : expression.as<ast::MapLiteral>()->entries.values()) {
        if (!this->expression(value, depth)) return false;
      }
      return true;
    case ExpressionKind::ListComprehension: {
      const auto& comprehension = *expression.as<ast::ListComprehension>();
      // The list is walked before the variable is bound, because it cannot see it. In `[x IN x | x
      // + 1]` the x after IN is recorded as read from outside, while the x in `x + 1` is not.
      if (!all(depth, comprehension.list)) return false;
      locals_.emplace_back(comprehension.variable, Local::Shadowing);
      return close(optional(comprehension.filter, depth) &&
                   optional(comprehension.projection, depth));
    }
    case ExpressionKind::Quantifier: {
      const auto& quantifier = *expression.as<ast::QuantifierExpression>();
      if (!all(depth, quantifier.list)) return false;
      locals_.emplace_back(quantifier.variable, Local::Shadowing);
      return close(all(depth, quantifier.condition));
    }
    case ExpressionKind::Reduce: {
      const auto& reduce = *expression.as<ast::ReduceExpression>();
      // The initial value and the list see neither local: `reduce(s = s, x IN xs | s + x)` records
      // the outer s and xs, and nothing from the body.
      if (!all(depth, reduce.init, reduce.list)) return false;
      locals_.emplace_back(reduce.accumulator, Local::Shadowing);
      locals_.emplace_back(reduce.variable, Local::Shadowing);
      return close(all(depth, reduce.expression));
    }
    case ExpressionKind::PatternComprehension: {
      const auto& comprehension = *expression.as<ast::PatternComprehension>();
      if (comprehension.variable) bind_matched(*comprehension.variable);
      return close(pattern(comprehension.pattern, depth) && optional(comprehension.filter, depth) &&
                   all(depth, comprehension.projection));
    }
    case ExpressionKind::PatternPredicate:
      return close(pattern(expression.as<ast::PatternPredicate>()->pattern, depth));
    case ExpressionKind::ExistsSubquery:
      // One close() covers the whole body, so the variables of one MATCH stay bound for the
      // clauses after it and go only when the subquery ends.
      return close(subquery(*expression.as<ast::ExistsSubquery>()->query, depth));
    default:
      return false;
  }
}

bool NameWalk::pattern(const ast::Pattern& pattern, int depth) {
  // All variables are bound before any property map is walked, since a map may name a variable
  // that stands later in the pattern. In `(a {k: b.k})-->(b)` the b of the map is thus a matched
  // name, and no "b.k" is recorded.
  for (const std::string& name : ast::collect_pattern_variables(pattern)) bind_matched(name);
  for (const ast::PatternPart& part : pattern.parts) {
    const ast::PatternChain& chain = part.element.innermost_chain();
    if (!properties(chain.start.properties, depth)) return false;
    for (const ast::PatternStep& step : chain.chain) {
      if (!properties(step.relationship.properties, depth) ||
          !properties(step.node.properties, depth)) {
        return false;
      }
    }
  }
  return true;
}

// Unlike collect_property_map_reads, this walks the values inside the current walk, with its
// locals, depth and admitted kinds.
bool NameWalk::properties(const std::optional<ast::Properties>& properties, int depth) {
  if (!properties) return true;
  const auto* map = std::get_if<ast::Properties::Map>(&properties->value);
  if (map == nullptr) return true;  // a parameter
  for (const ast::Expression& value : map->entries.values()) {
    if (!expression(value, depth)) return false;
  }
  return true;
}

// A body of MATCH and OPTIONAL MATCH clauses, then a RETURN or nothing: what it reads from
// outside is what its patterns and conditions do. Any other body may read more than it spells.
bool NameWalk::subquery(const ast::Query& query, int depth) {
  if (query.parts.size() != 1) return false;
  const std::vector<ast::Clause>& clauses = query.parts.front().clauses;
  // A RETURN passes only as the last clause: in a body of two, at i = 1. Clauses are walked in
  // order because each sees what the earlier ones bound.
  for (std::size_t i = 0; i < clauses.size(); ++i) {
    const ast::Clause& clause = clauses[i];
    if (const ast::MatchClause* match = clause.match()) {
      if (!pattern(match->pattern, depth)) return false;
      if (match->where_clause && !expression(*match->where_clause, depth)) return false;
    } else if (clause.kind() != ast::ClauseKind::Return || i + 1 != clauses.size() ||
               !projection(clause.get<ast::ClauseKind::Return>().projection, depth)) {
      return false;
    }
  }
  return true;
}

bool NameWalk::projection(const ast::Projection& projection, int depth) {
  // A star has no item list to walk, but its ORDER BY, SKIP and LIMIT are still walked below.
  if (!projection.items.is_all()) {
    for (const ast::ProjectionItem& item :
         std::get<ast::ProjectionItems::Explicit>(projection.items.value).items) {
      if (!expression(item.expression, depth)) return false;
    }
  }
  if (projection.order_by) {
    // Aliases of the items are not bound as locals, so a sort key that uses one is recorded as a
    // read from outside. That can add a name to the list but not lose one.
    for (const ast::OrderItem& key : *projection.order_by) {
      if (!expression(key.expression, depth)) return false;
    }
  }
  return (!projection.skip || expression(*projection.skip, depth)) &&
         (!projection.limit || expression(*projection.limit, depth));
}

bool compiles_whole(const ast::Expression& expression, int depth) {
  using ast::ExpressionKind;
  if (++depth > kMaxWalkDepth) return false;
  switch (expression.kind()) {
    case ExpressionKind::Literal:
    case ExpressionKind::Parameter:
    case ExpressionKind::Variable:
      return true;
    case ExpressionKind::PropertyAccess:
      return compiles_whole(*expression.as<ast::PropertyAccess>()->object, depth);
    case ExpressionKind::Parenthesized:
      return compiles_whole(*expression.as<ast::Parenthesized>()->inner, depth);
    case ExpressionKind::UnaryOp:
      return compiles_whole(*expression.as<ast::UnaryOp>()->operand, depth);
    case ExpressionKind::NullPredicate:
      return compiles_whole(*expression.as<ast::NullPredicate>()->operand, depth);
    case ExpressionKind::BinaryOp: {
      const auto& binary = *expression.as<ast::BinaryOp>();
      return compiles_whole(*binary.left, depth) && compiles_whole(*binary.right, depth);
    }
    // A kind not listed above counts as not compiling whole, so a new one stays on the general
    // path until it is added here.
    default:
      return false;
  }
}

}  // namespace

// Every call starts with no locals and appends without clearing, so the reads of several
// expressions can be gathered in one vector.
bool collect_read_names(const ast::Expression& expression, std::vector<std::string>& names,
                        ReadWalk walk, std::vector<std::string>* matched) {
  return NameWalk(walk, names, matched).expression(expression, 0);
}

bool same_value(const Value& a, const Value& b) {
  // Kinds are compared first, so the integer 1 and the float 1.0 are not the same value here.
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case ValueKind::Null:
      // Two nulls are the same for reuse, although `null = null` in a query does not yield true.
      return true;
    case ValueKind::Boolean:
      return *a.as_boolean() == *b.as_boolean();
    case ValueKind::Integer:
      return *a.as_integer() == *b.as_integer();
    case ValueKind::Float:
      // Compares bits, not numbers: 0.0 and -0.0 differ, though == calls them equal, and a NaN
      // matches a NaN of the same bits, though == never does.
      return std::memcmp(a.as_float(), b.as_float(), sizeof(double)) == 0;
    case ValueKind::String:
      // The first test spares comparing the characters when both values hold the same string;
      // distinct strings with equal text still count as the same.
      return a.as_string() == b.as_string() || *a.as_string() == *b.as_string();
    case ValueKind::Node:
      return a.as_node() == b.as_node();
    case ValueKind::Relationship:
      return a.as_relationship() == b.as_relationship();
    case ValueKind::List:
      // Unlike strings, lists, maps and paths get no second comparison of what the accessor's
      // result refers to.
      return a.as_list() == b.as_list();
    case ValueKind::Map:
      return a.as_map() == b.as_map();
    case ValueKind::Path:
      return a.as_path() == b.as_path();
    default:
      return false;
  }
}

// `names` holds plain variable names, while `read` may also hold "variable.key" entries. An empty
// list on either side gives false.
bool reads_any(const std::vector<std::string>& read, const std::vector<std::string>& names) {
  return std::ranges::any_of(read, [&](const std::string& name) {
    // Cuts "n.age" to "n" before the search; a name without a dot is compared whole, because find
    // then returns npos and substr takes everything.
    return std::ranges::find(names, name.substr(0, name.find('.'))) != names.end();
  });
}

}  // namespace tarn

// Byte classes: what a choice of single characters does on each ASCII byte.
#include "grammar/engine/byte_classes.h"

#include <optional>

namespace tarn::grammar::engine {
namespace {

// Whether `expr` matches the one-byte ASCII text `byte`, or none when it is not a
// single-character item. The same tests as the matcher's operators make on that byte.
std::optional<bool> single_character_match(const CompiledGrammar& grammar, const Expr& expr,
                                           unsigned char byte) {
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  switch (expr.kind) {
    case ExprKind::Literal:
      if (expr.b != 1) return std::nullopt;
      return static_cast<unsigned char>(grammar.pool[expr.a]) == byte;
    case ExprKind::LiteralNoCase:
      if (expr.b != 1) return std::nullopt;
      return fold(static_cast<unsigned char>(grammar.pool[expr.a])) == fold(byte);
    case ExprKind::CharRange:
      return expr.a <= byte && byte <= expr.b;
    case ExprKind::AnyChar:
      return true;
    default:
      return std::nullopt;
  }
}

}  // namespace

void compute_byte_classes(CompiledGrammar& grammar) {
  grammar.byte_classes.clear();
  for (Expr& expr : grammar.exprs) {
    expr.byte_class = CompiledGrammar::kNoByteClass;
    // Each alternative tried costs one step; the counts must fit the table's bytes.
    if (expr.kind != ExprKind::Choice || expr.b == 0 || expr.b > 255) continue;
    ByteClass table;
    table.steps_at_end = expr.b;
    bool single_characters = true;
    for (unsigned byte = 0; byte < 128 && single_characters; ++byte) {
      table.steps[byte] = static_cast<std::uint8_t>(expr.b);
      for (std::uint32_t i = 0; i < expr.b; ++i) {
        const Expr& alternative = grammar.exprs[grammar.children[expr.a + i]];
        std::optional<bool> matched =
            single_character_match(grammar, alternative, static_cast<unsigned char>(byte));
        if (!matched) {
          single_characters = false;
          break;
        }
        if (*matched) {
          table.matches.set(byte);
          table.steps[byte] = static_cast<std::uint8_t>(i + 1);
          break;
        }
      }
    }
    if (!single_characters) continue;
    // Alternatives after the first match on every byte are never tried, so they were not all
    // checked above; a table is only sound when every alternative is a single character.
    for (std::uint32_t i = 0; i < expr.b && single_characters; ++i) {
      const Expr& alternative = grammar.exprs[grammar.children[expr.a + i]];
      single_characters = single_character_match(grammar, alternative, 0).has_value();
    }
    if (!single_characters) continue;
    expr.byte_class = static_cast<std::uint32_t>(grammar.byte_classes.size());
    grammar.byte_classes.push_back(table);
  }
  grammar.whitespace_class = CompiledGrammar::kNoByteClass;
  if (grammar.whitespace_rule != CompiledGrammar::kNoRule) {
    const RuleDef& whitespace = grammar.rules[grammar.whitespace_rule];
    if (whitespace.kind == RuleKind::Silent || whitespace.kind == RuleKind::SilentAtomic) {
      grammar.whitespace_class = grammar.exprs[whitespace.body].byte_class;
    }
  }
  grammar.comment_fail_steps.clear();
  if (grammar.comment_rule == CompiledGrammar::kNoRule) return;
  const RuleDef& comment = grammar.rules[grammar.comment_rule];
  const Expr& body = grammar.exprs[comment.body];
  if (comment.kind != RuleKind::SilentAtomic || body.kind != ExprKind::Choice || body.b > 253)
    return;
  for (std::uint32_t i = 0; i < body.b; ++i) {
    if (grammar.exprs[grammar.children[body.a + i]].kind != ExprKind::RuleRef) return;
  }
  // The invocation, the evaluation of the body, and one invocation per alternative.
  const auto steps = static_cast<std::uint8_t>(2 + body.b);
  grammar.comment_fail_steps.assign(256, 0);
  for (unsigned byte = 0; byte < 256; ++byte) {
    bool any_begins = false;
    for (std::uint32_t i = 0; i < body.b && !any_begins; ++i) {
      const RuleDef& alternative = grammar.rules[grammar.exprs[grammar.children[body.a + i]].a];
      any_begins = alternative.first.admits(static_cast<unsigned char>(byte));
    }
    if (!any_begins) grammar.comment_fail_steps[byte] = steps;
  }
}

}  // namespace tarn::grammar::engine

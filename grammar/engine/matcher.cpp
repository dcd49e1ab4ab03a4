// The parse state: dispatch over expressions, the implicit skip and the outcome of a run.
#include "grammar/engine/matcher.h"

#include <algorithm>

namespace tarn::grammar::engine {

namespace {

// The runs the last parse on this thread folded: a parse starts from them, so that the ladders
// every query has are found instead of made again. Kept only while they are few.
constexpr std::size_t kKeptRuns = 256;
thread_local std::shared_ptr<const FoldedRules> recent_runs;

const std::shared_ptr<const FoldedRules>& runs_to_start_from() {
  if (!recent_runs) recent_runs = std::make_shared<const FoldedRules>();
  return recent_runs;
}

}  // namespace

thread_local Matcher::KeptLists Matcher::kept_lists_;

Matcher::Matcher(const CompiledGrammar& grammar, std::string_view text, MatchLimits limits)
    : grammar_(grammar), text_(text), limits_(limits), shared_runs_(runs_to_start_from()) {
  take_kept_lists();
  if (limits_.memoize) {
    memo_heads_.resize((text_.size() >> kHeadPageBits) + 1);
    memo_heads_[0] = std::move(kept_lists_.first_head_page);
  }
  // Room for what a short statement records, so that it grows no list step by step.
  nodes_.reserve(kFirstNodes);
  if (live_memo_.capacity() < kFirstNodes / 2) live_memo_.reserve(kFirstNodes / 2);
  if (expected_.capacity() < kFirstAttempts) expected_.reserve(kFirstAttempts);
}

Matcher::~Matcher() { keep_lists(); }

namespace {

// A list is kept for the next parse only while its room is that of an ordinary statement's,
// so that one huge text leaves no huge buffers behind on its thread.
constexpr std::size_t kMostKeptBytes = 64u << 10;

template <typename T>
void take_list(std::vector<T>& into, std::vector<T>& kept) {
  into.swap(kept);
}

template <typename T>
void keep_list(std::vector<T>& list, std::vector<T>& kept) {
  if (list.capacity() <= kept.capacity() || list.capacity() * sizeof(T) > kMostKeptBytes) return;
  list.clear();
  kept.swap(list);
}

}  // namespace

void Matcher::take_kept_lists() {
  // A parse begun while another runs on the thread (none does today) finds the lists taken
  // and grows its own.
  each_kept_list([](auto& list, auto& kept) { take_list(list, kept); });
}

void Matcher::keep_lists() {
  each_kept_list([](auto& list, auto& kept) { keep_list(list, kept); });
  if (!memo_heads_.empty() && memo_heads_[0] && !kept_lists_.first_head_page) {
    std::fill_n(memo_heads_[0].get(), std::size_t{1} << kHeadPageBits, kNone);
    kept_lists_.first_head_page = std::move(memo_heads_[0]);
  }
}

bool Matcher::eval(ExprId id) {
  if (over_step_limit()) return false;
  const Expr& expr = grammar_.exprs[id];
  switch (expr.kind) {
    case ExprKind::Sequence:
      return match_sequence(expr);
    case ExprKind::Choice:
      return match_choice(expr);
    case ExprKind::Optional:
      return match_optional(expr);
    case ExprKind::ZeroOrMore:
      return match_zero_or_more(expr);
    case ExprKind::OneOrMore:
      return match_one_or_more(expr);
    case ExprKind::NotPredicate:
      return match_predicate(expr, false);
    case ExprKind::AndPredicate:
      return match_predicate(expr, true);
    case ExprKind::Literal:
      return match_literal(expr);
    case ExprKind::LiteralNoCase:
      return match_literal_no_case(expr);
    case ExprKind::CharRange:
      return match_char_range(expr);
    case ExprKind::AnyChar:
      return match_any_char();
    case ExprKind::StartOfInput:
      return pos_ == 0;
    case ExprKind::RuleRef:
      return invoke(expr.a);
  }
  return false;
}

void Matcher::skip_blanks_and_comments() {
  const RuleId whitespace = grammar_.whitespace_rule;
  const RuleId comment = grammar_.comment_rule;
  if (whitespace != CompiledGrammar::kNoRule && !skip_blanks_by_table()) {
    while (invoke(whitespace)) {
    }
  }
  if (comment == CompiledGrammar::kNoRule) return;
  while (!comment_fails_by_table() && invoke(comment)) {
    if (whitespace != CompiledGrammar::kNoRule && !skip_blanks_by_table()) {
      while (invoke(whitespace)) {
      }
    }
  }
}

bool Matcher::skip_blanks_by_table() {
  if (grammar_.whitespace_class == CompiledGrammar::kNoByteClass) return false;
  // Each invocation checks these first; where one could trip, the invocations run themselves.
  if (limit_reached_ || depth_ >= limits_.max_depth || stack_floor_.reached()) {
    return false;
  }
  const ByteClass& table = grammar_.byte_classes[grammar_.whitespace_class];
  while (true) {
    const bool at_end = pos_ >= text_.size();
    const unsigned char byte = at_end ? 0 : static_cast<unsigned char>(text_[pos_]);
    if (!at_end && byte >= 0x80) return false;
    // The invocation and the evaluation of its body count a step each, then the choice its own.
    const std::uint64_t cost = 2 + (at_end ? table.steps_at_end : table.steps[byte]);
    if (steps_ + cost > limits_.max_steps) return false;
    steps_ += cost;
    if (at_end || !table.matches.test(byte)) return true;
    ++pos_;
  }
}

bool Matcher::comment_fails_by_table() {
  // The skip runs outside atomic rules and stops at the end of the text.
  if (grammar_.comment_fail_steps.empty() || pos_ >= text_.size()) return false;
  const std::uint8_t cost = grammar_.comment_fail_steps[static_cast<unsigned char>(text_[pos_])];
  if (cost == 0) return false;
  // The invocations run one level deeper and a few frames lower; where either limit is near,
  // they run themselves and trip it where they would.
  constexpr std::size_t kFramesOfTheInvocations = 4096;
  if (limit_reached_ || steps_ + cost > limits_.max_steps || depth_ + 1 >= limits_.max_depth ||
      stack_floor_.reached(kFramesOfTheInvocations)) {
    return false;
  }
  steps_ += cost;
  return true;
}

std::uint32_t char_length_at(std::string_view text, std::uint32_t pos, std::uint32_t& code_point) {
  if (pos >= text.size()) return 0;
  auto byte = [&](std::uint32_t i) { return static_cast<unsigned char>(text[pos + i]); };
  std::uint32_t remaining = static_cast<std::uint32_t>(text.size()) - pos;
  unsigned char lead = byte(0);
  std::uint32_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // Malformed text is read byte by byte rather than past its end.
  if (lead >= 0x80 && lead < 0xC0) length = 1;
  if (length > remaining) length = 1;
  switch (length) {
    case 1:
      code_point = lead;
      break;
    case 2:
      code_point = ((lead & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
      break;
    case 3:
      code_point = ((lead & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
      break;
    default:
      code_point = ((lead & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) |
                   (byte(3) & 0x3Fu);
  }
  return length;
}

std::vector<Rule> Matcher::failure_attempts(RuleId rule) {
  (void)invoke(rule);
  return expected_;
}

std::expected<ParseTree, GrammarError> Matcher::run(RuleId start) {
  bool matched = invoke(start);
  if (limit_reached_)
    return std::unexpected(make_custom_error(text_, furthest_, "call limit reached"));
  if (matched) {
    if (!own_runs_) return ParseTree(text_, std::move(nodes_), std::move(shared_runs_));
    std::shared_ptr<const FoldedRules> runs = std::move(own_runs_);
    if (runs->size() <= kKeptRuns && runs->size() > recent_runs->size()) recent_runs = runs;
    return ParseTree(text_, std::move(nodes_), std::move(runs));
  }
  std::sort(expected_.begin(), expected_.end());
  expected_.erase(std::unique(expected_.begin(), expected_.end()), expected_.end());
  std::sort(unexpected_.begin(), unexpected_.end());
  unexpected_.erase(std::unique(unexpected_.begin(), unexpected_.end()), unexpected_.end());
  return std::unexpected(
      make_parsing_error(text_, furthest_, std::move(expected_), std::move(unexpected_)));
}

}  // namespace tarn::grammar::engine

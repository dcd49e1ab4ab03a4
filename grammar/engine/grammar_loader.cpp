// Reader of the rule notation: splits the text into rule entries and compiles each body.
#include "grammar/engine/grammar_loader.h"

#include <cctype>
#include <unordered_map>

#include "grammar/engine/byte_classes.h"
#include "grammar/engine/empty_tails.h"
#include "grammar/engine/failure_summaries.h"
#include "grammar/engine/grammar_checks.h"
#include "grammar/engine/leading_failures.h"

namespace tarn::grammar::engine {
namespace {

// Turns grammar text into a CompiledGrammar, or into a message about the first error met. The text
// is cut into entries, then every rule name gets its number, so that a body may refer to a rule
// defined further down. One BodyCompiler per entry then parses the body by recursive descent, from
// choice through sequence, prefix and suffix to primary, and appends expressions, child lists and
// literal bytes to the one shared grammar. The checks and precomputed tables come last, in an
// order where later steps read what earlier ones filled.
struct Entry {
  std::string name;
  std::string kind;
  std::string body;
  // Where the entry starts; errors found in its continuation lines report this number too.
  std::size_t line = 0;
};

// Returns a view into the same storage. The casts matter because std::isspace is undefined for
// negative values, which a plain char above 0x7F can be.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::expected<std::vector<Entry>, std::string> split_entries(std::string_view text) {
  std::vector<Entry> entries;
  std::size_t line_number = 0;
  while (!text.empty()) {
    std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    ++line_number;
    std::string_view content = trim(line);
    // Tested after trimming, so an indented `#` line is a comment and not a continuation. A `#`
    // after other content stays in the body. Passing this test also means `line` is not empty,
    // which line.front() below relies on.
    if (content.empty() || content.front() == '#') continue;
    if (std::isspace(static_cast<unsigned char>(line.front()))) {
      if (entries.empty())
        return std::unexpected("line " + std::to_string(line_number) +
                               ": continuation without a rule");
      // The space keeps a name ending one line from fusing with a name that starts the next.
      entries.back().body += ' ';
      entries.back().body += content;
      continue;
    }
    std::size_t colon = content.find(':');
    std::size_t comma = content.find(',');
    // The comma must come before the first colon, so commas and further colons in the body do no
    // harm. For `digit, atomic: '0'..'9'` the comma is at 5 and the colon at 13, giving the name
    // `digit` and the kind `atomic`.
    if (colon == std::string_view::npos || comma == std::string_view::npos || comma > colon) {
      return std::unexpected("line " + std::to_string(line_number) +
                             ": expected `name, kind: body`");
    }
    Entry entry;
    entry.name = std::string(trim(content.substr(0, comma)));
    entry.kind = std::string(trim(content.substr(comma + 1, colon - comma - 1)));
    entry.body = std::string(trim(content.substr(colon + 1)));
    entry.line = line_number;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Compiles one rule body; rule names are resolved against `rule_ids`.
class BodyCompiler {
 public:
  // Keeps references and a view into `entry.body`, so the grammar, the name table and the entry
  // must outlive the compiler. The cursor is not reset, so one object compiles one body.
  BodyCompiler(CompiledGrammar& grammar, const std::unordered_map<std::string, RuleId>& rule_ids,
               const Entry& entry)
      : grammar_(grammar), rule_ids_(rule_ids), entry_(entry), text_(entry.body) {}

  std::expected<ExprId, std::string> compile() {
    auto result = choice();
    if (!result) return result;
    skip_blanks();
    // choice() stops at a `)` it did not open, so a stray one ends up here instead of being
    // dropped.
    if (at_ < text_.size()) return fail("unexpected `" + std::string(1, text_[at_]) + "`");
    return result;
  }

 private:
  std::unexpected<std::string> fail(const std::string& what) const {
    return std::unexpected("rule " + entry_.name + " (line " + std::to_string(entry_.line) +
                           "): " + what);
  }

  void skip_blanks() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }

  // Moves past blanks but not past `c`; a caller that accepts the character advances `at_` itself.
  bool peek(char c) {
    skip_blanks();
    return at_ < text_.size() && text_[at_] == c;
  }

  ExprId add(Expr expr) {
    grammar_.exprs.push_back(expr);
    return static_cast<ExprId>(grammar_.exprs.size() - 1);
  }

  ExprId add_list(ExprKind kind, const std::vector<ExprId>& items) {
    // A single item needs no wrapper, so parentheses and one-way choices leave no trace in the
    // expressions.
    if (items.size() == 1) return items.front();
    Expr expr{kind, static_cast<std::uint32_t>(grammar_.children.size()),
              static_cast<std::uint32_t>(items.size())};
    // Items are gathered in a local vector and written in one go, because nested lists append to
    // `children` too and each list must be contiguous. For `a ("b" | "c") d` the inner choice
    // takes children 0 and 1, then the outer sequence takes 2 to 4.
    grammar_.children.insert(grammar_.children.end(), items.begin(), items.end());
    return add(expr);
  }

  std::expected<ExprId, std::string> choice() {
    std::vector<ExprId> alternatives;
    while (true) {
      auto item = sequence();
      if (!item) return item;
      alternatives.push_back(*item);
      if (!peek('|')) break;
      ++at_;
    }
    return add_list(ExprKind::Choice, alternatives);
  }

  bool at_sequence_end() {
    skip_blanks();
    return at_ >= text_.size() || text_[at_] == '|' || text_[at_] == ')';
  }

  std::expected<ExprId, std::string> sequence() {
    std::vector<ExprId> items;
    while (!at_sequence_end()) {
      auto item = prefixed();
      if (!item) return item;
      items.push_back(*item);
    }
    // Reached by an empty body, by `()` and by a `|` with nothing on one side. An alternative that
    // matches empty has to be written as `""`.
    if (items.empty()) return fail("empty sequence");
    return add_list(ExprKind::Sequence, items);
  }

  std::expected<ExprId, std::string> prefixed() {
    // A prefix binds looser than a suffix: `!a*` is a NotPredicate over a ZeroOrMore. The
    // recursion lets prefixes stack.
    if (peek('!') || peek('&')) {
      ExprKind kind = text_[at_] == '!' ? ExprKind::NotPredicate : ExprKind::AndPredicate;
      ++at_;
      auto inner = prefixed();
      if (!inner) return inner;
      return add({kind, *inner, 0});
    }
    return postfixed();
  }

  std::expected<ExprId, std::string> postfixed() {
    auto item = primary();
    if (!item) return item;
    ExprId id = *item;
    // Suffixes stack from the inside out, each wrapping the expression built so far. Something
    // like `a?*` parses here and is left for check_repetitions to reject.
    while (true) {
      if (peek('?')) {
        ++at_;
        id = add({ExprKind::Optional, id, 0});
      } else if (peek('*')) {
        ++at_;
        id = add({ExprKind::ZeroOrMore, id, 0});
      } else if (peek('+')) {
        ++at_;
        id = add({ExprKind::OneOrMore, id, 0});
      } else if (peek('{')) {
        ++at_;
        std::size_t count = 0;
        std::size_t digits = 0;
        while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
          count = count * 10 + static_cast<std::size_t>(text_[at_++] - '0');
          // Counts digits rather than testing the value, so leading zeros use up the limit as
          // well. The largest count is 999.
          if (++digits > 3) return fail("repetition count too large");
        }
        if (digits == 0 || !peek('}')) return fail("expected `{n}`");
        ++at_;
        if (count == 0) return fail("repetition count must be positive");
        // `a{3}` becomes a Sequence whose three children are the same id, so the expression is
        // shared rather than copied. `a{1}` is just `a`.
        id = add_list(ExprKind::Sequence, std::vector<ExprId>(count, id));
      } else {
        return id;
      }
    }
  }

  // Reads a quoted text starting at the opening quote `quote`.
  std::expected<std::string, std::string> quoted(char quote) {
    ++at_;
    std::string out;
    while (at_ < text_.size() && text_[at_] != quote) {
      char c = text_[at_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash at the very end leaves the loop and is reported below as an unclosed literal.
      if (at_ >= text_.size()) break;
      char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '\'':
          out += e;
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (at_ >= text_.size() || text_[at_] != '{') return fail("expected `\\u{hex}`");
          std::size_t close = text_.find('}', at_);
          if (close == std::string_view::npos) return fail("unclosed `\\u{`");
          std::uint32_t code = 0;
          std::string_view digits = text_.substr(at_ + 1, close - at_ - 1);
          // At most six digits keep `code` within 32 bits; the test against 0x10FFFF then bounds
          // the value itself.
          if (digits.empty() || digits.size() > 6) return fail("bad `\\u{hex}`");
          for (char d : digits) {
            int value = std::isdigit(static_cast<unsigned char>(d)) ? d - '0'
                        : (d >= 'a' && d <= 'f')                    ? d - 'a' + 10
                        : (d >= 'A' && d <= 'F')                    ? d - 'A' + 10
                                                                    : -1;
            if (value < 0) return fail("bad `\\u{hex}`");
            code = code * 16 + static_cast<std::uint32_t>(value);
          }
          if (code > 0x10FFFF) return fail("bad `\\u{hex}`");
          at_ = close + 1;
          append_utf8(out, code);
          break;
        }
        default:
          return fail(std::string("unknown escape `\\") + e + "`");
      }
    }
    if (at_ >= text_.size()) return fail("unclosed literal");
    ++at_;
    return out;
  }

  static void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // Takes the length from the first byte and reverses append_utf8: C3 A9 gives (3 << 6) | 0x29 =
  // 233.
  static std::uint32_t decode_one(const std::string& s) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.empty()) return 0;
    if (byte(0) < 0x80) return byte(0);
    if (byte(0) < 0xE0 && s.size() >= 2) return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    if (byte(0) < 0xF0 && s.size() >= 3) {
      return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    }
    if (s.size() >= 4) {
      return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
             (byte(3) & 0x3F);
    }
    return 0;
  }

  std::expected<ExprId, std::string> literal(ExprKind kind) {
    auto text = quoted('"');
    if (!text) return std::unexpected(text.error());
    // The offset must be taken before the text is appended. Lengths are in bytes, not characters:
    // after "if" fills an empty pool, "else" gets offset 2 and length 4.
    Expr expr{kind, static_cast<std::uint32_t>(grammar_.pool.size()),
              static_cast<std::uint32_t>(text->size())};
    grammar_.pool += *text;
    return add(expr);
  }

  std::expected<ExprId, std::string> range() {
    auto low = quoted('\'');
    if (!low) return std::unexpected(low.error());
    skip_blanks();
    // Blanks are allowed on both sides of the dots. Both bounds are inclusive and compared as code
    // points, so a range of one character is valid.
    if (text_.substr(at_, 2) != "..") return fail("expected `..` in a character range");
    at_ += 2;
    if (!peek('\'')) return fail("expected the range's upper bound");
    auto high = quoted('\'');
    if (!high) return std::unexpected(high.error());
    std::uint32_t lo = decode_one(*low);
    std::uint32_t hi = decode_one(*high);
    if (lo > hi) return fail("empty character range");
    return add({ExprKind::CharRange, lo, hi});
  }

  std::expected<ExprId, std::string> primary() {
    skip_blanks();
    if (at_ >= text_.size()) return fail("unexpected end of body");
    char c = text_[at_];
    if (c == '(') {
      ++at_;
      auto inner = choice();
      if (!inner) return inner;
      if (!peek(')')) return fail("expected `)`");
      ++at_;
      return inner;
    }
    if (c == '"') return literal(ExprKind::Literal);
    if (c == '^') {
      ++at_;
      if (!peek('"')) return fail("expected a literal after `^`");
      return literal(ExprKind::LiteralNoCase);
    }
    if (c == '\'') return range();
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t begin = at_;
      while (at_ < text_.size() &&
             (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) {
        ++at_;
      }
      std::string name(text_.substr(begin, at_ - begin));
      // ANY and SOI are matched before the rule table, so a rule defined under either name could
      // not be referred to.
      if (name == "ANY") return add({ExprKind::AnyChar, 0, 0});
      if (name == "SOI") return add({ExprKind::StartOfInput, 0, 0});
      auto found = rule_ids_.find(name);
      if (found == rule_ids_.end()) return fail("undefined rule `" + name + "`");
      return add({ExprKind::RuleRef, found->second, 0});
    }
    return fail(std::string("unexpected `") + c + "`");
  }

  CompiledGrammar& grammar_;
  const std::unordered_map<std::string, RuleId>& rule_ids_;
  const Entry& entry_;
  std::string_view text_;
  std::size_t at_ = 0;
};

// The match is exact, so `silent atomic` needs one single space between its words.
std::expected<RuleKind, std::string> parse_kind(const Entry& entry) {
  if (entry.kind == "normal") return RuleKind::Normal;
  if (entry.kind == "silent") return RuleKind::Silent;
  if (entry.kind == "atomic") return RuleKind::Atomic;
  if (entry.kind == "silent atomic") return RuleKind::SilentAtomic;
  return std::unexpected("rule " + entry.name + ": unknown kind `" + entry.kind + "`");
}

}  // namespace

std::expected<CompiledGrammar, std::string> load_grammar(std::string_view text) {
  auto entries = split_entries(text);
  if (!entries) return std::unexpected(entries.error());
  if (entries->empty()) return std::unexpected("the grammar defines no rule");
  // Parse nodes and error lists hold rule numbers in 8 bits.
  if (entries->size() > 256) return std::unexpected("the grammar defines more than 256 rules");

  CompiledGrammar grammar;
  std::unordered_map<std::string, RuleId> rule_ids;
  for (const Entry& entry : *entries) {
    // The id is the rule's index, taken before the push_back below; the next loop relies on
    // entries and rules sharing that index. The body stays 0 until that loop sets it.
    if (!rule_ids.emplace(entry.name, static_cast<RuleId>(grammar.rules.size())).second) {
      return std::unexpected("rule " + entry.name + " is defined twice");
    }
    auto kind = parse_kind(entry);
    if (!kind) return std::unexpected(kind.error());
    grammar.rules.push_back(RuleDef{entry.name, *kind, 0, {}});
  }
  for (std::size_t i = 0; i < entries->size(); ++i) {
    auto body = BodyCompiler(grammar, rule_ids, (*entries)[i]).compile();
    if (!body) return std::unexpected(body.error());
    grammar.rules[i].body = *body;
  }
  // Both names are optional; without them the ids stay kNoRule and the loop over skip rules passes
  // them by.
  if (auto found = rule_ids.find("WHITESPACE"); found != rule_ids.end()) {
    grammar.whitespace_rule = found->second;
  }
  if (auto found = rule_ids.find("COMMENT"); found != rule_ids.end()) {
    grammar.comment_rule = found->second;
  }

  // Nullability needs every body compiled, since references may point forward. The left-recursion
  // check has to come before compute_first_bytes, which requires its absence.
  std::vector<bool> nullable = nullable_exprs(grammar);
  if (auto ok = check_repetitions(grammar, nullable); !ok) return std::unexpected(ok.error());
  if (auto ok = check_left_recursion(grammar, nullable); !ok) return std::unexpected(ok.error());
  compute_first_bytes(grammar, nullable);
  compute_rule_nesting(grammar);
  for (RuleId skip_rule : {grammar.whitespace_rule, grammar.comment_rule}) {
    if (skip_rule == CompiledGrammar::kNoRule) continue;
    const FirstBytes& first = grammar.rules[skip_rule].first;
    // The union below keeps only the bytes, so a skip rule's ability to match empty would be lost
    // in `skip_first`; such rules are refused instead.
    if (first.nullable) {
      return std::unexpected("rule " + grammar.rules[skip_rule].name + " can match empty");
    }
    grammar.skip_first.bytes |= first.bytes;
  }
  // The order matters: failure summaries read the rules' first bytes and `skip_first`, and empty
  // tails need both the summaries and the byte classes.
  compute_byte_classes(grammar);
  compute_failure_summaries(grammar, nullable);
  compute_leading_failures(grammar);
  compute_empty_tails(grammar);
  return grammar;
}

}  // namespace tarn::grammar::engine

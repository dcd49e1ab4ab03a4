// Whitespace and comments, names, and keywords with their word-boundary test.
#include <gtest/gtest.h>

#include "grammar_test_util.h"

namespace tarn::grammar {
namespace {

using testing::first_text;
using testing::shape;

// Checks the lexical layer of the grammar through tables of inputs, each row parsed on its own and
// named in failures by SCOPED_TRACE. Whitespace and comment rows run through the script rule,
// which must reach the end of the text. Name and keyword rows start a single rule directly; that
// may stop early, so they compare the matched text instead. The remaining tests use shape and
// first_text to see how names and keywords appear as nodes inside larger rules.
struct AcceptCase {
  std::string_view text;
  bool parses;
};

const AcceptCase kSkipping[] = {
    {" \t\r\n RETURN \r 1 \n\t", true},
    {"MATCH/* c */(n) RETURN n", true},
    {"MATCH // c\n(n) RETURN n", true},
    {"MATCH // c\r(n) RETURN n", true},  // a lone "\r" ends a line comment and is whitespace
    {"RETURN 1 // no line end after this", true},
    {"/* a /* b */ RETURN 1", true},
    {"/* a /* b */ c */ RETURN 1", false},  // comments do not nest
    {"RETURN 1 /* unclosed", false},
    {"RETURN 1 -- not a comment", false},
    {"MAT CH (n) RETURN n", false},
    {"MAT/**/CH (n) RETURN n", false},
    {"RETURN\f1", false},      // form feed
    {"RETURN\v1", false},      // vertical tab
    {"RETURN\u00A01", false},  // no-break space
    {"RETURN '/* not a comment' + 1", true},
    {"RETURN `first name`", true},
    {"RETURN first name", false},
    {"RETURN a / /* c */ 2", true},
    {"RETURN a /*/ 2", false},
    {"/* only */ // comments", false},
};

TEST(LexicalGrammar, ImplicitSkip) {
  for (const AcceptCase& c : kSkipping) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_rule(Rule::script, c.text).has_value(), c.parses);
  }
}

TEST(LexicalGrammar, CommentRulesStartedDirectly) {
  // Run as start rules, the comment rules are not atomic, so skipping runs inside them.
  auto comment = parse_rule(Rule::block_comment, "/* a */");
  // ASSERT rather than EXPECT, because the next line dereferences the result.
  ASSERT_TRUE(comment.has_value());
  EXPECT_TRUE(comment->empty());  // silent: no node
  EXPECT_TRUE(parse_rule(Rule::line_comment, "// a").has_value());
  EXPECT_FALSE(parse_rule(Rule::block_comment, "/* a").has_value());
  EXPECT_TRUE(parse_rule(Rule::WHITESPACE, "\t").has_value());
  EXPECT_TRUE(parse_rule(Rule::COMMENT, "/**/").has_value());
}

// An empty `symbol` can stand for failure because a match is not empty: even the name with nothing
// between its backquotes yields those two characters.
struct NameCase {
  std::string_view text;
  std::string_view symbol;  // what `symbol` matches at the start, or "" for no match
};

// Inside backquotes a doubled backquote is an escape. Four in a row are therefore opener, escaped
// pair and closer, while three are an opener and a pair with no closer, and fail. Without
// backquotes a name stops at the first character that is not an ASCII letter, digit or underscore,
// so `abc-1` gives `abc`. Keywords are accepted as symbols.
const NameCase kNames[] = {
    {"_", "_"},
    {"_1", "_1"},
    {"a_B9", "a_B9"},
    {"n1x", "n1x"},
    {"abc-1", "abc"},
    {"1a", ""},
    {"caf\u00e9", "caf"},
    {"`caf\u00e9`", "`caf\u00e9`"},
    {"`a b\n// c /* d`", "`a b\n// c /* d`"},
    {"`a``b`", "`a``b`"},
    {"``", "``"},
    {"````", "````"},
    {"```", ""},
    {"`abc", ""},
    {"MATCH", "MATCH"},
    {"null", "null"},
    {"true", "true"},
};

TEST(NameGrammar, Symbols) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.text);
    auto tree = parse_rule(Rule::symbol, c.text);
    if (c.symbol.empty()) {
      EXPECT_FALSE(tree.has_value());
      continue;
    }
    // A failure here ends the whole test, so later rows do not run; the EXPECT checks below let
    // the loop go on.
    ASSERT_TRUE(tree.has_value());
    // Atomic: the inner name rules leave no node.
    NodeView only = *tree->roots().begin();
    EXPECT_EQ(only.rule(), Rule::symbol);
    EXPECT_TRUE(only.children().empty());
    EXPECT_EQ(only.text(), c.symbol);
  }
}

// Both rules leave a node when they are the start rule. Their text is missing from the shape
// because shows_text does not list them.
TEST(NameGrammar, InnerNameRulesStartedDirectly) {
  EXPECT_EQ(shape(Rule::escaped_symbolic_name, "`x`"), "escaped_symbolic_name");
  EXPECT_EQ(shape(Rule::unescaped_symbolic_name, "x1"), "unescaped_symbolic_name");
}

// Some words leave a keyword child and others, such as null, leave none. The last case has no
// +"rest" part, which shows that ASC took all nine letters and not just the first three.
TEST(NameGrammar, ReservedWordStartedDirectly) {
  EXPECT_EQ(shape(Rule::reserved_word, "nullable"), "reserved_word +\"able\"");  // no boundary test
  EXPECT_EQ(shape(Rule::reserved_word, "order"), "reserved_word(ORDER)");
  EXPECT_EQ(shape(Rule::reserved_word, "ends"), "reserved_word(ENDS)");
  EXPECT_EQ(shape(Rule::reserved_word, "Ascending"), "reserved_word(ASC)");
}

TEST(NameGrammar, NamesKeepTheirCase) {
  EXPECT_EQ(first_text(Rule::script, "MATCH (n:Person) RETURN n", Rule::symbol), "n");
  EXPECT_EQ(first_text(Rule::node_label, ":person", Rule::symbol), "person");
}

struct KeywordCase {
  Rule keyword;
  std::string_view text;
  std::string_view matched;  // what the keyword rule takes at the start, or "" for no match
};

// The boundary test refuses a following ASCII letter or digit but lets "_" and non-ASCII
// characters through, so `match1` fails while `match_x` yields `match`. ASC takes the short or the
// long spelling, yet `ascend` is neither: after `asc` comes a letter. ASCENDING takes the long
// spelling only.
const KeywordCase kKeywords[] = {
    {Rule::MATCH, "match", "match"},
    {Rule::MATCH, "MATCH", "MATCH"},
    {Rule::MATCH, "mAtCh", "mAtCh"},
    {Rule::MATCH, "matches", ""},
    {Rule::MATCH, "match1", ""},
    {Rule::MATCH, "match_x", "match"},
    {Rule::MATCH, "match\u00e9", "match"},
    {Rule::MATCH, "match(", "match"},
    {Rule::MATCH, "MATC", ""},
    {Rule::ASC, "asc", "asc"},
    {Rule::ASC, "ASC", "ASC"},
    {Rule::ASC, "ascending", "ascending"},
    {Rule::ASC, "Ascending", "Ascending"},
    {Rule::ASC, "ascend", ""},
    {Rule::DESC, "desc", "desc"},
    {Rule::DESC, "descending", "descending"},
    {Rule::ASCENDING, "asc", ""},
    {Rule::DESCENDING, "DESCENDING", "DESCENDING"},
    {Rule::WITH_KW, "with", "with"},
    {Rule::DROP_KW, "Drop", "Drop"},
    {Rule::ANY_KW, "any(", "any"},
    {Rule::NULL_, "null", "null"},
    {Rule::null_literal, "NULL", "NULL"},
    {Rule::OPTIONAL, "OPTION AL", ""},
    {Rule::UNIQUE, "uniquE", "uniquE"},
    {Rule::CONSTRAINT, "constraint", "constraint"},
};

TEST(KeywordGrammar, WordAndBoundary) {
  for (const KeywordCase& c : kKeywords) {
    SCOPED_TRACE(c.text);
    auto tree = parse_rule(c.keyword, c.text);
    if (c.matched.empty()) {
      EXPECT_FALSE(tree.has_value());
      continue;
    }
    ASSERT_TRUE(tree.has_value());
    NodeView only = *tree->roots().begin();
    EXPECT_EQ(only.rule(), c.keyword);
    // Holds for the long spelling too: ASC on `ascending` is one leaf, with no ASCENDING node
    // beneath it.
    EXPECT_TRUE(only.children().empty());
    EXPECT_EQ(only.text(), c.matched);
  }
}

TEST(KeywordGrammar, KeywordNodesInClauses) {
  EXPECT_EQ(first_text(Rule::script, "RETURN n ORDER BY n Ascending", Rule::ASC), "Ascending");
  // The same word gives two kinds of node: WITH when it opens the clause, WITH_KW after STARTS.
  // The predicate level stays in the shape because it has two children, the variable and the
  // predicate.
  EXPECT_EQ(shape(Rule::with_clause, "WITH a WHERE a STARTS WITH 'x'"),
            "with_clause(WITH projection_body(projection_items(projection_item(expression("
            "variable(symbol=a))))) where_clause(WHERE expression(string_list_null_predicate_"
            "expression(variable(symbol=a) predicate_expression(string_predicate(STARTS WITH_KW "
            "literal(string_literal='x')))))))");
  // A name beginning with a keyword and "_" is split where a keyword is tried first.
  EXPECT_EQ(shape(Rule::where_clause, "WHERE not_done"),
            "where_clause(WHERE expression(not_expression(NOT variable(symbol=_done))))");
  // The literal is taken first, since "_" passes the boundary test, and the script has no place
  // for the `_flag` left over.
  EXPECT_FALSE(parse_rule(Rule::script, "RETURN true_flag").has_value());
  EXPECT_FALSE(parse_rule(Rule::script, "RETURN null_flag").has_value());
  EXPECT_FALSE(parse_rule(Rule::script, "RETURN false_flag").has_value());
  // Here a letter follows `true` or `not`, the boundary test refuses the keyword, and the entire
  // word is read as a name.
  EXPECT_TRUE(parse_rule(Rule::script, "RETURN truex, nothing, notes").has_value());
  // Keywords of two words are separate tokens, so line ends and comments may stand between them.
  EXPECT_TRUE(parse_rule(Rule::script, "RETURN 1 ORDER\n/* c */BY 1").has_value());
  EXPECT_TRUE(parse_rule(Rule::script, "DETACH\nDELETE n").has_value());
}

}  // namespace
}  // namespace tarn::grammar

// A small JSON reader for test data: parses a whole document into a tree of
// values. Numbers are kept as doubles (every integer the test data holds fits
// exactly); strings are returned without unescaping \u sequences beyond
// Latin-1, which the test files never need. Errors throw std::runtime_error
// with the byte offset, so a broken data file names where it broke.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace json_lite {

// One node of the parsed tree, owning its text and children, so it does not depend on the source
// text. The payload fields sit side by side and `kind` tells which one counts; the others keep
// their defaults.
class Value {
public:
  enum class Kind { null, boolean, number, string, array, object };

  Kind kind = Kind::null;
  bool b = false;
  double num = 0;
  std::string str;
  std::vector<Value> items;                 // array elements
  std::vector<std::pair<std::string, Value>> members;  // object, in file order

  bool is_object() const { return kind == Kind::object; }
  bool is_array() const { return kind == Kind::array; }
  bool is_number() const { return kind == Kind::number; }
  bool is_string() const { return kind == Kind::string; }

  // Object member or nullptr.
  const Value* find(std::string_view key) const {
    // A linear search in file order: with duplicate names the first one wins. The pointer stays
    // good only while `members` is unchanged.
    for (const auto& m : members)
      if (m.first == key) return &m.second;
    return nullptr;
  }
  const Value& at(std::string_view key) const {
    const Value* v = find(key);
    if (!v) throw std::runtime_error("json: missing member \"" + std::string(key) + "\"");
    return *v;
  }
  // Bounds-checked by vector::at, so a bad index, or any index on a value that is not an array,
  // throws std::out_of_range.
  const Value& operator[](size_t i) const { return items.at(i); }
  // Objects count their members; scalars give 0 because their `members` is empty.
  size_t size() const { return kind == Kind::array ? items.size() : members.size(); }

  // Booleans read as 0 or 1. Fractions are cut towards zero, so -2.7 gives -2, and the number must
  // fit in a long long.
  long long as_int() const {
    if (kind == Kind::boolean) return b ? 1 : 0;
    if (kind != Kind::number) throw std::runtime_error("json: not a number");
    return static_cast<long long>(num);
  }
};

namespace detail {

// A recursive-descent parser over borrowed text, which must outlive it. Each step leaves pos_ just
// behind what it consumed; one nesting level of the data is one nested parse_value call.
class Parser {
public:
  explicit Parser(std::string_view text) : s_(text) {}

  Value parse_document() {
    Value v = parse_value();
    skip_ws();
    // Only whitespace may follow the top value: "1 2" fails at offset 2.
    if (pos_ != s_.size()) fail("trailing characters");
    return v;
  }

private:
  std::string_view s_;
  size_t pos_ = 0;

  [[noreturn]] void fail(const char* what) const {
    throw std::runtime_error("json: " + std::string(what) + " at offset " + std::to_string(pos_));
  }
  void skip_ws() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
      ++pos_;
  }
  // Moves pos_ past whitespace to the character it returns, without consuming that one. String
  // contents must not be read through it, or their spaces would be lost.
  char peek() {
    skip_ws();
    if (pos_ >= s_.size()) fail("unexpected end");
    return s_[pos_];
  }
  void expect(char c) {
    if (peek() != c) fail("unexpected character");
    ++pos_;
  }
  bool literal(std::string_view word) {
    // substr stops at the end of the text, so a cut-off "tru" simply does not match. pos_ moves
    // only on a match, which lets parse_value try the words in turn.
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  Value parse_value() {
    Value v;
    char c = peek();
    if (c == '{') {
      v.kind = Value::Kind::object;
      ++pos_;
      if (peek() == '}') { ++pos_; return v; }
      // After a comma the loop demands another name, so a trailing comma as in {"a":1,} is an
      // error; only the empty object is handled above.
      for (;;) {
        if (peek() != '"') fail("expected a member name");
        std::string key = parse_string();
        expect(':');
        v.members.emplace_back(std::move(key), parse_value());
        char d = peek();
        ++pos_;
        if (d == '}') break;
        if (d != ',') fail("expected , or }");
      }
    } else if (c == '[') {
      v.kind = Value::Kind::array;
      ++pos_;
      if (peek() == ']') { ++pos_; return v; }
      // In [1,] the closing bracket reaches parse_value, which rejects it as an unexpected
      // character.
      for (;;) {
        v.items.push_back(parse_value());
        char d = peek();
        ++pos_;
        if (d == ']') break;
        if (d != ',') fail("expected , or ]");
      }
    } else if (c == '"') {
      v.kind = Value::Kind::string;
      v.str = parse_string();
    } else if (literal("true")) {
      v.kind = Value::Kind::boolean;
      v.b = true;
    } else if (literal("false")) {
      v.kind = Value::Kind::boolean;
    } else if (literal("null")) {
      v.kind = Value::Kind::null;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      v.kind = Value::Kind::number;
      const char* begin = s_.data() + pos_;
      char* end = nullptr;
      v.num = std::strtod(begin, &end);
      if (end == begin) fail("bad number");
      // strtod finds the end of the number: for "-12.5," pos_ moves by 5 and the comma is left for
      // the caller.
      pos_ += static_cast<size_t>(end - begin);
    } else {
      fail("unexpected character");
    }
    return v;
  }

  // Must be called with pos_ on the opening quote, as both callers check. Bytes without a
  // backslash are copied as they are, so UTF-8 passes through.
  std::string parse_string() {
    ++pos_;  // opening quote
    std::string out;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      char c = s_[pos_++];
      if (c != '\\') { out += c; continue; }
      if (pos_ >= s_.size()) fail("unterminated escape");
      char e = s_[pos_++];
      switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        if (pos_ + 4 > s_.size()) fail("short \\u escape");
        unsigned code = static_cast<unsigned>(std::stoul(std::string(s_.substr(pos_, 4)), nullptr, 16));
        pos_ += 4;
        out += code < 0x100 ? static_cast<char>(code) : '?';
        break;
      }
      // Covers the quote, backslash and slash, which stand for themselves; an unknown escape keeps
      // its letter.
      default: out += e; break;
      }
    }
    // The loop ends at a quote or at the end of the text; the latter means the string was never
    // closed.
    if (pos_ >= s_.size()) fail("unterminated string");
    ++pos_;
    return out;
  }
};

}  // namespace detail

inline Value parse(std::string_view text) { return detail::Parser(text).parse_document(); }

inline Value parse_file(const std::string& path) {
  // Binary mode keeps line ends untouched, so error offsets match the bytes in the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("json: cannot open " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return parse(ss.str());
}

}  // namespace json_lite

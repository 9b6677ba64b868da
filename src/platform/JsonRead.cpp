#include "platform/JsonRead.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

namespace orvane::platform {

bool nestsWithin(std::string_view text, int depth) {
  int open = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++open > depth) return false;
    } else if (c == ']' || c == '}') {
      --open;
    }
  }
  return true;
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The array's text, taken a character at a time: where it stands (before the opening bracket,
// inside, after the closing one), the element being gathered and how deep it nests.
class ArraySplitter {
 public:
  ArraySplitter(std::size_t longest, const std::function<bool(std::string_view, bool)>& element)
      : longest_(longest), element_(element) {}

  // False once the text can no longer be an array.
  bool take(char c) {
    switch (place_) {
      case Place::before:
        if (isSpace(c)) return true;
        if (c != '[') return false;
        place_ = Place::inside;
        return true;
      case Place::after: return isSpace(c);
      case Place::inside: return inside(c);
    }
    return false;
  }
  bool closed() const { return place_ == Place::after; }

 private:
  enum class Place { before, inside, after };

  bool inside(char c) {
    if (inString_) {
      if (escaped_) escaped_ = false;
      else if (c == '\\') escaped_ = true;
      else if (c == '"') inString_ = false;
      return keep(c);
    }
    if (depth_ == 0 && (c == ',' || c == ']')) return end(c == ']');
    if (c == '"') inString_ = true;
    else if (c == '[' || c == '{') ++depth_;
    else if ((c == ']' || c == '}') && --depth_ < 0) return false;
    if (isSpace(c) && started_ == 0) return true;  // before the element
    return keep(c);
  }

  bool keep(char c) {
    ++started_;
    if (started_ <= longest_) text_ += c;
    else if (started_ == longest_ + 1) std::string().swap(text_);  // its memory goes too
    return true;
  }

  // An element ends at a comma or at the closing bracket; only "[]" has none at all.
  bool end(bool closing) {
    const bool none = started_ == 0;
    if (closing) place_ = Place::after;
    if (none) return closing && !seen_;
    seen_ = true;
    while (!text_.empty() && isSpace(text_.back())) text_.pop_back();
    const bool overlong = started_ > longest_;
    const bool taken = element_(overlong ? std::string_view() : std::string_view(text_), overlong);
    text_.clear();
    started_ = 0;
    return taken;
  }

  std::size_t longest_;
  const std::function<bool(std::string_view, bool)>& element_;
  Place place_ = Place::before;
  std::string text_;
  std::size_t started_ = 0;  // characters of the element so far, kept or not
  int depth_ = 0;
  bool inString_ = false, escaped_ = false, seen_ = false;
};

}  // namespace

ArrayRead forEachElement(int fd, std::size_t longest,
                         const std::function<bool(std::string_view text, bool overlong)>& element) {
  constexpr std::size_t pieceSize = 65536;
  std::unique_ptr<char[]> piece(new char[pieceSize]);
  ArraySplitter splitter(longest, element);
  for (;;) {
    const ssize_t n = ::read(fd, piece.get(), pieceSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ArrayRead::unreadable;
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i)
      if (!splitter.take(piece[i])) return ArrayRead::notAnArray;
  }
  return splitter.closed() ? ArrayRead::whole : ArrayRead::notAnArray;
}

}  // namespace orvane::platform

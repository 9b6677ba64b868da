#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace orvane {

// The order a list shows its rows in after a reload that a change from elsewhere set off (another
// program, another screen, the screen's own removal): each row listed again stands where it stood,
// and what is new comes after them all, in the order it is given. Only a sort the user asks for
// sorts afresh, so a click aimed at a row lands on it. A row of `after` is listed again when
// `before` shows its key and `same(b, a)` says that what its key names there is the same thing
// (an item that took the name of one shown since is new). Returns the positions of `after` in the
// order to show them.
std::vector<std::size_t> keptOrder(const std::vector<std::string_view>& before,
                                   const std::vector<std::string_view>& after,
                                   const std::function<bool(std::size_t before, std::size_t after)>& same);

// `elements` in `order` (positions among them, as keptOrder gives).
template <class T>
std::vector<T> inOrder(std::vector<T> elements, const std::vector<std::size_t>& order) {
  std::vector<T> ordered;
  ordered.reserve(order.size());
  for (std::size_t at : order) ordered.push_back(std::move(elements[at]));
  return ordered;
}

}  // namespace orvane

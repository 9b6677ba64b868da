#include "core/KeptOrder.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace orvane {

std::vector<std::size_t> keptOrder(const std::vector<std::string_view>& before,
                                   const std::vector<std::string_view>& after,
                                   const std::function<bool(std::size_t, std::size_t)>& same) {
  std::vector<std::size_t> order(after.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (before.empty() || after.empty()) return order;
  // Where each key stood, looked up by key: a sorted list costs half what a hash table of half a
  // million names would.
  std::vector<std::pair<std::string_view, std::size_t>> stood;
  stood.reserve(before.size());
  for (std::size_t i = 0; i < before.size(); ++i) stood.emplace_back(before[i], i);
  std::stable_sort(stood.begin(), stood.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::size_t> rank(after.size(), before.size());  // new: after every row shown
  for (std::size_t i = 0; i < after.size(); ++i) {
    const auto found = std::lower_bound(stood.begin(), stood.end(), after[i],
                                        [](const auto& entry, std::string_view key) { return entry.first < key; });
    if (found != stood.end() && found->first == after[i] && same(found->second, i)) rank[i] = found->second;
  }
  std::stable_sort(order.begin(), order.end(), [&rank](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });
  return order;
}

}  // namespace orvane

// The object of the native JSON type: its members in the order they were added, which is
// the order the program writes them and the page and the stored files read them, found by a
// hash index once the object holds more than a few. A plain ordered list looks every key up
// by a scan, so reading an object of n keys (the JSON reader adds each key it meets through
// operator[]) took n²/2 comparisons: a page message of 80,000 keys held the window for
// 18 s. The members and what each operation does are those of the JSON library's own
// ordered object; only the finding differs.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace ov {

template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class IndexedOrderedMap {
 public:
  using key_type = Key;
  using mapped_type = T;
  using value_type = std::pair<const Key, T>;
  using Container = std::vector<value_type, Allocator>;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;
  using size_type = typename Container::size_type;
  using difference_type = typename Container::difference_type;
  using reference = value_type&;
  using const_reference = const value_type&;
  using allocator_type = Allocator;
  using key_compare = std::equal_to<>;

  // Up to this many members a scan is as quick as the index and costs nothing to keep.
  static constexpr size_type kIndexedFrom = 16;

  IndexedOrderedMap() = default;
  explicit IndexedOrderedMap(const Allocator& allocator) : items_(allocator) {}
  // A key met twice keeps its first place and its first value, as insert does.
  template <class It>
  IndexedOrderedMap(It first, It last, const Allocator& allocator = Allocator()) : items_(allocator) {
    insert(first, last);
  }
  IndexedOrderedMap(std::initializer_list<value_type> init, const Allocator& allocator = Allocator())
      : items_(allocator) {
    insert(init.begin(), init.end());
  }

  iterator begin() noexcept { return items_.begin(); }
  iterator end() noexcept { return items_.end(); }
  const_iterator begin() const noexcept { return items_.begin(); }
  const_iterator end() const noexcept { return items_.end(); }
  const_iterator cbegin() const noexcept { return items_.cbegin(); }
  const_iterator cend() const noexcept { return items_.cend(); }
  size_type size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  size_type max_size() const noexcept { return items_.max_size(); }
  // The library tells its ordered objects by this member (their members move when the list
  // grows, which its parent-tracking build needs to know).
  size_type capacity() const noexcept { return items_.capacity(); }
  void clear() noexcept {
    items_.clear();
    slots_ = {};
  }

  // A key already there keeps its place and value: the answer is that member and false.
  std::pair<iterator, bool> emplace(const key_type& key, T&& value) {
    if (auto found = find(key); found != end()) return {found, false};
    items_.emplace_back(key, std::move(value));
    return {added(), true};
  }
  template <class KeyType, nlohmann::detail::enable_if_t<nlohmann::detail::is_usable_as_key_type<
                                                              key_compare, key_type, KeyType>::value,
                                                          int> = 0>
  std::pair<iterator, bool> emplace(KeyType&& key, T&& value) {
    if (auto found = find(key); found != end()) return {found, false};
    items_.emplace_back(std::forward<KeyType>(key), std::move(value));
    return {added(), true};
  }

  T& operator[](const key_type& key) { return emplace(key, T{}).first->second; }
  template <class KeyType, nlohmann::detail::enable_if_t<nlohmann::detail::is_usable_as_key_type<
                                                              key_compare, key_type, KeyType>::value,
                                                          int> = 0>
  T& operator[](KeyType&& key) {
    return emplace(std::forward<KeyType>(key), T{}).first->second;
  }
  const T& operator[](const key_type& key) const { return at(key); }
  template <class KeyType, nlohmann::detail::enable_if_t<nlohmann::detail::is_usable_as_key_type<
                                                              key_compare, key_type, KeyType>::value,
                                                          int> = 0>
  const T& operator[](KeyType&& key) const {
    return at(std::forward<KeyType>(key));
  }

  T& at(const key_type& key) { return checked(find(key))->second; }
  const T& at(const key_type& key) const { return checked(find(key))->second; }
  template <class KeyType, nlohmann::detail::enable_if_t<nlohmann::detail::is_usable_as_key_type<
                                                              key_compare, key_type, KeyType>::value,
                                                          int> = 0>
  T& at(KeyType&& key) {
    return checked(find(key))->second;
  }
  template <class KeyType, nlohmann::detail::enable_if_t<nlohmann::detail::is_usable_as_key_type<
                                                              key_compare, key_type, KeyType>::value,
                                                          int> = 0>
  const T& at(KeyType&& key) const {
    return checked(find(key))->second;
  }

  iterator find(const key_type& key) { return begin() + static_cast<difference_type>(position_of(key)); }
  const_iterator find(const key_type& key) const {
    return begin() + static_cast<difference_type>(position_of(key));
  }
  template <class KeyType, nlohmann::detail::enable_if_t<nlohmann::detail::is_usable_as_key_type<
                                                              key_compare, key_type, KeyType>::value,
                                                          int> = 0>
  iterator find(KeyType&& key) {
    return begin() + static_cast<difference_type>(position_of(key));
  }
  template <class KeyType, nlohmann::detail::enable_if_t<nlohmann::detail::is_usable_as_key_type<
                                                              key_compare, key_type, KeyType>::value,
                                                          int> = 0>
  const_iterator find(KeyType&& key) const {
    return begin() + static_cast<difference_type>(position_of(key));
  }

  size_type count(const key_type& key) const { return position_of(key) < size() ? 1 : 0; }
  template <class KeyType, nlohmann::detail::enable_if_t<nlohmann::detail::is_usable_as_key_type<
                                                              key_compare, key_type, KeyType>::value,
                                                          int> = 0>
  size_type count(KeyType&& key) const {
    return position_of(key) < size() ? 1 : 0;
  }

  size_type erase(const key_type& key) { return erase_found(position_of(key)); }
  template <class KeyType, nlohmann::detail::enable_if_t<nlohmann::detail::is_usable_as_key_type<
                                                              key_compare, key_type, KeyType>::value,
                                                          int> = 0>
  size_type erase(KeyType&& key) {
    return erase_found(position_of(key));
  }
  iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
  // The members after the erased ones move up, keeping their order. A member's key is
  // const, so each is made again in the place before it (as the library's ordered object
  // does); the index is made again.
  iterator erase(iterator first, iterator last) {
    if (first == last) return first;
    const auto gone = std::distance(first, last);
    const auto offset = std::distance(items_.begin(), first);
    for (auto it = first; std::next(it, gone) != items_.end(); ++it) {
      it->~value_type();
      new (&*it) value_type{std::move(*std::next(it, gone))};
    }
    items_.resize(items_.size() - static_cast<size_type>(gone));
    slots_ = {};  // found by a scan, should the new index fail
    reindex();
    return items_.begin() + offset;
  }

  std::pair<iterator, bool> insert(value_type&& value) { return emplace(value.first, std::move(value.second)); }
  std::pair<iterator, bool> insert(const value_type& value) {
    if (auto found = find(value.first); found != end()) return {found, false};
    items_.push_back(value);
    return {added(), true};
  }
  template <class InputIt,
            class = std::enable_if_t<std::is_convertible_v<
                typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>>>
  void insert(InputIt first, InputIt last) {
    for (auto it = first; it != last; ++it) insert(*it);
  }

  // Members compare in their order, as lists of pairs.
  friend bool operator==(const IndexedOrderedMap& a, const IndexedOrderedMap& b) { return a.items_ == b.items_; }
  friend auto operator<=>(const IndexedOrderedMap& a, const IndexedOrderedMap& b) { return a.items_ <=> b.items_; }

 private:
  // One slot of the index: the member's place + 1 (kFree for none) and the high bits of its
  // key's hash. No object comes near 2^32 members (they alone would fill 200 GB).
  struct Slot {
    std::uint32_t place = 0;
    std::uint32_t check = 0;
  };
  static constexpr std::uint32_t kFree = 0;

  static std::size_t hash_of(std::string_view key) noexcept { return std::hash<std::string_view>{}(key); }
  static std::uint32_t check_of(std::size_t hash) noexcept { return static_cast<std::uint32_t>(hash >> 32); }

  // The place of the key, or size() when it is not there.
  template <class KeyType>
  size_type position_of(const KeyType& key) const {
    const std::string_view wanted(key);
    if (slots_.empty()) {
      for (size_type i = 0; i < items_.size(); ++i)
        if (items_[i].first == wanted) return i;
      return size();
    }
    const std::size_t hash = hash_of(wanted);
    const size_type mask = slots_.size() - 1;
    for (size_type slot = hash & mask;; slot = (slot + 1) & mask) {
      const Slot& held = slots_[slot];
      if (held.place == kFree) return size();
      // The check spares reading the member (elsewhere in memory) for most slots passed.
      if (held.check == check_of(hash) && items_[held.place - 1].first == wanted) return held.place - 1;
    }
  }

  // Files the member just added at the end; answers it.
  iterator added() {
    if (!slots_.empty() && 2 * items_.size() <= slots_.size()) {
      file(items_.size() - 1);
    } else if (items_.size() > kIndexedFrom) {
      try {
        reindex();
      } catch (...) {
        items_.pop_back();
        throw;
      }
    }
    return std::prev(items_.end());
  }

  // Files the member at `place` in the first free slot from its key's own.
  void file(size_type place) noexcept {
    const std::size_t hash = hash_of(items_[place].first);
    const size_type mask = slots_.size() - 1;
    size_type slot = hash & mask;
    while (slots_[slot].place != kFree) slot = (slot + 1) & mask;
    slots_[slot] = Slot{static_cast<std::uint32_t>(place + 1), check_of(hash)};
  }

  // Makes the index again for every member, with at least three slots per member, so that
  // it is at most half full (what added() keeps to) until the next making. On a failure the
  // index is left as it was.
  void reindex() {
    if (items_.size() <= kIndexedFrom) {
      slots_ = {};
      return;
    }
    std::vector<Slot> slots(std::bit_ceil(3 * items_.size()));
    slots_.swap(slots);
    for (size_type i = 0; i < items_.size(); ++i) file(i);
  }

  template <class It>
  It checked(It found) const {
    if (found == items_.cend()) throw std::out_of_range("key not found");
    return found;
  }

  size_type erase_found(size_type position) {
    if (position >= size()) return 0;
    erase(begin() + static_cast<difference_type>(position));
    return 1;
  }

  Container items_;
  // Open addressing over the members' places, probed one slot after another from the key's
  // hash. Empty while the object holds at most kIndexedFrom members.
  std::vector<Slot> slots_;
};

}  // namespace ov

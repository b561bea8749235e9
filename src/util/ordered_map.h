#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/errors.h"

namespace zelvane::util {

// A map that keeps the order in which keys were first added. Assigning to an
// existing key keeps its place; erasing closes the gap. Lookups are hashed.
//
// The index is a flat table of positions rather than a node-based map: a map
// holds each key once, and copying one costs two blocks of memory plus its
// items, which matters for the many small maps of a liveset or a patch.
template <class K, class V, class Hash = std::hash<K>>
class OrderedMap {
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> items) {
        for (const auto& item : items) insert_or_assign(item.first, item.second);
    }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear() {
        items_.clear();
        slots_.clear();
    }
    void reserve(std::size_t n) {
        items_.reserve(n);
        if (slots_.size() < 2 * n) rebuild_index(n);
    }

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    const value_type& front() const { return items_.front(); }
    const value_type& back() const { return items_.back(); }
    const value_type& nth(std::size_t i) const { return items_.at(i); }

    bool contains(const K& key) const { return position(key) != npos; }

    iterator find(const K& key) {
        const std::size_t pos = position(key);
        return pos == npos ? items_.end() : items_.begin() + std::ptrdiff_t(pos);
    }
    const_iterator find(const K& key) const {
        const std::size_t pos = position(key);
        return pos == npos ? items_.end() : items_.begin() + std::ptrdiff_t(pos);
    }

    // Position of the key in insertion order, or npos.
    static constexpr std::size_t npos = std::size_t(-1);
    std::size_t position(const K& key) const {
        if (slots_.empty()) return npos;
        const std::size_t slot = find_slot(key, hash_of(key));
        return slots_[slot].pos1 == 0 ? npos : slots_[slot].pos1 - 1;
    }

    const V* get(const K& key) const {
        const std::size_t pos = position(key);
        return pos == npos ? nullptr : &items_[pos].second;
    }
    V* get(const K& key) {
        const std::size_t pos = position(key);
        return pos == npos ? nullptr : &items_[pos].second;
    }

    V& at(const K& key) {
        if (V* v = get(key)) return *v;
        throw KeyError(key_text(key));
    }
    const V& at(const K& key) const {
        if (const V* v = get(key)) return *v;
        throw KeyError(key_text(key));
    }

    V& operator[](const K& key) {
        return insert_or_assign_with(
            key, [] { return V{}; }, false);
    }

    // Sets the value; a new key goes to the end, an existing key keeps its place.
    template <class VV>
    V& insert_or_assign(const K& key, VV&& value) {
        return insert_or_assign_with(
            key, [&]() -> VV&& { return std::forward<VV>(value); }, true);
    }
    // The same, taking over the key when it is new.
    template <class VV>
    V& insert_or_assign(K&& key, VV&& value) {
        return insert_or_assign_with(
            std::move(key), [&]() -> VV&& { return std::forward<VV>(value); }, true);
    }

    bool erase(const K& key) {
        const std::size_t pos = position(key);
        if (pos == npos) return false;
        items_.erase(items_.begin() + std::ptrdiff_t(pos));
        rebuild_index(items_.size());
        return true;
    }

    std::vector<K> keys() const {
        std::vector<K> out;
        out.reserve(items_.size());
        for (const auto& item : items_) out.push_back(item.first);
        return out;
    }

    friend bool operator==(const OrderedMap& a, const OrderedMap& b) {
        return a.items_ == b.items_;
    }

private:
    // One place of the index: the key's hash (its low bits), and its
    // position in `items_` plus one, 0 marking a free place.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t pos1 = 0;
    };

    static std::uint32_t hash_of(const K& key) {
        const std::size_t h = Hash{}(key);
        return std::uint32_t(h ^ (std::uint64_t(h) >> 32));
    }

    // At most half the places are taken; the size is a power of two.
    static std::size_t table_size_for(std::size_t n) {
        std::size_t size = 8;
        while (size < 2 * n) size *= 2;
        return size;
    }

    // The place holding `key`, or the free place where it would go.
    std::size_t find_slot(const K& key, std::uint32_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.pos1 == 0) return i;
            if (s.hash == hash && items_[s.pos1 - 1].first == key) return i;
        }
    }

    void rebuild_index(std::size_t n) {
        slots_.assign(table_size_for(n), Slot{});
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t pos = 0; pos < items_.size(); ++pos) {
            const std::uint32_t hash = hash_of(items_[pos].first);
            std::size_t i = hash & mask;
            while (slots_[i].pos1 != 0) i = (i + 1) & mask;
            slots_[i] = Slot{hash, std::uint32_t(pos + 1)};
        }
    }

    template <class KK, class Make>
    V& insert_or_assign_with(KK&& key, Make&& make, bool assign) {
        if (slots_.size() < 2 * (items_.size() + 1)) rebuild_index(items_.size() + 1);
        const std::uint32_t hash = hash_of(key);
        const std::size_t slot = find_slot(key, hash);
        if (slots_[slot].pos1 != 0) {
            V& v = items_[slots_[slot].pos1 - 1].second;
            if (assign) v = make();
            return v;
        }
        items_.emplace_back(std::forward<KK>(key), make());
        slots_[slot] = Slot{hash, std::uint32_t(items_.size())};
        return items_.back().second;
    }

    static std::string key_text(const K& key) {
        if constexpr (std::is_convertible_v<K, std::string>) {
            return std::string(key);
        } else if constexpr (std::is_arithmetic_v<K>) {
            return std::to_string(key);
        } else {
            return "chave desconhecida";
        }
    }

    std::vector<value_type> items_;
    std::vector<Slot> slots_;
};

}  // namespace zelvane::util

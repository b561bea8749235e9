#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "util/errors.h"

namespace zelvane::util {

// A map that keeps the order in which keys were first added. Assigning to an
// existing key keeps its place; erasing closes the gap. Lookups are hashed.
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
        index_.clear();
    }
    void reserve(std::size_t n) {
        items_.reserve(n);
        index_.reserve(n);
    }

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    const value_type& front() const { return items_.front(); }
    const value_type& back() const { return items_.back(); }
    const value_type& nth(std::size_t i) const { return items_.at(i); }

    bool contains(const K& key) const { return index_.find(key) != index_.end(); }

    iterator find(const K& key) {
        auto it = index_.find(key);
        return it == index_.end() ? items_.end() : items_.begin() + std::ptrdiff_t(it->second);
    }
    const_iterator find(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? items_.end() : items_.begin() + std::ptrdiff_t(it->second);
    }

    // Position of the key in insertion order, or npos.
    static constexpr std::size_t npos = std::size_t(-1);
    std::size_t position(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? npos : it->second;
    }

    const V* get(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }
    V* get(const K& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &items_[it->second].second;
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
        if (V* v = get(key)) return *v;
        return emplace_back_new(key, V{});
    }

    // Sets the value; a new key goes to the end, an existing key keeps its place.
    template <class VV>
    V& insert_or_assign(const K& key, VV&& value) {
        if (V* v = get(key)) {
            *v = std::forward<VV>(value);
            return *v;
        }
        return emplace_back_new(key, std::forward<VV>(value));
    }

    bool erase(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        const std::size_t pos = it->second;
        index_.erase(it);
        items_.erase(items_.begin() + std::ptrdiff_t(pos));
        for (std::size_t i = pos; i < items_.size(); ++i) index_[items_[i].first] = i;
        return true;
    }

    std::vector<K> keys() const {
        std::vector<K> out;
        out.reserve(items_.size());
        for (const auto& item : items_) out.push_back(item.first);
        return out;
    }

    friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.items_ == b.items_; }

private:
    template <class VV>
    V& emplace_back_new(const K& key, VV&& value) {
        index_.emplace(key, items_.size());
        items_.emplace_back(key, std::forward<VV>(value));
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
    std::unordered_map<K, std::size_t, Hash> index_;
};

}  // namespace zelvane::util

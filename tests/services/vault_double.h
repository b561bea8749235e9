#pragma once

#include <map>
#include <optional>
#include <string>

#include "services/credstore.h"

namespace zelvane::testsupport {

// A credential vault in memory that answers as the system's would: it keeps
// what it is given per target, can be switched off, can refuse writes with
// its own text, or stay silent until the caller's bound runs out.
class VaultDouble : public services::Vault {
public:
    struct Item {
        std::string key;
        std::string comment;
    };

    bool is_available = true;
    std::optional<std::string> refusal;  // a write fails with this text
    bool silent = false;
    std::map<std::string, Item> items;

    bool available() override {
        answer();
        return is_available;
    }
    std::optional<std::string> read(const std::string& target) override {
        answer();
        const auto it = items.find(target);
        if (it == items.end()) return std::nullopt;
        return it->second.key;
    }
    void write(const std::string& target, const std::string& key,
               const std::string& comment) override {
        answer();
        if (refusal) throw services::VaultError(*refusal);
        items[target] = {key, comment};
    }
    bool remove(const std::string& target) override {
        answer();
        return items.erase(target) > 0;
    }

private:
    void answer() const {
        if (silent) throw services::VaultTimeout("cofre em silêncio");
    }
};

}  // namespace zelvane::testsupport

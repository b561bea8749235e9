#pragma once

// Internals of updater shared by its topic files, its tests and the fuzz
// target of the manifest.

#include <optional>
#include <string>
#include <string_view>

#include "services/updater.h"
#include "util/json.h"

namespace zelvane::services::updater::detail {

using util::json::truthy;

// The member `key` of an object, or `fallback` when it is absent (a member
// present as null gives null); a value that is no object has no members.
Json member(const Json& obj, std::string_view key, const Json& fallback = nullptr);

// The text of a value as shown: a text is itself, anything else its one-line
// JSON form ("12", "True"...).
std::string text_of(const Json& v);

// A manifest body or the notes file as JSON, or none when it is not UTF-8
// (a byte-order mark included), not JSON, or nested past all sense.
std::optional<Json> strict_json(std::string_view body);

// fetch_manifest's judgement of the JSON that an address gave.
std::optional<Json> judge_manifest(const Json& m);

// The seams' current values (or the real ones).
Endpoints endpoints();
Platform platform();
Timeouts timeouts();
Launcher launcher();

// "EditorZelvane/" and the running version.
std::string user_agent();

}  // namespace zelvane::services::updater::detail

#include "services/appconfig.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

#include "util/errors.h"
#include "util/paths.h"

namespace zelvane::services::appconfig {
namespace fs = std::filesystem;
namespace {

// One lock for the whole process around each read-modify-write; re-entrant
// so that a set made while another set is running on the same thread (from a
// value's construction, say) does not block.
std::recursive_mutex g_write_lock;

std::mutex g_hooks_mutex;
std::vector<Hook> g_hooks;

fs::filesystem_error errno_error(const std::string& what, const fs::path& path) {
    const int err = errno != 0 ? errno : EIO;
    return fs::filesystem_error(what, path, std::error_code(err, std::generic_category()));
}

// NaN and the infinities have a text form but no JSON one: a file holding them
// would read back as broken and every setting would be lost at the next set.
void check_writable(const Json& v) {
    if (v.is_number_float() && !std::isfinite(v.get<double>()))
        throw ValueError("valor sem forma JSON: " + util::json::to_text(v));
    if (v.is_structured())
        for (const auto& item : v) check_writable(item);
}

}  // namespace

fs::path PATH() {
    return util::paths::config_dir() / "config.json";
}

Json load() {
    std::ifstream in(PATH(), std::ios::binary);
    if (!in) return Json::object();
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return Json::object();
    std::string text = std::move(ss).str();
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    try {
        Json data = util::json::parse(text);
        if (data.is_object()) return data;
    } catch (const ValueError&) {
        // Not UTF-8 or not JSON: read as empty, the callers take their defaults.
    }
    return Json::object();
}

void save(const Json& data) {
    check_writable(data);
    const std::string text = util::json::dump(data, util::json::Style::indented(1, false));
    const fs::path path = PATH();
    fs::create_directories(path.parent_path());
    fs::path tmp = path;
    tmp.replace_extension(".tmp");
    // Text mode, so that line ends follow the platform's convention.
#if defined(_WIN32)
    std::FILE* f = _wfopen(tmp.c_str(), L"w");
#else
    std::FILE* f = std::fopen(tmp.c_str(), "w");
#endif
    if (f == nullptr) throw errno_error("nao foi possivel criar", tmp);
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const int saved_errno = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        if (!written) errno = saved_errno;
        const fs::filesystem_error err = errno_error("nao foi possivel gravar", tmp);
        std::error_code ec;
        fs::remove(tmp, ec);
        throw err;
    }
    fs::rename(tmp, path);
}

Json get(std::string_view name, const Json& fallback) {
    const Json data = load();
    const auto it = data.find(name);
    return it == data.end() ? fallback : *it;
}

void on_set(Hook fn) {
    std::lock_guard lock(g_hooks_mutex);
    g_hooks.push_back(std::move(fn));
}

void set(std::string_view name, const Json& value) {
    {
        std::lock_guard lock(g_write_lock);
        Json data = load();
        data[std::string(name)] = value;
        try {
            save(data);
        } catch (const std::system_error&) {
            // The change is lost and the file keeps its old content; the
            // callers go on as if it had been written.
        }
    }
    std::vector<Hook> hooks;
    {
        std::lock_guard lock(g_hooks_mutex);
        hooks = g_hooks;
    }
    const std::string key(name);
    for (const Hook& hook : hooks) hook(key);
}

std::string ai_model() {
    const Json v = get("ai_model", std::string(DEFAULT_MODEL));
    if (v.is_string()) {
        const auto& id = v.get_ref<const std::string&>();
        for (const ModelChoice& m : MODELS)
            if (m.id == id) return id;
    }
    return std::string(DEFAULT_MODEL);
}

}  // namespace zelvane::services::appconfig

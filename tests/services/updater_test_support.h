#pragma once

// A loopback server whose answers the update tests set path by path, and a
// fixture that gives each test its own configuration file and the updater's
// seams.

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "services/appconfig.h"
#include "services/net.h"
#include "services/services_support.h"
#include "services/updater.h"
#include "support/loopback_servers.h"
#include "support/test_support.h"

namespace zelvane::testsupport {

// Answers every GET from a table of path -> (status, body); an unknown path
// gets 404. Counts the requests of each path.
class AnswerServer {
public:
    explicit AnswerServer(bool tls = false)
        : server_(
              [this](httplib::Server& s) {
                  s.Get(R"(/.*)", [this](const httplib::Request& q, httplib::Response& r) {
                      std::lock_guard lock(mutex_);
                      ++hits_[q.path];
                      user_agents_[q.path] = q.get_header_value("User-Agent");
                      cache_control_[q.path] = q.get_header_value("Cache-Control");
                      const auto it = answers_.find(q.path);
                      if (it == answers_.end()) {
                          r.status = 404;
                          return;
                      }
                      r.status = it->second.first;
                      r.set_content(it->second.second, "application/octet-stream");
                  });
              },
              tls) {}

    void set(const std::string& path, std::string body, int status = 200) {
        std::lock_guard lock(mutex_);
        answers_[path] = {status, std::move(body)};
    }
    int hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return hits_[path];
    }
    std::string user_agent(const std::string& path) {
        std::lock_guard lock(mutex_);
        return user_agents_[path];
    }
    std::string cache_control(const std::string& path) {
        std::lock_guard lock(mutex_);
        return cache_control_[path];
    }
    std::string url(const std::string& path = "/") const { return server_.url(path); }
    int port() const { return server_.port(); }

private:
    std::mutex mutex_;
    std::map<std::string, std::pair<int, std::string>> answers_;
    std::map<std::string, int> hits_;
    std::map<std::string, std::string> user_agents_, cache_control_;
    HttpServer server_;
};

class UpdaterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { services::net::init(); }
    void SetUp() override { seams.timeouts({2, 5}); }

    // A configuration folder of the test's own.
    TempDir dir;
    ScopedEnv appdata{"APPDATA", std::nullopt};
    ScopedEnv xdg{"XDG_CONFIG_HOME", (dir / "xdg").string()};
    services::updater::ScopedTestSeams seams;
};

}  // namespace zelvane::testsupport

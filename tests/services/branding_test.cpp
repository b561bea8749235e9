#include <string>

#include <gtest/gtest.h>

#include "services/branding.h"

namespace zelvane::services::branding {
namespace {

TEST(Branding, DerivedTextsFollowTheirSettings) {
    EXPECT_EQ(UPDATE_URL, std::string(SERVER_URL) + "/update.json");
    EXPECT_EQ(SUPPORT, "Suporte: " + std::string(SUPPORT_EMAIL));
}

TEST(Branding, AddressesHaveNoFinalSlash) {
    EXPECT_FALSE(SERVER_URL.ends_with('/'));
    EXPECT_FALSE(SITE_URL.ends_with('/'));
    EXPECT_FALSE(SERVER_FALLBACKS.empty());
    for (std::string_view base : SERVER_FALLBACKS) {
        EXPECT_TRUE(base.starts_with("https://")) << base;
        EXPECT_FALSE(base.ends_with('/')) << base;
    }
    EXPECT_TRUE(SERVER_URL.starts_with("https://"));
}

TEST(Branding, IdentityTexts) {
    EXPECT_EQ(APP_NAME, "Editor Zelvane");
    EXPECT_EQ(APP_BY, "by Darvoss");
    EXPECT_EQ(APP_VERSION, "1.0.2");
    EXPECT_EQ(TERMS_VERSION, "3 (31/10/2026)");
    EXPECT_EQ(DISCLAIMER, "");
    EXPECT_EQ(TRADEMARKS, "");
}

}  // namespace
}  // namespace zelvane::services::branding

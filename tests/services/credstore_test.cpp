#include "services/credstore.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/private_bus.h"
#include "services/services_support.h"
#include "services/vault_double.h"

namespace zelvane::services::credstore {
namespace {

using testsupport::ScopedEnv;
using testsupport::VaultDouble;

const std::string B = "\u2022";  // one bullet
std::string bullets(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += B;
    return s;
}

// A vendor key of `n` characters.
std::string vendor_key(std::size_t n) {
    std::string k(KEY_PREFIX);
    for (std::size_t i = 0; k.size() < n; ++i) k += "abcdefghijKLMNOP0123456789_-"[i % 28];
    return k;
}

// Clears both key variables for one test.
struct NoKeyVariables {
    ScopedEnv anthropic{std::string(ENV), std::nullopt};
    ScopedEnv openai{std::string(OPENAI_ENV), std::nullopt};
};

TEST(CredstoreMask, ShowsOnlyTheEnds) {
    const std::string k108 = vendor_key(108);
    struct Case {
        std::string key, expected;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"   ", ""},
        {"abcdefghijkl", bullets(12)},
        {"  abcdefghijkl\n", bullets(12)},
        {"abcdefghijklm", "abcd" + bullets(8) + "jklm"},
        {k108, k108.substr(0, 13) + bullets(8) + k108.substr(104)},
        {"sk-ant-abcdef", "sk-ant-abcdef" + bullets(8) + "cdef"},
        // Characters, not bytes: accented letters count once.
        {"çãõéíóúàâêôü", bullets(12)},
        {"çãõéíóúàâêôüx", "çãõé" + bullets(8) + "êôüx"},
    };
    for (const Case& c : cases) EXPECT_EQ(mask(c.key), c.expected) << c.key;
    EXPECT_EQ(mask(k108).size(), 13 + 8 * B.size() + 4);
}

TEST(CredstoreScrub, MasksKeysAndTheKeyVariables) {
    NoKeyVariables clean;
    const std::string k1 = vendor_key(40), k2 = vendor_key(20);
    EXPECT_EQ(scrub("a " + k1 + " and " + k2 + "."), "a " + mask(k1) + " and " + mask(k2) + ".");
    // The prefix and five key characters are no key.
    EXPECT_EQ(scrub("x sk-ant-abcde y"), "x sk-ant-abcde y");
    EXPECT_EQ(scrub("sk-ant-sk-ant-ab!"), mask("sk-ant-sk-ant-ab") + "!");
    EXPECT_EQ(scrub("sk-ant-abcde sk-ant-abcdef"), "sk-ant-abcde " + mask("sk-ant-abcdef"));

    // Values of the variables and `extra`: masked when longer than 8
    // characters, whatever they look like.
    {
        ScopedEnv anthropic(std::string(ENV), "12345678");
        EXPECT_EQ(scrub("k=12345678"), "k=12345678");
    }
    {
        ScopedEnv anthropic(std::string(ENV), "123456789");
        EXPECT_EQ(scrub("123456789/123456789"), mask("123456789") + "/" + mask("123456789"));
    }
    {
        ScopedEnv openai(std::string(OPENAI_ENV), "sk-proj-0123456789abcdef");
        EXPECT_EQ(scrub("OPENAI sk-proj-0123456789abcdef"), "OPENAI sk-p" + bullets(8) + "cdef");
    }
    {
        ScopedEnv openai(std::string(OPENAI_ENV), "short");
        EXPECT_EQ(scrub("short"), "short");
    }
    EXPECT_EQ(scrub("token=abcdefghij!", "abcdefghij"), "token=" + mask("abcdefghij") + "!");
    EXPECT_EQ(scrub("token=abcdefgh", "abcdefgh"), "token=abcdefgh");
    EXPECT_EQ(scrub(""), "");
}

class CredstoreVault : public ::testing::Test {
protected:
    NoKeyVariables clean;
    VaultDouble vault;
    ScopedVaultForTests use{vault};
};

TEST_F(CredstoreVault, KeysAreStoredAndReadTrimmedUnderTheDefaultTarget) {
    write("  sk-ant-key-0123456789 \n");
    ASSERT_TRUE(vault.items.contains(std::string(TARGET)));
    EXPECT_EQ(vault.items[std::string(TARGET)].key, "sk-ant-key-0123456789");
    EXPECT_EQ(vault.items[std::string(TARGET)].comment, DEFAULT_COMMENT);
    EXPECT_EQ(read(), "sk-ant-key-0123456789");
    EXPECT_EQ(read(""), "sk-ant-key-0123456789");

    write("other", "ZELVANE/Test", "rótulo");
    EXPECT_EQ(vault.items["ZELVANE/Test"].comment, "rótulo");
    EXPECT_EQ(read("ZELVANE/Test"), "other");

    // Blanks stored by someone else read as no key.
    vault.items["ZELVANE/Blank"] = {" \t", ""};
    EXPECT_EQ(read("ZELVANE/Blank"), std::nullopt);

    EXPECT_TRUE(delete_());
    EXPECT_FALSE(delete_());
    EXPECT_EQ(read(), std::nullopt);
}

TEST_F(CredstoreVault, VaultKeyComesBeforeTheEnvironment) {
    EXPECT_EQ(get_key(), std::nullopt);
    ScopedEnv env(std::string(ENV), "  sk-ant-from-the-environment ");
    auto found = get_key();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->key, "sk-ant-from-the-environment");
    EXPECT_EQ(found->source, SRC_ENV);

    write("sk-ant-from-the-vault");
    found = get_key();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->key, "sk-ant-from-the-vault");
    EXPECT_EQ(found->source, SRC_VAULT);

    ScopedEnv blanks(std::string(ENV), "   ");
    delete_();
    EXPECT_EQ(get_key(), std::nullopt);
}

TEST_F(CredstoreVault, UnavailableVaultReadsNothingAndRefusesWrites) {
    vault.items[std::string(TARGET)] = {"sk-ant-unreachable", ""};
    vault.is_available = false;
    EXPECT_FALSE(available());
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_FALSE(delete_());
    try {
        write("sk-ant-new-key-123");
        FAIL() << "write went through";
    } catch (const std::system_error& e) {
        EXPECT_STREQ(e.what(), "Chaveiro do sistema indisponível");
        EXPECT_EQ(e.code().message(), "");
    }
    ScopedEnv env(std::string(ENV), "sk-ant-env-key");
    ASSERT_TRUE(get_key());
    EXPECT_EQ(get_key()->source, SRC_ENV);
}

TEST_F(CredstoreVault, RefusalsAndSilenceReachTheCaller) {
    vault.refusal = "Chaveiro do sistema: não foi possível gravar (bloqueado)";
    try {
        write("sk-ant-refused-1234");
        FAIL() << "write went through";
    } catch (const VaultError& e) {
        EXPECT_STREQ(e.what(), "Chaveiro do sistema: não foi possível gravar (bloqueado)");
    }
    vault.silent = true;
    EXPECT_THROW(write("sk-ant-late-12345"), VaultTimeout);
    EXPECT_THROW(read(), VaultTimeout);
    EXPECT_THROW(delete_(), VaultTimeout);
    ScopedEnv env(std::string(ENV), "sk-ant-env-key");
    EXPECT_THROW(get_key(), VaultTimeout);
}

// The real vault of this system with no session bus at all (the tests' own
// setting): unavailable, with the texts of an unavailable vault.
TEST(CredstoreNoBus, TheSystemVaultIsUnavailable) {
    if (testsupport::under_private_bus()) GTEST_SKIP() << "this process has a private bus";
    NoKeyVariables clean;
    EXPECT_FALSE(available());
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_FALSE(delete_());
    try {
        write("sk-ant-nowhere-to-go");
        FAIL() << "write went through";
    } catch (const VaultError& e) {
        EXPECT_STREQ(e.what(), "Chaveiro do sistema indisponível");
    }
    ScopedEnv env(std::string(ENV), "sk-ant-env-only");
    ASSERT_TRUE(get_key());
    EXPECT_EQ(get_key()->key, "sk-ant-env-only");
}

// The real Secret Service: GNOME Keyring on a private session bus, in a
// child run of this test.
TEST(SecretServiceVault, StoresLooksUpReplacesAndClears) {
    if (!testsupport::under_private_bus()) {
        testsupport::rerun_under_private_bus(testsupport::current_test_name(), true);
        return;
    }
    NoKeyVariables clean;
    ASSERT_TRUE(testsupport::wait_until([] { return available(); }));
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_FALSE(delete_());
    write("  sk-ant-real-service-0123456789 ");
    EXPECT_EQ(read(), "sk-ant-real-service-0123456789");
    EXPECT_EQ(read("ZELVANE/Other"), std::nullopt);
    write("sk-ant-replaced-0123456789");
    EXPECT_EQ(read(), "sk-ant-replaced-0123456789");
    write("sk-ant-second-target", "ZELVANE/Other", "outro");
    ScopedEnv env(std::string(ENV), "sk-ant-env-key");
    ASSERT_TRUE(get_key());
    EXPECT_EQ(get_key()->key, "sk-ant-replaced-0123456789");
    EXPECT_EQ(get_key()->source, SRC_VAULT);
    EXPECT_TRUE(delete_());
    EXPECT_FALSE(delete_());
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(read("ZELVANE/Other"), "sk-ant-second-target");
    EXPECT_EQ(get_key()->source, SRC_ENV);
}

// A service that owns the name but never answers: each call ends at the
// bound with the time-out kind.
TEST(SecretServiceVault, SilentServiceEndsAtTheBound) {
    if (!testsupport::under_private_bus()) {
        testsupport::rerun_under_private_bus(testsupport::current_test_name(), false);
        return;
    }
    testsupport::SilentSecretService silent;
    ASSERT_TRUE(silent.owns_name());
    const auto vault = platform_vault(std::chrono::milliseconds(300));
    EXPECT_TRUE(vault->available());  // the bus itself answers the ping
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(vault->read(std::string(TARGET)), VaultTimeout);
    EXPECT_THROW(vault->write(std::string(TARGET), "sk-ant-late-0123456", "x"), VaultTimeout);
    EXPECT_THROW(vault->remove(std::string(TARGET)), VaultTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace zelvane::services::credstore

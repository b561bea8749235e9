#pragma once

// Internals of net shared by its topic files and its tests.

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "services/net.h"

namespace zelvane::services::net::detail {

// The kind of a libcurl failure, from its code and the socket error behind it
// (CURLINFO_OS_ERRNO), tested in this order: certificate, DNS, timeout, a
// refused connection, a reset (over TLS a reset comes as a handshake error),
// any other TLS failure, anything else.
TransportKind classify(CURLcode code, long os_errno);

// The first `n` characters of a UTF-8 text; a character is never cut in two.
// Whether the file can be read and holds at least one PEM certificate.
bool holds_certificate(const std::filesystem::path& file);

std::string first_chars(std::string_view text, std::size_t n);

}  // namespace zelvane::services::net::detail

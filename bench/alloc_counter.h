#pragma once

#include <cstddef>

namespace zelvane::bench {

// Bytes currently allocated through operator new in this process.
std::size_t live_bytes();

}  // namespace zelvane::bench

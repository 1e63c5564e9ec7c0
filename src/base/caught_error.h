#pragma once
#include <string>

// What the exception being handled is, in words for a message. Call it only
// inside a catch block (it rethrows the exception to look at it):
// `outOfMemory` when an allocation failed (std::bad_alloc and its kin), what
// the system said when it refused a resource (std::system_error: a thread
// that could not start, say), else
// "internal error: " and what the exception says, since anything else that
// reaches such a block is a mistake in this program, not a lack of memory.
std::string caughtError(const char* outOfMemory);

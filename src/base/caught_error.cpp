/*
 * Rethrows the exception being handled to learn its type and turns it into message text; handlers
 * run from specific to general, since the first two types also derive from std::exception.
 */
#include "base/caught_error.h"

#include <exception>
#include <new>
#include <system_error>

std::string caughtError(const char* outOfMemory) {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    } catch (const std::system_error& error) {
        // A thread or another resource the system did not give.
        return error.what();
    } catch (const std::exception& error) {
        return std::string("internal error: ") + error.what();
    } catch (...) {
        return "internal error: an exception of unknown type";
    }
}

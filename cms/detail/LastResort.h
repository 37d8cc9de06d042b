// Last-resort catching for the client's own threads (I/O, callback, session delivery): runs a
// piece of work and turns whatever it throws into a description, so that no exception ever
// leaves one of these threads (which would end the process).
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace cms::detail {

// The description of a caught exception: its what() for a std::exception. Never throws; a
// description that cannot be built (no memory left) is empty.
inline std::string describeFault(const char* what) noexcept
{
    try {
        return std::string(what ? what : "");
    } catch (...) {
        return std::string();
    }
}

// Runs work. Returns nothing when it returned normally, otherwise the description of what it
// threw, whatever that was (std::bad_alloc and exceptions of no std::exception type included).
template <class Work>
std::optional<std::string> runCatching(Work&& work) noexcept
{
    try {
        work();
        return std::nullopt;
    } catch (const std::exception& e) {
        return describeFault(e.what());
    } catch (...) {
        return describeFault("an exception that is not a std::exception");
    }
}

}  // namespace cms::detail

#pragma once
#include <cstddef>
#include <utility>

// The number of members of an aggregate, for checks that a table listing a
// struct's fields lists every one: static_assert(member_count::of<T>() == N).
namespace member_count {

// Converts to anything, to count the members an aggregate takes.
struct AnyMember {
    template <class T>
    operator T() const;
};

// Braces with fewer initializers than members are what the count tries
// first, so the warning about them says nothing here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
template <class T, class... A>
constexpr auto takes(int) -> decltype(T{std::declval<A>()...}, true) {
    return true;
}
#pragma GCC diagnostic pop
template <class T, class... A>
constexpr bool takes(...) {
    return false;
}

// The members of the aggregate T: the most initializers its braces take.
template <class T, class... A>
constexpr std::size_t of() {
    if constexpr (takes<T, A..., AnyMember>(0))
        return of<T, A..., AnyMember>();
    else
        return sizeof...(A);
}

}  // namespace member_count

// Sets of bits that are types of their own: an enum class opts in with
// kFlagSet, and gets |, & and |= within its type only, so that two sets of
// different meaning cannot be mixed, nor handed over for one another.
#pragma once

#include <type_traits>

namespace ravlin {

template <class E>
inline constexpr bool kFlagSet = false;

template <class E>
concept FlagSet = std::is_enum_v<E> && kFlagSet<E>;

template <FlagSet E>
constexpr E operator|(E a, E b) {
  using Bits = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<Bits>(a) | static_cast<Bits>(b));
}

template <FlagSet E>
constexpr E operator&(E a, E b) {
  using Bits = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<Bits>(a) & static_cast<Bits>(b));
}

template <FlagSet E>
constexpr E& operator|=(E& a, E b) {
  return a = a | b;
}

// Whether set holds any of bits.
template <FlagSet E>
constexpr bool hasAny(E set, E bits) {
  return (set & bits) != E{};
}

}  // namespace ravlin

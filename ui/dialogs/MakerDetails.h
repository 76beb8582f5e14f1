#pragma once

// What the About box says about the maker, kept together so that it can be
// changed without touching the window.
namespace maker {

inline constexpr char AddressLine1[] = "Kelvra";
inline constexpr char AddressLine2[] = "Postal address to follow";
inline constexpr char AddressLine3[] = "with the first public release";
inline constexpr char Telephone[] = "Telephone: not yet listed";
inline constexpr char Credit[] = "Made by the Kelvra team with Qt";
inline constexpr char LinkText[] = "www.example.com";
// A reserved example domain until the maker's own site exists.
inline constexpr char WebAddress[] = "https://www.example.com/";

} // namespace maker

// Path, URL and string operations that need no operating system: pure
// functions over UTF-8 strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravlin::paths {

// How toUtf16 treats bytes that are not well-formed UTF-8.
enum class IllFormed { kRefuse, kReplace };

// The UTF-16 code units of text. Ill-formed bytes make it nullopt, or with
// kReplace become U+FFFD; nullopt too for a text too long for ICU.
std::optional<std::u16string> toUtf16(std::string_view text, IllFormed illFormed);

// The last component, ignoring one trailing "/" ("/" itself gives "/").
std::string lastPathComponent(std::string_view path);

// The text after the last "." of the last component; empty when it has none
// (a name that begins with "." and has no other "." has none).
std::string pathExtension(std::string_view path);

// The component without its extension and the "." before it.
std::string deletingPathExtension(std::string_view component);

// Equal under full Unicode case folding, without normalization.
bool caseInsensitiveEqual(std::string_view a, std::string_view b);

// Compares with runs of digits taken by their numeric value: negative, zero
// or positive as a orders before, with or after b ("1.7.5" < "1.8" < "1.10").
int compareNumerically(std::string_view a, std::string_view b);

// "file://" and the path's bytes, every byte but letters, digits and
// !$&'()*+,-./:=@_~ written as %XX; a folder gets a closing "/" when it has
// none, anything else loses its trailing slashes.
std::string fileURLStringForPath(std::string_view path, bool isDirectory);

// The path a file URL names: a well-formed URI reference whose scheme, if
// any, is "file", with no host, an empty one or "localhost"; its path
// percent-decoded, without a trailing "/" (except "/" itself). nullopt for
// anything else.
std::optional<std::string> pathFromURLString(std::string_view url);

// Whether text is a URI as RFC 3986 has it, with a scheme: an absolute URI,
// a fragment allowed. A relative reference, a character the grammar does not
// allow (a space, a byte beyond ASCII) or a malformed escape gives false.
bool isAbsoluteURI(std::string_view text);

}  // namespace ravlin::paths

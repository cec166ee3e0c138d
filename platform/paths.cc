#include "platform/paths.h"

#include "base/text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <uriparser/Uri.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace ravlin::paths {

namespace {

// The path without the one trailing "/" that path operations ignore.
std::string_view withoutTrailingSlash(std::string_view path) {
  // The size test keeps "/" whole, so the root never becomes an empty path.
  if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// Position of the "." that starts the extension of a component, or npos. A
// leading "." belongs to the name.
std::size_t extensionDot(std::string_view component) {
  if (component == "/") return std::string_view::npos;
  std::size_t dot = component.find_last_of('.');
  // ".profile" has no extension, "a.tar.gz" has "gz", and "name." has an empty one whose dot still
  // counts.
  if (dot == std::string_view::npos || dot == 0) return std::string_view::npos;
  return dot;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Compares two runs of digits by value, however long they are.
int compareDigitRuns(std::string_view a, std::string_view b) {
  auto significant = [](std::string_view run) {
    std::size_t first = run.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : run.substr(first);
  };
  a = significant(a);
  b = significant(b);
  // Without leading zeros a longer run is the larger number, so nothing is converted and nothing
  // can overflow: "007" against "12" becomes "7" against "12", and one digit is less than two. A
  // run of zeros becomes empty, below every other number.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool isUnescaped(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // "%", "?" and "#" must stay out of this list: a bare "%" would read as an escape, and the other
  // two would end the path.
  static constexpr std::string_view kKept = "!$&'()*+,-./:=@_~";
  return kKept.find(static_cast<char>(c)) != std::string_view::npos;
}

bool asciiCaseEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view rangeText(const UriTextRangeA& range) {
  // An absent part and an empty one both give empty text; callers that must tell them apart test
  // range.first themselves.
  if (range.first == nullptr || range.afterLast == nullptr) return {};
  return std::string_view(range.first, static_cast<std::size_t>(range.afterLast - range.first));
}

// Frees what the parser allocated inside the structure, not the structure itself, which is a local
// of the caller.
struct UriMembersDeleter {
  void operator()(UriUriA* uri) const { uriFreeUriMembersA(uri); }
};

}  // namespace

std::string lastPathComponent(std::string_view path) {
  path = withoutTrailingSlash(path);
  // The root has nothing after its last "/", so it is answered before the search.
  if (path == "/") return "/";
  std::size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string pathExtension(std::string_view path) {
  std::string component = lastPathComponent(path);
  std::size_t dot = extensionDot(component);
  return dot == std::string_view::npos ? std::string() : component.substr(dot + 1);
}

// Takes a single component, not a path: in "a.b/c" the folder's dot would be found.
std::string deletingPathExtension(std::string_view component) {
  std::size_t dot = extensionDot(component);
  return std::string(dot == std::string_view::npos ? component : component.substr(0, dot));
}

bool caseInsensitiveEqual(std::string_view a, std::string_view b) {
  // Two ASCII strings are equal under full case folding exactly when they are
  // under ASCII's: the common case needs no conversion, and a path search of
  // a large Dock compares every tile's path.
  if (isAscii(a) && isAscii(b)) return asciiCaseEqual(a, b);
  auto a16 = toUtf16(a, IllFormed::kRefuse);
  auto b16 = toUtf16(b, IllFormed::kRefuse);
  // Bytes that are not UTF-8 have no letter case to fold; only the same bytes
  // name the same item then.
  if (!a16 || !b16) return a == b;
  UErrorCode status = U_ZERO_ERROR;
  int32_t order = u_strCaseCompare(a16->data(), static_cast<int32_t>(a16->size()), b16->data(),
                                   static_cast<int32_t>(b16->size()), U_FOLD_CASE_DEFAULT, &status);
  return U_SUCCESS(status) && order == 0;
}

// Orders "a2" before "a10". A result of 0 does not mean the same bytes: "a01" and "a1" compare
// equal.
int compareNumerically(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t iEnd = i;
      while (iEnd < a.size() && isDigit(a[iEnd])) ++iEnd;
      std::size_t jEnd = j;
      while (jEnd < b.size() && isDigit(b[jEnd])) ++jEnd;
      int c = compareDigitRuns(a.substr(i, iEnd - i), b.substr(j, jEnd - j));
      if (c != 0) return c;
      // The runs may differ in length, as "01" and "1" do, so each index moves to its own end.
      i = iEnd;
      j = jEnd;
      continue;
    }
    // Byte order of UTF-8 is code point order.
    auto ca = static_cast<unsigned char>(a[i]);
    auto cb = static_cast<unsigned char>(b[j]);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  bool aLeft = i < a.size();
  bool bLeft = j < b.size();
  // The loop ends only when one string is used up, so equal flags mean both are. Otherwise the one
  // with text left sorts after its prefix.
  if (aLeft == bLeft) return 0;
  return aLeft ? 1 : -1;
}

std::string fileURLStringForPath(std::string_view path, bool isDirectory) {
  // The root is a folder whatever the caller says, and keeps its "/".
  if (path == "/") isDirectory = true;
  if (!isDirectory) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  url.reserve(url.size() + path.size() + 1);
  for (char ch : path) {
    auto c = static_cast<unsigned char>(ch);
    if (isUnescaped(c)) {
      url.push_back(ch);
    } else {
      url.push_back('%');
      // Each byte is escaped on its own, high half first: a space (0x20) gives "%20", and the two
      // bytes of "é" give "%C3%A9".
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 0xF]);
    }
  }
  if (isDirectory && url.back() != '/') url.push_back('/');
  return url;
}

std::optional<std::string> pathFromURLString(std::string_view url) {
  UriUriA uri;
  const char* errorPos = nullptr;
  if (uriParseSingleUriExA(&uri, url.data(), url.data() + url.size(), &errorPos) != URI_SUCCESS) {
    return std::nullopt;
  }
  std::unique_ptr<UriUriA, UriMembersDeleter> members(&uri);

  std::string_view scheme = rangeText(uri.scheme);
  if (uri.scheme.first != nullptr && !asciiCaseEqual(scheme, "file")) return std::nullopt;
  // Only the host says where the file is: a user or a port beside it
  // changes nothing of the path.
  bool hasAuthority = uri.hostText.first != nullptr;
  if (hasAuthority) {
    std::string_view host = rangeText(uri.hostText);
    if (!host.empty() && !asciiCaseEqual(host, "localhost")) return std::nullopt;
  }

  // With an authority the path is absolute whenever it is not empty.
  std::string path;
  if (uri.absolutePath || (hasAuthority && uri.pathHead != nullptr)) path = "/";
  for (const UriPathSegmentA* segment = uri.pathHead; segment != nullptr; segment = segment->next) {
    if (segment != uri.pathHead) path.push_back('/');
    path.append(rangeText(segment->text));
  }
  if (!path.empty()) {
    const char* end = uriUnescapeInPlaceExA(path.data(), URI_FALSE, URI_BR_DONT_TOUCH);
    path.resize(static_cast<std::size_t>(end - path.data()));
  }
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  // "file://" and the like name no item; taken as "" they would match "/".
  if (path.empty()) return std::nullopt;
  return path;
}

bool isAbsoluteURI(std::string_view text) {
  UriUriA uri;
  const char* errorPos = nullptr;
  if (uriParseSingleUriExA(&uri, text.data(), text.data() + text.size(), &errorPos) != URI_SUCCESS) {
    return false;
  }
  std::unique_ptr<UriUriA, UriMembersDeleter> members(&uri);
  // Only the scheme decides: "mailto:x" is absolute, "/a/b" is not.
  return uri.scheme.first != nullptr;
}

std::optional<std::u16string> toUtf16(std::string_view text, IllFormed illFormed) {
  // Keeps the sizes passed to ICU, the extra unit for the terminator included, within int32_t.
  if (text.size() > INT32_MAX / 2) return std::nullopt;
  static_assert(std::is_same_v<UChar, char16_t>);
  // UTF-16 never needs more units than UTF-8 has bytes.
  std::u16string units(text.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  if (illFormed == IllFormed::kReplace) {
    u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  } else {
    // Unlike the call above, this one fails on ill-formed UTF-8, which becomes nullopt below.
    u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &length, text.data(),
                  static_cast<int32_t>(text.size()), &status);
  }
  if (U_FAILURE(status)) return std::nullopt;
  // Cuts the buffer to the units written: "é" is two bytes, gets three units of room and uses one.
  units.resize(static_cast<std::size_t>(length));
  return units;
}

}  // namespace ravlin::paths

// Feeds arbitrary bytes to the property-list readers. Besides the sanitizers'
// findings, it stops on a failure without a reason, on a value that does not
// come back the same from a write and a read, and on a reading of the bytes
// as the store reads a file (from a snapshot, data values slices of it) that
// differs from the reading of them alone, and on bytes from the binary
// writer that differ from a plain writer's.
#include "plist/codec.h"
#include "tests/support/plain_bplist.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace ravlin::plist;
using ravlin::Result;

// Equal up to what XML does not keep: the width of reals and NaN payloads.
bool sameAsXmlKeepsIt(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  if (const Array* x = a.asArray()) {
    const Array& y = *b.asArray();
    if (x->size() != y.size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i) {
      if (!sameAsXmlKeepsIt((*x)[i], y[i])) return false;
    }
    return true;
  }
  if (const Dictionary* x = a.asDictionary()) {
    const Dictionary& y = *b.asDictionary();
    if (x->size() != y.size()) return false;
    for (auto i = x->begin(), j = y.begin(); i != x->end(); ++i, ++j) {
      if (i->first != j->first || !sameAsXmlKeepsIt(i->second, j->second)) return false;
    }
    return true;
  }
  if (const Real* x = a.asReal()) {
    const double u = x->value;
    const double v = b.asReal()->value;
    return (std::isnan(u) && std::isnan(v)) || Value(Real{u, false}) == Value(Real{v, false});
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Result<Parsed> read = parse(bytes);
  const Result<Parsed> fromFile = parse(std::make_shared<const std::string>(bytes));
  if (fromFile.message() != read.message() || fromFile.ok() != read.ok()) std::abort();
  if (!read.ok()) {
    if (read.message().empty()) std::abort();
    return 0;
  }
  if (!(fromFile->value == read->value)) std::abort();
  // What was read is far below what the writer refuses.
  const Result<std::string> rewrittenBytes = writeBinary(fromFile->value);
  const Result<std::string> binaryBytes = writeBinary(read->value);
  if (!rewrittenBytes.ok() || !binaryBytes.ok()) std::abort();
  if (*binaryBytes != ravlin::testing::PlainBplistWriter::write(read->value)) std::abort();
  const Result<Parsed> rewritten = parse(*rewrittenBytes);
  if (!rewritten.ok() || !(rewritten->value == read->value)) std::abort();
  const Result<Parsed> binary = parse(*binaryBytes);
  if (!binary.ok() || !(binary->value == read->value)) std::abort();
  if (xmlCanHold(read->value)) {
    const Result<Parsed> xml = parse(writeXml(read->value));
    if (!xml.ok() || !sameAsXmlKeepsIt(xml->value, read->value)) std::abort();
  }
  return 0;
}

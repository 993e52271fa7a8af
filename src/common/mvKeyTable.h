#ifndef MV_KEY_TABLE_H
#define MV_KEY_TABLE_H

#include <cstddef>
#include <string>
#include <vector>

// The keys an input reader knows, in the order it compares them. A row is the reader's own
// struct: a `key` text and what the reader does with that key (the member function that takes
// a parameter's value, the closing line of a block ...). The table alone decides which keys are
// known, and its key list is what the user reference is checked against, so the two cannot
// drift apart.
template <class Row>
class mvKeyTable {
 public:
  template <std::size_t N>
  constexpr explicit mvKeyTable(const Row (&rows)[N]) : first(rows), count(N) {}

  // The row of `key`, compared exactly (the parameter-file reader hands its keys in lower
  // case); null when the table has none.
  const Row* find(const std::string& key) const {
    for (const Row* row = begin(); row != end(); ++row)
      if (key == row->key) return row;
    return nullptr;
  }
  // A row's place in the table, from 0.
  std::size_t indexOf(const Row* row) const { return static_cast<std::size_t>(row - first); }
  std::vector<std::string> keys() const {
    std::vector<std::string> names;
    names.reserve(count);
    for (const Row* row = begin(); row != end(); ++row) names.emplace_back(row->key);
    return names;
  }
  const Row* begin() const { return first; }
  const Row* end() const { return first + count; }
  std::size_t size() const { return count; }

 private:
  const Row* first;
  std::size_t count;
};

// The row of a parameter file whose every key has one setter: it takes the value as written
// and returns true when it refuses it, after its own error lines.
template <class Owner>
struct mvKeySetter {
  const char* key;
  bool (Owner::*set)(const std::string& value);
};

#endif

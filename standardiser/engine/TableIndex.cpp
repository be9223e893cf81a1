#include "standardiser/engine/TableIndex.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace {

// Tables that carry their own index use it.
template <class T>
const TableTree* OwnIndex(const T& table) {
  if constexpr (requires { table.tIndex; })
    return &table.tIndex;
  else
    return nullptr;
}

// Until tables carry their index, one is built on first use for each table
// (keyed by the table and its entry storage) and kept for the process.
struct Key {
  const Table* pTable;
  const WordAbbr* pEntries;
  size_t iCount;
  bool operator<(const Key& o) const {
    return std::tie(pTable, pEntries, iCount) < std::tie(o.pTable, o.pEntries, o.iCount);
  }
};

std::mutex gIndexMutex;
std::map<Key, std::unique_ptr<TableTree>> gIndexes;

const TableTree* BuiltIndex(const Table& table) {
  Key key{&table, table.vEntries.data(), table.vEntries.size()};
  std::lock_guard<std::mutex> lock(gIndexMutex);
  auto found = gIndexes.find(key);
  if (found != gIndexes.end()) return found->second.get();
  auto tree = std::make_unique<TableTree>();
  // Middle entries first, so that the tree stays balanced.
  size_t n = table.vEntries.size();
  size_t s = 1;
  while (s <= n) s <<= 1;
  for (; s > 1; s >>= 1)
    for (size_t i = s / 2 - 1; i < n; i += s) tree->Insert(table.vEntries[i].Word(), static_cast<int>(i));
  const TableTree* result = tree.get();
  gIndexes.emplace(key, std::move(tree));
  return result;
}

}  // namespace

const TableTree* GetTableIndex(const Table& table) {
  if (const TableTree* own = OwnIndex(table)) return own;
  return BuiltIndex(table);
}

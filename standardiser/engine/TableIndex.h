#pragma once

// The word index of a grammar table: a ternary search tree from each entry's
// word to its position among the table's sorted entries.

#include "datafiles/TernarySearchTree.h"
#include "standardiser/grammar/Table.h"

using TableTree = TernarySearchTree<int, wchar_t>;

// The table's word index; null when the table has none.
const TableTree* GetTableIndex(const Table& table);

/*
 * Lends out a table's word index, which the table still owns.
 */
#include "standardiser/engine/TableIndex.h"

const TableTree* GetTableIndex(const Table& table) { return table.tIndex.get(); }

#pragma once

// "PAF.ver" of an international reference file: its title, the record counts
// of its four databases, ArfId and DatabaseName, then the size and the
// CRC-32 of every database and index file of the set.

#include <cstdint>
#include <string>

#include "builder/intl/InternationalArfSpec.h"

// 0, -1 (no DatabaseName, or the file cannot be written) or the open code of
// a database. The interactive flag only tells where the call comes from.
int CreateIntVersionFile(const InternationalArfSpec& spec, bool interactive);
// The record count of "<name>.qzdb" (0 when there is no such file): 0 or the open code.
int CountDb3Records(const std::string& name, uint32_t& count);

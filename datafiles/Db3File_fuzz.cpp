// Fuzz target of the QZDB3 reader: the input is a database file; it is opened
// and its records are read, on disk and whole in memory.

#include <algorithm>

#include "common/testlib/FuzzSupport.h"
#include "datafiles/Db3File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzScratchPath("Db3File_fuzz", ".qzdb");
    if (!FuzzWriteFile(path, data, size)) return 0;
    for (OpenPafType type : {OpenPafType_Disk, OpenPafType_Memory}) {
        Db3File db;
        char error[256];
        if (db.Open(path.c_str(), type, error, sizeof error) != 0) continue;
        const int fields = static_cast<int>(db.FieldCount());
        for (int f = 0; f <= fields + 1; ++f) {
            db.FieldName(f);
            db.FieldType(f);
            db.FieldSize(f);
        }
        db.FieldIndex("Name");
        db.FieldNames();
        const int records = static_cast<int>(std::min(db.RecordCount(), 50u));
        Db3RecordHolder holder;
        size_t total = 0;
        for (int r = 0; r <= records + 1; ++r)
            if (db.ReadRecord(r, holder) == 0)
                for (int f = 0; f <= fields; ++f) total += std::char_traits<char>::length(holder[f]);
        if (db.RecordCount() > 50u) db.ReadRecord(static_cast<int>(db.RecordCount()), holder);
        (void)total;
    }
    return 0;
}

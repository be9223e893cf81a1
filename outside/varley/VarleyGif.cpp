/*
 * Presents a geocode file read by GifFile as columns, groups, records and named properties. Open
 * copies the names and widths and derives the level from the file name; the other methods answer
 * from these and from the reader. The reader numbers fields, groups and records from 1, while
 * columns here start at 0, so Value adds 1 to the column.
 */
#include "outside/varley/VarleyGif.h"

#include <strings.h>

#include <cstring>

#include "common/strings/StringTemplates.h"
#include "datafiles/geocode/GifFormat.h"

int VarleyGif::Column(const std::string& field) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (strcasecmp(fields[i].c_str(), field.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

// Appends to the lists without emptying them, so call it once on a fresh object.
int VarleyGif::Open(const std::string& path, std::string& error) {
    char text[512] = "";
    int rc = gif.Open(path.c_str(), text, sizeof text, 0, false);
    if (rc) {
        // Falls back to the bare code when the reader left no text.
        error = text[0] ? text : "error " + std::to_string(rc);
        return rc;
    }
    for (unsigned f = 1; f <= gif.FieldCount(); ++f) {
        const GifField& field = gif.GetField(f);
        fields.push_back(field.Name);
        widths.push_back(static_cast<size_t>(field.Size));
    }
    for (unsigned g = 1; g <= gif.FieldGroupCount(true); ++g) groups.push_back(gif.GetFieldGroup(g).Name);
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    // "lv_G" gives 2, "lv_L" gives 1 and "lv" gives 3; a bare "_G" has nothing before the suffix
    // and also gives 3.
    level = name.size() > 2 && StartsWithNoCase(name.substr(name.size() - 2), "_G")   ? 2
            : name.size() > 2 && StartsWithNoCase(name.substr(name.size() - 2), "_L") ? 1
                                                                                      : 3;
    return 0;
}

bool VarleyGif::Property(const std::string& name, std::string& value) const {
    // Returns in either case, so the call at the end of this method recurses just once.
    if (StartsWithNoCase(name, "MetaData:")) {
        // The "=" belongs to the key, so that a name does not match a longer one that begins with
        // it.
        const std::string key = name.substr(9) + "=";
        for (const std::string& entry : gif.MetaData())
            if (StartsWithNoCase(entry, key)) {
                value = entry.substr(key.size());
                return true;
            }
        return false;
    }
    const size_t slash = name.rfind('/');
    if (StartsWithNoCase(name, "Group:") && slash != std::string::npos &&
        strcasecmp(name.c_str() + slash + 1, "AllowDumpLevel") == 0) {
        const std::string target = name.substr(6, slash - 6);
        const GifFieldGroup& group = gif.GetFieldGroup(target.c_str());
        const GifField& field = gif.GetField(target.c_str());
        // The reader signals an unknown name with a shared empty object, hence the comparison of
        // addresses. A group is preferred to a field of the same name.
        if (&group == &GifFile::emptyGifGroup && &field == &GifFile::emptyGifField) return false;
        value = std::to_string(&group != &GifFile::emptyGifGroup ? group.DumpLevel : field.DumpLevel);
        return true;
    }
    if (StartsWithNoCase(name, "Field:") && slash != std::string::npos &&
        strcasecmp(name.c_str() + slash + 1, "AggregateFunction") == 0) {
        const GifField& field = gif.GetField(name.substr(6, slash - 6).c_str());
        if (&field == &GifFile::emptyGifField) return false;
        value = AggregateFunctionName(field.Aggregate);
        return true;
    }
    if (strcasecmp(name.c_str(), "ListDelimiter") == 0) {
        value = gif.ListDelimiter() ? std::string(1, gif.ListDelimiter()) : "";
        return true;
    }
    if (strcasecmp(name.c_str(), "Version") == 0) {
        value = std::to_string(gif.Version());
        return true;
    }
    if (strcasecmp(name.c_str(), "GifId") == 0) {
        value = std::to_string(gif.GifId());
        return true;
    }
    // Any other name that the meta data hold (tests give the stand-in's own
    // settings, such as "ReverseLookupFailAfter", this way).
    return Property("MetaData:" + name, value);
}

bool VarleyGif::Value(int record, int column, std::string& value) const {
    if (record < 1 || static_cast<unsigned>(record) > gif.RecordCount() || column < 0) return false;
    int rc = 0;
    value = gif.Value(static_cast<unsigned>(record), gif.GetField(static_cast<unsigned>(column) + 1), &rc);
    return true;
}

void VarleyGif::ForEachRecord(const std::function<void(int)>& visit) const {
    for (unsigned r = 1; r <= gif.RecordCount(); ++r) visit(static_cast<int>(r));
}

#pragma once
// One geocode file of the libvarley stand-in, read through GifFile: its fields
// (virtual "%" fields included, which read empty), its field groups (twins
// included), its records 1 to RecordCount, and the properties it answers:
// "MetaData:<name>" (the value of a "<name>=value" entry), "Group:<F>/AllowDumpLevel"
// (a group's, or a field's, dump level), "Field:<F>/AggregateFunction" (the
// function's name), "ListDelimiter", "Version" and "GifId". The level of its
// records follows the name: "_G" streets, "_L" localities, otherwise points.

#include <memory>
#include <string>

#include "datafiles/geocode/GifFile.h"
#include "outside/varley/VarleySource.h"

class VarleyGif : public GeocodeSource {
  public:
    // Opens "<path>.qzg"; 0 or the reader's code with its text.
    int Open(const std::string& path, std::string& error);

    bool Property(const std::string& name, std::string& value) const override;
    size_t RecordCount() const override { return gif.RecordCount(); }
    bool Value(int record, int column, std::string& value) const override;
    void ForEachRecord(const std::function<void(int)>& visit) const override;

  private:
    mutable GifFile gif;  // value reads change only its guarded cache
};

// True when the bytes begin with the geocode file's magic.
bool IsGifImage(const std::string& start);

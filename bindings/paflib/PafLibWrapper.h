#pragma once
// Run-time binding of the address-file library libwendle: the paf* exports
// listed in PafExportList.h are looked up by name, in that order, when the
// library is loaded. Each pointer has the type of its export in WendleApi.h.
// Callers test an optional pointer before using it.

#include "addressfile/WendleApi.h"
#include "bindings/paflib/PafExportList.h"
#include "common/LibraryWrapper.h"

class PafLibWrapper : public LibraryWrapper {
  public:
    // The library "libwendle.so", found through the loader's search path.
    PafLibWrapper();
    // Another file name or path for the same exports (test doubles).
    explicit PafLibWrapper(const char* fileName);

    // Binds every export in table order. At the first required export that is
    // missing its name goes into errorText (when given), every pointer is set
    // back to null and the result is false. Optional exports that are missing
    // stay null.
    bool LoadFunctions(char* errorText) override;

    // Number of exports in the table, the name of export i (from 0) and whether
    // the binding needs it.
    static int ExportCount();
    static const char* ExportName(int index);
    static bool ExportRequired(int index);

    // The bound exports, in table order; null until LoadFunctions fills them.
#define PAF_LIB_MEMBER(name, required) decltype(::name)* name = nullptr;
    PAF_LIB_EXPORTS(PAF_LIB_MEMBER)
#undef PAF_LIB_MEMBER

  private:
    void ClearFunctions() override;
};
